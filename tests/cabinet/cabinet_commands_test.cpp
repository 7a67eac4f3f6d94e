// The cabinet controller's commands on a real Library, a real two-row control and real web
// views: closing Sections and Page-Tabs with their questions, the context menus of the tab rows
// and of the Page-Tabs with their items and states, the run-time menus, the Page-Tab mouse
// shortcuts, the switches and the saved block, and the faults those paths used to have.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include <optional>

#include "cabinet/cabinet_controller.h"
#include "cabinet/cabinet_fixture.h"
#include "cabinet/workspace_fixture.h"
#include "library/chapter.h"
#include "platform/command_bars.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/string_ids.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::WaitUntil;
using cabinet_test::SectionTitle;

struct MenuItemInfo {
  unsigned id;
  std::string text;
  bool sensitive;
  bool checked;
  Gtk::MenuItem* item;
};

// The items of a menu as the user sees them: the label's text without mnemonic marks.
std::vector<MenuItemInfo> ItemsOf(Gtk::Menu& menu) {
  std::vector<MenuItemInfo> items;
  for (Gtk::Widget* child : menu.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    if (!item || dynamic_cast<Gtk::SeparatorMenuItem*>(item)) continue;
    auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
    items.push_back({MenuItemCommand(*item), label ? std::string(label->get_text()) : "",
                     item->is_sensitive(), MenuItemChecked(*item), item});
  }
  return items;
}

const MenuItemInfo* FindItem(const std::vector<MenuItemInfo>& items, unsigned id) {
  for (const auto& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

class CabinetCommandsTest : public cabinet_test::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    SetCommandChainHead(&controller_);
  }
  // A point of the two-row control over tab `tab` of a row whose hit areas are `areas`.
  std::optional<std::pair<int, int>> TabPoint(std::initializer_list<int> areas, int tab) {
    for (int y = 0; y < 560; y += 2)
      for (int x = 0; x < 800; x += 3) {
        int hit = -1, area = 0;
        if (!control_.HitTest(x, y, &hit, &area) || hit != tab) continue;
        for (int a : areas)
          if (a == area) return std::make_pair(x, y);
      }
    return std::nullopt;
  }
  std::optional<std::pair<int, int>> DrawerTabPoint(int tab) { return TabPoint({1, 2}, tab); }
  std::optional<std::pair<int, int>> SectionTabPoint(int tab) { return TabPoint({4, 0x1004}, tab); }
  // A point of the Page-Tab bar's tab row over Page-Tab `index`.
  std::optional<std::pair<int, int>> PageTabPoint(int index) {
    CCtrlTabEx& row = controller_.Bar()->TabWindow();
    Gtk::Widget* widget = row.widget();
    if (!WaitUntil([&] { return widget->get_mapped() && widget->get_allocated_width() > 20; }))
      return std::nullopt;
    for (int y = 0; y < widget->get_allocated_height(); ++y)
      for (int x = 0; x < widget->get_allocated_width(); x += 2) {
        int hit = -1;
        int code = row.HitTest(x, y, &hit);
        if ((code == 1 || code == 2) && hit == index) return std::make_pair(x, y);
      }
    return std::nullopt;
  }
  // Sends a button event to the Page-Tab bar's tab row, as the display would.
  bool SendButton(GdkEventType type, unsigned button, unsigned state, std::pair<int, int> at) {
    Gtk::Widget* widget = controller_.Bar()->TabWindow().widget();
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(widget->get_window()->gobj()));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = at.first;
    event->button.y = at.second;
    event->button.state = state;
    event->button.button = button;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(
                                    gdk_window_get_display(event->button.window))));
    const bool handled = gtk_widget_event(widget->gobj(), event);
    gdk_event_free(event);
    return handled;
  }
  static bool MenuMapped(Gtk::Menu* menu) { return menu && menu->get_mapped(); }
  // Opens the tab-row menu at a point of the two-row control, as a right click there does, and
  // waits until it is on the screen.
  bool OpenTabRowMenuAt(const std::pair<int, int>& point) {
    return brenvo_test::OpenUntilShown(
        [&] { EXPECT_TRUE(controller_.OnTabContextMenu(&control_, point.first, point.second)); },
        [&] { return MenuMapped(controller_.TabRowMenu()); });
  }
  // The user picks the item of `id`: the menu closes, then the item runs its command.
  void Choose(Gtk::Menu& menu, unsigned id) {
    for (const auto& item : ItemsOf(menu))
      if (item.id == id) {
        menu.activate_item(*item.item, true);
        return;
      }
    ADD_FAILURE() << "no item " << id;
  }
  // Saves the menu as the screen shows it, once it has been drawn.
  void SaveMenuPicture(Gtk::Menu& menu, const std::string& name) {
    bool drawn = false;
    auto watch = menu.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
          drawn = true;
          return false;
        },
        true);
    menu.queue_draw();
    const bool painted = WaitUntil([&] { return drawn; });
    watch.disconnect();
    Gtk::Widget* top = menu.get_toplevel();
    if (!painted || !top || !top->get_window()) return;
    EXPECT_TRUE(brenvo_test::WaitUntil([] { return !g_main_context_pending(nullptr); }))
        << "the menu " << name << " never settled for its picture";
    GdkWindow* gdk = top->get_window()->gobj();
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(
        gdk_get_default_root_window(), x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
    if (!shot) return;
    gdk_pixbuf_save(shot, brenvo_test::ScreenshotPath(name + ".png").c_str(), "png", nullptr,
                    nullptr);
    g_object_unref(shot);
  }
};

// ---------------------------------------------------------------------------------------------
// Closing Sections

