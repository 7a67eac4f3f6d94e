/*
 * A non-modal dialog for customizing the frame's toolbars. It has two pages: Toolbars, which lists
 * the frame's own bars and the user toolbars with show/hide checks and New, Rename and Delete
 * buttons, and Commands, which edits the buttons of one chosen toolbar from a catalog of commands.
 * Every edit is passed to the frame, and the lists are rebuilt from the frame's layout by
 * FillBars, FillToolbarChoice and FillButtons, which Refresh runs in turn. While those rebuild,
 * `filling_` stops the change handlers from writing back or updating buttons. Each rebuild keeps
 * the earlier selection by toolbar index or row position.
 */
#include "shell/customize_sheet.h"

#include <gtkmm/box.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <vector>

#include "platform/dialogs.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "shell/main_frame.h"
#include "shell/toolbar_layout.h"

namespace {

// The frame's own bars, in the order of the Toolbars menu, which names them.
struct FrameBar {
  // The Toolbars-menu command that names the bar; a row's command column is matched against it to
  // find the bar.
  unsigned command;
  // The control-bar id given to ShowControlBar and IsControlBarVisible.
  unsigned bar;
};
// These rows always come first in the bar list, so a frame bar's row path equals its place here,
// which FillBars uses to keep it chosen.
constexpr FrameBar kFrameBars[] = {
    {ID_VIEW_WEB_TOOLBAR, kWebToolbarId},
    {ID_VIEW_ADDRESS_BAR, kAddressBarId},
    {ID_VIEW_SIDE_BAR, kSideBarId},
    {ID_VIEW_STATUS_BAR, kStatusBarId},
};

// Room in a window's title bar beside its title: the window menu and the close button, with
// the bar's margins.
constexpr int kTitleBarButtonsWidth = 160;

// Wraps `child` in a managed scrolled window that scrolls only vertically; width and height are
// its minimum size. The parent it is attached to owns it.
Gtk::ScrolledWindow& Scrolled(Gtk::Widget& child, int width, int height) {
  auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
  scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scrolled->set_shadow_type(Gtk::SHADOW_IN);
  scrolled->set_size_request(width, height);
  scrolled->add(child);
  return *scrolled;
}

// The converted text is read with underline mnemonics, so the marked letter becomes the Alt key
// for the button.
void SetLabel(Gtk::Button& button, const char* text, const char* name) {
  button.set_label(ConvertMnemonic(text));
  button.set_use_underline(true);
  button.set_name(name);
}

}  // namespace

// Takes its title from the customize command's tooltip and is not modal, so the frame stays
// usable. The pages are built before Refresh because Refresh fills the stores that
// MakeToolbarsPage and MakeCommandsPage create.
CQV_CustomizeSheet::CQV_CustomizeSheet(CQV_MainFrame& frame)
    : Gtk::Dialog(LoadCommandField(ID_VIEW_CUSTOMIZE, CommandField::kTooltip), frame, false),
      frame_(frame) {
  set_name("customize-sheet");
  add_button(ConvertMnemonic("&Close"), Gtk::RESPONSE_CLOSE);

  pages_.append_page(MakeToolbarsPage(), ConvertMnemonic("&Toolbars"), true);
  pages_.append_page(MakeCommandsPage(), ConvertMnemonic("C&ommands"), true);
  pages_.set_border_width(6);
  get_content_area()->pack_start(pages_, Gtk::PACK_EXPAND_WIDGET);
  Refresh();
  show_all_children();

  // The window is made wide enough for its whole title beside the title bar's buttons.
  int title_width = 0, title_height = 0;
  // The title is measured in bold. For example, a 240-pixel title gives a default width of 400; a
  // height of -1 keeps the natural height.
  Glib::RefPtr<Pango::Layout> title = create_pango_layout(get_title());
  Pango::FontDescription bold = get_style_context()->get_font();
  bold.set_weight(Pango::WEIGHT_BOLD);
  title->set_font_description(bold);
  title->get_pixel_size(title_width, title_height);
  set_default_size(title_width + kTitleBarButtonsWidth, -1);
}

// Cancelling ends the name window's modal run. AskToolbarName checks `alive_` after that run and
// returns without touching the sheet once it is gone.
CQV_CustomizeSheet::~CQV_CustomizeSheet() {
  // A name window still open ends with the sheet it belongs to.
  if (asking_) asking_->response(Gtk::RESPONSE_CANCEL);
}

