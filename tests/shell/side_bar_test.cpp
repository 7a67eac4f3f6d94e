// The side bar in the running program: the Desktop Manager page and its tasks, the pages the
// desktop adds at the first Library load and the switching between them, the heights of the
// page windows, the Cabinets and Favorites trees, and the History page over the history store.
#include "shell/side_bar.h"

#include <glib/gstdio.h>
#include <gtkmm/window.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "browser/favorites_folder.h"
#include "main_road_fixture.h"
#include "menu_driver_fixture.h"
#include "platform/favorites.h"
#include "platform/file_io.h"
#include "platform/history_store.h"
#include "res/command_ids.h"
#include "shell/cabinets_tree.h"
#include "shell/history_page.h"
#include "support/key_events.h"

namespace brenvo_test {
namespace {

// The Desktop Manager page as the user sees it: each group's title, whether it is the special
// group, whether it starts collapsed, and its tasks' texts.
struct GroupSeen {
  std::string caption;
  bool special;
  bool collapsed;
  std::vector<std::string> tasks;
  bool operator==(const GroupSeen&) const = default;
};

std::vector<GroupSeen> GroupsOfPage(const CQV_SideBar& bar, int page) {
  std::vector<GroupSeen> seen;
  for (int g = 0; g < bar.GroupCount(); ++g) {
    if (bar.GroupPage(g) != page) continue;
    GroupSeen group{bar.GroupCaption(g), bar.IsSpecialGroup(g), bar.IsGroupCollapsed(g), {}};
    for (Gtk::Button* task : bar.GroupTasks(g)) group.tasks.push_back(task->get_label());
    seen.push_back(group);
  }
  return seen;
}

TEST(SideBarPane, ADesktopManagerPageOnlyUntilTheDesktopAddsItsPages) {
  ASSERT_TRUE(DisplayAvailable());
  CQV_SideBar bar;
  EXPECT_EQ(bar.GetPageCount(), 1);
  EXPECT_EQ(bar.GetActivePage(), 0);
  EXPECT_EQ(bar.GetPageCaption(0), "Desktop Manager");
  EXPECT_EQ(bar.TaskImages().GetImageCount(), 6);
  const std::vector<GroupSeen> expected = {
      {"Internet File",
       true,
       false,
       {"Open...", "Send Page by E-mail...", "Send Link by E-mail...", "Find (on This Page)...",
        "New Popup"}},
      {"Print", false, false, {"Page Setup...", "Print Preview", "Print"}},
      {"Library", false, false, {"Open Library...", "Close Library", "Exit Brenvo"}},
      {"Text Size", false, true, {"Largest", "Larger", "Medium", "Smaller", "Smallest"}},
      {"Zoom", false, true, {"Zoom-In 10 %", "Zoom-Out 10 %", "Actual Size (100 %)"}},
      {"Drawer Tabs",
       false,
       true,
       {"Drawer Tabs", "Drawer Tabs top", "Drawer Tabs bottom", "Drawer Tabs right",
        "Drawer Tabs left", "Drawer Tabs right vertically", "Drawer Tabs left vertically"}},
      {"Section Tabs",
       false,
       true,
       {"Section Tabs", "Section Tabs top", "Section Tabs bottom", "Section Tabs right",
        "Section Tabs left", "Section Tabs right vertically", "Section Tabs left vertically"}},
  };
  EXPECT_EQ(GroupsOfPage(bar, 0), expected);
  // Nothing is there to switch to.
  EXPECT_FALSE(bar.SetActivePage(1));
  EXPECT_FALSE(bar.SetActivePage(-1));
  EXPECT_EQ(bar.GetActivePage(), 0);
}

// The page windows take the pane's height less the room above them, and never less than
// nothing: a pane shorter than that room gives them no height.
TEST(SideBarPane, PageWindowsFollowThePaneHeightAndStopAtNothing) {
  ASSERT_TRUE(DisplayAvailable());
  Gtk::Window window;
  CQV_SideBar bar;
  window.add(bar);
  std::vector<Gtk::Label*> contents;
  for (const char* caption : {"First", "Second", "Third"}) {
    const int page = bar.AddPage(caption);
    const int group = bar.AddGroup(page, "");
    auto* content = Gtk::manage(new Gtk::Label(caption));
    ASSERT_EQ(bar.AddPageWindow(group, content, CQV_SideBar::kPageWindowHeight, true),
              static_cast<int>(contents.size()));
    contents.push_back(content);
  }
  EXPECT_EQ(bar.AddPageWindow(99, Gtk::manage(new Gtk::Label("lost")), 10, true), -1);
  auto requested = [&](int index) {
    int width = 0, height = 0;
    contents[index]->get_size_request(width, height);
    return height;
  };
  // The toolkit keeps a request of no height as one pixel.
  auto laid_out_for = [&](int client) {
    return requested(0) == std::max(1, client - 95) && requested(1) == std::max(1, client - 70) &&
           requested(2) == std::max(1, client - 70);
  };
  struct Case {
    int window_height;
    bool shorter_than_the_tasks;
  };
  for (const Case c : {Case{700, false}, Case{30, true}, Case{500, false}}) {
    SCOPED_TRACE(c.window_height);
    window.resize(220, c.window_height);
    window.show_all();
    ASSERT_TRUE(WaitUntil([&] {
      const int client = bar.ClientHeight();
      const bool settled = c.shorter_than_the_tasks ? client > 0 && client < 70
                                                    : client > 300 && client < c.window_height;
      return settled && laid_out_for(client);
    })) << "client "
        << bar.ClientHeight() << ", windows " << requested(0) << " " << requested(1) << " "
        << requested(2);
  }
  // Switching pages lays them out again with the same heights.
  ASSERT_TRUE(bar.SetActivePage(2));
  EXPECT_TRUE(laid_out_for(bar.ClientHeight()));
}

class SideBarTest : public MainRoadTest {
 protected:
  void StartWith(const std::string& xml) {
    StartOnLibrary(library_ = WriteLibrary("Side.bvl", xml));
  }
  void Restart() {
    ASSERT_NO_FATAL_FAILURE(CloseAsTheUserDoes());
    StartWith(xml_);
  }
  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  CQV_SideBar& Bar() { return Frame().GetSideBar(); }

