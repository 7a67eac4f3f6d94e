/*
 * Builds the two modal check lists and the controller code that fills them and acts on the choice.
 * CQV_CheckListDlg keeps its rows in a ListStore (check, picture, up to four texts, weight,
 * highlight), and each change to a check ends in UpdateCloseButton, so the OK response is
 * sensitive only while some row is checked. RunModal repeats run() until the user cancels or the
 * subclass's OnOK accepts. The two subclasses keep their Sections or Page-Tabs in row order, so
 * each index of Checks() names one of them. The controller methods at the end build the lists, run
 * them, and close the Sections that were chosen.
 */
#include "cabinet/close_list_dialog.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "cabinet/cabinet_controller.h"
#include "cabinet/web_options.h"
#include "library/base_object.h"
#include "library/book.h"
#include "library/page.h"
#include "platform/drawing.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/string_ids.h"

namespace {

// The dialog's starting size. ListWidth takes 14 and the scroll bar from the width: 600 - 14 - 16
// = 570.
constexpr int kDialogWidth = 600;
constexpr int kDialogHeight = 300;
constexpr int kScrollBarWidth = 16;
constexpr int kPagesColumnWidth = 60;
// The check box and the picture in front of each row.
constexpr int kCheckColumnWidth = 48;
// Names and titles come from Libraries and pages; they are cut to this many characters.
constexpr std::size_t kMaxRowChars = 259;
// The dark green of the current Section's row.
constexpr const char* kCurrentRowColour = "#008000";

// g_utf8_make_valid is given the length, so the view need not end in a null. It replaces bad
// bytes; a null result counts as empty, and the text is then cut to kMaxRowChars characters.
std::string ShownText(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = Utf8Prefix(valid ? valid : "", kMaxRowChars);
  g_free(valid);
  return out;
}

// The toolbar's pictures: a checked and an empty check box, 16 x 15 like the toolbar's buttons.
Glib::RefPtr<Gdk::Pixbuf> CheckBoxPicture(bool checked) {
  // The box's edges sit on half pixels, so the 1-pixel outline covers whole pixels from 2 to 12
  // instead of blurring across two.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 16, 15);
  auto cr = Cairo::Context::create(surface);
  cr->rectangle(2.5, 2.5, 10, 10);
  cr->set_source_rgb(1, 1, 1);
  cr->fill_preserve();
  cr->set_source_rgb(0.3, 0.3, 0.3);
  cr->set_line_width(1);
  cr->stroke();
  // Only the checked picture gets the green tick, drawn 2 pixels wide over the white box.
  if (checked) {
    cr->move_to(4.5, 7.5);
    cr->line_to(6.5, 10);
    cr->line_to(11, 4.5);
    cr->set_source_rgb(0.1, 0.45, 0.1);
    cr->set_line_width(2);
    cr->stroke();
  }
  // The surface is flushed before its pixels are copied into the pixbuf.
  surface->flush();
  return Gdk::Pixbuf::create(surface, 0, 0, 16, 15);
}

}  // namespace

// The order of add() fixes the model's column order: checked, icon, the four texts, weight,
// highlight.
CQV_CheckListDlg::Columns::Columns() {
  add(checked);
  add(icon);
  for (auto& column : text) add(column);
  add(weight);
  add(highlight);
}

