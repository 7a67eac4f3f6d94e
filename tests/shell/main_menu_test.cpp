// The main window's menu bar as the user meets it: menus open under the pointer, items are
// chosen, and the check marks are read as the menus show them.
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/dialog.h>
#include <gtkmm/separatormenuitem.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "main_road_fixture.h"
#include "menu_driver_fixture.h"
#include "platform/command_bars.h"
#include "platform/drawing.h"
#include "platform/status_bar.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/menus.h"
#include "support/key_events.h"
#include "support/wait.h"

namespace brenvo_test {
namespace {

class MainMenuTest : public MainRoadTest {
 protected:
  void StartWithLibrary(const std::string& xml = kSampleXml) {
    StartOnLibrary(WriteLibrary("Menus.bvl", xml));
  }
  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  CCommandMenuBar& Bar() { return *Frame().GetMenuBar(); }
  CQV_WEBView* CurrentView() const {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    return pages ? pages->CurrentView() : nullptr;
  }
};

// Everything a walk through the menus must leave as it was.
struct VisibleState {
  std::vector<bool> bars;
  int full_screen;
  int visual_style;
  int side_bar_page;
  int library_open;
  std::string title;
  bool operator==(const VisibleState&) const = default;
};

TEST_F(MainMenuTest, OpeningEveryMenuRunsNoCommandAndChangesNothing) {
  // Two Cabinets of three Drawers, the second Drawer current: the Cabinets menu holds marked
  // and unmarked items that open submenus.
  StartWithLibrary(RoadLibraryXml(server_, 2, 3, 2));
  ClickTab(Tabs().DrawerRow(), 1);
  ASSERT_EQ(Controller().CurrentDrawerIndex(), 1);
  ASSERT_TRUE(WaitUntil([&] { return Title().find(RoadTitle(0, 1, 0)) != std::string::npos; }))
      << Title();
  auto state = [&] {
    VisibleState s;
    for (unsigned bar : {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId, kSideBarId}) {
      s.bars.push_back(Frame().IsControlBarVisible(bar));
    }
    s.full_screen = Desktop().IsFullScreen();
    s.visual_style = Frame().m_nVisualStyle;
    s.side_bar_page = Desktop().GetCurrentSideBarPage();
    s.library_open = Desktop().IsLibraryLoaded();
    s.title = Title();
    return s;
  };
  const VisibleState before = state();
  // A reload of the Library would make new Section views.
  std::weak_ptr<const void> first_view = CurrentView()->Watch();
  ASSERT_EQ(RecentEntry(0), folder_ + "/Menus.bvl");

  CommandSpy spy(&Frame());
  MenuDriver driver(Bar());
  std::vector<std::string> opened;
  int marks = 0, ticked = 0;
  // Rests the pointer on every item of `shell` in turn, opening each submenu and walking it.
  // Every check mark shows the state of its command, and pointing at its item, or walking the
  // item's submenu, leaves it as it was.
  std::function<void(Gtk::MenuShell&)> walk = [&](Gtk::MenuShell& shell) {
    for (Gtk::Widget* child : shell.get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      if (!item || dynamic_cast<Gtk::SeparatorMenuItem*>(item) || !item->get_visible() ||
          !item->get_sensitive()) {
        continue;
      }
      const bool check_item = dynamic_cast<Gtk::CheckMenuItem*>(item) != nullptr;
      const bool before = MenuItemChecked(*item);
      if (check_item) {
        CCmdUI ui(MenuItemCommand(*item));
        UpdateCommandUI(ui);
        if (ui.check_changed()) {
          EXPECT_EQ(before, ui.check() != 0) << item->get_label() << " shows another state";
        }
        ++marks;
        ticked += before ? 1 : 0;
      }
      ASSERT_TRUE(driver.PointAt(shell, *item)) << item->get_label() << " did not open";
      if (Gtk::Menu* submenu = item->get_submenu()) {
        opened.push_back(item->get_label());
        walk(*submenu);
      }
      EXPECT_EQ(MenuItemChecked(*item), before) << item->get_label() << " changed its mark";
    }
  };
  walk(Bar());
  driver.Close();
  // Every submenu of the menu bar was opened, the run-time ones among them.
  for (const char* name :
       {"_Library", "_Recent Libraries", "_View", "_Toolbars", "_Look", "_Zoom", "_Go", "_Cabinet",
        "F_avorites", "_Help", "Cabinet 0", "Cabinet 1", "Drawer 1", "Drawer 2"}) {
    EXPECT_NE(std::find(opened.begin(), opened.end(), name), opened.end()) << name;
  }
  EXPECT_GT(marks, 40);
  EXPECT_GT(ticked, 10);

  EXPECT_TRUE(spy.commands.empty()) << "first command run: " << spy.commands.front();
  EXPECT_TRUE(state() == before);
  EXPECT_FALSE(first_view.expired()) << "the Library was loaded again";
}

TEST_F(MainMenuTest, FullScreenMarkFollowsFullScreen) {
  StartWithLibrary();
  MenuDriver driver(Bar());
  EXPECT_FALSE(driver.ShownCheck(ID_VIEW_FULL_SCREEN));

  driver.Choose(ID_VIEW_FULL_SCREEN);
  ASSERT_EQ(Desktop().IsFullScreen(), 1);
  // Full screen hides the menu bar; the mark is what update-UI gives the item.
  CCmdUI ui(ID_VIEW_FULL_SCREEN);
  UpdateCommandUI(ui);
  EXPECT_EQ(ui.check(), 1);

  // Leaving full screen by its key, not through the menu.
  PutKeyPress(Frame().get_window()->gobj(), GDK_KEY_F11);
  ASSERT_TRUE(WaitUntil([&] { return Desktop().IsFullScreen() == 0; }));
  ASSERT_TRUE(Frame().IsControlBarVisible(kMenuBarId));
  EXPECT_FALSE(driver.ShownCheck(ID_VIEW_FULL_SCREEN));
}

TEST_F(MainMenuTest, TabRowMarksFollowTheRows) {
  StartWithLibrary();
  MenuDriver driver(Bar());
  CQV_CabinetController& controller = Controller();
  auto drawer_row_shown = [&] { return controller.ViewState().drawerRowVisible != 0; };
  ASSERT_TRUE(drawer_row_shown());
  EXPECT_TRUE(driver.ShownCheck(ID_TOGGLE_DRAWER_TABS));
  EXPECT_TRUE(driver.ShownCheck(ID_TOGGLE_SECTION_TABS));
  EXPECT_TRUE(driver.ShownCheck(ID_TOGGLE_BOTH_TAB_ROWS));
  EXPECT_TRUE(driver.ShownCheck(ID_PAGETABS_ENABLE));
  // Choosing the item changes the mark only as far as it changes the row.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    driver.Choose(ID_TOGGLE_DRAWER_TABS);
    EXPECT_EQ(driver.ShownCheck(ID_TOGGLE_DRAWER_TABS), drawer_row_shown());
  }
  // The row hidden by other means, as full screen does it.
  controller.ViewState().drawerRowVisible = 0;
  EXPECT_FALSE(driver.ShownCheck(ID_TOGGLE_DRAWER_TABS));
  EXPECT_FALSE(driver.ShownCheck(ID_TOGGLE_BOTH_TAB_ROWS));
  EXPECT_TRUE(driver.ShownCheck(ID_TOGGLE_SECTION_TABS));
}

// The places of each tab row are six check items, of which the place the row lies in is
// ticked.
TEST_F(MainMenuTest, TabPlaceMarksFollowThePlaces) {
  StartWithLibrary();
  MenuDriver driver(Bar());
  using Places = std::array<unsigned, 6>;
  const Places drawer_places = {
      ID_DRAWER_TABS_TOP,  ID_DRAWER_TABS_RIGHT,          ID_DRAWER_TABS_BOTTOM,
      ID_DRAWER_TABS_LEFT, ID_DRAWER_TABS_RIGHT_VERTICAL, ID_DRAWER_TABS_LEFT_VERTICAL};
  const Places section_places = {
      ID_SECTION_TABS_TOP,  ID_SECTION_TABS_RIGHT,          ID_SECTION_TABS_BOTTOM,
      ID_SECTION_TABS_LEFT, ID_SECTION_TABS_RIGHT_VERTICAL, ID_SECTION_TABS_LEFT_VERTICAL};
  // The places ticked in the submenu of `places`, as it shows them.
  auto ticked = [&](const Places& places) {
    std::vector<unsigned> ids;
    Gtk::MenuItem* first = driver.OpenTo(places[0]);
    EXPECT_NE(first, nullptr) << "the places did not open";
    if (!first) return ids;
    for (unsigned id : places) {
      Gtk::MenuItem* item = Bar().FindItem(id);
      if (item && MenuItemChecked(*item)) ids.push_back(id);
    }
    driver.Close();
    return ids;
  };
  EXPECT_EQ(ticked(drawer_places), std::vector<unsigned>{ID_DRAWER_TABS_TOP});
  EXPECT_EQ(ticked(section_places), std::vector<unsigned>{ID_SECTION_TABS_TOP});
  for (const Places& places : {drawer_places, section_places}) {
    for (unsigned id : {places[2], places[5], places[0]}) {
      SCOPED_TRACE(id);
      driver.Choose(id);
      EXPECT_EQ(ticked(places), std::vector<unsigned>{id});
    }
  }
  driver.Choose(ID_SECTION_TABS_LEFT);
  EXPECT_EQ(Tabs().GetSectionPosition(), 2);
  EXPECT_EQ(Tabs().GetDrawerPosition(), 1);
}

// Every item whose command has a key shows it beside its text, as the toolkit labels keys.
TEST_F(MainMenuTest, ItemsShowTheirKeys) {
  StartWithLibrary();
  auto shown_key = [](Gtk::MenuItem& item) {
    auto* label = dynamic_cast<Gtk::AccelLabel*>(item.get_child());
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    if (label) gtk_accel_label_get_accel(label->gobj(), &key, &mods);
    if (key == 0) return std::string();
    gchar* text = gtk_accelerator_get_label(key, mods);
    std::string out = text;
    g_free(text);
    return out;
  };
  struct Case {
    unsigned id;
    const char* key;
  };
  const Case cases[] = {
      {ID_WEB_SAVE_AS, "Ctrl+S"},
      {ID_TAB_CLOSE, "Ctrl+W"},
      {ID_LIBRARY_OPEN, "Ctrl+L"},
      {ID_WEB_OPEN, "Ctrl+O"},
      {ID_NEW_TAB_BLANK, "Ctrl+N"},
      {ID_WEB_COPY, "Ctrl+C"},
      {ID_WEB_REFRESH, "F5"},
      {ID_WEB_BACK, "Alt+Left"},
      {ID_VIEW_FULL_SCREEN, "F11"},
      {ID_TOGGLE_DRAWER_TABS, "Shift+Ctrl+D"},
      {ID_PAGETABS_SHOW, "Shift+Ctrl+P"},
      {ID_PAGETAB_NEXT, "Ctrl+Tab"},
      {ID_PAGETAB_PREVIOUS, "Shift+Ctrl+Tab"},
      {ID_WEB_ZOOM_100, "Ctrl+0"},
      {ID_APP_EXIT, ""},
      {ID_SETTINGS, ""},
  };
  for (const Case& c : cases) {
    Gtk::MenuItem* item = Bar().FindItem(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(shown_key(*item), c.key) << c.id;
  }
  // Every item of a command with a key, the bars of the run-time Toolbars menu among them.
  ASSERT_TRUE(Bar().RefillPlaceholderMenu(ID_TOOLBARS_MENU_PLACEHOLDER));
  std::set<unsigned> keyed;
  for (const AccelEntry& entry : MainWindowKeys()) keyed.insert(entry.id);
  int shown = 0;
  std::function<void(Gtk::MenuShell&)> walk = [&](Gtk::MenuShell& shell) {
    for (Gtk::Widget* child : shell.get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      if (!item) continue;
      if (keyed.count(MenuItemCommand(*item))) {
        EXPECT_NE(shown_key(*item), "") << item->get_label();
        ++shown;
      }
      if (Gtk::Menu* submenu = item->get_submenu()) walk(*submenu);
    }
  };
  walk(Bar());
  EXPECT_GT(shown, 30);
  Gtk::MenuItem* address_bar = Bar().FindItem(ID_VIEW_ADDRESS_BAR);
  ASSERT_NE(address_bar, nullptr);
  EXPECT_EQ(shown_key(*address_bar), "Shift+Ctrl+A");
}

// The status bar shows the prompt of the item pointed at, an empty line over an item without a
// command, and its panes again once the menu closes.
TEST_F(MainMenuTest, ThePromptFollowsThePointer) {
  StartWithLibrary();
  MenuDriver driver(Bar());
  CXBCGPStatusBar& status = Frame().GetStatusBar();
  ASSERT_FALSE(status.IsFullWidthMode());
  Gtk::MenuItem* blank = driver.OpenTo(ID_NEW_TAB_BLANK);
  ASSERT_NE(blank, nullptr);
  auto* menu = dynamic_cast<Gtk::Menu*>(blank->get_parent());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(driver.PointAt(*menu, *blank));
  EXPECT_TRUE(status.IsFullWidthMode());
  EXPECT_EQ(status.GetFullWidthText(), "Opens a new blank Page-Tab");
  // The Page-Tabs submenu: its title has no command, its run-time items their own prompts.
  Gtk::Menu* page_tabs = Bar().FindPlaceholderMenu(ID_PAGETABS_MENU_PLACEHOLDER);
  ASSERT_NE(page_tabs, nullptr);
  auto* title = dynamic_cast<Gtk::MenuItem*>(page_tabs->get_attach_widget());
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(driver.PointAt(*menu, *title));
  EXPECT_EQ(status.GetFullWidthText(), "");
  Gtk::MenuItem* entry = MenuDriver::ShownItem(*page_tabs, ID_PAGETAB_ENTRY_FIRST);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(driver.PointAt(*page_tabs, *entry));
  // A Page-Tab's entry has no prompt of its own: the line stays empty.
  EXPECT_TRUE(status.IsFullWidthMode());
  EXPECT_EQ(status.GetFullWidthText(), "");
  ASSERT_TRUE(driver.PointAt(*menu, *blank));
  EXPECT_EQ(status.GetFullWidthText(), "Opens a new blank Page-Tab");
  driver.Close();
  EXPECT_FALSE(status.IsFullWidthMode()) << "the panes come back when the menu closes";
}

// The Customize window is wide enough for its whole title beside the title bar's buttons.
TEST_F(MainMenuTest, TheCustomizeWindowShowsItsWholeTitle) {
  StartWithLibrary();
  const std::string title = LoadCommandField(ID_VIEW_CUSTOMIZE, CommandField::kTooltip);
  ASSERT_EQ(title, "Customize Toolbars");
  int width = 0, needed = 0;
  CallWhenReady(
      [&] {
        Gtk::Dialog* dialog = FindDialog(title);
        return dialog && dialog->get_mapped() && dialog->get_allocated_width() > 1;
      },
      [&] {
        Gtk::Dialog* dialog = FindDialog(title);
        width = dialog->get_allocated_width();
        Glib::RefPtr<Pango::Layout> layout = dialog->create_pango_layout(title);
        Pango::FontDescription bold = dialog->get_style_context()->get_font();
        bold.set_weight(Pango::WEIGHT_BOLD);
        layout->set_font_description(bold);
        int height = 0;
        layout->get_pixel_size(needed, height);
        dialog->response(Gtk::RESPONSE_CLOSE);
      },
      "the Customize window opens");
  ASSERT_TRUE(IsCommandEnabled(ID_VIEW_CUSTOMIZE));
  Dispatch(ID_VIEW_CUSTOMIZE, kCommandFromMenu);
  // The sheet is modeless: the command returns while it is open.
  ASSERT_TRUE(WaitUntil([&] { return needed > 0; }));
  // Two buttons of the title bar and its margins beside the title.
  EXPECT_GE(width, needed + 100) << "title " << needed << " px";
}

// A command that would do nothing is greyed: closing the first Section while it is the only
// one with windows (nothing could take its place), and Page Info, which has nothing to show.
TEST_F(MainMenuTest, CommandsThatWouldDoNothingAreGreyed) {
  StartWithLibrary(RoadLibraryXml(server_, 1, 2, 3));
  auto offered = [](unsigned id) {
    CCmdUI ui(id);
    UpdateCommandUI(ui);
    return ui.enable_changed() && ui.enabled();
  };
  auto has_windows = [&](int d, int s) {
    CQV_SectionPages* pages = Controller().SectionAt(d, s);
    return pages && pages->HasWindows();
  };
  ASSERT_TRUE(has_windows(0, 0));
  EXPECT_FALSE(offered(ID_CLOSE_SECTION));
  EXPECT_FALSE(offered(ID_CLOSE_SECTIONS_IN_DRAWER));
  EXPECT_FALSE(offered(ID_WEB_PAGE_INFO));
  EXPECT_TRUE(offered(ID_WEB_HOME)) << "the page's other commands are offered";
  // Chosen all the same (by a key, a stale menu), they ask nothing and close nothing. A
  // question would be answered No.
  int questions = 0;
  sigc::connection answer = Glib::signal_timeout().connect(
      [&] {
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
          auto* dialog = dynamic_cast<Gtk::Dialog*>(window);
          if (dialog && dialog->get_visible()) {
            ++questions;
            dialog->response(Gtk::RESPONSE_NO);
          }
        }
        return true;
      },
      20);
  Dispatch(ID_CLOSE_SECTION, kCommandFromMenu);
  Dispatch(ID_CLOSE_SECTIONS_IN_DRAWER, kCommandFromMenu);
  answer.disconnect();
  EXPECT_EQ(questions, 0);
  EXPECT_TRUE(has_windows(0, 0));

  // A second Section with windows: either can close, the other taking the current one's place.
  ClickTab(Tabs().SectionRow(), 2);
  ASSERT_TRUE(WaitUntil([&] { return has_windows(0, 2); }));
  EXPECT_TRUE(offered(ID_CLOSE_SECTION));
  EXPECT_TRUE(offered(ID_CLOSE_SECTIONS_IN_DRAWER));
  // Section 2 alone with windows: it closes by making the first Section current.
  Controller().SectionAt(0, 0)->ClosePages();
  ASSERT_FALSE(has_windows(0, 0));
  EXPECT_TRUE(offered(ID_CLOSE_SECTION));
  EXPECT_FALSE(offered(ID_WEB_PAGE_INFO));
}

TEST_F(MainMenuTest, ZoomMarksFollowTheCurrentPage) {
  StartWithLibrary(RoadLibraryXml(server_, 1, 1, 1));
  ASSERT_TRUE(WaitUntil([&] { return CurrentView() && CurrentView()->GetZoom() == 100; },
                        std::chrono::seconds(60)))
      << "the page loaded at the default zoom";
  MenuDriver driver(Bar());
  const unsigned zooms[] = {ID_WEB_ZOOM_25, ID_WEB_ZOOM_50, ID_WEB_ZOOM_100, ID_WEB_ZOOM_150,
                            ID_WEB_ZOOM_200};
  auto ticked = [&] {
    std::vector<unsigned> ids;
    for (unsigned id : zooms) {
      if (driver.ShownCheck(id)) ids.push_back(id);
    }
    return ids;
  };
  EXPECT_EQ(ticked(), std::vector<unsigned>{ID_WEB_ZOOM_100});
  bool applied = false;
  CurrentView()->ApplyZoom(150, [&](bool) { applied = true; });
  ASSERT_TRUE(WaitUntil([&] { return applied; }, std::chrono::seconds(60)));
  ASSERT_EQ(CurrentView()->GetZoom(), 150);
  EXPECT_EQ(ticked(), std::vector<unsigned>{ID_WEB_ZOOM_150});
  EXPECT_TRUE(driver.ShownCheck(ID_WEB_TEXT_MEDIUM)) << "the page's text is at its own size";
}

// A window that lay over the page goes away, as a menu, a list or a dialog does, and the main
// window draws the part of itself that was under it again. The engine shows nothing on the
// screen when it draws only a part of the page, so that the tab control's background under the
// page stayed there until the page changed: the frame that draws a part of the page must leave
// the whole page due for the next frame.
TEST_F(MainMenuTest, PartOfThePageDrawnAgainLeavesTheWholePageDue) {
  StartWithLibrary();
  Gtk::Widget* page = CurrentView()->get_child();  // the engine's view
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return page->get_mapped(); }));
  GdkWindow* top = Frame().get_window()->gobj();
  struct Watch {
    GdkWindow* top;
    cairo_rectangle_int_t page;  // in the main window
    int drawings = 0;
    bool armed = false;    // the part is asked for; the page's drawings count from now
    bool partial = false;  // a part of the page was drawn
    bool checked = false;
    bool whole_due = false;
  } watch{top, {0, 0, 0, 0}};
  sigc::connection drawn = page->signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>& cr) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cr->get_clip_extents(x1, y1, x2, y2);
        ++watch.drawings;
        if (watch.armed && (x1 > 0 || y1 > 0 || x2 < page->get_allocated_width() ||
                            y2 < page->get_allocated_height())) {
          watch.partial = true;
        }
        return false;
      },
      false);
  // After the frame's drawing: what the window owes the next frame. It is taken to look at it and
  // given back.
  auto after_paint = +[](GdkFrameClock*, Watch* w) {
    if (!w->partial || w->checked) return;
    w->checked = true;
    if (cairo_region_t* due = gdk_window_get_update_area(w->top)) {
      w->whole_due = cairo_region_contains_rectangle(due, &w->page) == CAIRO_REGION_OVERLAP_IN;
      gdk_window_invalidate_region(w->top, due, TRUE);
      cairo_region_destroy(due);
    }
  };
  GdkFrameClock* clock = gdk_window_get_frame_clock(top);
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(after_paint), &watch);
  const std::unique_ptr<void, std::function<void(void*)>> disconnect(&watch, [&](void*) {
    g_signal_handler_disconnect(clock, handler);
    drawn.disconnect();
  });

  // The page is drawn whole first, so that nothing is due to it any more.
  page->queue_draw();
  ASSERT_TRUE(WaitUntil([&] { return watch.drawings > 0; }, kMenuDeadline));
  int x = 0, y = 0;
  ASSERT_TRUE(page->translate_coordinates(Frame(), 0, 0, x, y));
  watch.page = {x, y, page->get_allocated_width(), page->get_allocated_height()};
  ASSERT_GT(watch.page.width, 240);
  ASSERT_GT(watch.page.height, 160);
  watch.armed = true;
  // The part of the main window that a window over the middle of the page covered.
  auto uncover = [&] {
    Frame().queue_draw_area(x + watch.page.width / 3, y + watch.page.height / 3, 240, 160);
  };
  uncover();
  int drawings = watch.drawings;
  EXPECT_TRUE(WaitUntil(
      [&] {
        // On a busy machine the engine may have the whole page drawn in the same frame, which
        // then draws no part; the part is uncovered again until a frame draws just that.
        if (!watch.partial && watch.drawings > drawings) {
          drawings = watch.drawings;
          uncover();
        }
        return watch.checked;
      },
      kMenuDeadline));
  EXPECT_TRUE(watch.whole_due);
}

}  // namespace
}  // namespace brenvo_test