  // Whether some Page-Tab of the current Section shows the page titled `title`.
  bool SomePageTabShows(const std::string& title) {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    for (int i = 0; pages && i < pages->PageTabCount(); ++i) {
      CQV_WEBView* view = pages->ViewAt(i);
      if (view && view->GetPageTitle() == title) return true;
    }
    return false;
  }

  // The pointer comes to (x, y) of the tree's rows window and clicks the first button there;
  // the toolkit handles each event as it handles the display's.
  static void ClickAt(Gtk::TreeView& tree, double x, double y) {
    for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = NewPointerEvent(tree.get_bin_window()->gobj(), type, x, y);
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
  }

  // A click of the first button on the row at `path`, as the pointer gives it.
  static void ClickRow(Gtk::TreeView& tree, const Gtk::TreeModel::Path& path) {
    double x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(RowPoint(tree, path, x, y));
    ClickAt(tree, x, y);
  }

  // A click on the expander arrow of the row at `path`, just before the row's picture and text.
  static void ClickExpander(Gtk::TreeView& tree, const Gtk::TreeModel::Path& path) {
    double x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(RowPoint(tree, path, x, y));
    Gdk::Rectangle cell;
    tree.get_cell_area(path, *tree.get_column(0), cell);
    ClickAt(tree, cell.get_x() - 7.0, y);
  }

  // A key pressed while the tree has the keyboard.
  // A tree moves its cursor only while its window is the active one, and on the display the
  // tests share another test's window may be active at that moment. The key comes to the main
  // window as the window the user types in, which the display has given the keyboard to.
  void PressKeyIn(Gtk::TreeView& tree, guint keyval) {
    ASSERT_TRUE(tree.is_focus());
    GdkWindow* window = Frame().get_window()->gobj();
    if (!tree.has_focus()) {
      GdkEvent* focus = NewFocusEvent(window, true);
      gtk_main_do_event(focus);
      gdk_event_free(focus);
    }
    ASSERT_TRUE(tree.has_focus()) << "the main window did not take the keyboard";
    GdkEvent* event = NewKeyEvent(window, GDK_KEY_PRESS, keyval);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  // The address each Page-Tab of the current Section asked for last, in order: opening an
  // address asks the engine for it at once, so anything opened shows here.
  std::vector<std::string> PagesAskedFor() {
    std::vector<std::string> shown;
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    for (int i = 0; pages && i < pages->PageTabCount(); ++i) {
      CQV_WEBView* view = pages->ViewAt(i);
      shown.push_back(view && view->browser() ? view->browser()->LocationURL() : "");
    }
    return shown;
  }

  // The path of the row under `parent` (the top level for an empty iterator) that shows
  // `text` in `column`.
  template <typename Column>
  static Gtk::TreeModel::Path PathNamed(const Glib::RefPtr<Gtk::TreeModel>& model,
                                        const Gtk::TreeModel::iterator& parent,
                                        const Column& column, const std::string& text) {
    const Gtk::TreeModel::Children rows = parent ? parent->children() : model->children();
    for (Gtk::TreeModel::iterator row = rows.begin(); row != rows.end(); ++row) {
      if (Glib::ustring((*row)[column]) == text) return model->get_path(row);
    }
    ADD_FAILURE() << "no row " << text;
    return {};
  }

  // A click of the third (right) button on the row at `path`, queued as the display server
  // delivers it, and handled before this returns.
  static void RightClickRow(Gtk::TreeView& tree, const Gtk::TreeModel::Path& path) {
    double x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(RowPoint(tree, path, x, y));
    bool released = false;
    sigc::connection watch = tree.signal_event().connect(
        [&](GdkEvent* event) {
          if (event->type == GDK_BUTTON_RELEASE && event->button.button == 3) released = true;
          return false;
        },
        false);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = NewPointerEvent(tree.get_bin_window()->gobj(), type, x, y, 3);
      gdk_event_put(event);
      gdk_event_free(event);
    }
    const bool arrived = WaitUntil([&] { return released; });
    watch.disconnect();
    ASSERT_TRUE(arrived) << "the right click did not reach the tree";
    DrainEvents();
  }