TEST_F(CabinetCommandsTest, ClosingAllSectionsOfADrawerAsksWithItsNameAndClosesOnYes) {
  // A Drawer name with characters that would mean something in markup, in a format or in a
  // menu: the question shows it as it is.
  std::string xml = cabinet_test::LibraryXml(server_, 1, 2, 3);
  const std::string name = "A&B <b>%s</b> \xD0\x96";
  const std::string escaped = "A&amp;B &lt;b&gt;%s&lt;/b&gt; \xD0\x96";
  xml.replace(xml.find("name=\"Drawer 0\""), 15, "name=\"Drawer 0\" caption=\"" + escaped + "\"");
  Start(xml);
  // Drawer 0's three Sections and Drawer 1's first one have windows; Drawer 0's last is current.
  ASSERT_TRUE(controller_.SelectTab(1, 0, false));
  for (int s : {1, 2}) ASSERT_TRUE(controller_.SelectTab(0, s, false));
  for (int s : {0, 1, 2}) ASSERT_TRUE(controller_.SectionAt(0, s)->HasWindows());

  const std::string question = "Close opened Sections in Drawer: \"" + std::string(name) + "\"?";
  host_.answer_yes = false;
  EXPECT_TRUE(Dispatch(ID_CLOSE_SECTIONS_IN_DRAWER, kCommandFromMenu));
  ASSERT_EQ(host_.questions.size(), 1u);
  EXPECT_EQ(host_.questions[0], question);
  EXPECT_NE(host_.questions[0].find("<b>%s</b>"), std::string::npos);
  for (int s : {0, 1, 2}) EXPECT_TRUE(controller_.SectionAt(0, s)->HasWindows()) << s;

  host_.answer_yes = true;
  host_.tick_dont_show = true;
  EXPECT_TRUE(Dispatch(ID_CLOSE_SECTIONS_IN_DRAWER, kCommandFromMenu));
  ASSERT_EQ(host_.questions.size(), 2u);
  EXPECT_EQ(host_.questions[1], question);
  for (int s : {0, 1, 2}) EXPECT_FALSE(controller_.SectionAt(0, s)->HasWindows()) << s;
  // The Section with windows in the other Drawer took over, with the bar.
  EXPECT_EQ(Current(), controller_.SectionAt(1, 0));
  EXPECT_EQ(controller_.BarHolder(), Current());
  EXPECT_EQ(controller_.ViewState().confirmCloseDrawerSections, 0);

  // Asked no more once the box was ticked.
  ASSERT_TRUE(controller_.SelectTab(0, 1, false));
  EXPECT_TRUE(Dispatch(ID_CLOSE_SECTIONS_IN_DRAWER, kCommandFromMenu));
  EXPECT_EQ(host_.questions.size(), 2u);
}

TEST_F(CabinetCommandsTest, ClosingSectionsAndTheCabinetAsksTheirQuestions) {
  Start(cabinet_test::LibraryXml(server_, 1, 2, 2));
  ASSERT_TRUE(controller_.SelectTab(1, 1, false));
  ASSERT_TRUE(controller_.SelectTab(0, 1, false));
  AddPageTabs(2);

  // Close Section names the Section and keeps the current one's place in the Drawer.
  EXPECT_TRUE(Dispatch(ID_CLOSE_SECTION, kCommandFromMenu));
  ASSERT_EQ(host_.questions.size(), 1u);
  EXPECT_EQ(host_.questions[0],
            "Close Section: \"" + Cabinet(0)->GetSection(0, 1)->GetCaptionOrName() + "\" ?");
  EXPECT_FALSE(controller_.SectionAt(0, 1)->HasWindows());
  EXPECT_EQ(Current(), controller_.SectionAt(0, 0));

  // The whole Cabinet: the current Section keeps only Page-Tab 0, the others close.
  AddPageTabs(2);
  EXPECT_TRUE(Dispatch(ID_CLOSE_ALL_SECTIONS_IN_CABINET, kCommandFromMenu));
  EXPECT_EQ(host_.questions.back(), "Close all Sections in selected Cabinet?");
  EXPECT_FALSE(controller_.SectionAt(1, 1)->HasWindows());
  EXPECT_EQ(Current(), controller_.SectionAt(0, 0));
  EXPECT_EQ(Current()->PageTabCount(), 1);

  // Keep Current closes every other Section and leaves the current one's Page-Tabs.
  ASSERT_TRUE(controller_.SelectTab(1, 0, false));
  ASSERT_TRUE(controller_.SelectTab(0, 1, false));
  AddPageTabs(1);
  EXPECT_TRUE(Dispatch(ID_CLOSE_ALL_SECTIONS_KEEP_CURRENT, kCommandFromMenu));
  EXPECT_FALSE(controller_.SectionAt(0, 0)->HasWindows());
  EXPECT_FALSE(controller_.SectionAt(1, 0)->HasWindows());
  EXPECT_EQ(Current(), controller_.SectionAt(0, 1));
  EXPECT_EQ(Current()->PageTabCount(), 2);
}

// ---------------------------------------------------------------------------------------------
// The context menus