Gtk::Widget& CQV_CustomizeSheet::MakeToolbarsPage() {
  bar_store_ = Gtk::ListStore::create(bar_columns_);
  bars_.set_model(bar_store_);
  bars_.set_name("customize-bars");
  bars_.set_headers_visible(false);
  auto* toggle = Gtk::manage(new Gtk::CellRendererToggle());
  bars_.append_column("", *toggle);
  bars_.get_column(0)->add_attribute(toggle->property_active(), bar_columns_.shown);
  // A frame bar's row has user index -1, so `bar` starts at 0 and the kFrameBars match sets it. A
  // user toolbar with index 2 becomes kUserToolbarBarFirst + 2. The check is not flipped here;
  // FillBars reads the new state back from the frame.
  toggle->signal_toggled().connect([this](const Glib::ustring& path) {
    Gtk::TreeModel::iterator row = bar_store_->get_iter(path);
    if (!row) return;
    const unsigned command = (*row)[bar_columns_.command];
    const int index = (*row)[bar_columns_.user_index];
    unsigned bar = index >= 0 ? kUserToolbarBarFirst + index : 0;
    for (const FrameBar& frame_bar : kFrameBars) {
      if (frame_bar.command == command) bar = frame_bar.bar;
    }
    if (bar == 0) return;
    // The bar switches are greyed in customize mode; the sheet is where bars go on and off.
    frame_.ShowControlBar(bar, !frame_.IsControlBarVisible(bar));
    frame_.RecalcLayout();
    FillBars();
  });
  bars_.append_column("", bar_columns_.name);
  bars_.get_selection()->signal_changed().connect([this] { UpdateSensitivity(); });

  SetLabel(new_, "&New...", "customize-new");
  SetLabel(rename_, "&Rename...", "customize-rename");
  SetLabel(delete_, "&Delete", "customize-delete");
  new_.signal_clicked().connect([this] { OnNewToolbar(); });
  rename_.signal_clicked().connect([this] { OnRenameToolbar(); });
  delete_.signal_clicked().connect([this] { OnDeleteToolbar(); });
  auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_VERTICAL));
  actions->set_layout(Gtk::BUTTONBOX_START);
  actions->set_spacing(6);
  for (Gtk::Button* button : {&new_, &rename_, &delete_}) actions->pack_start(*button);

  labels_.set_label(ConvertMnemonic("Text &labels"));
  labels_.set_use_underline(true);
  labels_.set_name("customize-text-labels");
  // Refresh sets the check while `filling_` is true, so this handler does not write the frame's
  // own value back to it.
  labels_.signal_toggled().connect([this] {
    if (!filling_) frame_.SetToolbarTextLabels(labels_.get_active());
  });

  auto* grid = Gtk::manage(new Gtk::Grid());
  grid->set_row_spacing(6);
  grid->set_column_spacing(12);
  grid->set_border_width(12);
  auto* caption = Gtk::manage(new Gtk::Label(ConvertMnemonic("Tool&bars:"), true));
  caption->set_mnemonic_widget(bars_);
  caption->set_xalign(0);
  grid->attach(*caption, 0, 0);
  Gtk::ScrolledWindow& list = Scrolled(bars_, 220, 200);
  list.set_hexpand(true);
  list.set_vexpand(true);
  grid->attach(list, 0, 1);
  grid->attach(*actions, 1, 1);
  grid->attach(labels_, 0, 2, 2, 1);
  return *grid;
}

