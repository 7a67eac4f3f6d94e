// The Cabinets menus as the user meets them: Cabinet > Cabinets in the main menu and "Select
// Cabinet >" in the tab rows' menu. Pointing at a Cabinet or a Drawer opens its submenu; a click
// on the item itself shows that Cabinet or Drawer, which is the only way to an empty Cabinet, a
// Cabinet whose Drawers hold no Sections, or an empty Drawer. The commands that close Sections
// are greyed where no Section would close.
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/chapter.h"
#include "main_road_fixture.h"
#include "menu_driver_fixture.h"
#include "platform/command_bars.h"
#include "res/command_ids.h"
#include "support/key_events.h"

namespace brenvo_test {
namespace {

// Cabinet 0 "Full": Drawer "Two" with two Sections and the empty Drawer "Bare". Cabinet 1
// "Empty" has no Drawer; Cabinet 2 "Hollow" has two Drawers without Sections; Cabinet 3
// "Mixed" has the Drawer "One" with one Section and the empty Drawer "Nothing".
std::string CabinetsXml(LoopbackServer& server) {
  auto section = [&](const std::string& name) {
    const std::string path = "/" + name;
    server.AddPage(path, "<html><head><title>" + name + "</title></head><body><h1>" + name +
                             "</h1></body></html>");
    return "<PAGE name=\"" + name + "\" caption=\"" + name + "\"><LINK><PAGEURL>" +
           server.Url(path) + "</PAGEURL></LINK></PAGE>";
  };
  auto drawer = [](const std::string& name, const std::string& sections) {
    return "<CHAPTER name=\"" + name + "\" caption=\"" + name + "\">" + sections + "</CHAPTER>";
  };
  auto cabinet = [](const std::string& name, const std::string& drawers) {
    return "<BOOK name=\"" + name + "\" caption=\"" + name + "\">" + drawers + "</BOOK>";
  };
  return "<LIBRARY>" +
         cabinet("Full", drawer("Two", section("first") + section("second")) + drawer("Bare", "")) +
         cabinet("Empty", "") + cabinet("Hollow", drawer("H1", "") + drawer("H2", "")) +
         cabinet("Mixed", drawer("One", section("third")) + drawer("Nothing", "")) + "</LIBRARY>";
}

class CabinetMenusTest : public MainRoadTest {
 protected:
  void SetUp() override {
    MainRoadTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartOnLibrary(WriteLibrary("Cabinets.bvl", CabinetsXml(server_))));
    ASSERT_EQ(Shown(), "Full");
  }

  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  std::string Shown() const {
    const CQVO_Book* cabinet = Controller().ShownCabinet();
    return cabinet ? cabinet->GetName() : "";
  }
  int CurrentDrawer() const { return Tabs().GetCurrentDrawer(); }

  // The main menu's Cabinet > Cabinets menu, open and filled.
  Gtk::Menu& OpenCabinetsMenu(MenuDriver& driver) {
    Gtk::Menu* menu = Frame().GetMenuBar()->FindPlaceholderMenu(ID_CABINETS_MENU_PLACEHOLDER);
    EXPECT_NE(menu, nullptr);
    EXPECT_TRUE(driver.Open(*menu)) << "the Cabinets menu did not open";
    return *menu;
  }

  // The tab rows' menu, opened with the right button over the first Drawer tab, and its
  // "Select Cabinet >" menu, open and filled.
  Gtk::Menu* OpenSelectCabinetMenu() {
    if (!OpenDrawerMenu(0)) {
      ADD_FAILURE() << "the tab rows' menu did not open";
      return nullptr;
    }
    Gtk::Menu* row_menu = Controller().TabRowMenu();
    for (Gtk::Widget* child : row_menu->get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      Gtk::Menu* sub = item ? item->get_submenu() : nullptr;
      if (!sub || MenuPlaceholder(*sub) != ID_CABINETS_MENU_PLACEHOLDER) continue;
      if (PointAt(*row_menu, *item) != sub) {
        ADD_FAILURE() << "\"Select Cabinet >\" did not open";
        return nullptr;
      }
      return sub;
    }
    ADD_FAILURE() << "the tab rows' menu has no \"Select Cabinet >\"";
    return nullptr;
  }