TEST_F(CabinetCommandsTest, TabRowMenuOffersCloseSectionOnlyOverASectionTab) {
  Start(cabinet_test::LibraryXml(server_, 2, 2, 2));
  ASSERT_TRUE(controller_.SelectTab(0, 1, false));

  auto drawer_point = DrawerTabPoint(1);
  ASSERT_TRUE(drawer_point);
  ASSERT_TRUE(OpenTabRowMenuAt(*drawer_point));
  auto items = ItemsOf(*controller_.TabRowMenu());
  EXPECT_EQ(FindItem(items, ID_CLOSE_SECTION), nullptr);
  // Drawer 1 has no Section with windows yet.
  ASSERT_NE(FindItem(items, ID_CLOSE_SECTIONS_IN_DRAWER), nullptr);
  EXPECT_FALSE(FindItem(items, ID_CLOSE_SECTIONS_IN_DRAWER)->sensitive);
  EXPECT_TRUE(FindItem(items, ID_CLOSE_ALL_SECTIONS_IN_CABINET)->sensitive);
  EXPECT_TRUE(FindItem(items, ID_SETTINGS));
  SaveMenuPicture(*controller_.TabRowMenu(), "tab-row-menu-drawer");
  controller_.TabRowMenu()->deactivate();
  Settle();

  auto section_point = SectionTabPoint(0);
  ASSERT_TRUE(section_point);
  ASSERT_TRUE(OpenTabRowMenuAt(*section_point));
  items = ItemsOf(*controller_.TabRowMenu());
  ASSERT_NE(FindItem(items, ID_CLOSE_SECTION), nullptr);
  // Section 0 of Drawer 0 has its windows (it was current first).
  EXPECT_TRUE(FindItem(items, ID_CLOSE_SECTION)->sensitive);
  EXPECT_TRUE(FindItem(items, ID_CLOSE_SECTIONS_IN_DRAWER)->sensitive);
  EXPECT_TRUE(FindItem(items, ID_CLOSE_SECTIONS_SHOW_LIST)->sensitive);
  EXPECT_EQ(FindItem(items, ID_CLOSE_SECTION)->text, "Close Section");
  SaveMenuPicture(*controller_.TabRowMenu(), "tab-row-menu-section");

  // The Tab View submenu shows the rows' and the bar's states; Select Cabinet lists the
  // Cabinets when it opens.
  Gtk::Menu* cabinets = nullptr;
  Gtk::Menu* view = nullptr;
  for (const auto& item : items) {
    if (item.text == "Select Cabinet") cabinets = item.item->get_submenu();
    if (item.text == "Tab View") view = item.item->get_submenu();
  }
  ASSERT_TRUE(cabinets && view);
  cabinets->show();
  auto listed = ItemsOf(*cabinets);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].text, Cabinet(0)->GetCaptionOrName());
  EXPECT_TRUE(listed[0].checked);
  EXPECT_EQ(listed[1].id, ID_CABINET_FIRST + 1);

  // Choosing Close Section closes the Section under the menu, not the current one.
  Choose(*controller_.TabRowMenu(), ID_CLOSE_SECTION);
  EXPECT_FALSE(controller_.SectionAt(0, 0)->HasWindows());
  EXPECT_EQ(Current(), controller_.SectionAt(0, 1));
}

TEST_F(CabinetCommandsTest, PageTabMenuActsOnThePageTabUnderIt) {
  env_.options.confirmClosePageTab = 1;
  Start(cabinet_test::LibraryXml(server_, 1, 1, 1));
  AddPageTabs(3);
  CQV_SectionPages* section = Current();
  section->SelectPageTab(1);
  const auto ids = EntryIds(section);
  section->SetLocked(2, 1);

  // Over Page-Tab 0: it cannot be closed or locked, but can be cleared.
  ASSERT_TRUE(brenvo_test::OpenUntilShown([&] { controller_.ShowPageTabMenu(section, 0, 5, 5); },
                                          [&] { return MenuMapped(controller_.PageTabMenu()); }));
  auto items = ItemsOf(*controller_.PageTabMenu());
  const unsigned expected[] = {ID_NEW_TAB_BLANK,
                               ID_NEW_TAB_HOME,
                               ID_NEW_TAB_CURRENT,
                               ID_TAB_LOCK,
                               ID_TAB_ADD_FAVORITE,
                               ID_TAB_CLEAR,
                               ID_TAB_CLOSE,
                               ID_TAB_CLOSE_ALL,
                               ID_TAB_CLOSE_ALL_KEEP_CURRENT,
                               ID_TAB_CLOSE_SHOW_LIST,
                               ID_TAB_CLOSE_ALL_IN_DRAWER,
                               ID_TAB_CLOSE_ALL_IN_CABINET};
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].id, expected[i]) << i;
  EXPECT_FALSE(FindItem(items, ID_TAB_CLOSE)->sensitive);
  EXPECT_FALSE(FindItem(items, ID_TAB_LOCK)->sensitive);
  EXPECT_TRUE(FindItem(items, ID_TAB_CLEAR)->sensitive);
  EXPECT_TRUE(FindItem(items, ID_NEW_TAB_BLANK)->sensitive);
  EXPECT_TRUE(FindItem(items, ID_TAB_CLOSE_SHOW_LIST)->sensitive);
  SaveMenuPicture(*controller_.PageTabMenu(), "page-tab-menu");
  controller_.PageTabMenu()->deactivate();
  Settle();

  // Over the locked Page-Tab 2 the lock shows checked; closing asks with its title and closes
  // that Page-Tab, not the current one.
  // This time the user opens it with a right click on that Page-Tab.
  auto locked_point = PageTabPoint(2);
  ASSERT_TRUE(locked_point);
  ASSERT_TRUE(brenvo_test::OpenUntilShown(
      [&] { EXPECT_TRUE(SendButton(GDK_BUTTON_PRESS, 3, 0, *locked_point)); },
      [&] { return MenuMapped(controller_.PageTabMenu()); }));
  items = ItemsOf(*controller_.PageTabMenu());
  EXPECT_TRUE(FindItem(items, ID_TAB_LOCK)->checked);
  EXPECT_TRUE(FindItem(items, ID_TAB_CLOSE)->sensitive);
  const std::string title = section->PageTabs()[2]->Title();
  Choose(*controller_.PageTabMenu(), ID_TAB_CLOSE);
  ASSERT_EQ(host_.questions.size(), 1u);
  // The title stands in one pair of quotation marks.
  EXPECT_EQ(host_.questions[0], "Remove Page-Tab:\n\"" + title + "\" ?");
  EXPECT_EQ(EntryIds(section), (std::vector<uint64_t>{ids[0], ids[1], ids[3]}));
  EXPECT_EQ(section->CurrentIndex(), 1);

  // The target is gone once its command ran: Ctrl+W now closes the current Page-Tab.
  Settle();
  EXPECT_TRUE(Dispatch(ID_TAB_CLOSE, kCommandFromAccelerator));
  EXPECT_EQ(EntryIds(section), (std::vector<uint64_t>{ids[0], ids[3]}));
}

