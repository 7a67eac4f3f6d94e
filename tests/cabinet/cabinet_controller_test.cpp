// The cabinet controller driving a real two-row control and real web views against pages of the
// loopback server: showing Cabinets, the tab colours and limits, switching Sections, the
// Sections queue, the bar moving between Sections, and the tear-down paths.

#include "cabinet/cabinet_controller.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "cabinet/workspace_fixture.h"
#include "library/chapter.h"
#include "platform/string_table.h"
#include "res/string_ids.h"
#include "support/test_profile.h"
#include "support/wait.h"
#include "support/web_processes.h"

namespace {

using brenvo_test::WaitUntil;
using brenvo_test::WebProcessCount;
using cabinet_test::SectionTitle;

// Fixture that points the host at the fixture's library and lets each test pick the Sections queue
// size before the workspace starts; the tests below then drive the real controller, control and
// web views through it.
class CabinetControllerTest : public cabinet_test::WorkspaceTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, and the host then takes whatever library the fixture holds at
    // that point, so the controller attached later reads its Cabinets from it.
    WorkspaceTest::SetUp();
    host_.library = library_.get();
  }
  void Start(const std::string& xml, int queue_size = 10) {
    // The size is stored on the host before the base Start runs, so it is already in place for
    // anything Start builds; most tests keep the default of 10, and the Sections-queue test passes
    // 2.
    host_.queue_size = queue_size;
    WorkspaceTest::Start(xml);
  }
  // Saves what the window shows as <name>.png when BRENVO_SCREENSHOT_DIR names a folder.
  void Snapshot(const std::string& name) {
    const char* dir = g_getenv("BRENVO_SCREENSHOT_DIR");
    // With no folder named, or no realized window, nothing is saved, so the tests run the same
    // without the variable.
    if (!dir || !window_ || !window_->get_window()) return;
    // The engine paints what it has loaded a little after the load ends.
    if (CQV_SectionPages* pages = controller_.CurrentSectionPages()) {
      // The wait is made only when the current Section has a view with a browser; a page that
      // never renders is recorded as a failed expectation, and the picture is still saved.
      if (CQV_WEBView* view = pages->CurrentView(); view && view->browser()) {
        EXPECT_TRUE(brenvo_test::WaitForPageFrame(*view->browser()))
            << "the page never rendered for the picture " << name;
      }
    }
    brenvo_test::SaveWindowShot(window_->get_window()->gobj(), name + ".png");
  }
  // Gives a weak reference to the view of the first Page-Tab in Section (d, s). A missing Section
  // or view gives an empty weak_ptr, which already reads as expired, so tests can check that a
  // view was released with expired().
  std::weak_ptr<const void> ViewToken(int d, int s) {
    CQV_SectionPages* pages = controller_.SectionAt(d, s);
    CQV_WEBView* view = pages ? pages->ViewAt(0) : nullptr;
    return view ? view->Watch() : std::weak_ptr<const void>();
  }
};

// The index starts at -1 and is advanced through the reference on each call: the thirteenth colour
// repeats the first, and an index far past the end, such as 40, also yields the first colour.
TEST(CabinetColours, CycleWrapsAfterTwelve) {
  int index = -1;
  std::vector<COLORREF> taken;
  for (int i = 0; i < 13; ++i) taken.push_back(CQV_CabinetController::NextCycleColor(index));
  EXPECT_EQ(taken[0], 0xE6AF94u);
  EXPECT_EQ(taken[11], 0xFF97C0u);
  EXPECT_EQ(taken[12], 0xE6AF94u);
  index = 40;
  EXPECT_EQ(CQV_CabinetController::NextCycleColor(index), 0xE6AF94u);
}