// Builds the command tree from the catalog. Group title rows carry kGroupRow and cannot be added;
// their children carry command ids. The separator row comes last, at the top level.
Gtk::Widget& CQV_CustomizeSheet::MakeCommandsPage() {
  command_store_ = Gtk::TreeStore::create(item_columns_);
  for (const ToolbarCommandGroup& group : ToolbarCommandCatalog()) {
    Gtk::TreeModel::Row title = *command_store_->append();
    title[item_columns_.name] = group.title;
    title[item_columns_.command] = kGroupRow;
    for (unsigned id : group.ids) {
      Gtk::TreeModel::Row row = *command_store_->append(title.children());
      row[item_columns_.name] = ToolbarItemName(id);
      row[item_columns_.command] = id;
    }
  }
  // A top-level row, so the separator can be added to a toolbar like any command.
  Gtk::TreeModel::Row separator = *command_store_->append();
  separator[item_columns_.name] = ToolbarItemName(kToolbarSeparator);
  separator[item_columns_.command] = kToolbarSeparator;
  commands_.set_model(command_store_);
  commands_.set_name("customize-commands");
  commands_.set_headers_visible(false);
  commands_.append_column("", item_columns_.name);
  commands_.get_selection()->signal_changed().connect([this] { UpdateSensitivity(); });
  // A double click (or Enter) on a command puts it on the toolbar.
  commands_.signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { OnAdd(); });

  // Uses the same column record as the command tree, so a row's command id reads the same way in
  // both lists.
  button_store_ = Gtk::ListStore::create(item_columns_);
  buttons_.set_model(button_store_);
  buttons_.set_name("customize-buttons");
  buttons_.set_headers_visible(false);
  buttons_.append_column("", item_columns_.name);
  // A button the toolbar keeps but does not show (hidden from the quick-customize menu) is
  // listed greyed.
  if (auto* text = buttons_.get_column_cell_renderer(0)) {
    // Binds `shown` to sensitivity, so a web button hidden from the quick-customize menu is drawn
    // greyed.
    buttons_.get_column(0)->add_attribute(text->property_sensitive(), item_columns_.shown);
  }
  buttons_.get_selection()->signal_changed().connect([this] { UpdateSensitivity(); });

  toolbar_choice_.set_name("customize-toolbar");
  // Rebuilding the combo in FillToolbarChoice fires this signal; the guard skips those calls.
  toolbar_choice_.signal_changed().connect([this] {
    if (filling_) return;
    FillButtons();
    UpdateSensitivity();
  });

  SetLabel(add_, "&Add >", "customize-add");
  SetLabel(remove_, "< &Remove", "customize-remove");
  SetLabel(up_, "Move &Up", "customize-up");
  SetLabel(down_, "Move Do&wn", "customize-down");
  SetLabel(reset_, "R&eset", "customize-reset");
  add_.signal_clicked().connect([this] { OnAdd(); });
  remove_.signal_clicked().connect([this] { OnRemove(); });
  up_.signal_clicked().connect([this] { OnMove(-1); });
  down_.signal_clicked().connect([this] { OnMove(1); });
  reset_.signal_clicked().connect([this] { OnReset(); });
  auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_VERTICAL));
  actions->set_layout(Gtk::BUTTONBOX_CENTER);
  actions->set_spacing(6);
  for (Gtk::Button* button : {&add_, &remove_, &up_, &down_, &reset_}) actions->pack_start(*button);

  auto* grid = Gtk::manage(new Gtk::Grid());
  grid->set_row_spacing(6);
  grid->set_column_spacing(12);
  grid->set_border_width(12);
  auto* choice_caption = Gtk::manage(new Gtk::Label(ConvertMnemonic("&Toolbar:"), true));
  choice_caption->set_mnemonic_widget(toolbar_choice_);
  choice_caption->set_xalign(0);
  grid->attach(*choice_caption, 0, 0);
  grid->attach(toolbar_choice_, 1, 0, 2, 1);
  auto* commands_caption = Gtk::manage(new Gtk::Label(ConvertMnemonic("&Commands:"), true));
  commands_caption->set_mnemonic_widget(commands_);
  commands_caption->set_xalign(0);
  auto* buttons_caption = Gtk::manage(new Gtk::Label(ConvertMnemonic("&Buttons:"), true));
  buttons_caption->set_mnemonic_widget(buttons_);
  buttons_caption->set_xalign(0);
  grid->attach(*commands_caption, 0, 1);
  grid->attach(*buttons_caption, 2, 1);
  Gtk::ScrolledWindow& left = Scrolled(commands_, 240, 320);
  Gtk::ScrolledWindow& right = Scrolled(buttons_, 200, 320);
  for (Gtk::ScrolledWindow* list : {&left, &right}) {
    list->set_hexpand(true);
    list->set_vexpand(true);
  }
  grid->attach(left, 0, 2);
  grid->attach(*actions, 1, 2);
  grid->attach(right, 2, 2);
  return *grid;
}

// FillToolbarChoice must run before FillButtons, which reads ChosenToolbar. UpdateSensitivity
// comes last because it does nothing while `filling_` is set.
void CQV_CustomizeSheet::Refresh() {
  FillBars();
  FillToolbarChoice();
  FillButtons();
  filling_ = true;
  labels_.set_active(frame_.ToolbarTextLabels());
  filling_ = false;
  UpdateSensitivity();
}