// ---------------------------------------------------------------------------------------------
// Run-time menus

TEST_F(CabinetCommandsTest, CabinetsMenuWithoutALibrarySaysSo) {
  Start("", false);
  Gtk::Menu menu;
  EXPECT_TRUE(controller_.FillRuntimeMenu(menu, ID_CABINETS_MENU_PLACEHOLDER));
  auto items = ItemsOf(menu);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "No Cabinets Loaded");
  EXPECT_FALSE(items[0].sensitive);
  EXPECT_EQ(items[0].id, 0u);
}

TEST_F(CabinetCommandsTest, MenusListNamesAsPlainTextAndNumberSectionsAcrossDrawers) {
  std::string long_name;  // 300 characters, 600 bytes
  for (int i = 0; i < 300; ++i) long_name += "\xD0\x96";
  std::string xml =
      "<LIBRARY><BOOK caption=\"R&amp;D_1 &lt;i&gt;%n\"><CHAPTER caption=\"" + long_name + "\">";
  // Every Section shows a blank page, so that each can become current.
  auto page = [](const std::string& name) {
    return "<PAGE name=\"" + name + "\" caption=\"" + name +
           "\"><LINK><PAGEURL>about:blank</PAGEURL></LINK></PAGE>";
  };
  for (int s = 0; s < 3; ++s) xml += page("S" + std::to_string(s));
  xml += "</CHAPTER><CHAPTER caption=\"Second\">" + page("T0") + page("T1") + "</CHAPTER>";
  xml += "</BOOK><BOOK caption=\"Other\"><CHAPTER caption=\"X\">" + page("Y") + "</CHAPTER></BOOK>";
  xml += "</LIBRARY>";
  Start(xml);
  CQVO_Book* shown = controller_.ShownCabinet();
  ASSERT_EQ(shown, Cabinet(0));

  Gtk::Menu cabinets;
  controller_.FillCabinetsMenu(cabinets);
  auto items = ItemsOf(cabinets);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "R&D_1 <i>%n");
  EXPECT_EQ(items[0].id, ID_CABINET_FIRST);
  EXPECT_TRUE(items[0].checked);
  EXPECT_FALSE(items[1].checked);

  // Opening the submenus fills them and runs nothing.
  Gtk::Menu* drawers = items[0].item->get_submenu();
  ASSERT_NE(drawers, nullptr);
  drawers->show();
  auto drawer_items = ItemsOf(*drawers);
  ASSERT_EQ(drawer_items.size(), 2u);
  EXPECT_EQ(drawer_items[0].text, long_name.substr(0, 259 * 2));  // its first 259 characters
  EXPECT_TRUE(drawer_items[0].checked);
  Gtk::Menu* sections = drawer_items[1].item->get_submenu();
  ASSERT_NE(sections, nullptr);
  sections->show();
  auto section_items = ItemsOf(*sections);
  ASSERT_EQ(section_items.size(), 2u);
  EXPECT_EQ(section_items[0].id, 36204u);
  EXPECT_EQ(section_items[1].text, "T1");
  EXPECT_EQ(controller_.ShownCabinet(), shown);
  EXPECT_EQ(controller_.CurrentDrawerIndex(), 0);
  EXPECT_EQ(controller_.CurrentSectionIndex(), 0);
  EXPECT_TRUE(host_.questions.empty());

  // Choosing a Section runs its command.
  section_items[1].item->activate();
  EXPECT_EQ(controller_.CurrentDrawerIndex(), 1);
  EXPECT_EQ(controller_.CurrentSectionIndex(), 1);

  // The other Cabinet's Drawer holds its Sections' submenu: activating the Drawer, as opening
  // that submenu does, runs nothing, and choosing a Section in it shows that Cabinet there.
  Gtk::Menu* other = items[1].item->get_submenu();
  other->show();
  auto other_items = ItemsOf(*other);
  ASSERT_EQ(other_items.size(), 1u);
  EXPECT_FALSE(other_items[0].checked);
  other_items[0].item->activate();
  EXPECT_EQ(controller_.ShownCabinet(), shown);
  Gtk::Menu* other_sections = other_items[0].item->get_submenu();
  ASSERT_NE(other_sections, nullptr);
  other_sections->show();
  auto other_section_items = ItemsOf(*other_sections);
  ASSERT_EQ(other_section_items.size(), 1u);
  EXPECT_EQ(other_section_items[0].text, "Y");
  other_section_items[0].item->activate();
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(1));
}