TEST_F(CabinetControllerTest, SavedCabinetShowsItsTabsAndOpensTheFirstSection) {
  // The three counts give two Cabinets of three Drawers, each with four Sections, as the later
  // tests confirm; only the first Cabinet's tabs are expected on the control.
  Start(cabinet_test::LibraryXml(server_, 2, 3, 4));
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(0));
  ASSERT_EQ(control_.GetDrawerCount(), 3);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(control_.GetSectionCount(d), 4);
  EXPECT_EQ(controller_.CurrentDrawerIndex(), 0);
  EXPECT_EQ(controller_.CurrentSectionIndex(), 0);
  CQV_SectionPages* current = controller_.CurrentSectionPages();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current, controller_.SectionAt(0, 0));
  EXPECT_TRUE(current->HasWindows());
  EXPECT_EQ(controller_.BarHolder(), current);
  EXPECT_EQ(control_.GetPageWindow(0, 0), current->Host());
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 0)));
  Glib::RefPtr<Gdk::Pixbuf> icon;
  // The address comes back as the return value, and the icon is filled in through the
  // out-parameter.
  EXPECT_EQ(controller_.GetCurrentAddress(&icon), server_.Url(cabinet_test::SectionPath(0, 0, 0)));
  EXPECT_TRUE(icon);
  // Only the current Section has windows.
  EXPECT_FALSE(controller_.SectionAt(0, 1)->HasWindows());
  EXPECT_FALSE(controller_.SectionAt(1, 0)->HasWindows());
}

TEST_F(CabinetControllerTest, SavedCabinetIndexPicksTheCabinetOrTheFirst) {
  std::string xml = "<LIBRARY>";
  for (int c = 0; c < 3; ++c) xml += "<BOOK><CHAPTER><PAGE/><PAGE/></CHAPTER></BOOK>";
  xml += "</LIBRARY>";
  ASSERT_TRUE(library_->LoadXml(xml, nullptr));
  const struct {
    int saved, drawer, section;
    int shown, current_section;
  } cases[] = {{2, 0, 1, 2, 1}, {0, 0, 1, 0, 1}, {-1, 0, 0, 0, 0}, {7, 5, 9, 0, 0}};
  for (const auto& c : cases) {
    CCtrlTab2DEx control;
    // Each case builds its own control and controller and attaches without a frame, and DetachAll
    // at the end of the loop lets the next case start clean.
    ASSERT_TRUE(control.Create(Rect{0, 0, 400, 300}, 1));
    CQV_CabinetController controller;
    ASSERT_TRUE(controller.Attach(&host_, &control, nullptr));
    controller.ViewState().savedCabinet = c.saved;
    controller.SetSavedSelection(c.drawer, c.section);
    controller.ShowSavedCabinet();
    EXPECT_EQ(controller.ShownCabinet(), Cabinet(c.shown)) << c.saved;
    EXPECT_EQ(controller.CurrentSectionIndex(), c.current_section) << c.saved;
    EXPECT_EQ(controller.CurrentDrawerIndex(), 0) << c.saved;
    controller.DetachAll();
  }
}

TEST_F(CabinetControllerTest, PageTabOptionsReachEverySectionOfTheCabinet) {
  Start(cabinet_test::LibraryXml(server_, 1, 2, 2));
  env_.options.maxPageTabs = 4;
  // Only Section (0, 0) has been opened, yet every Section's page queue is expected to take the
  // new option, with a limit one below maxPageTabs: 4 gives 3.
  controller_.ApplyPageTabOptions();
  for (int d = 0; d < 2; ++d)
    for (int s = 0; s < 2; ++s)
      EXPECT_EQ(controller_.SectionAt(d, s)->PageQueue().GetLimit(), 3) << d << s;
}

TEST_F(CabinetControllerTest, TabsTakeTheColourCycleAndTheLimits) {
  // 31 Drawers; the first has 31 Sections.
  std::string xml = "<LIBRARY><BOOK>";
  for (int d = 0; d < 31; ++d) {
    xml += "<CHAPTER>";
    for (int s = 0; s < (d == 0 ? 31 : 2); ++s) xml += "<PAGE/>";
    xml += "</CHAPTER>";
  }
  xml += "</BOOK></LIBRARY>";
  // The test expects the tab counts to stop at kMaxDrawerTabs and kMaxSectionTabs, so 31 Drawers
  // and 31 Sections go beyond both limits.
  Start(xml);
  ASSERT_EQ(control_.GetDrawerCount(), kMaxDrawerTabs);
  EXPECT_EQ(control_.GetSectionCount(0), kMaxSectionTabs);

  EXPECT_EQ(control_.GetDrawerTabColor(0, CTIF_CLRTAB, false), 0xE6AF94u);
  EXPECT_EQ(control_.GetDrawerTabColor(1, CTIF_CLRTAB, false), 0x75DBFFu);
  // Drawer 12 repeats Drawer 0's colour, which is the twelve-colour wrap seen in the first test.
  EXPECT_EQ(control_.GetDrawerTabColor(12, CTIF_CLRTAB, false), 0xE6AF94u);
  CCtrlTabEx& store = control_.Store();
  EXPECT_EQ(store.GetTabColor(0, CTIF_CLRTAB, false), 0xE6AF94u);
  // Section tabs are read from the store behind the second row, and each one has a selected
  // background that differs from its plain tab colour.
  EXPECT_EQ(store.GetTabSelectedBkColor(0), 0x75DBFFu);
  EXPECT_EQ(store.GetTabColor(1, CTIF_CLRTAB, false), 0x9FCDBDu);
  EXPECT_EQ(store.GetTabSelectedBkColor(1), 0x9F9EF0u);
}