CQV_CheckListDlg::CQV_CheckListDlg(Gtk::Window* parent, const std::string& title,
                                   const std::string& caption, const std::string& close_label)
    : Gtk::Dialog(title, true), caption_(caption) {
  if (parent) set_transient_for(*parent);
  set_default_size(kDialogWidth, kDialogHeight);
  // The store is made from columns_, so every column must already be added by the Columns
  // constructor.
  store_ = Gtk::ListStore::create(columns_);
  list_.set_model(store_);
  list_.set_headers_visible(true);

  // The caption with its etched line, and the toolbar at the list's top right corner.
  auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3));
  auto* caption_box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  caption_.set_xalign(0);
  caption_box->pack_start(caption_, false, false);
  auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
  line->set_valign(Gtk::ALIGN_CENTER);
  caption_box->pack_start(*line, true, true);
  top->pack_start(*caption_box, true, true);
  // Each button of the toolbar, its command, and whether its picture is a checked box.
  struct MarkAllButton {
    Gtk::ToolButton* button;
    unsigned id;
    bool checked;
  };
  // The same setup serves both buttons; only the command and the picture differ.
  for (const MarkAllButton& mark : {MarkAllButton{&select_all_, ID_LIST_SELECT_ALL, true},
                                    MarkAllButton{&deselect_all_, ID_LIST_DESELECT_ALL, false}}) {
    auto* image = Gtk::manage(new Gtk::Image(CheckBoxPicture(mark.checked)));
    mark.button->set_icon_widget(*image);
    // The tooltip is cut to 80 characters.
    mark.button->set_label(LoadCommandField(mark.id, CommandField::kShortLabel));
    mark.button->set_tooltip_text(
        Utf8Prefix(LoadCommandField(mark.id, CommandField::kTooltip), 80));
    toolbar_.append(*mark.button);
  }
  toolbar_.set_toolbar_style(Gtk::TOOLBAR_ICONS);
  toolbar_.set_icon_size(Gtk::ICON_SIZE_MENU);
  toolbar_.set_show_arrow(false);
  top->pack_end(toolbar_, false, false);
  // Each button checks or unchecks every row in one call, followed by one refresh of the close
  // button.
  select_all_.signal_clicked().connect([this] { CheckAll(true); });
  deselect_all_.signal_clicked().connect([this] { CheckAll(false); });

  auto* check = Gtk::manage(new Gtk::CellRendererToggle());
  // A click on a check box comes as a path string; an invalid path is ignored, and otherwise the
  // row's check flips and the close button follows it.
  check->signal_toggled().connect([this](const Glib::ustring& path) {
    Gtk::TreeModel::iterator it = store_->get_iter(path);
    if (!it) return;
    (*it)[columns_.checked] = !(*it)[columns_.checked];
    UpdateCloseButton();
  });
  // The first column has no title; it holds the check box, then the row's picture.
  auto* first = Gtk::manage(new Gtk::TreeViewColumn());
  first->pack_start(*check, false);
  first->add_attribute(check->property_active(), columns_.checked);
  auto* picture = Gtk::manage(new Gtk::CellRendererPixbuf());
  first->pack_start(*picture, false);
  first->add_attribute(picture->property_pixbuf(), columns_.icon);
  list_.append_column(*first);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  scroller->add(list_);
  Gtk::Box* area = get_content_area();
  area->set_border_width(7);
  area->set_spacing(0);
  area->pack_start(*top, false, false);
  area->pack_start(*scroller, true, true);

  // The close button gives RESPONSE_OK, which RunModal treats as the request to close. Cancel is
  // the default response.
  add_button(ConvertMnemonic(close_label), Gtk::RESPONSE_OK);
  add_button("Cancel", Gtk::RESPONSE_CANCEL);
  set_default_response(Gtk::RESPONSE_CANCEL);

  // The list's keys come first, before the list view or the dialog acts on them.
  signal_key_press_event().connect(
      [this](GdkEventKey* event) { return OnListKey(event->keyval, event->state); }, false);
  // No rows exist yet, so this disables the close button from the start.
  UpdateCloseButton();
  show_all_children();
}

CQV_CheckListDlg::~CQV_CheckListDlg() = default;

// With the constants here: 600 - 14 - 16 = 570 pixels.
int CQV_CheckListDlg::ListWidth() { return kDialogWidth - 14 - kScrollBarWidth; }

void CQV_CheckListDlg::AddColumn(const std::string& title, bool centred, int width) {
  // There are only four text slots in the model, so a fifth call and any later one does nothing.
  if (text_columns_ >= 4) return;
  auto* renderer = Gtk::manage(new Gtk::CellRendererText());
  renderer->property_ellipsize() = Pango::ELLIPSIZE_END;
  // The green is set on every renderer but only shows where the row's highlight column turns
  // foreground_set on.
  renderer->property_foreground() = kCurrentRowColour;
  if (centred) renderer->property_xalign() = 0.5f;
  auto* column = Gtk::manage(new Gtk::TreeViewColumn(title));
  column->pack_start(*renderer, true);
  // Outside text is shown as text, never as markup.
  column->add_attribute(renderer->property_text(), columns_.text[text_columns_]);
  column->add_attribute(renderer->property_weight(), columns_.weight);
  column->add_attribute(renderer->property_foreground_set(), columns_.highlight);
  column->set_resizable(true);
  if (centred) column->set_alignment(0.5f);
  // A positive width fixes the column; zero or any negative width lets it expand into what is
  // left.
  if (width > 0) {
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    column->set_fixed_width(width);
  } else {
    column->set_expand(true);
  }
  list_.append_column(*column);
  ++text_columns_;
}