  // Where the pointer finds the row at `path` in the tree's rows window.
  static void RowPoint(Gtk::TreeView& tree, const Gtk::TreeModel::Path& path, double& x,
                       double& y) {
    // The row is found once the tree shows it where the pointer would find it.
    ASSERT_TRUE(WaitUntil([&] {
      if (!tree.get_mapped() || !tree.get_bin_window()) return false;
      Gdk::Rectangle cell;
      tree.get_cell_area(path, *tree.get_column(0), cell);
      x = cell.get_x() + 10.0;
      y = cell.get_y() + cell.get_height() / 2.0;
      Gtk::TreeModel::Path found;
      Gtk::TreeViewColumn* column = nullptr;
      int cell_x = 0, cell_y = 0;
      return cell.get_height() > 0 &&
             tree.get_path_at_pos(static_cast<int>(x), static_cast<int>(y), found, column, cell_x,
                                  cell_y) &&
             found == path;
    })) << "the row "
        << path.to_string() << " is not shown";
  }

  // The row under `parent` (the top level for an empty iterator) whose text is `text`.
  static Gtk::TreeModel::iterator ChildNamed(const Glib::RefPtr<Gtk::TreeStore>& store,
                                             const Gtk::TreeModel::iterator& parent,
                                             const std::string& text) {
    const Gtk::TreeModel::Children rows = parent ? parent->children() : store->children();
    for (Gtk::TreeModel::iterator row = rows.begin(); row != rows.end(); ++row) {
      if (Glib::ustring((*row)[CQV_HistoryTree::TheColumns().text]) == text) return row;
    }
    return {};
  }

  std::string library_;
  std::string xml_;
};

// The tasks send their commands through the main frame: "Exit Brenvo" the menu's Exit, and
// "Section Tabs" hides the Section row as the menu's item does.
TEST_F(SideBarTest, TasksSendTheirCommands) {
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 2));
  // Stands in front of the chain and keeps Exit from ending the test's program.
  class ExitCatcher : public CommandTarget {
   public:
    explicit ExitCatcher(CommandTarget* next) : next_(next) { SetCommandChainHead(this); }
    ~ExitCatcher() override {
      if (CommandChainHead() == this) SetCommandChainHead(next_);
    }
    bool OnCommand(unsigned id, int source) override {
      commands.push_back(id);
      return id == ID_APP_EXIT || next_->OnCommand(id, source);
    }
    bool OnUpdateCommandUI(CCmdUI& ui) override { return next_->OnUpdateCommandUI(ui); }
    std::vector<unsigned> commands;

   private:
    CommandTarget* next_;
  } catcher(CommandChainHead());
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_DESKTOP_MANAGER, kCommandFromMenu));
  ASSERT_TRUE(Frame().IsControlBarVisible(kSideBarId));
  catcher.commands.clear();
  auto task = [&](const std::string& group, const std::string& label) -> Gtk::Button* {
    for (int g = 0; g < Bar().GroupCount(); ++g) {
      if (Bar().GroupPage(g) != 0 || Bar().GroupCaption(g) != group) continue;
      for (Gtk::Button* button : Bar().GroupTasks(g)) {
        if (button->get_label() == label) return button;
      }
    }
    return nullptr;
  };
  Gtk::Button* exit = task("Library", "Exit Brenvo");
  ASSERT_NE(exit, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return exit->get_mapped() && exit->is_sensitive(); }));
  PutButtonEvent(*exit, GDK_BUTTON_PRESS);
  PutButtonEvent(*exit, GDK_BUTTON_RELEASE);
  ASSERT_TRUE(WaitUntil([&] { return !catcher.commands.empty(); }));
  EXPECT_EQ(catcher.commands, std::vector<unsigned>{ID_APP_EXIT});

  Gtk::Button* section_tabs = task("Section Tabs", "Section Tabs");
  ASSERT_NE(section_tabs, nullptr);
  ASSERT_TRUE(Tabs().SectionRow().widget()->get_visible());
  section_tabs->clicked();
  EXPECT_TRUE(WaitUntil([&] { return !Tabs().SectionRow().widget()->get_visible(); }));
  Snapshot("side-bar-desktop-manager");
}

// The desktop adds its pages at the first load; the page commands show the side bar at the page
// asked for, the pane's own buttons move between pages, the menu marks the page shown, and the
// page shown last comes back at the next start.
TEST_F(SideBarTest, PagesSwitchAndTheLastOneComesBack) {
  MarkNotFirstRun();
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 2));
  ASSERT_EQ(Bar().GetPageCount(), 4);
  EXPECT_EQ(Bar().GetPageCaption(1), "Favorites");
  EXPECT_EQ(Bar().GetPageCaption(2), "History");
  EXPECT_EQ(Bar().GetPageCaption(3), "Cabinets");
  EXPECT_FALSE(Frame().IsControlBarVisible(kSideBarId));

  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_HISTORY, kCommandFromMenu));
  EXPECT_TRUE(Frame().IsControlBarVisible(kSideBarId));
  EXPECT_EQ(Bar().GetActivePage(), 2);
  auto checked = [](unsigned id) {
    CCmdUI ui(id);
    UpdateCommandUI(ui);
    return ui.check();
  };
  EXPECT_EQ(checked(ID_SIDE_BAR_HISTORY), 1);
  EXPECT_EQ(checked(ID_SIDE_BAR_CABINETS), 0);

  ASSERT_TRUE(WaitUntil([&] { return Bar().NextPageButton().get_mapped(); }));
  Bar().NextPageButton().clicked();
  EXPECT_EQ(Bar().GetActivePage(), 3);
  EXPECT_FALSE(Bar().NextPageButton().is_sensitive()) << "the last page has no next one";
  EXPECT_EQ(checked(ID_SIDE_BAR_CABINETS), 1);
  EXPECT_EQ(checked(ID_SIDE_BAR_HISTORY), 0);
  Snapshot("side-bar-cabinets");

  Restart();
  EXPECT_EQ(Bar().GetActivePage(), 3);
  EXPECT_EQ(checked(ID_SIDE_BAR_CABINETS), 1);
}