TEST_F(CabinetCommandsTest, PageTabsMenuListsTheBarHoldersPageTabs) {
  Start(cabinet_test::LibraryXml(server_, 1, 1, 1));
  AddPageTabs(2);
  CQV_SectionPages* section = Current();
  section->SelectPageTab(2);
  Gtk::Menu menu;
  controller_.FillPageTabsMenu(menu);
  auto items = ItemsOf(menu);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, "Default");
  EXPECT_TRUE(items[2].checked);
  EXPECT_FALSE(items[0].checked);
  items[1].item->activate();
  EXPECT_EQ(section->CurrentIndex(), 1);
}

// ---------------------------------------------------------------------------------------------
// Commands and their states

TEST_F(CabinetCommandsTest, WithPageTabsDisabledOnlyTheSwitchStaysEnabled) {
  Start(cabinet_test::LibraryXml(server_, 1, 1, 1));
  // Page-Tab 1 becomes the current one; Page-Tab 2 is there for Keep Current to close.
  AddPageTabs(2);
  const unsigned page_tab_commands[] = {ID_PAGETABS_SHOW,
                                        ID_NEW_TAB_BLANK,
                                        ID_NEW_TAB_HOME,
                                        ID_NEW_TAB_CURRENT,
                                        ID_TAB_LOCK,
                                        ID_TAB_CLOSE,
                                        ID_TAB_CLOSE_ALL,
                                        ID_TAB_CLOSE_ALL_KEEP_CURRENT,
                                        ID_TAB_CLOSE_SHOW_LIST,
                                        ID_TAB_CLEAR,
                                        ID_TAB_CLOSE_ALL_IN_DRAWER,
                                        ID_TAB_CLOSE_ALL_IN_CABINET};
  Current()->SelectPageTab(1);
  for (unsigned id : page_tab_commands) EXPECT_TRUE(IsCommandEnabled(id)) << id;
  env_.options.confirmDisablePageTabs = 0;
  EXPECT_TRUE(Dispatch(ID_PAGETABS_ENABLE, kCommandFromMenu));
  EXPECT_FALSE(controller_.PageTabsEnabled());
  for (unsigned id : page_tab_commands) EXPECT_FALSE(IsCommandEnabled(id)) << id;
  EXPECT_TRUE(IsCommandEnabled(ID_PAGETABS_ENABLE));
  CCmdUI ui(ID_PAGETABS_ENABLE);
  EXPECT_TRUE(UpdateCommandUI(ui));
  EXPECT_EQ(ui.check(), 0);

  // Ctrl+W on Page-Tab 0 closes nothing and is greyed.
  EXPECT_TRUE(Dispatch(ID_PAGETABS_ENABLE, kCommandFromMenu));
  EXPECT_EQ(Current()->PageTabCount(), 1);
  EXPECT_FALSE(IsCommandEnabled(ID_TAB_CLOSE));
  EXPECT_TRUE(Dispatch(ID_TAB_CLOSE, kCommandFromAccelerator));
  EXPECT_EQ(Current()->PageTabCount(), 1);
}

TEST_F(CabinetCommandsTest, TabRowSwitchesFollowTheCommands) {
  Start(cabinet_test::LibraryXml(server_, 1, 2, 1));
  const auto checked = [](unsigned id) {
    CCmdUI ui(id);
    UpdateCommandUI(ui);
    return ui.check();
  };
  EXPECT_EQ(checked(ID_TOGGLE_DRAWER_TABS), 1);
  EXPECT_TRUE(Dispatch(ID_TOGGLE_DRAWER_TABS, kCommandFromAccelerator));
  EXPECT_EQ(controller_.ViewState().drawerRowVisible, 0);
  EXPECT_EQ(checked(ID_TOGGLE_DRAWER_TABS), 0);
  EXPECT_EQ(host_.titles.back(), "<none>");
  // Both rows follow the Drawer row's new value.
  EXPECT_TRUE(Dispatch(ID_TOGGLE_BOTH_TAB_ROWS, kCommandFromAccelerator));
  EXPECT_EQ(controller_.ViewState().drawerRowVisible, 1);
  EXPECT_EQ(controller_.ViewState().sectionRowVisible, 1);
  EXPECT_TRUE(Dispatch(ID_TOGGLE_BOTH_TAB_ROWS, kCommandFromAccelerator));
  EXPECT_EQ(controller_.ViewState().drawerRowVisible, 0);
  EXPECT_EQ(controller_.ViewState().sectionRowVisible, 0);
}

TEST_F(CabinetCommandsTest, SearchAndFavoritesOpenAPageTabWhenTheOptionsSaySo) {
  Start(cabinet_test::LibraryXml(server_, 1, 1, 1));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 0)));
  CQV_SectionPages* section = Current();
  struct Case {
    const char* what;
    int switch_index;  // the new-tab switch that decides
    bool on;
    std::function<void()> run;
    int page_tabs_after;
  };
  const std::string other = server_.Url("/other");
  const Case cases[] = {
      {"search with its switch on", 6, true,
       [] { EXPECT_TRUE(Dispatch(ID_WEB_SEARCH, kCommandFromMenu)); }, 2},
      {"Favorites link with its switch on", 1, true, [&] { controller_.OpenFavorite(other); }, 3},
      {"Favorites link with its switch off", 1, false, [&] { controller_.OpenFavorite(other); }, 3},
  };
  for (const Case& c : cases) {
    env_.options.newTabSwitches[c.switch_index] = c.on ? 1 : 0;
    c.run();
    EXPECT_EQ(section->PageTabCount(), c.page_tabs_after) << c.what;
  }
  // With the switch off the current Page-Tab shows the link.
  EXPECT_TRUE(TitleShown("Other"));
}

