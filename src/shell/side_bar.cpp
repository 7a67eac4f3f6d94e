#include "shell/side_bar.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/expander.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>

#include <algorithm>

#include "platform/commands.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "shell/desktop.h"

namespace {

// The Desktop Manager page: each group's title, whether it is the special group or starts
// collapsed, and its tasks in order. A task's text is the side-bar label of its command.
struct DesktopManagerGroup {
  unsigned caption;
  bool special;
  bool collapsed;
  std::vector<unsigned> commands;
};

const std::vector<DesktopManagerGroup>& DesktopManagerGroups() {
  static const std::vector<DesktopManagerGroup> groups = {
      {IDS_TASKS_INTERNET_FILE,
       true,
       false,
       {ID_WEB_OPEN, ID_WEB_SEND_PAGE, ID_WEB_SEND_LINK, ID_WEB_FIND, ID_NEW_POPUP_BROWSER}},
      {IDS_TASKS_PRINT, false, false, {ID_WEB_PAGE_SETUP, ID_WEB_PRINT_PREVIEW, ID_WEB_PRINT}},
      {IDS_TASKS_LIBRARY, false, false, {ID_LIBRARY_OPEN, ID_LIBRARY_CLOSE, ID_APP_EXIT}},
      {IDS_TASKS_TEXT_SIZE,
       false,
       true,
       {ID_WEB_TEXT_LARGEST, ID_WEB_TEXT_LARGER, ID_WEB_TEXT_MEDIUM, ID_WEB_TEXT_SMALLER,
        ID_WEB_TEXT_SMALLEST}},
      {IDS_TASKS_ZOOM, false, true, {ID_WEB_ZOOM_IN, ID_WEB_ZOOM_OUT, ID_WEB_ZOOM_100}},
      {IDS_TASKS_DRAWER_TABS,
       false,
       true,
       {ID_TOGGLE_DRAWER_TABS, ID_DRAWER_TABS_TOP, ID_DRAWER_TABS_BOTTOM, ID_DRAWER_TABS_RIGHT,
        ID_DRAWER_TABS_LEFT, ID_DRAWER_TABS_RIGHT_VERTICAL, ID_DRAWER_TABS_LEFT_VERTICAL}},
      {IDS_TASKS_SECTION_TABS,
       false,
       true,
       {ID_TOGGLE_SECTION_TABS, ID_SECTION_TABS_TOP, ID_SECTION_TABS_BOTTOM, ID_SECTION_TABS_RIGHT,
        ID_SECTION_TABS_LEFT, ID_SECTION_TABS_RIGHT_VERTICAL, ID_SECTION_TABS_LEFT_VERTICAL}},
  };
  return groups;
}

// The pane's look: a caption bar, group titles in bold, the special group's title on the
// selection colour, tasks drawn as links.
void InstallSideBarStyle() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto css = Gtk::CssProvider::create();
  try {
    css->load_from_data(
        ".brenvo-side-bar-caption { font-weight: bold; padding: 4px 6px; }"
        ".brenvo-side-bar-page-caption { font-weight: bold; }"
        ".brenvo-task-group > title { font-weight: bold; }"
        ".brenvo-task-group label.brenvo-task-group-title { font-weight: bold; }"
        ".brenvo-special-group { background-color: alpha(@theme_selected_bg_color, 0.15); }"
        ".brenvo-special-group label.brenvo-task-group-title {"
        "  color: @theme_selected_bg_color; }"
        ".brenvo-task { padding: 1px 4px; min-height: 0; }"
        ".brenvo-task:not(:disabled) label { color: mix(@theme_selected_bg_color, @theme_fg_color, "
        "0.3); }"
        ".brenvo-task:hover label { text-decoration: underline; }");
  } catch (const Glib::Error&) {
    return;
  }
  if (auto screen = Gdk::Screen::get_default()) {
    Gtk::StyleContext::add_provider_for_screen(screen, css,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
}

}  // namespace

struct CQV_SideBar::Page {
  std::string caption;
  Gtk::ScrolledWindow* scroller = nullptr;  // managed, a child of the stack
  Gtk::Box* groups = nullptr;               // managed, inside the scroller
};

struct CQV_SideBar::Group {
  int page = -1;
  std::string caption;
  bool special = false;
  Gtk::Expander* expander = nullptr;  // null for an untitled group
  Gtk::Box* content = nullptr;
  std::vector<Gtk::Button*> tasks;
};

// A window placed in a group. The slot is cleared by GObject when the window is finalized, so
// a window its owner destroyed is never touched again.
struct CQV_SideBar::PageWindow {
  GtkWidget* widget = nullptr;
  bool owned = false;
  unsigned user_data = 0;
};

CQV_SideBar::CQV_SideBar() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) { OnCreate(); }