// View > Side Bar Page ticks the page the side bar shows, before anyone has chosen one.
TEST_F(SideBarTest, TheSideBarPageMenuTicksThePageShownFromTheStart) {
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 1));
  ASSERT_EQ(Bar().GetActivePage(), 0);
  MenuDriver menus(*Frame().GetMenuBar());
  const unsigned pages[] = {ID_SIDE_BAR_DESKTOP_MANAGER, ID_SIDE_BAR_FAVORITES,
                            ID_SIDE_BAR_HISTORY, ID_SIDE_BAR_CABINETS};
  for (int shown : {0, 2}) {
    SCOPED_TRACE(shown);
    for (int page = 0; page < 4; ++page)
      EXPECT_EQ(menus.ShownCheck(pages[page]), page == shown) << page;
    // The pane's own buttons move to another page.
    Frame().ShowControlBar(kSideBarId, true);
    ASSERT_TRUE(WaitUntil([&] { return Bar().NextPageButton().get_mapped(); }));
    Bar().NextPageButton().clicked();
    Bar().NextPageButton().clicked();
  }
}

// Choosing a Section of another Cabinet in the Cabinets tree shows that Cabinet at that
// Section, and the tree keeps the row chosen. A selection that goes away, and the tree filled
// again when the Library closes, open nothing.
TEST_F(SideBarTest, ChoosingInTheCabinetsTreeShowsTheCabinet) {
  StartWith(xml_ = RoadLibraryXml(server_, 2, 1, 2));
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_CABINETS, kCommandFromMenu));
  Gtk::TreeView* tree = Desktop().GetCabinetsTree();
  ASSERT_NE(tree, nullptr);
  Glib::RefPtr<Gtk::TreeModel> model = tree->get_model();
  Gtk::TreeModel::iterator target;
  model->foreach_iter([&](const Gtk::TreeModel::iterator& row) {
    const CQVO_BaseObject* object = (*row)[GetCabinetsTreeColumns().object];
    if (!object || object->GetName() != "Section 1") return false;
    const CQVO_BaseObject* drawer = object->GetParentObject();
    const CQVO_BaseObject* cabinet = drawer ? drawer->GetParentObject() : nullptr;
    if (!cabinet || cabinet->GetName() != "Cabinet 1") return false;
    target = row;
    return true;
  });
  ASSERT_TRUE(target);
  tree->expand_to_path(model->get_path(target));
  ASSERT_NO_FATAL_FAILURE(ClickRow(*tree, model->get_path(target)));
  ASSERT_TRUE(TitleBecomes("Brenvo - Side - Cabinet 1 - " + RoadTitle(1, 0, 1))) << Title();
  ASSERT_NE(Controller().ShownCabinet(), nullptr);
  EXPECT_EQ(Controller().ShownCabinet()->GetName(), "Cabinet 1");
  Gtk::TreeModel::iterator selected = tree->get_selection()->get_selected();
  ASSERT_TRUE(selected);
  EXPECT_EQ(Glib::ustring((*selected)[GetCabinetsTreeColumns().text]), "Section 1");
  Snapshot("side-bar-cabinets-tree");

  tree->get_selection()->unselect_all();
  Desktop().OnSideBarTreeNotify(CQVO_Desktop::kCabinetsTreeId, "");
  EXPECT_EQ(Controller().ShownCabinet()->GetName(), "Cabinet 1");

  // The Library closes: the tree shows the built-in one and opens nothing by being refilled.
  ASSERT_TRUE(Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] { return FirstCabinetName() == "Empty"; }));
  EXPECT_EQ(Controller().ShownCabinet()->GetName(), "Empty");
}

// A row of the Favorites tree opens its shortcut's page.
TEST_F(SideBarTest, AFavoritesRowOpensItsPage) {
  std::string folder = DefaultFavoritesFolder();
  GetFavoritesFolder(folder);
  g_mkdir_with_parents(folder.c_str(), 0700);
  const std::string address = server_.Url("/other");
  std::ofstream(folder + "/Other.url") << "[InternetShortcut]\r\nURL=" << address << "\r\n";
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 1));
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_FAVORITES, kCommandFromMenu));
  Gtk::TreeView* tree = Desktop().GetFavoritesTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->get_model()->children().size(), 1u);
  ClickRow(*tree, Gtk::TreeModel::Path("0"));
  EXPECT_TRUE(WaitUntil([&] { return SomePageTabShows("Other"); }));
  Snapshot("side-bar-favorites");
}