  // Opens the submenu of `item` (of the open `menu`) by pointing at it, as the pointer does.
  Gtk::Menu* PointAt(Gtk::Menu& menu, Gtk::MenuItem& item) {
    Gtk::Menu* sub = item.get_submenu();
    if (!sub || !MenuDriver(*Frame().GetMenuBar()).PointAt(menu, item)) return nullptr;
    return sub;
  }

  // Clicks `item`, the way the pointer does, and waits until every menu has closed. The pointer
  // comes onto the item before it presses; an item with a submenu then opens it after the
  // toolkit's popup delay. A press during that delay has the toolkit cancel its own timer
  // without freeing what the timer holds (a leak of the toolkit's, whatever the program does),
  // so the click comes once the submenu shows, as it does under a user's hand.
  void Click(Gtk::MenuItem& item, Gtk::Menu& root) {
    ASSERT_TRUE(WaitUntil([&] { return item.get_mapped(); })) << "the item is not shown";
    ASSERT_TRUE(item.is_sensitive()) << "the item is greyed";
    if (auto* menu = dynamic_cast<Gtk::Menu*>(item.get_parent()); menu && item.get_submenu()) {
      ASSERT_NE(PointAt(*menu, item), nullptr) << "the item's submenu did not open";
    }
    ASSERT_NO_FATAL_FAILURE(PutMenuItemClick(item));
    EXPECT_TRUE(WaitUntil([&] { return !root.get_mapped(); })) << "the menus stayed open";
  }