// A Drawer's caption names its tab only when it is shorter than 259 characters, however many
// bytes each takes.
TEST_F(CabinetControllerTest, TabTextsAreUsedBelowTheLimitInCharacters) {
  auto repeat = [](const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  };
  const std::string cyrillic = "\xD0\xB6";       // two bytes
  const std::string smile = "\xF0\x9F\x98\x80";  // four bytes
  // The 130 Cyrillic case is 260 bytes but only 130 characters, and it is still used, which shows
  // that the limit counts characters. In the same way, 257 ASCII letters followed by one 4-byte
  // character make 258 characters in 261 bytes.
  const struct {
    const char* what;
    std::string caption;
    bool used;
  } cases[] = {
      {"258 ASCII", repeat("a", 258), true},
      {"259 ASCII", repeat("a", 259), false},
      {"130 Cyrillic", repeat(cyrillic, 130), true},
      {"258 Cyrillic", repeat(cyrillic, 258), true},
      {"259 Cyrillic", repeat(cyrillic, 259), false},
      {"4-byte character as the 258th", repeat("a", 257) + smile, true},
      {"4-byte character as the 259th", repeat("a", 258) + smile, false},
  };
  std::string xml = "<LIBRARY><BOOK>";
  int number = 0;
  // Each case becomes its own Drawer, named D0, D1 and so on, with one Section, so Drawer index i
  // matches case i in the checks below.
  for (const auto& c : cases) {
    xml += "<CHAPTER name=\"D" + std::to_string(number++) + "\" caption=\"" + c.caption +
           "\"><PAGE/></CHAPTER>";
  }
  xml += "</BOOK></LIBRARY>";
  Start(xml);
  ASSERT_EQ(control_.GetDrawerCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    CtrlTabExItem item;
    // Only the text is asked for; a caption over the limit leaves the tab text empty.
    item.uMask = CTIF_TEXT;
    ASSERT_TRUE(control_.DrawerRow().GetItem(i, item)) << cases[i].what;
    EXPECT_EQ(item.text, cases[i].used ? cases[i].caption : "") << cases[i].what;
  }
}

TEST_F(CabinetControllerTest, HeldSectionWindowsComeForTheSectionCurrentAtRelease) {
  // The window, control and controller are set up step by step without calling Start, so the hold
  // can be turned on before the saved Cabinet is shown.
  ASSERT_TRUE(library_->LoadXml(cabinet_test::LibraryXml(server_, 1, 2, 2), nullptr));
  window_ = std::make_unique<Gtk::Window>();
  window_->add(frame_);
  ASSERT_TRUE(control_.Create(Rect{0, 0, 800, 560}, 0xE900));
  frame_.pack_start(*control_.widget(), true, true);
  ASSERT_TRUE(controller_.Attach(&host_, &control_, &frame_));
  window_->show_all();

  controller_.HoldSectionWindows(true);
  controller_.ShowSavedCabinet();
  // The tabs are there and the first Section is current, but nothing is made for it yet.
  ASSERT_EQ(control_.GetDrawerCount(), 2);
  CQV_SectionPages* first = controller_.SectionAt(0, 0);
  EXPECT_EQ(controller_.CurrentSectionPages(), first);
  EXPECT_FALSE(first->HasWindows());
  EXPECT_EQ(controller_.BarHolder(), nullptr);

  // A Section chosen during the hold becomes current, still without windows.
  ASSERT_TRUE(controller_.SelectTab(1, 1, false));
  CQV_SectionPages* chosen = controller_.SectionAt(1, 1);
  EXPECT_EQ(controller_.CurrentSectionPages(), chosen);
  EXPECT_FALSE(chosen->HasWindows());

  // Windows are made only for the Section that is current when the hold ends, here (1, 1), and
  // never for the Section that was current when the hold began; the bar and the control's page
  // window go to that Section.
  controller_.HoldSectionWindows(false);
  EXPECT_FALSE(controller_.SectionWindowsHeld());
  EXPECT_TRUE(chosen->HasWindows());
  EXPECT_FALSE(first->HasWindows());
  EXPECT_EQ(controller_.BarHolder(), chosen);
  EXPECT_EQ(control_.GetPageWindow(1, 1), chosen->Host());
  EXPECT_TRUE(TitleShown(SectionTitle(0, 1, 1)));

  // Ending a hold that is not on changes nothing.
  controller_.HoldSectionWindows(false);
  EXPECT_EQ(controller_.BarHolder(), chosen);
}