// The selection is read before `clear()` drops it. A user toolbar is found again by its index,
// since deletions move its row; for example, index 3 at row 5 sits at row 4 after toolbar 1 is
// deleted. A frame bar is found again by its path. When the chosen user toolbar is gone, no row is
// selected.
void CQV_CustomizeSheet::FillBars() {
  const int chosen_user = ChosenUserBar();
  Gtk::TreeModel::Path chosen_path;
  if (Gtk::TreeModel::iterator row = bars_.get_selection()->get_selected()) {
    chosen_path = bar_store_->get_path(row);
  }
  filling_ = true;
  bar_store_->clear();
  for (const FrameBar& bar : kFrameBars) {
    Gtk::TreeModel::Row row = *bar_store_->append();
    row[bar_columns_.shown] = frame_.IsControlBarVisible(bar.bar);
    row[bar_columns_.name] = ToolbarItemName(bar.command);
    row[bar_columns_.command] = bar.command;
    row[bar_columns_.user_index] = -1;
  }
  for (const UserToolbar& toolbar : frame_.GetToolbarLayout().userToolbars) {
    Gtk::TreeModel::Row row = *bar_store_->append();
    row[bar_columns_.shown] = frame_.IsControlBarVisible(kUserToolbarBarFirst + toolbar.index);
    row[bar_columns_.name] = toolbar.name;
    // Names the row only; the toggle handler finds a user toolbar's bar through `user_index`.
    row[bar_columns_.command] = ID_USER_TOOLBAR_FIRST + static_cast<unsigned>(toolbar.index);
    row[bar_columns_.user_index] = toolbar.index;
  }
  filling_ = false;
  // The row chosen before stays chosen: a user toolbar by its index, a frame bar by its place.
  if (chosen_user >= 0 && frame_.GetToolbarLayout().FindUserToolbar(chosen_user)) {
    SelectUserBar(chosen_user);
  } else if (!chosen_path.empty() && chosen_user < 0) {
    if (Gtk::TreeModel::iterator row = bar_store_->get_iter(chosen_path)) {
      bars_.get_selection()->select(row);
    }
  }
}

// A combo id is the toolbar index in decimal; the web toolbar uses kWebToolbarIndex. The current
// choice is read before `remove_all` clears it.
void CQV_CustomizeSheet::FillToolbarChoice() {
  const int chosen = ChosenToolbar();
  filling_ = true;
  toolbar_choice_.remove_all();
  toolbar_choice_.append(std::to_string(kWebToolbarIndex), ToolbarItemName(ID_VIEW_WEB_TOOLBAR));
  for (const UserToolbar& toolbar : frame_.GetToolbarLayout().userToolbars) {
    toolbar_choice_.append(std::to_string(toolbar.index), toolbar.name);
  }
  // The toolbar chosen before, when it is still there; else the web toolbar.
  if (!toolbar_choice_.set_active_id(std::to_string(chosen))) {
    toolbar_choice_.set_active_id(std::to_string(kWebToolbarIndex));
  }
  filling_ = false;
}

// `shown` is false only for buttons hidden on the web toolbar. The selection keeps its position,
// clamped to the new length: row 5 becomes row 4 when five rows remain.
void CQV_CustomizeSheet::FillButtons() {
  const int chosen = ChosenButton();
  filling_ = true;
  button_store_->clear();
  const bool web = ChosenToolbar() == kWebToolbarIndex;
  for (unsigned id : frame_.ToolbarButtons(ChosenToolbar())) {
    Gtk::TreeModel::Row row = *button_store_->append();
    row[item_columns_.name] = ToolbarItemName(id);
    row[item_columns_.command] = id;
    row[item_columns_.shown] = !web || !frame_.GetToolbarLayout().IsWebButtonHidden(id);
  }
  filling_ = false;
  const int count = static_cast<int>(button_store_->children().size());
  if (chosen >= 0 && count > 0) SelectButton(std::min(chosen, count - 1));
}

// An empty or non-numeric id falls back to the web toolbar.
int CQV_CustomizeSheet::ChosenToolbar() const {
  const Glib::ustring id = toolbar_choice_.get_active_id();
  if (id.empty()) return kWebToolbarIndex;
  try {
    return std::stoi(id);
  } catch (const std::exception&) {
    return kWebToolbarIndex;
  }
}