void CQV_CheckListDlg::AddRow(const Glib::RefPtr<Gdk::Pixbuf>& icon,
                              const std::vector<std::string>& texts, bool highlight) {
  // New rows start unchecked. Texts past the fourth are dropped, and a highlighted row is drawn
  // bold as well as green.
  Gtk::TreeModel::Row row = *store_->append();
  row[columns_.checked] = false;
  row[columns_.icon] = icon;
  for (std::size_t i = 0; i < texts.size() && i < 4; ++i)
    row[columns_.text[i]] = ShownText(texts[i]);
  row[columns_.weight] = highlight ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL;
  row[columns_.highlight] = highlight;
  UpdateCloseButton();
}

// No bounds check here; each caller checks the index against RowCount first.
Gtk::TreeModel::Row CQV_CheckListDlg::RowAt(int row) const {
  return store_->children()[static_cast<unsigned>(row)];
}

int CQV_CheckListDlg::RowCount() const { return static_cast<int>(store_->children().size()); }

bool CQV_CheckListDlg::IsChecked(int row) const {
  return row >= 0 && row < RowCount() && RowAt(row)[columns_.checked];
}

void CQV_CheckListDlg::ToggleRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  Gtk::TreeModel::Row it = RowAt(row);
  it[columns_.checked] = !it[columns_.checked];
  UpdateCloseButton();
}

void CQV_CheckListDlg::CheckAll(bool on) {
  // All checks change first, then the close button is refreshed once.
  for (Gtk::TreeModel::Row row : store_->children()) row[columns_.checked] = on;
  UpdateCloseButton();
}

std::string CQV_CheckListDlg::RowText(int row, int column) const {
  // A row or column out of range gives an empty string, not an error.
  if (row < 0 || row >= RowCount() || column < 0 || column >= 4) return {};
  return Glib::ustring(RowAt(row)[columns_.text[column]]);
}

bool CQV_CheckListDlg::RowHighlighted(int row) const {
  return row >= 0 && row < RowCount() && RowAt(row)[columns_.highlight];
}

// The result is in row order, the same order in which the subclasses stored their Sections or
// Page-Tabs.
std::vector<bool> CQV_CheckListDlg::Checks() const {
  std::vector<bool> checks;
  for (const Gtk::TreeModel::Row& row : store_->children()) checks.push_back(row[columns_.checked]);
  return checks;
}

bool CQV_CheckListDlg::CloseEnabled() const {
  const std::vector<bool> checks = Checks();
  return std::find(checks.begin(), checks.end(), true) != checks.end();
}

void CQV_CheckListDlg::UpdateCloseButton() {
  set_response_sensitive(Gtk::RESPONSE_OK, CloseEnabled());
}

Gtk::Button* CQV_CheckListDlg::CloseButton() {
  return dynamic_cast<Gtk::Button*>(get_widget_for_response(Gtk::RESPONSE_OK));
}