TEST_F(CabinetControllerTest, SwitchingSectionsMovesTheBarAndTheRelays) {
  Start(cabinet_test::LibraryXml(server_, 1, 2, 2));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 0)));
  CQV_SectionPages* first = controller_.SectionAt(0, 0);

  ASSERT_TRUE(controller_.SelectTab(1, 1, false));
  CQV_SectionPages* second = controller_.SectionAt(1, 1);
  EXPECT_EQ(controller_.CurrentSectionPages(), second);
  EXPECT_EQ(controller_.BarHolder(), second);
  EXPECT_EQ(controller_.Bar()->widget()->get_parent(), second->Host());
  ASSERT_TRUE(TitleShown(SectionTitle(0, 1, 1)));

  // The first Section keeps its windows but reaches the desktop no more.
  EXPECT_TRUE(first->HasWindows());
  // Status and title relays from a Section that is not current are dropped: the status list keeps
  // its length, and the last title shown is not the relayed one.
  std::size_t before = host_.status.size();
  controller_.RelayStatusText(first, "hidden");
  controller_.RelayTitle(first, "hidden");
  EXPECT_EQ(host_.status.size(), before);
  EXPECT_NE(host_.titles.back(), "hidden");
  // The test expects a progress of 150 out of 100 to reach the host clamped to the total, as (100,
  // 100).
  controller_.RelayProgress(second, 150, 100);
  EXPECT_EQ(host_.progress, std::make_pair(100L, 100L));

  // Back to the first Section: its page is still there.
  ASSERT_TRUE(controller_.SelectTab(0, 0, false));
  EXPECT_EQ(controller_.BarHolder(), first);
  EXPECT_EQ(controller_.CurrentSectionPages(), first);

  // Changes asked for while tab events are off are refused; the current one is allowed.
  controller_.EnableTabEvents(false);
  EXPECT_EQ(
      controller_.OnTabEvent(control_, kTab2DSectionChanging, 1, 0, {}),
      0);
  // Events are turned back on before the second request, so the answer of 1 for the current
  // Section (0, 0) is given with events enabled; 0 means refused.
  controller_.EnableTabEvents(true);
  EXPECT_EQ(
      controller_.OnTabEvent(control_, kTab2DSectionChanging, 0, 0, {}),
      1);
}

TEST_F(CabinetControllerTest, SectionsQueueReleasesTheOldestSectionsViews) {
  // Uses a queue of two, one Drawer and three Sections. Opening 0, then 1, then 2 pushes Section 0
  // out as the oldest, so its view expires, its windows go, and its page window is cleared.
  Start(cabinet_test::LibraryXml(server_, 1, 1, 3), 2);
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 0)));
  std::weak_ptr<const void> oldest = ViewToken(0, 0);
  ASSERT_FALSE(oldest.expired());
  ASSERT_TRUE(controller_.SelectTab(0, 1, false));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 1)));
  ASSERT_TRUE(controller_.SelectTab(0, 2, false));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 2)));
  EXPECT_TRUE(oldest.expired());
  EXPECT_FALSE(controller_.SectionAt(0, 0)->HasWindows());
  EXPECT_EQ(control_.GetPageWindow(0, 0), nullptr);
  EXPECT_EQ(controller_.SectionQueue()->Members().size(), 2u);

  // Coming back opens it again.
  ASSERT_TRUE(controller_.SelectTab(0, 0, false));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 0)));
  // Reopening Section 0 pushes out Section 1, which is now the oldest of the two kept, so Section
  // 1 loses its windows.
  EXPECT_FALSE(controller_.SectionAt(0, 1)->HasWindows());
}