CQV_SideBar::~CQV_SideBar() {
  layout_idle_.disconnect();
  // The windows the pane does not own go back to their owners unparented, so that destroying
  // the pane does not destroy them under their owners' feet.
  for (auto& window : page_windows_) {
    if (!window->widget) continue;
    GtkWidget* widget = window->widget;
    g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&window->widget));
    if (!window->owned) {
      if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
        gtk_container_remove(GTK_CONTAINER(parent), widget);
      }
    }
  }
}

bool CQV_SideBar::OnCreate() {
  InstallSideBarStyle();
  get_style_context()->add_class("brenvo-side-bar");
  caption_.set_text(LoadString(IDS_TASKS_SIDE_BAR));
  caption_.set_xalign(0);
  caption_.get_style_context()->add_class("brenvo-side-bar-caption");
  pack_start(caption_, Gtk::PACK_SHRINK);

  // The pane's own way between its pages, beside the current page's caption.
  previous_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_MENU);
  next_.set_image_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
  for (Gtk::Button* button : {&previous_, &next_}) {
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
  }
  previous_.signal_clicked().connect([this] { SetActivePage(active_ - 1); });
  next_.signal_clicked().connect([this] { SetActivePage(active_ + 1); });
  page_caption_.set_xalign(0);
  page_caption_.set_ellipsize(Pango::ELLIPSIZE_END);
  page_caption_.get_style_context()->add_class("brenvo-side-bar-page-caption");
  navigation_.pack_start(previous_, Gtk::PACK_SHRINK);
  navigation_.pack_start(next_, Gtk::PACK_SHRINK);
  navigation_.pack_start(page_caption_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(navigation_, Gtk::PACK_SHRINK);
  // The row shows only while there is more than one page, whoever shows the pane.
  navigation_.show_all_children();
  navigation_.set_no_show_all(true);

  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  stack_.set_vhomogeneous(false);
  stack_.signal_size_allocate().connect(sigc::mem_fun(*this, &CQV_SideBar::OnStackAllocated));
  pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);

  bool pictures = false;
  if (task_images_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 6, 0)) {
    pictures = task_images_.AddMasked(LoadBitmapResource(IDB_SIDE_BAR_TASKS), kMaskMagenta) >= 0;
  }

  const int page = AddPage(LoadString(IDS_TASKS_DESKTOP_MANAGER));
  for (const DesktopManagerGroup& shown : DesktopManagerGroups()) {
    const int group = AddGroup(page, LoadString(shown.caption), shown.special);
    for (unsigned command : shown.commands) {
      AddTask(group, LoadCommandField(command, CommandField::kSideBarLabel), -1, command);
    }
    if (shown.collapsed) CollapseGroup(group, true);
  }
  show_all_children();
  SetActivePage(0);

  // The pane shows no context menu of its own, whatever the pointer was over.
  signal_button_press_event().connect([](GdkEventButton* event) { return event->button == 3; },
                                      false);
  signal_popup_menu().connect([] { return true; }, false);
  return pictures;
}

int CQV_SideBar::AddPage(const std::string& caption) {
  auto page = std::make_unique<Page>();
  page->caption = caption;
  page->scroller = Gtk::manage(new Gtk::ScrolledWindow());
  page->scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  page->scroller->set_shadow_type(Gtk::SHADOW_NONE);
  page->groups = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  page->groups->set_border_width(4);
  page->scroller->add(*page->groups);
  page->scroller->show_all();
  const int index = static_cast<int>(pages_.size());
  stack_.add(*page->scroller, "page" + std::to_string(index));
  pages_.push_back(std::move(page));
  UpdateNavigation();
  return index;
}

int CQV_SideBar::AddGroup(int page, const std::string& caption, bool special) {
  if (page < 0 || page >= GetPageCount()) return -1;
  auto group = std::make_unique<Group>();
  group->page = page;
  group->caption = caption;
  group->special = special;
  group->content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  Gtk::Widget* outer = group->content;
  if (!caption.empty()) {
    group->expander = Gtk::manage(new Gtk::Expander());
    auto* title = Gtk::manage(new Gtk::Label(caption));
    title->get_style_context()->add_class("brenvo-task-group-title");
    group->expander->set_label_widget(*title);
    group->expander->set_expanded(true);
    group->expander->add(*group->content);
    outer = group->expander;
  }
  outer->get_style_context()->add_class("brenvo-task-group");
  if (special) outer->get_style_context()->add_class("brenvo-special-group");
  pages_[page]->groups->pack_start(*outer, Gtk::PACK_SHRINK);
  outer->show_all();
  groups_.push_back(std::move(group));
  return GroupCount() - 1;
}