void CQV_CustomizeSheet::ChooseToolbar(int toolbar) {
  toolbar_choice_.set_active_id(std::to_string(toolbar));
}

// Returns -1 when nothing is selected and also for frame bars, whose user index is -1. The
// const_cast is needed because `get_selection` is not const.
int CQV_CustomizeSheet::ChosenUserBar() const {
  Gtk::TreeModel::iterator row =
      const_cast<Gtk::TreeView&>(bars_).get_selection()->get_selected();
  return row ? static_cast<int>((*row)[bar_columns_.user_index]) : -1;
}

int CQV_CustomizeSheet::ChosenButton() const {
  Gtk::TreeModel::iterator row =
      const_cast<Gtk::TreeView&>(buttons_).get_selection()->get_selected();
  if (!row) return -1;
  // The list is flat, so the path's first index is the row's position.
  return button_store_->get_path(row)[0];
}

// Does nothing when `row` is past the end.
void CQV_CustomizeSheet::SelectButton(int row) {
  Gtk::TreeModel::Path path;
  path.push_back(row);
  if (Gtk::TreeModel::iterator it = button_store_->get_iter(path)) {
    buttons_.get_selection()->select(it);
    buttons_.scroll_to_row(path);
  }
}

void CQV_CustomizeSheet::SelectUserBar(int index) {
  for (const Gtk::TreeModel::Row& row : bar_store_->children()) {
    if (row[bar_columns_.user_index] == index) {
      bars_.get_selection()->select(row);
      return;
    }
  }
}

// Returns early while lists are being rebuilt. For example, with 3 buttons and row 2 chosen, Move
// Down is greyed because 3 is not less than 3. Add is greyed once the list holds
// kMaxToolbarButtons buttons.
void CQV_CustomizeSheet::UpdateSensitivity() {
  if (filling_) return;
  const ToolbarLayout& layout = frame_.GetToolbarLayout();
  const bool user_bar = ChosenUserBar() >= 0;
  new_.set_sensitive(layout.FreeUserToolbarIndex() >= 0);
  rename_.set_sensitive(user_bar);
  delete_.set_sensitive(user_bar);

  Gtk::TreeModel::iterator command = commands_.get_selection()->get_selected();
  // Group title rows are headings, not commands.
  const bool command_chosen = command && (*command)[item_columns_.command] != kGroupRow;
  const int button = ChosenButton();
  const int count = static_cast<int>(button_store_->children().size());
  add_.set_sensitive(command_chosen &&
                     static_cast<std::size_t>(count) < kMaxToolbarButtons);
  remove_.set_sensitive(button >= 0);
  up_.set_sensitive(button > 0);
  down_.set_sensitive(button >= 0 && button + 1 < count);
  // Only the web toolbar has default buttons to go back to.
  reset_.set_sensitive(ChosenToolbar() == kWebToolbarIndex && layout.webCustomized);
}

// The list is read from the frame, not from the view. With buttons [A,B,C] and row 1 chosen, `at`
// is 2 and the result is [A,B,X,C]; with no selection, X goes at the end. `std::min` keeps the
// insert inside the list.
void CQV_CustomizeSheet::OnAdd() {
  Gtk::TreeModel::iterator command = commands_.get_selection()->get_selected();
  if (!command || (*command)[item_columns_.command] == kGroupRow) return;
  const unsigned id = (*command)[item_columns_.command];
  std::vector<unsigned> buttons = frame_.ToolbarButtons(ChosenToolbar());
  // The new button goes after the chosen one, or at the end.
  const int chosen = ChosenButton();
  const std::size_t at = chosen >= 0 ? static_cast<std::size_t>(chosen) + 1 : buttons.size();
  buttons.insert(buttons.begin() + std::min(at, buttons.size()), id);
  frame_.SetToolbarButtons(ChosenToolbar(), std::move(buttons));
  SelectButton(static_cast<int>(at));
}

// Ignores a missing selection or a row beyond the frame's current list.
void CQV_CustomizeSheet::OnRemove() {
  const int chosen = ChosenButton();
  std::vector<unsigned> buttons = frame_.ToolbarButtons(ChosenToolbar());
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= buttons.size()) return;
  buttons.erase(buttons.begin() + chosen);
  frame_.SetToolbarButtons(ChosenToolbar(), std::move(buttons));
}