// The side bar has no context menu: a right click on a row of the Favorites or the Cabinets
// tree chooses nothing and opens nothing, and the first button still opens the row.
TEST_F(SideBarTest, ARightClickOnATreeRowOpensNothing) {
  std::string folder = DefaultFavoritesFolder();
  GetFavoritesFolder(folder);
  g_mkdir_with_parents(folder.c_str(), 0700);
  std::ofstream(folder + "/Other.url") << "[InternetShortcut]\r\nURL=" << server_.Url("/other")
                                       << "\r\n";
  StartWith(xml_ = RoadLibraryXml(server_, 2, 1, 2));
  const std::string cabinet = Controller().ShownCabinet()->GetName();
  const int page_tabs = Controller().CurrentSectionPages()->PageTabCount();

  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_FAVORITES, kCommandFromMenu));
  Gtk::TreeView* favorites = Desktop().GetFavoritesTree();
  ASSERT_NE(favorites, nullptr);
  ASSERT_NO_FATAL_FAILURE(RightClickRow(*favorites, Gtk::TreeModel::Path("0")));
  EXPECT_FALSE(favorites->get_selection()->get_selected());
  EXPECT_EQ(Controller().CurrentSectionPages()->PageTabCount(), page_tabs);

  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_CABINETS, kCommandFromMenu));
  Gtk::TreeView* cabinets = Desktop().GetCabinetsTree();
  ASSERT_NE(cabinets, nullptr);
  Glib::RefPtr<Gtk::TreeModel> model = cabinets->get_model();
  // A Section of the Cabinet not shown.
  Gtk::TreeModel::iterator target;
  model->foreach_iter([&](const Gtk::TreeModel::iterator& row) {
    const CQVO_BaseObject* object = (*row)[GetCabinetsTreeColumns().object];
    const CQVO_BaseObject* drawer = object ? object->GetParentObject() : nullptr;
    const CQVO_BaseObject* owner = drawer ? drawer->GetParentObject() : nullptr;
    if (!owner || owner->GetName() == cabinet || object->GetName() != "Section 1") return false;
    target = row;
    return true;
  });
  ASSERT_TRUE(target);
  cabinets->expand_to_path(model->get_path(target));
  Gtk::TreeModel::iterator before = cabinets->get_selection()->get_selected();
  const std::string chosen = before ? std::string(model->get_path(before).to_string()) : std::string();
  ASSERT_NO_FATAL_FAILURE(RightClickRow(*cabinets, model->get_path(target)));
  Gtk::TreeModel::iterator after = cabinets->get_selection()->get_selected();
  EXPECT_EQ(after ? std::string(model->get_path(after).to_string()) : std::string(), chosen);
  EXPECT_EQ(Controller().ShownCabinet()->GetName(), cabinet);
  EXPECT_EQ(Controller().CurrentSectionPages()->PageTabCount(), page_tabs);
  Snapshot("side-bar-cabinets-right-clicked");

  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_FAVORITES, kCommandFromMenu));
  ClickRow(*favorites, Gtk::TreeModel::Path("0"));
  EXPECT_TRUE(WaitUntil([&] { return SomePageTabShows("Other"); }));
}