// ---------------------------------------------------------------------------------------------
// Mouse shortcuts

TEST_F(CabinetCommandsTest, MouseShortcutsActOnTheClickedPageTabOnce) {
  env_.options.confirmClosePageTab = 0;
  env_.options.middleClick = CQV_WebOptions::kClose;
  env_.options.ctrlRightClick = CQV_WebOptions::kClose;
  env_.options.ctrlLeftClick = CQV_WebOptions::kLock;
  Start(cabinet_test::LibraryXml(server_, 1, 1, 1));
  AddPageTabs(4);
  CQV_SectionPages* section = Current();
  auto ids = EntryIds(section);

  // A middle click on Page-Tab 0 is left to the bar and closes nothing.
  auto first = PageTabPoint(0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(controller_.OnTabMouse(nullptr));
  {
    GdkEventButton press{};
    press.type = GDK_BUTTON_PRESS;
    press.button = 2;
    press.x = first->first;
    press.y = first->second;
    EXPECT_FALSE(controller_.OnTabMouse(&press));
  }
  Settle();
  EXPECT_EQ(section->PageTabCount(), 5);

  // A middle click on Page-Tab 3 closes exactly that one.
  auto third = PageTabPoint(3);
  ASSERT_TRUE(third);
  EXPECT_TRUE(SendButton(GDK_BUTTON_PRESS, 2, 0, *third));
  EXPECT_EQ(section->PageTabCount(), 5) << "the command runs after the click";
  ASSERT_TRUE(WaitUntil([&] { return section->PageTabCount() == 4; }));
  Settle();
  EXPECT_EQ(EntryIds(section), (std::vector<uint64_t>{ids[0], ids[1], ids[2], ids[4]}));

  // Ctrl+right with Close: the press is swallowed, the release closes one Page-Tab.
  auto second = PageTabPoint(1);
  ASSERT_TRUE(second);
  EXPECT_TRUE(SendButton(GDK_BUTTON_PRESS, 3, GDK_CONTROL_MASK, *second));
  Settle();
  EXPECT_EQ(section->PageTabCount(), 4);
  EXPECT_TRUE(SendButton(GDK_BUTTON_RELEASE, 3, GDK_CONTROL_MASK, *second));
  ASSERT_TRUE(WaitUntil([&] { return section->PageTabCount() == 3; }));
  Settle();
  EXPECT_EQ(EntryIds(section), (std::vector<uint64_t>{ids[0], ids[2], ids[4]}));
  EXPECT_EQ(controller_.PageTabMenu(), nullptr) << "no context menu for a shortcut";

  // Ctrl+left locks the clicked Page-Tab.
  auto last = PageTabPoint(2);
  ASSERT_TRUE(last);
  EXPECT_TRUE(SendButton(GDK_BUTTON_PRESS, 1, GDK_CONTROL_MASK, *last));
  ASSERT_TRUE(WaitUntil([&] { return section->PageTabs()[2]->locked == 1; }));
  EXPECT_EQ(section->PageTabs()[1]->locked, 0);
}

// ---------------------------------------------------------------------------------------------
// The faults that the command paths used to have

// Sections without windows once counted as -1 each, so the question was skipped and the
// Page-Tabs closed without asking.
TEST_F(CabinetCommandsTest, DisablingPageTabsCountsOnlyOpenPageTabs) {
  Start(cabinet_test::LibraryXml(server_, 1, 1, 5));
  AddPageTabs(3);
  ASSERT_FALSE(controller_.SectionAt(0, 1)->HasWindows());
  EXPECT_EQ(controller_.CountPageTabs(), 3);
  host_.answer_yes = false;
  EXPECT_TRUE(Dispatch(ID_PAGETABS_ENABLE, kCommandFromMenu));
  ASSERT_EQ(host_.questions.size(), 1u);
  EXPECT_EQ(host_.questions[0],
            "There are 3 Page-Tabs in Brenvo. If you disable Page-Tabs all Pages in Cabinet will "
            "be closed!\nDisable Page-Tabs?");
  EXPECT_TRUE(controller_.PageTabsEnabled());
  EXPECT_EQ(Current()->PageTabCount(), 4);
  host_.answer_yes = true;
  EXPECT_TRUE(Dispatch(ID_PAGETABS_ENABLE, kCommandFromMenu));
  EXPECT_FALSE(controller_.PageTabsEnabled());
  EXPECT_EQ(Current()->PageTabCount(), 1);
}

// Switching Page-Tabs off closes every Section's Page-Tabs: the current Section keeps its first
// page, and the other Sections, in every Drawer, lose their windows.
TEST_F(CabinetCommandsTest, DisablingPageTabsClosesTheOtherSectionsWindowsToo) {
  env_.options.confirmDisablePageTabs = 0;
  Start(cabinet_test::LibraryXml(server_, 1, 2, 2));
  const std::pair<int, int> others[] = {{0, 1}, {1, 0}, {1, 1}};
  for (auto [d, s] : others) {
    ASSERT_TRUE(controller_.SelectTab(d, s, false));
    AddPageTabs(1);
  }
  ASSERT_TRUE(controller_.SelectTab(0, 0, false));
  AddPageTabs(2);
  for (auto [d, s] : others) ASSERT_TRUE(controller_.SectionAt(d, s)->HasWindows());
  ASSERT_EQ(controller_.CountPageTabs(), 5);

  EXPECT_TRUE(Dispatch(ID_PAGETABS_ENABLE, kCommandFromMenu));
  EXPECT_FALSE(controller_.PageTabsEnabled());
  EXPECT_EQ(Current()->PageTabCount(), 1);
  for (auto [d, s] : others)
    EXPECT_FALSE(controller_.SectionAt(d, s)->HasWindows()) << "Section " << d << "/" << s;
  EXPECT_EQ(controller_.CountPageTabs(), 0);
}

// Targets were once bare indices, never cleared and not tied to a Section.
TEST_F(CabinetCommandsTest, TargetsNameTheirSectionAndPageTab) {
  env_.options.confirmClosePageTab = 0;
  Start(cabinet_test::LibraryXml(server_, 1, 2, 2));
  AddPageTabs(3);
  CQV_SectionPages* first = Current();
  auto ids = EntryIds(first);
  const struct {
    const char* what;
    int closed_between;     // the Page-Tab closed after Page-Tab 2 was targeted (-1: none)
    std::vector<int> left;  // which of the round's Page-Tabs are left after Ctrl+W
  } cases[] = {
      {"nothing changed", -1, {0, 1, 3}},
      {"an earlier Page-Tab closed: the target moved to index 1", 1, {0, 3}},
      {"the target itself closed: the command closes nothing", 2, {0, 1, 3}},
  };
  for (const auto& c : cases) {
    // A fresh set of Page-Tabs for every case.
    while (first->PageTabCount() > 1) first->ClosePageTab(1);
    AddPageTabs(3);
    ids = EntryIds(first);
    first->SelectPageTab(3);
    controller_.SetTargetedPageTab(first, 2);
    if (c.closed_between >= 0) first->ClosePageTab(c.closed_between);
    std::vector<uint64_t> expected;
    for (int i : c.left) expected.push_back(ids[i]);
    EXPECT_TRUE(Dispatch(ID_TAB_CLOSE, kCommandFromMenu)) << c.what;
    EXPECT_EQ(EntryIds(first), expected) << c.what;
    EXPECT_EQ(controller_.TargetedPageTab(first), -1) << c.what << ": forgotten after the command";
  }

  // A target of another Section does not act on the current one.
  controller_.SetTargetedPageTab(first, 1);
  ASSERT_TRUE(controller_.SelectTab(1, 0, false));
  AddPageTabs(2);
  CQV_SectionPages* second = Current();
  auto second_ids = EntryIds(second);
  second->SelectPageTab(2);
  EXPECT_TRUE(Dispatch(ID_TAB_CLOSE, kCommandFromAccelerator));
  EXPECT_EQ(EntryIds(second), (std::vector<uint64_t>{second_ids[0], second_ids[1]}));

  // A Drawer chosen by one tab-row menu is not what a later Section tab's menu acts on.
  auto drawer_point = DrawerTabPoint(0);
  ASSERT_TRUE(drawer_point);
  ASSERT_TRUE(OpenTabRowMenuAt(*drawer_point));
  controller_.TabRowMenu()->deactivate();
  Settle();
  auto section_point = SectionTabPoint(0);
  ASSERT_TRUE(section_point);
  ASSERT_TRUE(OpenTabRowMenuAt(*section_point));
  host_.answer_yes = true;
  Choose(*controller_.TabRowMenu(), ID_CLOSE_SECTIONS_IN_DRAWER);
  ASSERT_FALSE(host_.questions.empty());
  EXPECT_EQ(host_.questions.back(), "Close opened Sections in Drawer: \"" +
                                        Cabinet(0)->GetChildAt(1)->GetCaptionOrName() + "\"?");
  EXPECT_TRUE(controller_.SectionAt(0, 0)->HasWindows());
  EXPECT_FALSE(controller_.SectionAt(1, 0)->HasWindows());
}

// The Drawers menu's Cabinet was once a pointer that outlived a Library load.
TEST_F(CabinetCommandsTest, StaleMenuCabinetIsFoundByItsIdOrNotAtAll) {
  const std::string xml = cabinet_test::LibraryXml(server_, 2, 2, 1);
  Start(xml);
  Gtk::Menu drawers;
  controller_.FillDrawersMenu(drawers, 1);
  ASSERT_EQ(controller_.MenuCabinet(), Cabinet(1));

  // Another Library comes: the Cabinet the menu listed is gone with the old one.
  controller_.DetachCabinet();
  host_.library = nullptr;
  library_.reset();
  library_ = std::make_unique<CQVO_Library>(&root_);
  ASSERT_TRUE(library_->LoadXml(xml, nullptr));
  host_.library = library_.get();
  controller_.ShowSavedCabinet();
  EXPECT_EQ(controller_.MenuCabinet(), nullptr);
  EXPECT_TRUE(Dispatch(ID_DRAWER_FIRST + 1, kCommandFromMenu));
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(0));
  EXPECT_EQ(controller_.CurrentDrawerIndex(), 1);

  // A menu Cabinet of this Library still works while its menu is open, and is forgotten once
  // the menu has closed.
  Gtk::Menu cabinets;
  controller_.FillCabinetsMenu(cabinets);
  controller_.FillDrawersMenu(drawers, 1);
  EXPECT_EQ(controller_.MenuCabinet(), Cabinet(1));
  cabinets.show();
  cabinets.hide();
  Settle();
  EXPECT_EQ(controller_.MenuCabinet(), nullptr);
  EXPECT_TRUE(Dispatch(ID_DRAWER_FIRST, kCommandFromMenu));
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(0));
  EXPECT_EQ(controller_.CurrentDrawerIndex(), 0);
}