// `step` is -1 for up and 1 for down. Row 0 moving up gives `to` = -1, so nothing changes.
void CQV_CustomizeSheet::OnMove(int step) {
  const int chosen = ChosenButton();
  std::vector<unsigned> buttons = frame_.ToolbarButtons(ChosenToolbar());
  const int to = chosen + step;
  if (chosen < 0 || to < 0 || static_cast<std::size_t>(to) >= buttons.size()) return;
  std::swap(buttons[chosen], buttons[to]);
  frame_.SetToolbarButtons(ChosenToolbar(), std::move(buttons));
  SelectButton(to);
}

// Only the web toolbar has defaults to return to.
void CQV_CustomizeSheet::OnReset() {
  if (ChosenToolbar() != kWebToolbarIndex) return;
  frame_.ResetWebToolbarButtons();
}

// Runs a modal name window over the sheet. `name` comes in as the suggested text and, on OK, is
// replaced by the entry's raw text. Returns false on cancel, on a name that cleans to empty, or
// when the sheet was destroyed during the run.
bool CQV_CustomizeSheet::AskToolbarName(const std::string& title, std::string& name) {
  Gtk::Dialog dialog(title, *this, true);
  dialog.add_button(ConvertMnemonic("Cancel"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(ConvertMnemonic("OK"), Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  Gtk::Entry entry;
  entry.set_name("toolbar-name");
  entry.set_text(name);
  entry.set_activates_default(true);
  entry.set_max_length(static_cast<int>(kMaxToolbarNameBytes));
  Gtk::Label caption(ConvertMnemonic("Toolbar &name:"), true);
  caption.set_mnemonic_widget(entry);
  caption.set_xalign(0);
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 6);
  box.set_border_width(12);
  box.pack_start(caption, Gtk::PACK_SHRINK);
  box.pack_start(entry, Gtk::PACK_SHRINK);
  dialog.get_content_area()->pack_start(box, Gtk::PACK_EXPAND_WIDGET);
  dialog.show_all_children();
  // OK needs a name.
  auto update = [&] {
    dialog.set_response_sensitive(Gtk::RESPONSE_OK, !CleanToolbarName(entry.get_text()).empty());
  };
  entry.signal_changed().connect(update);
  update();
  // The modal run processes events, so the sheet may be destroyed during it. The weak copy shows
  // that, and the method then returns before touching `asking_`.
  const std::weak_ptr<char> alive = alive_;
  asking_ = &dialog;
  const int answer = RunModal(dialog, this);
  if (alive.expired()) return false;
  asking_ = nullptr;
  if (answer != Gtk::RESPONSE_OK) return false;
  name = entry.get_text();
  return !CleanToolbarName(name).empty();
}

// CreateUserToolbar gives a negative index on failure. On success the new toolbar is selected on
// the Toolbars page and chosen on the Commands page.
void CQV_CustomizeSheet::OnNewToolbar() {
  std::string name = NewUserToolbarName(frame_.GetToolbarLayout());
  if (!AskToolbarName("New Toolbar", name)) return;
  const int index = frame_.CreateUserToolbar(name);
  if (index < 0) return;
  SelectUserBar(index);
  // The new toolbar is empty: the Commands page shows it, ready to take commands.
  ChooseToolbar(index);
}

// Takes the current name as the window's starting text; nothing changes if the user cancels.
void CQV_CustomizeSheet::OnRenameToolbar() {
  const int index = ChosenUserBar();
  const UserToolbar* toolbar = frame_.GetToolbarLayout().FindUserToolbar(index);
  if (!toolbar) return;
  std::string name = toolbar->name;
  if (!AskToolbarName("Rename Toolbar", name)) return;
  frame_.RenameUserToolbar(index, name);
}

// The message box runs modally too, so `alive` is checked before the frame is touched.
void CQV_CustomizeSheet::OnDeleteToolbar() {
  const int index = ChosenUserBar();
  const UserToolbar* toolbar = frame_.GetToolbarLayout().FindUserToolbar(index);
  if (!toolbar) return;
  const std::string question = "Delete the toolbar \"" + toolbar->name + "\"?";
  const std::weak_ptr<char> alive = alive_;
  const int answer = AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION);
  if (alive.expired() || answer != IDYES) return;
  frame_.DeleteUserToolbar(index);
}