// Only a row the user clicks or activates opens in the Favorites tree. The tree selects its
// first row, a Favorite, as a click on a folder's arrow gives it the keyboard; the arrows open
// and close the folders only, and the arrow keys move the selection without opening anything.
TEST_F(SideBarTest, OnlyTheFavoriteTheUserChoosesOpens) {
  std::string folder = DefaultFavoritesFolder();
  GetFavoritesFolder(folder);
  struct Shortcut {
    const char* file;
    const char* page;
  };
  const Shortcut shortcuts[] = {{"Alpha.url", "Alpha"},       {"Beta.url", "Beta"},
                                {"Folder/Delta.url", "Delta"}, {"Folder/Gamma.url", "Gamma"},
                                {"More/Epsilon.url", "Epsilon"}};
  for (const char* sub : {"/Folder", "/More"})
    ASSERT_EQ(g_mkdir_with_parents((folder + sub).c_str(), 0700), 0);
  for (const Shortcut& shortcut : shortcuts) {
    const std::string path = std::string("/") + shortcut.page;
    server_.AddPage(path, std::string("<title>") + shortcut.page + "</title>" + shortcut.page);
    std::ofstream(folder + "/" + shortcut.file)
        << "[InternetShortcut]\r\nURL=" << server_.Url(path) << "\r\n";
  }
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 1));
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_FAVORITES, kCommandFromMenu));
  Gtk::TreeView* tree = Desktop().GetFavoritesTree();
  ASSERT_NE(tree, nullptr);
  Glib::RefPtr<Gtk::TreeModel> model = tree->get_model();
  const auto& name = TheFavoritesTreeColumns().name;
  ASSERT_EQ(PathNamed(model, {}, name, "Alpha").to_string(), "0");
  const Gtk::TreeModel::Path folder_row = PathNamed(model, {}, name, "Folder");
  const Gtk::TreeModel::Path more_row = PathNamed(model, {}, name, "More");
  ASSERT_FALSE(tree->get_selection()->get_selected()) << "a row is chosen before any click";
  const std::vector<std::string> asked = PagesAskedFor();

  ASSERT_NO_FATAL_FAILURE(ClickExpander(*tree, folder_row));
  ASSERT_TRUE(WaitUntil([&] { return tree->row_expanded(folder_row); }))
      << "the arrow did not open the folder";
  ASSERT_NO_FATAL_FAILURE(ClickExpander(*tree, more_row));
  ASSERT_TRUE(WaitUntil([&] { return tree->row_expanded(more_row); }));
  DrainEvents();
  EXPECT_EQ(PagesAskedFor(), asked);
  Snapshot("side-bar-favorites-folder-arrow");

  // The arrow keys move through the rows: nothing opens.
  ASSERT_TRUE(WaitUntil([&] { return tree->is_focus(); }));
  Gtk::TreeModel::Path cursor;
  Gtk::TreeViewColumn* column = nullptr;
  for (int step = 0; step < 3; ++step) {
    tree->get_cursor(cursor, column);
    const std::string from = cursor.to_string();
    ASSERT_NO_FATAL_FAILURE(PressKeyIn(*tree, GDK_KEY_Down));
    ASSERT_TRUE(WaitUntil([&] {
      Gtk::TreeModel::Path now;
      tree->get_cursor(now, column);
      return now.to_string() != from;
    })) << "the key did not move the cursor from " << from;
  }
  DrainEvents();
  EXPECT_EQ(PagesAskedFor(), asked);
  for (const Shortcut& shortcut : shortcuts)
    EXPECT_EQ(server_.HitCount(std::string("/") + shortcut.page), 0) << shortcut.page;

  // A click on a Favorite inside the folder opens it; Enter opens the row the keys came to.
  Gtk::TreeModel::iterator folder_iter = model->get_iter(folder_row);
  ASSERT_NO_FATAL_FAILURE(ClickRow(*tree, PathNamed(model, folder_iter, name, "Gamma")));
  EXPECT_TRUE(WaitUntil([&] { return SomePageTabShows("Gamma"); }));
  ASSERT_NO_FATAL_FAILURE(PressKeyIn(*tree, GDK_KEY_Up));
  DrainEvents();
  EXPECT_EQ(server_.HitCount("/Delta"), 0);
  ASSERT_NO_FATAL_FAILURE(PressKeyIn(*tree, GDK_KEY_Return));
  EXPECT_TRUE(WaitUntil([&] { return SomePageTabShows("Delta"); }));
  EXPECT_EQ(server_.HitCount("/Alpha"), 0);
}

// The same in the Cabinets tree: the arrows open Cabinets and Drawers, the keys move onto a
// Section without showing it, and a click or Enter shows it.
TEST_F(SideBarTest, OnlyTheSectionTheUserChoosesInTheCabinetsTreeShows) {
  StartWith(xml_ = RoadLibraryXml(server_, 2, 2, 2));
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_CABINETS, kCommandFromMenu));
  Gtk::TreeView* tree = Desktop().GetCabinetsTree();
  ASSERT_NE(tree, nullptr);
  Glib::RefPtr<Gtk::TreeModel> model = tree->get_model();
  const auto& text = GetCabinetsTreeColumns().text;
  // The shown Section's own page is asked for as the program starts; on a slow machine that
  // comes after the tree is up, and it is not the user's doing.
  ASSERT_TRUE(WaitUntil([&] { return !PagesAskedFor().empty(); }));
  DrainEvents();
  const std::vector<std::string> asked = PagesAskedFor();
  const std::string title = Title();
  auto unchanged = [&] {
    DrainEvents();
    EXPECT_EQ(Controller().ShownCabinet()->GetName(), "Cabinet 0");
    EXPECT_EQ(Title(), title);
    EXPECT_EQ(PagesAskedFor(), asked);
  };
  // The root and the Library are open; the other Cabinet and its second Drawer are opened with
  // their arrows.
  const Gtk::TreeModel::Path library = Gtk::TreeModel::Path("0:0");
  ASSERT_TRUE(WaitUntil([&] { return tree->row_expanded(library); }));
  const Gtk::TreeModel::Path cabinet =
      PathNamed(model, model->get_iter(library), text, "Cabinet 1");
  if (tree->row_expanded(cabinet)) tree->collapse_row(cabinet);
  ASSERT_NO_FATAL_FAILURE(ClickExpander(*tree, cabinet));
  ASSERT_TRUE(WaitUntil([&] { return tree->row_expanded(cabinet); }));
  const Gtk::TreeModel::Path drawer =
      PathNamed(model, model->get_iter(cabinet), text, "Drawer 1");
  ASSERT_NO_FATAL_FAILURE(ClickExpander(*tree, drawer));
  ASSERT_TRUE(WaitUntil([&] { return tree->row_expanded(drawer); }));
  unchanged();

  // A click on the Drawer chooses no Section; the key moves onto its first Section.
  ASSERT_NO_FATAL_FAILURE(ClickRow(*tree, drawer));
  Gtk::TreeModel::Path section = drawer;
  section.down();
  ASSERT_NO_FATAL_FAILURE(PressKeyIn(*tree, GDK_KEY_Down));
  ASSERT_TRUE(WaitUntil([&] { return tree->get_selection()->is_selected(section); }));
  unchanged();
  Snapshot("side-bar-cabinets-tree-keys");

  ASSERT_NO_FATAL_FAILURE(PressKeyIn(*tree, GDK_KEY_Return));
  EXPECT_TRUE(TitleBecomes("Brenvo - Side - Cabinet 1 - " + RoadTitle(1, 1, 0))) << Title();
}