int CQV_SideBar::AddTask(int group, const std::string& label, int image, unsigned command) {
  if (group < 0 || group >= GroupCount()) return -1;
  Group& g = *groups_[group];
  auto* task = Gtk::manage(new Gtk::Button(label));
  task->set_relief(Gtk::RELIEF_NONE);
  task->set_halign(Gtk::ALIGN_START);
  task->set_focus_on_click(false);
  task->get_style_context()->add_class("brenvo-task");
  if (Glib::RefPtr<Gdk::Pixbuf> picture = task_images_.GetImage(image)) {
    task->set_image(*Gtk::manage(new Gtk::Image(picture)));
    task->set_always_show_image(true);
  }
  // Choosing the task runs its command through the main frame's chain, which also greys the
  // task while nothing can take the command.
  BindCommand(*task, command);
  g.content->pack_start(*task, Gtk::PACK_SHRINK);
  task->show_all();
  g.tasks.push_back(task);
  return static_cast<int>(g.tasks.size()) - 1;
}

int CQV_SideBar::AddPageWindow(int group, Gtk::Widget* window, int height, bool auto_destroy,
                               unsigned user_data) {
  if (group < 0 || group >= GroupCount() || !window) {
    // A window handed over with `auto_destroy` is the pane's even when it cannot be placed; a
    // refused one is destroyed here rather than left to nobody.
    if (window && auto_destroy && !window->get_parent()) delete window;
    return -1;
  }
  Group& g = *groups_[group];
  window->set_size_request(-1, std::max(0, height));
  window->set_vexpand(false);
  g.content->pack_start(*window, Gtk::PACK_SHRINK);
  window->show();
  auto slot = std::make_unique<PageWindow>();
  slot->widget = GTK_WIDGET(window->gobj());
  slot->owned = auto_destroy;
  slot->user_data = user_data;
  g_object_add_weak_pointer(G_OBJECT(slot->widget), reinterpret_cast<gpointer*>(&slot->widget));
  page_windows_.push_back(std::move(slot));
  return static_cast<int>(page_windows_.size()) - 1;
}

void CQV_SideBar::CollapseGroup(int group, bool collapse) {
  if (group < 0 || group >= GroupCount() || !groups_[group]->expander) return;
  groups_[group]->expander->set_expanded(!collapse);
}

bool CQV_SideBar::IsGroupCollapsed(int group) const {
  if (group < 0 || group >= GroupCount() || !groups_[group]->expander) return false;
  return !groups_[group]->expander->get_expanded();
}

int CQV_SideBar::PageWindowHeight(int index, int client_height) {
  const int margin = index == 0 ? kFirstWindowMargin : kOtherWindowMargin;
  // A pane shorter than the room its tasks take gives the window no height at all rather than
  // a negative one.
  return std::max(0, client_height - margin);
}

int CQV_SideBar::LayoutPageWindows() {
  int index = 0;
  for (auto& window : page_windows_) {
    if (window->widget) {
      const int height = PageWindowHeight(index, client_height_);
      int current_width = -1, current_height = -1;
      gtk_widget_get_size_request(window->widget, &current_width, &current_height);
      // The toolkit keeps a request of 0 as 1.
      if (current_height != std::max(1, height)) {
        gtk_widget_set_size_request(window->widget, -1, height);
      }
    }
    ++index;
  }
  return index;
}

std::vector<Gtk::Widget*> CQV_SideBar::PageWindows() const {
  std::vector<Gtk::Widget*> windows;
  for (const auto& window : page_windows_) {
    windows.push_back(window->widget ? Glib::wrap(window->widget) : nullptr);
  }
  return windows;
}

void CQV_SideBar::OnStackAllocated(Gtk::Allocation& allocation) {
  const int height = allocation.get_height();
  if (height == client_height_) return;
  client_height_ = height;
  // Sizes change after this allocation, never inside it.
  if (!layout_idle_.connected()) {
    layout_idle_ = Glib::signal_idle().connect([this] {
      LayoutPageWindows();
      return false;
    });
  }
}

bool CQV_SideBar::SetActivePage(int page) {
  if (page < 0 || page >= GetPageCount()) return false;
  const bool changed = page != active_;
  active_ = page;
  stack_.set_visible_child(*pages_[page]->scroller);
  UpdateNavigation();
  LayoutPageWindows();
  if (changed) active_page_changed_.emit(page);
  return true;
}

std::string CQV_SideBar::GetPageCaption(int page) const {
  return page >= 0 && page < GetPageCount() ? pages_[page]->caption : std::string();
}

void CQV_SideBar::UpdateNavigation() {
  page_caption_.set_text(GetPageCaption(active_));
  previous_.set_sensitive(active_ > 0);
  next_.set_sensitive(active_ + 1 < GetPageCount());
  // With one page there is nowhere to go.
  navigation_.set_visible(GetPageCount() > 1);
}