// A Cabinet number beyond the Library once refreshed the shown Cabinet, closing everything.
TEST_F(CabinetCommandsTest, CabinetNumberOutsideTheLibraryIsIgnored) {
  Start(cabinet_test::LibraryXml(server_, 2, 1, 1));
  AddPageTabs(2);
  std::weak_ptr<const void> view = Current()->ViewAt(2)->Watch();
  for (unsigned id : {ID_CABINET_FIRST + 2, ID_CABINET_FIRST + 50, ID_CABINET_LAST}) {
    EXPECT_TRUE(Dispatch(id, kCommandFromMenu)) << id;
    EXPECT_EQ(controller_.ShownCabinet(), Cabinet(0)) << id;
    EXPECT_EQ(Current()->PageTabCount(), 3) << id;
    EXPECT_FALSE(view.expired()) << id;
  }
  EXPECT_TRUE(Dispatch(ID_CABINET_FIRST + 1, kCommandFromMenu));
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(1));
}

// Closing the current Section when no other could become current once closed it anyway,
// taking the Page-Tab bar down with its windows.
TEST_F(CabinetCommandsTest, CurrentSectionThatCannotHandOverStaysOpen) {
  Start(cabinet_test::LibraryXml(server_, 1, 1, 1));
  // A Section without a link goes first, where the current one would hand over to.
  CQVO_Page templ;
  auto* drawer = dynamic_cast<CQVO_Chapter*>(Cabinet(0)->GetChildAt(0));
  ASSERT_NE(drawer->AddSection(InsertPos::Head(), &templ), nullptr);
  ASSERT_EQ(Cabinet(0)->GetSection(0, 0)->GetLink(), nullptr);
  ASSERT_TRUE(controller_.ShowCabinet(nullptr, 0, 1));
  CQV_SectionPages* current = Current();
  ASSERT_EQ(current, controller_.SectionAt(0, 1));
  EXPECT_FALSE(controller_.CloseSection(current));
  EXPECT_TRUE(current->HasWindows());
  EXPECT_EQ(Current(), current);
  EXPECT_EQ(controller_.BarHolder(), current);
  EXPECT_EQ(controller_.Bar()->widget()->get_parent(), current->Host());
  EXPECT_EQ(current->PageTabCount(), 1);
}