// A page visited in an earlier run is listed under today and under its site; a click on the
// period and the site opens them, and a click on the page opens it. The Delete key erases
// nothing.
TEST_F(SideBarTest, TheHistoryPageListsAnEarlierVisitAndOpensIt) {
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 1));
  const std::string other = server_.Url("/other");
  Controller().NavigateCurrent(other);
  HistoryEntry entry;
  ASSERT_TRUE(
      WaitUntil([&] { return TheHistoryStore().Lookup(other, &entry) && entry.title == "Other"; }));
  Restart();

  CQV_HistoryPage* page = Desktop().GetHistoryPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !page->IsFilling(); }));
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_HISTORY, kCommandFromMenu));
  // Shown, the page reads the history again.
  ASSERT_TRUE(WaitUntil([&] { return page->GetWindow()->get_mapped() && !page->IsFilling(); }));
  CQV_HistoryTree& tree = page->Tree();
  Glib::RefPtr<Gtk::TreeStore> store = tree.Store();
  const std::string site = other.substr(7, other.find('/', 7) - 7);  // host:port
  Gtk::TreeModel::iterator today = ChildNamed(store, {}, "Today");
  ASSERT_TRUE(today);
  Gtk::TreeModel::iterator site_row = ChildNamed(store, today, site);
  ASSERT_TRUE(site_row) << site;
  Gtk::TreeModel::iterator page_row = ChildNamed(store, site_row, "Other");
  ASSERT_TRUE(page_row);

  ClickRow(tree, store->get_path(today));
  ASSERT_TRUE(tree.row_expanded(store->get_path(today)));
  ClickRow(tree, store->get_path(site_row));
  ASSERT_TRUE(tree.row_expanded(store->get_path(site_row)));
  Snapshot("side-bar-history");
  ClickRow(tree, store->get_path(page_row));
  EXPECT_TRUE(WaitUntil([&] { return SomePageTabShows("Other"); }));

  // A second click on the period closes it again.
  ClickRow(tree, store->get_path(today));
  EXPECT_FALSE(tree.row_expanded(store->get_path(today)));

  // Delete on the period leaves the history as it is.
  ClickRow(tree, store->get_path(today));
  ASSERT_TRUE(tree.is_focus());
  GdkEvent* key = NewKeyEvent(Frame().get_window()->gobj(), GDK_KEY_PRESS, GDK_KEY_Delete);
  gtk_main_do_event(key);
  gdk_event_free(key);
  DrainEvents();
  EXPECT_TRUE(ChildNamed(store, {}, "Today"));
  EXPECT_TRUE(TheHistoryStore().Lookup(other, nullptr));
}

// What the user opened and chose on the History page stays as it was while another page is
// shown, and when the page comes back with a visit made meanwhile.
TEST_F(SideBarTest, TheHistoryTreeKeepsWhatTheUserOpenedAndChose) {
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 1));
  const std::string other = server_.Url("/other");
  Controller().NavigateCurrent(other);
  ASSERT_TRUE(WaitUntil([&] {
    HistoryEntry entry;
    return TheHistoryStore().Lookup(other, &entry) && entry.title == "Other";
  }));
  CQV_HistoryPage* page = Desktop().GetHistoryPage();
  ASSERT_NE(page, nullptr);
  CQV_HistoryTree& tree = page->Tree();
  const std::string site = other.substr(7, other.find('/', 7) - 7);  // host:port
  auto row_of = [&](const std::vector<std::string>& texts) {
    Glib::RefPtr<Gtk::TreeStore> store = tree.Store();
    Gtk::TreeModel::iterator row;
    for (const std::string& text : texts) {
      row = store ? ChildNamed(store, row, text) : Gtk::TreeModel::iterator();
      if (!row) return Gtk::TreeModel::iterator();
    }
    return row;
  };
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_HISTORY, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] { return !page->IsFilling() && row_of({"Today", site, "Other"}); }));
  ClickRow(tree, tree.Store()->get_path(row_of({"Today"})));
  ClickRow(tree, tree.Store()->get_path(row_of({"Today", site})));
  ASSERT_TRUE(tree.row_expanded(tree.Store()->get_path(row_of({"Today", site}))));
  const Glib::RefPtr<Gtk::TreeStore> shown = tree.Store();

  struct Case {
    const char* what;
    bool visit;  // whether a page is visited while the History page is out of view
  };
  for (const Case& c : {Case{"nothing new", false}, Case{"a new visit", true}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Dispatch(ID_SIDE_BAR_CABINETS, kCommandFromMenu));
    if (c.visit) {
      // The page is visited again: its visit is the newest entry.
      Controller().NavigateCurrent(server_.Url("/other?again"));
      ASSERT_TRUE(WaitUntil(
          [&] { return TheHistoryStore().Lookup(server_.Url("/other?again"), nullptr); }));
    }
    ASSERT_TRUE(Dispatch(ID_SIDE_BAR_HISTORY, kCommandFromMenu));
    ASSERT_TRUE(WaitUntil([&] { return page->GetWindow()->get_mapped() && !page->IsFilling(); }));
    if (!c.visit) {
      EXPECT_EQ(tree.Store(), shown) << "the same listing was made again";
    } else {
      ASSERT_TRUE(WaitUntil([&] { return row_of({"Today", site, "Other"}) &&
                                         tree.Store()->children().size() > 0 &&
                                         tree.Store() != shown; }));
    }
    Gtk::TreeModel::iterator today = row_of({"Today"});
    Gtk::TreeModel::iterator site_row = row_of({"Today", site});
    ASSERT_TRUE(today && site_row);
    EXPECT_TRUE(tree.row_expanded(tree.Store()->get_path(today)));
    EXPECT_TRUE(tree.row_expanded(tree.Store()->get_path(site_row)));
    EXPECT_TRUE(tree.get_selection()->is_selected(site_row));
  }
  Snapshot("side-bar-history-kept");
}

