// The main road through the running application: a Library of two Cabinets of three Drawers of
// four Sections opens with its tabs, choosing Sections shows their pages in the window title
// and the address bar, a link opens as a new Page-Tab, the Sections queue releases the oldest
// Section, the Page-Tab maximum holds when the others are locked, and closing Page-Tabs,
// Cabinets and the Library leaves no view and no web process behind.

#include "main_road_fixture.h"
#include "platform/commands.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/string_ids.h"

namespace brenvo_test {
namespace {

TEST_F(MainRoadTest, LibraryTabsSectionsPageTabsQueueAndTeardown) {
  BRENVO_REQUIRE_DISPLAY();
  const std::set<int> processes_at_start = WebProcessIds();
  const std::string library = WriteLibrary("Road.bvl", RoadLibraryXml(server_, 2, 3, 4));
  ASSERT_TRUE(Start({library}));
  ASSERT_TRUE(app_->GetDesktop() && app_->GetDesktop()->GetCabinetController() &&
              app_->GetDesktop()->GetTabControl());
  auto title_of = [](int c, int d, int s) {
    return "Brenvo - Road - Cabinet " + std::to_string(c) + " - " + RoadTitle(c, d, s);
  };
  // Waits until the window title and the address bar show Section (c, d, s).
  auto shows_section = [&](int c, int d, int s) {
    const std::string title = title_of(c, d, s), address = server_.Url(RoadPath(c, d, s));
    return WaitUntil([&] { return Title() == title && AddressText() == address; });
  };

  // Step 1: the first Cabinet's Drawers and the first Drawer's Sections are tabs, and the
  // first Section's page is shown.
  CCtrlTab2DEx& tabs = Tabs();
  EXPECT_EQ(Labels(tabs.DrawerRow()),
            (std::vector<std::string>{"Drawer 0", "Drawer 1", "Drawer 2"}));
  for (int d = 0; d < 3; ++d) EXPECT_EQ(tabs.GetSectionCount(d), 4) << d;
  EXPECT_EQ(Labels(tabs.SectionRow()),
            (std::vector<std::string>{"Section 0", "Section 1", "Section 2", "Section 3"}));
  EXPECT_EQ(tabs.GetCurrentDrawer(), 0);
  EXPECT_EQ(tabs.GetCurrentSection(), 0);
  ASSERT_TRUE(shows_section(0, 0, 0)) << Title() << " | " << AddressText();
  ASSERT_TRUE(WaitUntil([&] { return !Without(WebProcessIds(), processes_at_start).empty(); }))
      << "the first Section's view has a web process";
  const std::set<int> first_section_processes = Without(WebProcessIds(), processes_at_start);
  std::weak_ptr<const void> first_section_view = Controller().SectionAt(0, 0)->ViewAt(0)->Watch();
  Snapshot("01-library-opened");

  // Step 2: a click on the second Section tab shows that Section's page.
  Desktop().SetSectionsQueueSize(2);
  ClickTab(tabs.SectionRow(), 1);
  EXPECT_EQ(tabs.GetCurrentSection(), 1);
  EXPECT_EQ(tabs.SectionRow().GetActiveTab(), 1);
  ASSERT_TRUE(shows_section(0, 0, 1)) << Title() << " | " << AddressText();
  EXPECT_FALSE(first_section_view.expired()) << "two Sections fit in the queue";
  Snapshot("02-second-section");

  // Step 3: with the queue at two, a third Section releases the oldest one's views, and its
  // web process ends.
  ClickTab(tabs.SectionRow(), 2);
  ASSERT_TRUE(shows_section(0, 0, 2)) << Title() << " | " << AddressText();
  EXPECT_TRUE(first_section_view.expired());
  EXPECT_FALSE(Controller().SectionAt(0, 0)->HasWindows());
  EXPECT_TRUE(Controller().SectionAt(0, 1)->HasWindows());
  EXPECT_EQ(Controller().SectionQueue()->Members().size(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return AllEnded(first_section_processes); }))
      << "the released Section's web process is still running";
  Snapshot("03-third-section-oldest-released");