// Only Space, Num + and Num - are taken; any other key returns false and goes on to the list and
// the dialog.
bool CQV_CheckListDlg::OnListKey(guint keyval, guint state) {
  if (keyval != GDK_KEY_space && keyval != GDK_KEY_KP_Add && keyval != GDK_KEY_KP_Subtract)
    return false;
  // Only Shift, Ctrl and Alt count, so states such as Num Lock do not stop the keys. Only the
  // exact pair Ctrl+Alt is swallowed; Ctrl+Alt+Shift still acts.
  const guint mods = state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
  // Ctrl+Alt without Shift is a key of the desktop, not of the list; it is swallowed.
  if (mods == (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return true;
  if (keyval == GDK_KEY_KP_Add) {
    CheckAll(true);
  } else if (keyval == GDK_KEY_KP_Subtract) {
    CheckAll(false);
  } else {
    // Space toggles the row under the cursor; with no cursor nothing changes, but the key is still
    // taken.
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    list_.get_cursor(path, column);
    if (!path.empty()) ToggleRow(path[0]);
  }
  return true;
}

// Any response other than OK (Cancel, the window's close box) ends with false. When OnOK returns
// false, the dialog runs again with every check kept.
bool CQV_CheckListDlg::RunModal() {
  show();
  for (;;) {
    if (run() != Gtk::RESPONSE_OK) return false;
    // The response may come from a key while nothing is checked.
    if (!CloseEnabled()) continue;
    if (OnOK()) return true;
  }
}

// ---------------------------------------------------------------------------------------------

CQV_SectionTabsDlg::CQV_SectionTabsDlg(Gtk::Window* parent, CQV_CabinetController& controller,
                                       const std::vector<SectionRef>& sections)
    : CQV_CheckListDlg(parent, "Section-Tabs", "Open Sections", "Close &Sections"),
      controller_(controller) {
  // Three equal columns share what the check and Pages columns leave: (570 - 48 - 60) / 3 = 154.
  const int w = (ListWidth() - kCheckColumnWidth - kPagesColumnWidth) / 3;
  AddColumn(LoadString(IDS_DRAWER_NAME), true, w);
  AddColumn(LoadString(IDS_SECTION_NAME), false, w);
  AddColumn(LoadString(IDS_LOCATION_URL), false, w);
  AddColumn(LoadString(IDS_PAGES), true, kPagesColumnWidth);
  CQVO_Book* cabinet = controller.ShownCabinet();
  for (const SectionRef& section : sections) {
    int drawer = -1, index = -1;
    // A null Section or one not found in the shown Cabinet gets no row, and is not kept, so the
    // rows and sections_ stay in step.
    if (!section || !controller.FindSection(section.get(), &drawer, &index)) continue;
    // With no shown Cabinet the Drawer name is left empty.
    CQVO_BaseObject* drawer_object = cabinet ? cabinet->GetChildAt(drawer) : nullptr;
    CQVO_Page* page = section->Section();
    const PageTabList& pages = section->PageTabs();
    // The row shows the first Page-Tab's small icon, or none when the Section has no Page-Tabs.
    // The Pages column shows ExtraPageTabCount.
    AddRow(pages.empty() ? Glib::RefPtr<Gdk::Pixbuf>() : pages.front()->small_icon,
           {drawer_object ? drawer_object->GetCaptionOrName() : std::string(),
            page ? page->GetCaptionOrName() : std::string(), section->CurrentAddress(),
            std::to_string(section->ExtraPageTabCount())},
           controller.IsCurrentSection(section.get()));
    // Only a weak reference is kept, so the Section can still close while the list is open.
    sections_.push_back(section);
  }
}

// The question is asked only while confirmSectionList is nonzero, and the switch is passed by
// address. A No keeps the list open.
bool CQV_SectionTabsDlg::OnOK() {
  CQV_CabinetViewState& state = controller_.ViewState();
  if (state.confirmSectionList &&
      !controller_.AskWithDontShow(LoadString(IDS_CLOSE_CABINET_SECTIONS_QUESTION),
                                   &state.confirmSectionList))
    return false;
  const std::vector<bool> checks = Checks();
  std::vector<std::weak_ptr<CQV_SectionPages>> chosen;
  for (std::size_t i = 0; i < checks.size() && i < sections_.size(); ++i)
    if (checks[i]) chosen.push_back(sections_[i]);
  // The wait cursor stays while the Sections close, and is reset even when nothing was chosen.
  Glib::RefPtr<Gdk::Window> window = get_window();
  if (window) window->set_cursor(Gdk::Cursor::create(get_display(), "wait"));
  controller_.CloseChosenSections(chosen);
  if (window) window->set_cursor();
  return true;
}

// ---------------------------------------------------------------------------------------------

CQV_PageTabsDlg::CQV_PageTabsDlg(Gtk::Window* parent, CQV_CabinetController& controller,
                                 CQV_SectionPages& section, const PageTabList& pages)
    : CQV_CheckListDlg(parent, "Page-Tabs", "Page-Tab List", "Close &Tabs"),
      controller_(controller),
      section_(section.weak_from_this()) {
  // The name column is a third of the dialog, 200 pixels; the address column takes the rest.
  AddColumn(LoadString(IDS_PAGETAB_LOCATION_NAME), false, kDialogWidth / 3);
  AddColumn(LoadString(IDS_PAGETAB_URL), false, -1);
  // The first Page-Tab is never listed. Null entries are skipped before pages_ grows, so it
  // matches the rows.
  for (std::size_t i = 1; i < pages.size(); ++i) {
    const PageTabRef& entry = pages[i];
    if (!entry) continue;
    AddRow(entry->small_icon, {entry->Title(), entry->Address()}, false);
    pages_.push_back(entry);
  }
}

// Without web options no question is asked.
bool CQV_PageTabsDlg::OnOK() {
  CQV_WebOptions* options = GetWebOptions();
  if (options && options->confirmCloseAllPageTabs &&
      !controller_.AskWithDontShow(LoadString(IDS_CLOSE_SELECTED_PAGETABS_QUESTION),
                                   &options->confirmCloseAllPageTabs))
    return false;
  SectionRef section = section_.lock();
  // If the Section closed meanwhile, the dialog closes with true and marks nothing.
  if (!section) return true;
  const std::vector<bool> checks = Checks();
  const PageTabList& now = section->PageTabs();
  // A checked Page-Tab gets mark 1 and an unchecked one 0, so any earlier mark on an unchecked tab
  // is cleared.
  for (std::size_t i = 0; i < checks.size() && i < pages_.size(); ++i) {
    // A Page-Tab that closed while the list was open is no longer the Section's to close.
    if (std::find(now.begin(), now.end(), pages_[i]) == now.end()) continue;
    pages_[i]->close_mark = checks[i] ? 1 : 0;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The controller's side of the lists

namespace {

// Gives null when there is no widget or its top level is not a window; the dialog then has no
// parent.
Gtk::Window* ToplevelOf(Gtk::Widget* widget) {
  return widget ? dynamic_cast<Gtk::Window*>(widget->get_toplevel()) : nullptr;
}

}  // namespace

// Only works with a shown Cabinet and a control. It lists every Section, in every Drawer, that has
// windows.
void CQV_CabinetController::ShowSectionTabsList() {
  if (!shown_ || !control_) return;
  std::vector<SectionRef> sections;
  for (int d = 0; d < control_->GetDrawerCount(); ++d)
    for (int s = 0; s < SectionCountOf(d); ++s)
      if (SectionRef pages = RefAt(d, s); pages && pages->HasWindows()) sections.push_back(pages);
  CQV_SectionTabsDlg dialog(ToplevelOf(control_->widget()), *this, sections);
  // The list holds the Sections by weak reference only, so that the Sections it shows can
  // close while it is open.
  sections.clear();
  dialog.RunModal();
}

// A null Section gives false without a dialog. A missing control only leaves the dialog without a
// parent.
bool CQV_CabinetController::ChoosePageTabsToClose(CQV_SectionPages* section,
                                                  const PageTabList& pages) {
  if (!section) return false;
  CQV_PageTabsDlg dialog(ToplevelOf(control_ ? control_->widget() : nullptr), *this, *section,
                         pages);
  return dialog.RunModal();
}

// Sections that are gone or no longer have windows are dropped before anything closes.
void CQV_CabinetController::CloseChosenSections(
    const std::vector<std::weak_ptr<CQV_SectionPages>>& sections) {
  if (!control_) return;
  std::vector<SectionRef> chosen;
  for (const auto& weak : sections)
    if (SectionRef section = weak.lock(); section && section->HasWindows())
      chosen.push_back(section);
  auto is_chosen = [&chosen](const CQV_SectionPages* section) {
    for (const SectionRef& c : chosen)
      if (c.get() == section) return true;
    return false;
  };
  // The others first: closing them never changes which Section is current.
  SectionRef current = current_pages_.lock();
  for (const SectionRef& section : chosen)
    if (section != current) CloseSection(section.get());
  // It stops unless the current Section was chosen and is still current after the others closed.
  if (!current || !is_chosen(current.get()) || current != current_pages_.lock()) return;
  // Then the current one, once a Section the user did not choose has taken its place: one
  // with windows if there is one (in the current Drawer first), else any other.
  int to_drawer = -1, to_section = -1;
  // The first pass looks for a Section with windows, the second for one without. Step 0 is the
  // current Drawer, then the Drawers in order, skipping it: with 3 Drawers and Drawer 1 current,
  // the order is 1, 0, 2.
  for (int pass = 0; pass < 2 && to_section < 0; ++pass) {
    const bool want_windows = pass == 0;
    for (int step = 0; step <= control_->GetDrawerCount() && to_section < 0; ++step) {
      const int d = step == 0 ? current_drawer_ : step - 1;
      if (d < 0 || d >= control_->GetDrawerCount() || (step > 0 && d == current_drawer_)) continue;
      for (int s = 0; s < SectionCountOf(d) && to_section < 0; ++s) {
        CQV_SectionPages* pages = SectionAt(d, s);
        if (!pages || pages == current.get() || is_chosen(pages)) continue;
        if (pages->HasWindows() != want_windows) continue;
        to_drawer = d;
        to_section = s;
      }
    }
  }
  // With no other Section to move to, the current one is left open.
  if (to_section < 0) return;
  SelectTab(to_drawer, to_section, false);
  // The change may be refused; the Section that is still current stays open.
  if (current.get() == CurrentSectionPages() || !current->HasWindows()) return;
  current->ClosePages();
}
