// What the user arranged in the workspace as it survives a restart and full screen: the Drawer
// and Section that were current, the tab rows, the Page-Tab bar and the title that names what
// the hidden rows no longer show.
#include <gdk/gdkkeysyms.h>

#include "main_road_fixture.h"
#include "platform/registry.h"

namespace brenvo_test {
namespace {

class ViewStateTest : public MainRoadTest {
 protected:
  std::string TitleOf(int d, int s) const {
    return "Brenvo - Road - Cabinet 0 - " + RoadTitle(0, d, s);
  }
  // Waits until the window title and the address bar show Section (0, d, s) of "Road".
  bool ShowsSection(int d, int s) {
    const std::string title = TitleOf(d, s), address = server_.Url(RoadPath(0, d, s));
    return WaitUntil([&] { return Title() == title && AddressText() == address; });
  }
  // Whether the Page-Tab bar is on the screen: inside a Section's window and drawn there.
  bool BarOnScreen() const {
    CCtrlWEBBar* bar = Controller().Bar();
    CQV_SectionPages* holder = Controller().BarHolder();
    return bar && holder && holder->Host() && holder->Host()->HasVisibleBar() &&
           bar->widget()->get_mapped();
  }
};

// With "Open Last Page" on, the Library opens again at the Drawer and Section that were current
// when the program ended, and that Section's page loads; with it off, at the first ones.
TEST_F(ViewStateTest, TheLastDrawerAndSectionComeBackWhenTheUserWantsTheLastPage) {
  const std::string library = WriteLibrary("Road.bvl", RoadLibraryXml(server_, 1, 3, 4));
  MarkNotFirstRun();
  struct Case {
    const char* what;
    std::uint32_t open_last_page;
    int drawer, section;  // current after the restart
  };
  const Case cases[] = {
      {"the last page wanted", 1, 1, 2},
      {"the first page wanted", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(
        RegWriteDword(HKEY_CURRENT_USER, kOptionsKeyPath, "Open Last Page", c.open_last_page));
    ASSERT_TRUE(Start({library}));
    ASSERT_TRUE(ShowsSection(0, 0)) << Title();
    // The second Drawer's third Section, chosen as the user does.
    ClickTab(Tabs().DrawerRow(), 1);
    ClickTab(Tabs().SectionRow(), 2);
    ASSERT_TRUE(ShowsSection(1, 2)) << Title();
    app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
    ASSERT_TRUE(app_->GetMainFrame()->IsWindowDestroyed());
    app_->ExitInstance();
    app_.reset();

    // A plain start opens the same Library.
    ASSERT_TRUE(Start());
    ASSERT_EQ(app_->GetLibraryPath(), library);
    EXPECT_EQ(Tabs().GetCurrentDrawer(), c.drawer);
    EXPECT_EQ(Tabs().GetCurrentSection(), c.section);
    EXPECT_EQ(Controller().CurrentSectionPages(), Controller().SectionAt(c.drawer, c.section));
    EXPECT_TRUE(ShowsSection(c.drawer, c.section)) << Title() << " | " << AddressText();
    Snapshot(std::string("last-page-") + (c.open_last_page ? "on" : "off"));
    TearDown();
  }
}

// F11 hides the bars, both tab rows and the Page-Tab bar; the title then names the current
// Drawer and Section, which no row shows. F11 again brings everything back, and the Page-Tabs
// the user had stay open throughout.
TEST_F(ViewStateTest, FullScreenHidesTheRowsAndThePageTabBarAndRetitles) {
  ASSERT_TRUE(Start({WriteLibrary("Road.bvl", RoadLibraryXml(server_, 1, 2, 3))}));
  ASSERT_TRUE(ShowsSection(0, 0)) << Title();
  CQV_SectionPages* section = Controller().CurrentSectionPages();
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/other")), 1);
  ASSERT_TRUE(WaitUntil([&] { return BarOnScreen(); }));
  section->SelectPageTab(0);
  ASSERT_TRUE(ShowsSection(0, 0)) << Title();
  CCtrlTab2DEx& tabs = Tabs();
  ASSERT_TRUE(tabs.DrawerRow().widget()->get_visible());
  ASSERT_TRUE(tabs.SectionRow().widget()->get_visible());
  Snapshot("full-screen-0-before");

  GdkWindow* window = app_->GetMainFrame()->get_window()->gobj();
  PutKeyPress(window, GDK_KEY_F11);
  ASSERT_TRUE(WaitUntil([&] { return Desktop().IsFullScreen() == 1; }));
  EXPECT_FALSE(app_->GetMainFrame()->IsControlBarVisible(kMenuBarId));
  EXPECT_FALSE(app_->GetMainFrame()->IsControlBarVisible(kAddressBarId));
  EXPECT_FALSE(tabs.DrawerRow().widget()->get_visible());
  EXPECT_FALSE(tabs.SectionRow().widget()->get_visible());
  EXPECT_FALSE(Controller().ViewState().pageTabsShown);
  EXPECT_TRUE(WaitUntil([&] { return !BarOnScreen(); })) << "the Page-Tab bar is still shown";
  const std::string named =
      "Brenvo - Road - Cabinet 0 / Drawer 0 / Section 0 - " + RoadTitle(0, 0, 0);
  EXPECT_TRUE(TitleBecomes(named)) << Title();
  EXPECT_EQ(section->PageTabCount(), 2) << "hiding the bar closes no Page-Tab";
  Snapshot("full-screen-1-on");

  PutKeyPress(window, GDK_KEY_F11);
  ASSERT_TRUE(WaitUntil([&] { return Desktop().IsFullScreen() == 0; }));
  EXPECT_TRUE(app_->GetMainFrame()->IsControlBarVisible(kMenuBarId));
  EXPECT_TRUE(tabs.DrawerRow().widget()->get_visible());
  EXPECT_TRUE(tabs.SectionRow().widget()->get_visible());
  EXPECT_TRUE(Controller().ViewState().pageTabsShown);
  EXPECT_TRUE(WaitUntil([&] { return BarOnScreen(); })) << "the Page-Tab bar did not come back";
  EXPECT_TRUE(TitleBecomes(TitleOf(0, 0))) << Title();
  EXPECT_EQ(section->PageTabCount(), 2);
  Snapshot("full-screen-2-off");
}

}  // namespace
}  // namespace brenvo_test