  // Step 4: a link opened as a new Page-Tab appears in the Page-Tab bar with its page's title.
  CQV_SectionPages* section = Controller().CurrentSectionPages();
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section, Controller().SectionAt(0, 2));
  CCtrlWEBBar* bar = Controller().Bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Controller().BarHolder(), section);
  Desktop().GetOptions()->maxPageTabs = 3;
  Controller().ApplyPageTabOptions();
  const std::set<int> before_page_tabs = WebProcessIds();
  ASSERT_EQ(section->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/other")), 1);
  EXPECT_EQ(bar->TabWindow().GetTabsNum(), 2);
  EXPECT_TRUE(WaitUntil([&] { return bar->TabWindow().GetTabLabel(1) == "Other"; }))
      << bar->TabWindow().GetTabLabel(1);
  section->SelectPageTab(1);
  EXPECT_EQ(bar->TabWindow().GetActiveTab(), 1);
  EXPECT_TRUE(WaitUntil([&] { return Title() == "Brenvo - Road - Cabinet 0 - Other"; })) << Title();
  Snapshot("04-link-in-new-page-tab");

  // Step 5: with the other Page-Tabs locked, the maximum refuses one more with the warning.
  ASSERT_EQ(section->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/other")), 2);
  section->SetLocked(1, 1);
  section->SetLocked(2, 1);
  dialogs_.shown.clear();
  EXPECT_EQ(section->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/other")), -1);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, ShownMessage::kWarning);
  EXPECT_EQ(dialogs_.shown[0].text, LoadString(IDS_TOO_MANY_LOCKED_PAGETABS));
  EXPECT_EQ(section->PageTabCount(), 3);
  EXPECT_EQ(bar->TabWindow().GetTabsNum(), 3);
  EXPECT_TRUE(WaitUntil([&] { return WebProcessIds().size() >= before_page_tabs.size() + 2; }))
      << "each new Page-Tab's view has a web process";
  const std::set<int> page_tab_processes = Without(WebProcessIds(), before_page_tabs);
  ASSERT_GE(page_tab_processes.size(), 2u);
  Snapshot("05-page-tab-maximum");

  // Step 6: closing the extra Page-Tabs ends their views and their web processes.
  std::weak_ptr<const void> extra_views[] = {section->ViewAt(1)->Watch(),
                                             section->ViewAt(2)->Watch()};
  ASSERT_TRUE(section->ClosePageTab(2));
  ASSERT_TRUE(section->ClosePageTab(1));
  EXPECT_EQ(section->PageTabCount(), 1);
  EXPECT_EQ(bar->TabWindow().GetTabsNum(), 1);
  EXPECT_TRUE(WaitUntil([&] { return extra_views[0].expired() && extra_views[1].expired(); }))
      << "a closed Page-Tab's view is still alive";
  EXPECT_TRUE(WaitUntil([&] { return AllEnded(page_tab_processes); }))
      << "a closed Page-Tab's web process is still running";
  ASSERT_TRUE(shows_section(0, 0, 2)) << Title() << " | " << AddressText();
  Snapshot("06-page-tabs-closed");

  // Step 7: showing the other Cabinet destroys every Section runtime of the first one.
  std::vector<std::weak_ptr<const void>> old_sections, old_views;
  for (int d = 0; d < 3; ++d) {
    for (int s = 0; s < 4; ++s) {
      CQV_SectionPages* pages = Controller().SectionAt(d, s);
      ASSERT_NE(pages, nullptr) << d << s;
      old_sections.push_back(pages->Watch());
      for (int i = 0; i < pages->PageTabCount(); ++i)
        old_views.push_back(pages->ViewAt(i)->Watch());
    }
  }
  EXPECT_EQ(old_views.size(), 2u) << "only the two queued Sections have views";
  const std::set<int> first_cabinet_processes = Without(WebProcessIds(), processes_at_start);
  CQVO_Library* model = Desktop().GetLibrary();
  ASSERT_NE(model, nullptr);
  auto* second_cabinet = dynamic_cast<CQVO_Book*>(model->GetChildAt(1));
  ASSERT_NE(second_cabinet, nullptr);
  ASSERT_TRUE(Controller().ShowCabinet(second_cabinet, 1, 3));
  for (const auto& runtime : old_sections) EXPECT_TRUE(runtime.expired());
  for (const auto& view : old_views) EXPECT_TRUE(view.expired());
  EXPECT_EQ(Labels(tabs.DrawerRow()),
            (std::vector<std::string>{"Drawer 0", "Drawer 1", "Drawer 2"}));
  EXPECT_EQ(tabs.GetCurrentDrawer(), 1);
  EXPECT_EQ(tabs.GetCurrentSection(), 3);
  ASSERT_TRUE(shows_section(1, 1, 3)) << Title() << " | " << AddressText();
  EXPECT_TRUE(WaitUntil([&] { return AllEnded(first_cabinet_processes); }))
      << "a web process of the first Cabinet is still running";
  Snapshot("07-second-cabinet");

  // Step 8: a click on a Drawer tab that was never open shows that Drawer's first Section.
  ClickTab(tabs.DrawerRow(), 2);
  EXPECT_EQ(tabs.GetCurrentDrawer(), 2);
  EXPECT_EQ(tabs.GetCurrentSection(), 0);
  EXPECT_EQ(Labels(tabs.SectionRow()),
            (std::vector<std::string>{"Section 0", "Section 1", "Section 2", "Section 3"}));
  ASSERT_TRUE(shows_section(1, 2, 0)) << Title() << " | " << AddressText();
  Snapshot("08-other-drawer");

  // Step 9: closing the Library closes its Sections; no view of the road and none of its web
  // processes is left.
  std::weak_ptr<const void> last_view = Controller().CurrentSectionPages()->ViewAt(0)->Watch();
  const std::set<int> road_processes = Without(WebProcessIds(), processes_at_start);
  ASSERT_FALSE(road_processes.empty()) << "the shown Section's view has a web process";
  EXPECT_TRUE(Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu));
  EXPECT_TRUE(last_view.expired());
  EXPECT_TRUE(Controller().SectionQueue()->Members().size() <= 1u)
      << "at most the empty Library's own Section is queued";
  EXPECT_TRUE(WaitUntil([&] { return AllEnded(road_processes); }))
      << "a web process of the closed Library is still running";
  EXPECT_TRUE(WaitUntil([&] { return Title() == "Brenvo - about:blank"; })) << Title();
  Snapshot("09-library-closed");
  EXPECT_EQ(dialogs_.shown.size(), 1u) << "no other message came up after the warning";
}

}  // namespace
}  // namespace brenvo_test