// Full screen hides the bar without closing a Page-Tab; only the user's own toggle closes them
// when the options ask for it.
TEST_F(CabinetCommandsTest, HidingTheBarClosesPageTabsOnlyByTheToggle) {
  env_.options.closePageTabsOnHide = 1;
  Start(cabinet_test::LibraryXml(server_, 1, 1, 1));
  AddPageTabs(2);
  CQV_SectionPages* section = Current();
  controller_.SetRowSwitches(0, 0, 0);
  EXPECT_FALSE(controller_.PageTabsShown());
  EXPECT_FALSE(controller_.Bar()->IsVisible());
  EXPECT_EQ(section->PageTabCount(), 3);
  controller_.SetRowSwitches(1, 1, 1);
  EXPECT_TRUE(controller_.Bar()->IsVisible());

  EXPECT_TRUE(Dispatch(ID_PAGETABS_SHOW, kCommandFromMenu));
  EXPECT_FALSE(controller_.PageTabsShown());
  EXPECT_EQ(section->PageTabCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// The saved block

TEST_F(CabinetCommandsTest, SavedBlockRoundTripsAndHonoursOpenLastPage) {
  brenvo_test::TestProfile profile;
  Start(cabinet_test::LibraryXml(server_, 2, 2, 2));
  ASSERT_TRUE(controller_.ShowCabinet(Cabinet(1), 1, 1));
  ASSERT_TRUE(TitleShown(SectionTitle(1, 1, 1)));
  controller_.ViewState().confirmCloseDrawerSections = 0;
  controller_.ViewState().sectionRowVisible = 0;

  ArchiveWriter writer;
  controller_.Serialize(writer);
  const auto& bytes = writer.bytes();
  ASSERT_EQ(bytes.size(), 53u);
  auto int_at = [&](int offset) {
    return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
  };
  EXPECT_EQ(bytes[0], 1);
  const struct {
    int offset;
    int32_t value;
  } fields[] = {{1, 1},  {5, 0},  {9, 1},  {13, 1}, {17, 1}, {21, 1}, {25, 1},
                {29, 6}, {33, 0}, {37, 1}, {41, 0}, {45, 1}, {49, 1}};
  for (const auto& f : fields) EXPECT_EQ(int_at(f.offset), f.value) << "offset " << f.offset;
  // Saving leaves the view as it was.
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(1));
  EXPECT_EQ(controller_.CurrentSectionIndex(), 1);

  for (uint32_t open_last : {1u, 0u}) {
    ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options",
                              "Open Last Page", open_last));
    CCtrlTab2DEx control;
    ASSERT_TRUE(control.Create(Rect{0, 0, 400, 300}, 1));
    CQV_CabinetController restored;
    ASSERT_TRUE(restored.Attach(&host_, &control, nullptr));
    ArchiveReader reader(bytes.data(), bytes.size());
    restored.Serialize(reader);
    EXPECT_EQ(restored.ViewState().confirmCloseDrawerSections, 0);
    EXPECT_EQ(restored.ViewState().sectionRowVisible, 0);
    restored.ShowSavedCabinet();
    EXPECT_EQ(restored.ShownCabinet(), Cabinet(open_last ? 1 : 0)) << open_last;
    EXPECT_EQ(restored.CurrentDrawerIndex(), open_last ? 1 : 0) << open_last;
    EXPECT_EQ(restored.CurrentSectionIndex(), open_last ? 1 : 0) << open_last;
    restored.DetachAll();
  }
}

}  // namespace