TEST_F(CabinetControllerTest, ShowingAnotherCabinetEndsTheOldCabinetsSections) {
  Start(cabinet_test::LibraryXml(server_, 2, 1, 2));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 0)));
  std::weak_ptr<const void> old_view = ViewToken(0, 0);
  // Asking for the Cabinet already shown returns false.
  EXPECT_FALSE(controller_.ShowCabinet(Cabinet(0), 0, 0)) << "already shown";
  ASSERT_TRUE(controller_.ShowCabinet(Cabinet(1), 0, 1));
  EXPECT_TRUE(old_view.expired());
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(1));
  // A return of -1 from RemoveViewer means the controller was no longer registered with Cabinet 0.
  EXPECT_EQ(Cabinet(0)->RemoveViewer(&controller_), -1) << "the controller let the Cabinet go";
  EXPECT_EQ(controller_.CurrentSectionIndex(), 1);
  ASSERT_TRUE(TitleShown(SectionTitle(1, 0, 1)));
  EXPECT_TRUE(env_.options.globalPageQueue.Members().empty());

  // Selecting a Section object brings its Cabinet back.
  ASSERT_TRUE(controller_.ShowObject(Cabinet(0)->GetSection(0, 1)));
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(0));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 1)));
}

TEST_F(CabinetControllerTest, CabinetsWithoutDrawersOrSectionsShowNothingAndSurvive) {
  // The first Cabinet has no Drawers. The second has an empty Drawer, then a Drawer whose one
  // Section links to /p.
  std::string xml = "<LIBRARY><BOOK name=\"Empty\"/><BOOK name=\"Bare\"><CHAPTER/>";
  xml += "<CHAPTER><PAGE><LINK><PAGEURL>" + server_.Url("/p") +
         "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>";
  server_.AddPage("/p", "<title>P</title>");
  Start(xml);
  EXPECT_EQ(controller_.ShownCabinet(), Cabinet(0));
  EXPECT_EQ(control_.GetDrawerCount(), 0);
  EXPECT_EQ(controller_.CurrentDrawerIndex(), -1);
  EXPECT_EQ(controller_.CurrentSectionPages(), nullptr);
  // With nothing current, these queries give empty answers, and the navigation and option calls
  // that follow must return without effect.
  EXPECT_EQ(controller_.GetCurrentAddress(nullptr), "");
  EXPECT_FALSE(controller_.IsCurrentPageBlank());
  controller_.NavigateCurrent("about:blank");
  controller_.ApplyPageTabOptions();

  // The second Cabinet's first Drawer has no Sections: nothing opens and the bar stays home.
  ASSERT_TRUE(controller_.ShowCabinet(Cabinet(1), 0, 0));
  EXPECT_EQ(controller_.CurrentSectionIndex(), -1);
  EXPECT_EQ(controller_.BarHolder(), nullptr);
  // A Drawer change with no Section, passed as -1, is still allowed.
  EXPECT_EQ(
      controller_.OnTabEvent(control_, kTab2DDrawerChanging, 0, -1, {}),
      1);
  ASSERT_TRUE(controller_.SelectTab(1, 0, false));
  ASSERT_TRUE(TitleShown("P"));
  EXPECT_EQ(controller_.BarHolder(), controller_.SectionAt(1, 0));

  // Back to the Cabinet without Drawers, asking for a Drawer and Section it does not have.
  ASSERT_TRUE(controller_.ShowCabinet(Cabinet(0), 0, 0));
  EXPECT_EQ(control_.GetDrawerCount(), 0);
  EXPECT_EQ(controller_.CurrentSectionPages(), nullptr);
  EXPECT_EQ(controller_.BarHolder(), nullptr);
  EXPECT_FALSE(controller_.Bar()->IsVisible());
}

TEST_F(CabinetControllerTest, SectionWithoutLinkIsRefusedAndTheBarStaysWithTheCurrentOne) {
  Start(cabinet_test::LibraryXml(server_, 1, 1, 1));
  CQVO_Page templ;
  auto* drawer = dynamic_cast<CQVO_Chapter*>(Cabinet(0)->GetChildAt(0));
  // The Section is made from a default template, so it has no link, which the next line checks.
  ASSERT_NE(drawer->AddSection(InsertPos::Tail(), &templ), nullptr);
  ASSERT_EQ(Cabinet(0)->GetSection(0, 1)->GetLink(), nullptr);
  // A null Cabinet is expected to succeed here and rebuild the tabs, as the Section count of two
  // confirms.
  ASSERT_TRUE(controller_.ShowCabinet(nullptr, 0, 0));
  ASSERT_EQ(control_.GetSectionCount(0), 2);
  CQV_SectionPages* current = controller_.CurrentSectionPages();
  ASSERT_NE(current, nullptr);

  // Moving to the Section without a link is refused with 0: the current Section keeps the bar, and
  // the refused Section gets no windows.
  EXPECT_EQ(
      controller_.OnTabEvent(control_, kTab2DSectionChanging, 0, 1, {}),
      0);
  EXPECT_EQ(controller_.BarHolder(), current);
  EXPECT_EQ(controller_.Bar()->widget()->get_parent(), current->Host());
  EXPECT_FALSE(controller_.SectionAt(0, 1)->HasWindows());
  EXPECT_TRUE(control_.widget()->get_sensitive()) << "a refused change leaves the control usable";
}