// The History page lists today's visits in the run that made them, each time it is shown:
// the page visited while another side-bar page was shown is under "Today" once History is
// shown again. An address typed into the address bar that did not load (the engine shows its
// error page under it) was no visit and is not listed.
TEST_F(SideBarTest, HistoryShowsTodaysVisitsOfThisRunAndOnlyPagesThatLoaded) {
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 1));
  CQV_HistoryPage* page = Desktop().GetHistoryPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_HISTORY, kCommandFromMenu));
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_CABINETS, kCommandFromMenu));

  // A name under ".invalid" is never found.
  const std::string failing = "http://brenvo-history.invalid/typed";
  Frame().GetAddressCombo()->GetEditCtrl().set_text(failing);
  ASSERT_TRUE(Dispatch(ID_GO, kCommandFromMenu));
  // Go opens it in a Page-Tab of its own or in the current one, as the options say.
  ASSERT_TRUE(WaitUntil([&] {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    for (int i = 0; pages && i < pages->PageTabCount(); ++i) {
      CQV_WEBView* view = pages->ViewAt(i);
      if (view && view->browser() && view->browser()->LocationURL() == failing &&
          view->browser()->ReadyState() == kReadyStateComplete) {
        return true;
      }
    }
    return false;
  })) <<
      [&] {
        std::string shown;
        CQV_SectionPages* pages = Controller().CurrentSectionPages();
        for (int i = 0; pages && i < pages->PageTabCount(); ++i) {
          CQV_WEBView* view = pages->ViewAt(i);
          if (view && view->browser()) {
            shown += view->browser()->LocationURL() + " " +
                     std::to_string(view->browser()->ReadyState()) + "\n";
          }
        }
        return shown;
      }();
  const std::string other = server_.Url("/other");
  Controller().NavigateCurrent(other);
  HistoryEntry entry;
  ASSERT_TRUE(
      WaitUntil([&] { return TheHistoryStore().Lookup(other, &entry) && entry.title == "Other"; }));

  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_HISTORY, kCommandFromMenu));
  const std::string site = other.substr(7, other.find('/', 7) - 7);  // host:port
  auto listed = [&](const std::string& in_site, const std::string& title) {
    Glib::RefPtr<Gtk::TreeStore> store = page->Tree().Store();
    Gtk::TreeModel::iterator today =
        store ? ChildNamed(store, {}, "Today") : Gtk::TreeModel::iterator();
    Gtk::TreeModel::iterator site_row = today ? ChildNamed(store, today, in_site) : today;
    return site_row && (title.empty() || ChildNamed(store, site_row, title));
  };
  EXPECT_TRUE(WaitUntil([&] { return !page->IsFilling() && listed(site, "Other"); }));
  EXPECT_FALSE(listed("brenvo-history.invalid", ""));
  EXPECT_FALSE(TheHistoryStore().Lookup(failing, nullptr));
}

// Rows whose number leads to no address, and the rows of an empty listing, do nothing when
// clicked.
TEST_F(SideBarTest, HistoryRowsWithoutAnAddressDoNothing) {
  StartWith(xml_ = RoadLibraryXml(server_, 1, 1, 1));
  CQV_HistoryPage* page = Desktop().GetHistoryPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !page->IsFilling(); }));
  HistoryListing listing;
  listing.today = 1;
  listing.addresses = {server_.Url("/other")};
  listing.periods = {{-1, {{"site", {{"no address", 0}, {"past the end", 2}, {"negative", -4}}}}}};
  page->ShowListing(listing);
  CQV_SectionPages* section = Controller().CurrentSectionPages();
  CQV_WEBView* view = section->CurrentView();
  ASSERT_TRUE(view && view->browser());
  const int tabs = section->PageTabCount();
  const std::string shown = view->browser()->LocationURL();
  // Opening an address asks the engine for it at once, so anything opened shows here.
  for (const char* path : {"0:0:0", "0:0:1", "0:0:2", "0:0:3", "7"}) {
    page->OnItemClicked(Gtk::TreeModel::Path(path));
  }
  EXPECT_EQ(section->PageTabCount(), tabs);
  EXPECT_EQ(view->browser()->LocationURL(), shown);
}

}  // namespace
}  // namespace brenvo_test