  bool ShownItemIsSensitive(unsigned id, MenuDriver& driver) {
    Gtk::MenuItem* item = driver.OpenTo(id);
    EXPECT_NE(item, nullptr) << "the menu of " << id << " did not open";
    const bool sensitive = item && item->is_sensitive();
    driver.Close();
    return sensitive;
  }
};

// A click on a Cabinet or a Drawer of either menu shows it, whatever it holds; the menus close.
TEST_F(CabinetMenusTest, AClickOnACabinetOrADrawerShowsIt) {
  struct Case {
    const char* what;
    bool from_tab_rows;
    int cabinet;
    int drawer;  // -1: the Cabinet's own item is clicked
    const char* shown;
    int current_drawer;
  };
  const Case cases[] = {
      {"an empty Cabinet", false, 1, -1, "Empty", -1},
      {"a Cabinet whose Drawers hold no Sections", false, 2, -1, "Hollow", 0},
      {"an empty Drawer of another Cabinet", false, 3, 1, "Mixed", 1},
      {"the shown Cabinet's other Drawer", true, 3, 0, "Mixed", 0},
      {"a Cabinet from the tab rows' menu", true, 0, -1, "Full", 0},
      {"an empty Drawer of the shown Cabinet", false, 0, 1, "Full", 1},
      {"an empty Cabinet from the tab rows' menu", true, 1, -1, "Empty", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuDriver driver(*Frame().GetMenuBar());
    Gtk::Menu* cabinets = nullptr;
    Gtk::Menu* root = nullptr;
    if (c.from_tab_rows) {
      // An empty Cabinet shows no tab rows to open that menu over.
      if (Tabs().GetDrawerCount() == 0) {
        ASSERT_TRUE(Dispatch(ID_CABINET_FIRST, kCommandFromMenu));
        ASSERT_TRUE(WaitUntil([&] { return Shown() == "Full" && Tabs().GetDrawerCount() > 0; }));
      }
      cabinets = OpenSelectCabinetMenu();
      ASSERT_NE(cabinets, nullptr);
      root = Controller().TabRowMenu();
    } else {
      cabinets = &OpenCabinetsMenu(driver);
      root = cabinets;
    }
    Gtk::MenuItem* cabinet = MenuDriver::ShownItem(*cabinets, ID_CABINET_FIRST + c.cabinet);
    ASSERT_NE(cabinet, nullptr);
    Gtk::MenuItem* target = cabinet;
    if (c.drawer >= 0) {
      Gtk::Menu* drawers = PointAt(*cabinets, *cabinet);
      ASSERT_NE(drawers, nullptr) << "the Drawers menu did not open";
      target = MenuDriver::ShownItem(*drawers, ID_DRAWER_FIRST + c.drawer);
      ASSERT_NE(target, nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(Click(*target, *root));
    EXPECT_TRUE(WaitUntil([&] { return Shown() == c.shown; })) << Shown();
    if (c.current_drawer >= 0)
      EXPECT_TRUE(WaitUntil([&] { return CurrentDrawer() == c.current_drawer; }))
          << CurrentDrawer();
    else
      EXPECT_EQ(Tabs().GetDrawerCount(), 0);
    if (std::string(c.shown) == "Empty") Snapshot("cabinet-menus-empty-cabinet");
  }
}

// A Cabinet chosen from the menu that shows no Section takes the last page's name off the window
// title and its address out of the address bar, whether it has no Drawer at all or only Drawers
// without Sections.
TEST_F(CabinetMenusTest, ACabinetWithoutSectionsShowsNoPageInTheTitleOrTheAddressBar) {
  const std::string first = server_.Url("/first");
  struct Case {
    const char* what;
    int cabinet;
    const char* name;
  };
  const Case cases[] = {
      {"a Cabinet without Drawers", 1, "Empty"},
      {"a Cabinet whose Drawers hold no Sections", 2, "Hollow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(TitleBecomes("Brenvo - Cabinets - Full - first")) << Title();
    ASSERT_TRUE(WaitUntil([&] { return AddressText() == first; })) << AddressText();
    MenuDriver driver(*Frame().GetMenuBar());
    Gtk::Menu& cabinets = OpenCabinetsMenu(driver);
    Gtk::MenuItem* item = MenuDriver::ShownItem(cabinets, ID_CABINET_FIRST + c.cabinet);
    ASSERT_NE(item, nullptr);
    ASSERT_NO_FATAL_FAILURE(Click(*item, cabinets));
    ASSERT_TRUE(WaitUntil([&] { return Shown() == c.name; })) << Shown();
    EXPECT_TRUE(TitleBecomes(std::string("Brenvo - Cabinets - ") + c.name)) << Title();
    EXPECT_TRUE(WaitUntil([&] { return AddressText().empty(); })) << AddressText();
    Snapshot(std::string("cabinet-without-sections-") + c.name);
    // Back to the first Cabinet, whose Section shows its page again.
    Gtk::Menu& again = OpenCabinetsMenu(driver);
    Gtk::MenuItem* full = MenuDriver::ShownItem(again, ID_CABINET_FIRST);
    ASSERT_NE(full, nullptr);
    ASSERT_NO_FATAL_FAILURE(Click(*full, again));
    ASSERT_TRUE(WaitUntil([&] { return Shown() == "Full"; })) << Shown();
  }
}

// The zoom and text-size items of the View menu are ticked as the current page is shown. A
// Cabinet that shows no Section has no page: none of them stays ticked from the page before.
TEST_F(CabinetMenusTest, ACabinetWithoutSectionsTicksNoZoomOrTextSize) {
  const unsigned marks[] = {ID_WEB_ZOOM_25,      ID_WEB_ZOOM_50,     ID_WEB_ZOOM_100,
                            ID_WEB_ZOOM_150,     ID_WEB_ZOOM_200,    ID_WEB_TEXT_LARGEST,
                            ID_WEB_TEXT_LARGER,  ID_WEB_TEXT_MEDIUM, ID_WEB_TEXT_SMALLER,
                            ID_WEB_TEXT_SMALLEST};
  MenuDriver driver(*Frame().GetMenuBar());
  auto ticked = [&] {
    std::vector<unsigned> ids;
    for (unsigned id : marks)
      if (driver.ShownCheck(id)) ids.push_back(id);
    return ids;
  };
  ASSERT_EQ(ticked(), (std::vector<unsigned>{ID_WEB_ZOOM_100, ID_WEB_TEXT_MEDIUM}))
      << "the page is shown at its own size";
  Gtk::Menu& cabinets = OpenCabinetsMenu(driver);
  Gtk::MenuItem* empty = MenuDriver::ShownItem(cabinets, ID_CABINET_FIRST + 1);
  ASSERT_NE(empty, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(*empty, cabinets));
  ASSERT_TRUE(WaitUntil([&] { return Shown() == "Empty"; })) << Shown();
  ASSERT_EQ(Controller().CurrentSectionPages(), nullptr);
  EXPECT_EQ(ticked(), std::vector<unsigned>{});
}

// Pointing at a Cabinet opens its Drawers and runs nothing; the Cabinet shown stays.
TEST_F(CabinetMenusTest, PointingAtACabinetOpensItsDrawersOnly) {
  CommandSpy spy(CommandChainHead());
  MenuDriver driver(*Frame().GetMenuBar());
  Gtk::Menu& cabinets = OpenCabinetsMenu(driver);
  for (int c : {3, 1, 2, 3}) {
    Gtk::MenuItem* cabinet = MenuDriver::ShownItem(cabinets, ID_CABINET_FIRST + c);
    ASSERT_NE(cabinet, nullptr);
    ASSERT_NE(PointAt(cabinets, *cabinet), nullptr) << "the submenu of Cabinet " << c;
  }
  Gtk::Menu* drawers = PointAt(cabinets, *MenuDriver::ShownItem(cabinets, ID_CABINET_FIRST + 3));
  ASSERT_NE(drawers, nullptr);
  Gtk::MenuItem* drawer = MenuDriver::ShownItem(*drawers, ID_DRAWER_FIRST);
  ASSERT_NE(drawer, nullptr);
  ASSERT_NE(PointAt(*drawers, *drawer), nullptr) << "the Sections of Drawer \"One\"";
  DrainEvents();
  EXPECT_TRUE(cabinets.get_mapped());
  driver.Close();
  DrainEvents();
  EXPECT_EQ(Shown(), "Full");
  for (unsigned id : spy.commands)
    EXPECT_FALSE(id >= ID_CABINET_FIRST && id <= ID_SECTION_LAST) << "ran " << id;
}

// Enter on a Cabinet chooses it, as a click does; the arrow key opens its Drawers.
TEST_F(CabinetMenusTest, EnterChoosesTheSelectedCabinet) {
  MenuDriver driver(*Frame().GetMenuBar());
  Gtk::Menu& cabinets = OpenCabinetsMenu(driver);
  Gtk::MenuItem* hollow = MenuDriver::ShownItem(cabinets, ID_CABINET_FIRST + 2);
  ASSERT_NE(hollow, nullptr);
  ASSERT_NE(PointAt(cabinets, *hollow), nullptr) << "the Drawers of \"Hollow\" did not open";
  PutKeyPress(cabinets.get_window()->gobj(), GDK_KEY_Return);
  EXPECT_TRUE(WaitUntil([&] { return Shown() == "Hollow" && !cabinets.get_mapped(); }))
      << Shown();
}

// The commands that close Sections are greyed in a Cabinet where none would close, in the main
// menu and in the tab rows' menu alike, and offered once another Section is open.
TEST_F(CabinetMenusTest, ClosingSectionsIsGreyedWhereNoneWouldClose) {
  MenuDriver driver(*Frame().GetMenuBar());
  const unsigned commands[] = {ID_CLOSE_ALL_SECTIONS_IN_CABINET,
                               ID_CLOSE_ALL_SECTIONS_KEEP_CURRENT, ID_CLOSE_SECTIONS_SHOW_LIST};
  // Only the first Section is open: closing it would leave nothing to show.
  for (unsigned id : commands) EXPECT_FALSE(ShownItemIsSensitive(id, driver)) << id;
  {
    Gtk::Menu* select = OpenSelectCabinetMenu();
    ASSERT_NE(select, nullptr);
    for (unsigned id : commands) {
      Gtk::MenuItem* item = MenuDriver::ShownItem(*Controller().TabRowMenu(), id);
      ASSERT_NE(item, nullptr) << id;
      EXPECT_FALSE(item->is_sensitive()) << id;
    }
    Controller().TabRowMenu()->deactivate();
    ASSERT_TRUE(WaitUntil([&] { return !Controller().TabRowMenu()->get_mapped(); }));
  }

  // Another Section opens: each can close something now.
  ClickTab(Tabs().SectionRow(), 1);
  ASSERT_TRUE(WaitUntil([&] {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    return Tabs().GetCurrentSection() == 1 && pages && pages->CurrentView();
  }));
  for (unsigned id : commands) EXPECT_TRUE(ShownItemIsSensitive(id, driver)) << id;

  // In the empty Cabinet there is nothing at all to close.
  ASSERT_TRUE(Dispatch(ID_CABINET_FIRST + 1, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] { return Shown() == "Empty"; }));
  for (unsigned id : commands) EXPECT_FALSE(ShownItemIsSensitive(id, driver)) << id;
}

// The commands that close Page-Tabs are greyed in the Page-Tabs menu while they would close
// nothing, and offered once there is something to close: another Page-Tab of the current
// Section, or, for the Drawer's and the Cabinet's, another Section with windows.
TEST_F(CabinetMenusTest, ClosingPageTabsIsGreyedWhereNoneWouldClose) {
  MenuDriver driver(*Frame().GetMenuBar());
  const unsigned commands[] = {ID_TAB_CLOSE_ALL, ID_TAB_CLOSE_ALL_KEEP_CURRENT,
                               ID_TAB_CLOSE_SHOW_LIST, ID_TAB_CLOSE_ALL_IN_DRAWER,
                               ID_TAB_CLOSE_ALL_IN_CABINET};
  // Which of the commands the menu offers, in their order: "1" for an item that can be chosen.
  auto offered = [&] {
    std::string shown;
    for (unsigned id : commands) shown += ShownItemIsSensitive(id, driver) ? '1' : '0';
    return shown;
  };
  CQV_SectionPages* first = Controller().CurrentSectionPages();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(offered(), "00000") << "one Section with one Page-Tab";

  ASSERT_NO_FATAL_FAILURE(driver.Choose(ID_NEW_TAB_BLANK));
  ASSERT_TRUE(WaitUntil([&] { return first->PageTabCount() == 2; }));
  ASSERT_EQ(first->CurrentIndex(), 0);
  EXPECT_EQ(offered(), "11111") << "a second Page-Tab behind the current one";

  CCtrlWEBBar* bar = Controller().Bar();
  ASSERT_TRUE(WaitUntil([&] { return bar->TabWindow().GetTabsNum() == 2; }));
  ClickTab(bar->TabWindow(), 1);
  ASSERT_TRUE(WaitUntil([&] { return first->CurrentIndex() == 1; }));
  EXPECT_EQ(offered(), "10111") << "the second Page-Tab is the current one";

  // In the empty Cabinet there is nothing at all to close.
  ASSERT_TRUE(Dispatch(ID_CABINET_FIRST + 1, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] { return Shown() == "Empty"; }));
  EXPECT_EQ(offered(), "00000") << "a Cabinet without Sections";

  // Back in the first Cabinet, a second Section opens beside the first one.
  ASSERT_TRUE(Dispatch(ID_CABINET_FIRST, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    return Shown() == "Full" && pages && pages->CurrentView();
  }));
  EXPECT_EQ(offered(), "00000") << "the first Section alone again";
  ClickTab(Tabs().SectionRow(), 1);
  ASSERT_TRUE(WaitUntil([&] {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    return Tabs().GetCurrentSection() == 1 && pages && pages->CurrentView();
  }));
  EXPECT_EQ(offered(), "00011") << "another Section of the Drawer has windows";
  Snapshot("cabinet-menus-close-page-tabs");
}

}  // namespace
}  // namespace brenvo_test