TEST_F(CabinetControllerTest, MainRoadPageTabsAndTeardownLeaveNoViewsOrProcesses) {
  // Web processes are counted before anything starts, so the end of the test can check that none
  // are left over.
  const int processes_before = WebProcessCount();
  env_.options.maxPageTabs = 3;
  Start(cabinet_test::LibraryXml(server_, 1, 1, 2));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 0)));
  Snapshot("1-first-section");
  CQV_SectionPages* section = controller_.CurrentSectionPages();

  // A link opened as a new Page-Tab appears in the bar.
  int index = section->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/other"));
  ASSERT_EQ(index, 1);
  EXPECT_EQ(controller_.Bar()->TabWindow().GetTabsNum(), 2);
  // Titles arrive after the page loads, so both the Page-Tab and the bar label are polled until
  // they read "Other".
  ASSERT_TRUE(WaitUntil([&] { return section->PageTabs()[1]->Title() == "Other"; }));
  ASSERT_TRUE(WaitUntil([&] { return controller_.Bar()->TabWindow().GetTabLabel(1) == "Other"; }));
  section->SelectPageTab(1);
  EXPECT_EQ(section->CurrentIndex(), 1);
  EXPECT_EQ(controller_.Bar()->TabWindow().GetActiveTab(), 1);
  Snapshot("2-new-page-tab-selected");

  // With the other Page-Tabs locked the maximum refuses one more with the warning.
  section->NewPageTab(-1, NewPageTabKind::kBlank, {});
  section->SetLocked(1, 1);
  section->SetLocked(2, 1);
  EXPECT_EQ(section->NewPageTab(-1, NewPageTabKind::kBlank, {}), -1);
  ASSERT_EQ(host_.warnings.size(), 1u);
  EXPECT_EQ(host_.warnings[0], cabinet_test::kTooManyLockedPageTabsText);
  // Three live views: the count of web processes sees them.
  ASSERT_TRUE(WaitUntil([&] { return WebProcessCount() >= 3; }));

  std::vector<std::weak_ptr<const void>> views;
  // Weak references to all three views, plus the view of the second Section once it opens, let the
  // end of the test wait for each one to be released.
  for (int i = 0; i < section->PageTabCount(); ++i) views.push_back(section->ViewAt(i)->Watch());
  ASSERT_TRUE(controller_.SelectTab(0, 1, false));
  views.push_back(ViewToken(0, 1));
  ASSERT_TRUE(TitleShown(SectionTitle(0, 0, 1)));
  Snapshot("3-second-section");

  // Closing Page-Tabs, then the Sections, leaves no view and no web process alive.
  ASSERT_TRUE(section->ClosePageTab(2));
  ASSERT_TRUE(section->ClosePageTab(1));
  // Detaching ends the Cabinet's Sections, and the bar goes back to the frame, as the last check
  // shows.
  controller_.DetachCabinet();
  EXPECT_EQ(controller_.ShownCabinet(), nullptr);
  Snapshot("4-cabinet-detached");
  // Views are released, and web processes exit, some time after the detach, so both are polled
  // rather than checked at once.
  ASSERT_TRUE(WaitUntil([&] {
    for (auto& v : views)
      if (!v.expired()) return false;
    return true;
  }));
  EXPECT_TRUE(WaitUntil([&] { return WebProcessCount() <= processes_before; }))
      << WebProcessCount() << " web processes left";
  EXPECT_TRUE(env_.options.globalPageQueue.Members().empty());
  EXPECT_TRUE(controller_.SectionQueue()->Members().empty());
  EXPECT_EQ(controller_.Bar()->widget()->get_parent(), &frame_);
}

}  // namespace