std::vector<Gtk::Button*> CQV_SideBar::GroupTasks(int group) const {
  return group >= 0 && group < GroupCount() ? groups_[group]->tasks : std::vector<Gtk::Button*>();
}

std::string CQV_SideBar::GroupCaption(int group) const {
  return group >= 0 && group < GroupCount() ? groups_[group]->caption : std::string();
}

bool CQV_SideBar::IsSpecialGroup(int group) const {
  return group >= 0 && group < GroupCount() && groups_[group]->special;
}

int CQV_SideBar::GroupPage(int group) const {
  return group >= 0 && group < GroupCount() ? groups_[group]->page : -1;
}

namespace {

// The row a click of the first button on `tree` chose: the row under the pointer, unless the
// click fell on the row's expander arrow or the indentation before it, which only open or close
// the row. Empty for any other event.
std::string RowChosenByPress(Gtk::TreeView& tree, const GdkEvent* event) {
  // The tree selects the row under the pointer as the button goes down, or as it comes up
  // when the row may be dragged.
  if (!event || (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) ||
      event->button.button != 1) {
    return {};
  }
  Glib::RefPtr<Gdk::Window> rows = tree.get_bin_window();
  if (!rows || event->button.window != rows->gobj()) return {};
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cell_x = 0, cell_y = 0;
  const int x = static_cast<int>(event->button.x);
  const int y = static_cast<int>(event->button.y);
  if (!tree.get_path_at_pos(x, y, path, column, cell_x, cell_y) || !column) return {};
  if (column == tree.get_expander_column() || tree.get_columns().size() == 1) {
    // The cell area leaves out the expander and the indentation of the row's level.
    Gdk::Rectangle cell;
    tree.get_cell_area(path, *column, cell);
    const bool rtl = tree.get_direction() == Gtk::TEXT_DIR_RTL;
    if (rtl ? x >= cell.get_x() + cell.get_width() : x < cell.get_x()) return {};
  }
  return path.to_string();
}

// Whether a row activation came from the keyboard (Enter, or the space bar).
bool ActivatedByKey(const GdkEvent* event) {
  return event && event->type == GDK_KEY_PRESS;
}

}  // namespace

void CQV_SideBar::WatchTree(Gtk::TreeView& tree, unsigned tree_id) {
  Gtk::TreeView* watched = &tree;
  // Only a row the user chooses opens: one clicked, or activated from the keyboard. The tree
  // also selects rows itself (its first row when it takes the focus, for a click on an expander
  // arrow as for a Tab into it), the program selects rows as it fills the trees, and the arrow
  // keys move the selection without choosing: none of that opens anything. The connection ends
  // with the tree's selection, which the tree owns.
  tree.get_selection()->signal_changed().connect([this, watched, tree_id] {
    GdkEvent* event = gtk_get_current_event();
    const std::string clicked = RowChosenByPress(*watched, event);
    if (event) gdk_event_free(event);
    Glib::RefPtr<Gtk::TreeModel> model = watched->get_model();
    Gtk::TreeModel::iterator row = watched->get_selection()->get_selected();
    if (clicked.empty() || !row || !model || model->get_path(row).to_string() != clicked) return;
    OnTreeSelectionChanged(watched, tree_id);
  });
  // Enter on the selected row opens it again, or at last; a double click, whose first click
  // opened the row already, does not.
  tree.signal_row_activated().connect(
      [this, watched, tree_id](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) {
        GdkEvent* event = gtk_get_current_event();
        const bool key = ActivatedByKey(event);
        if (event) gdk_event_free(event);
        if (key) OnTreeSelectionChanged(watched, tree_id);
      });
  // Only the first button chooses a row. The pane has no context menu, so a press of another
  // button (the right one above all) is taken here, before the tree would select the row under
  // the pointer, and so opens nothing.
  tree.signal_button_press_event().connect([](GdkEventButton* event) { return event->button != 1; },
                                           false);
}

void CQV_SideBar::OnTreeSelectionChanged(Gtk::TreeView* tree, unsigned tree_id) {
  if (quiet_ > 0) return;
  // The desktop is looked up, not trusted: at shut-down the pane may outlive it.
  CQVO_Desktop* desktop = TheDesktop;
  if (!desktop || desktop != desktop_) return;
  std::string path;
  Glib::RefPtr<Gtk::TreeModel> model = tree->get_model();
  if (Gtk::TreeModel::iterator row = tree->get_selection()->get_selected(); row && model) {
    path = model->get_path(row).to_string();
  }
  desktop->OnSideBarTreeNotify(tree_id, path);
}

CQV_SideBar::QuietTrees::QuietTrees(CQV_SideBar* pane) : pane_(pane) {
  if (pane_) ++pane_->quiet_;
}

CQV_SideBar::QuietTrees::~QuietTrees() {
  if (pane_) --pane_->quiet_;
}
