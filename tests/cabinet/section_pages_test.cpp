// The Section runtime with real web views: opening on the Section's link, relays of the current
// Section only, Page-Tabs coming and going under the page queues, locking, the locked maximum,
// the icon kinds, and Page-Tabs that close while other closes are under way.

#include "cabinet/section_pages.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <fstream>

#include "cabinet/cabinet_fixture.h"
#include "cabinet/tab_bar.h"
#include "platform/icons.h"
#include "platform/string_table.h"
#include "res/string_ids.h"
#include "support/pictures.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::WaitUntil;

class FakeOwner : public CQV_SectionOwner {
 public:
  bool PageTabsEnabled() const override { return enabled; }
  bool PageTabsShown() const override { return shown; }
  int TargetedPageTab(const CQV_SectionPages*) const override { return targeted; }
  void SetTargetedPageTab(CQV_SectionPages*, int index) override { targeted = index; }
  bool IsCurrentSection(const CQV_SectionPages* s) const override { return s == current; }
  bool IsClosing() const override { return false; }
  void RelayAddress(CQV_SectionPages* s, const std::string& a) override {
    if (s == current) addresses.push_back(a);
  }
  void RelayTitle(CQV_SectionPages* s, const std::string& t) override {
    if (s == current) titles.push_back(t);
  }
  void RelayStatusText(CQV_SectionPages*, const std::string&) override {}
  void RelayProgress(CQV_SectionPages*, long, long) override {}
  void RelayBusy(CQV_SectionPages*, bool) override {}
  void RelaySecure(CQV_SectionPages*, bool) override {}
  void RelayZone(CQV_SectionPages*, int) override {}
  void ForgetSection(CQV_SectionPages* s) override { forgotten.push_back(s); }
  void RefreshTitle() override {}
  void StartAddressSync() override {}
  void DetachBarFrom(CQV_SectionPages* s) override {
    s->ReleaseBar();
    if (bar) bar->Reparent(bar->Home());
  }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  bool AskQuestion(const std::string&, bool* dont_show) override {
    ++questions;
    *dont_show = tick_dont_show;
    return answer_yes;
  }
  void ShowPageTabMenu(CQV_SectionPages*, int, int, int) override {}
  bool ChoosePageTabsToClose(CQV_SectionPages*, const PageTabList& pages) override {
    if (keep_from_list >= 0 && keep_from_list < static_cast<int>(pages.size()))
      pages[keep_from_list]->close_mark = 0;
    return list_confirmed;
  }

  bool enabled = true;
  bool shown = true;
  int targeted = -1;
  const CQV_SectionPages* current = nullptr;
  CCtrlWEBBar* bar = nullptr;
  int keep_from_list = -1;
  bool list_confirmed = true;
  bool answer_yes = true;
  bool tick_dont_show = false;
  int questions = 0;
  std::vector<std::string> addresses, titles, warnings;
  std::vector<CQV_SectionPages*> forgotten;
};

class SectionPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    library_ = std::make_unique<CQVO_Library>(&root_);
    std::string xml = cabinet_test::LibraryXml(server_, 1, 1, 2);
    ASSERT_TRUE(library_->LoadXml(xml, nullptr));
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(640, 480);
    window_->add(box_);
    window_->show_all();
  }
  void TearDown() override {
    for (const SectionRef& s : sections_) {
      if (s->Host() && s->Host()->get_parent()) s->Host()->get_parent()->remove(*s->Host());
    }
    sections_.clear();
    window_.reset();
    library_.reset();
  }
  CQVO_Page* Section(int s) {
    return dynamic_cast<CQVO_Book*>(library_->GetChildAt(0))->GetSection(0, s);
  }
  // An opened Section, shown in the window.
  CQV_SectionPages* Open(int s) {
    auto pages = std::make_shared<CQV_SectionPages>(&owner_);
    sections_.push_back(pages);
    pages->Bind(Section(s));
    EXPECT_TRUE(pages->CreateWindows());
    box_.pack_start(*pages->Host(), true, true);
    pages->Host()->show();
    return pages.get();
  }
  // Adds a blank Page-Tab and returns its index.
  int AddBlank(CQV_SectionPages* s) { return s->NewPageTab(-1, NewPageTabKind::kBlank, {}); }
  bool Alive(const std::weak_ptr<const void>& token) { return !token.expired(); }

  cabinet_test::Environment env_;
  brenvo_test::LoopbackServer server_;
  CQVO_BaseObject root_;
  std::unique_ptr<CQVO_Library> library_;
  FakeOwner owner_;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Box& box_ = *Gtk::manage(new Gtk::Box);
  std::vector<SectionRef> sections_;
};

TEST_F(SectionPagesTest, OpensOnItsLinkAndRelaysOnlyWhileCurrent) {
  CQV_SectionPages* s = Open(0);
  ASSERT_EQ(s->PageTabCount(), 1);
  EXPECT_EQ(s->PageTabs()[0]->Title(), "Default");
  EXPECT_TRUE(s->PageTabs()[0]->locked);
  ASSERT_TRUE(s->LoadSectionLink());
  ASSERT_NE(s->CurrentView(), nullptr);
  EXPECT_EQ(s->CurrentAddress(), server_.Url(cabinet_test::SectionPath(0, 0, 0)));
  // Not current: the title reaches the entry but not the window.
  ASSERT_TRUE(WaitUntil([&] { return s->PageTabs()[0]->Title() == "C0D0S0"; }));
  EXPECT_TRUE(owner_.titles.empty());
  EXPECT_EQ(s->CurrentView()->GetHomeUrl(), server_.Url(cabinet_test::SectionPath(0, 0, 0)));

  owner_.current = s;
  s->Navigate(server_.Url("/other"));
  ASSERT_TRUE(WaitUntil([&] { return !owner_.titles.empty() && owner_.titles.back() == "Other"; }));
  EXPECT_EQ(owner_.addresses.front(), server_.Url("/other"));
}

TEST_F(SectionPagesTest, ClosingPicksTheNeighbourAndNeverPageTabZero) {
  CQV_SectionPages* s = Open(0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(AddBlank(s), i + 1);
  EXPECT_FALSE(s->ClosePageTab(0));
  EXPECT_FALSE(s->ClosePageTab(4));

  // The current middle Page-Tab hands over to the next one.
  s->SelectPageTab(2);
  CQV_WEBView* next = s->ViewAt(3);
  ASSERT_TRUE(s->ClosePageTab(2));
  EXPECT_EQ(s->PageTabCount(), 3);
  EXPECT_EQ(s->CurrentView(), next);
  EXPECT_EQ(s->CurrentIndex(), 2);

  // The current last one hands over to the one before it.
  CQV_WEBView* before = s->ViewAt(1);
  ASSERT_TRUE(s->ClosePageTab(2));
  EXPECT_EQ(s->CurrentView(), before);
  EXPECT_EQ(s->CurrentIndex(), 1);

  // A script closing Page-Tab 0 leaves it open; in another Page-Tab it closes it.
  s->OnViewState(s->ViewAt(0), kViewStateClosed, 0, {}, 0);
  EXPECT_EQ(s->PageTabCount(), 2);
  s->OnViewState(s->ViewAt(1), kViewStateClosed, 0, {}, 0);
  EXPECT_EQ(s->PageTabCount(), 1);
}

TEST_F(SectionPagesTest, CloseAllAsksKeepsTheCurrentAndFollowsTheList) {
  CQV_SectionPages* s = Open(0);
  for (int i = 0; i < 4; ++i) AddBlank(s);
  s->SelectPageTab(2);
  std::vector<uint64_t> ids;
  for (const auto& e : s->PageTabs()) ids.push_back(e->id);

  // "No" to the question closes nothing; "don't show again" switches the question off.
  owner_.answer_yes = false;
  owner_.tick_dont_show = true;
  s->CloseAll(false, false, true);
  EXPECT_EQ(s->PageTabCount(), 5);
  EXPECT_EQ(env_.options.confirmCloseAllPageTabs, 0);

  // A cancelled list closes nothing; a confirmed one closes what stayed marked.
  owner_.list_confirmed = false;
  s->CloseAll(true, true, true);
  EXPECT_EQ(s->PageTabCount(), 5);
  owner_.list_confirmed = true;
  owner_.keep_from_list = 4;
  s->CloseAll(true, true, true);
  ASSERT_EQ(s->PageTabCount(), 3);
  EXPECT_EQ(s->PageTabs()[1]->id, ids[2]) << "the current one is kept";
  EXPECT_EQ(s->PageTabs()[2]->id, ids[4]) << "the one unmarked in the list is kept";
  EXPECT_EQ(s->CurrentIndex(), 1);
  EXPECT_EQ(owner_.questions, 1);

  // Without keeping the current one, all but Page-Tab 0 go, without a question now.
  s->CloseAll(false, false, true);
  EXPECT_EQ(s->PageTabCount(), 1);
  EXPECT_EQ(owner_.questions, 1);
  EXPECT_EQ(s->CurrentIndex(), 0);
  EXPECT_NE(s->CurrentView(), nullptr);
}

TEST_F(SectionPagesTest, NewWindowRequestsBecomePageTabsWithinTheLockedMaximum) {
  env_.options.maxPageTabs = 2;
  env_.options.switchToNewTab = 1;
  CQV_SectionPages* s = Open(0);
  CQV_WEBView* opener = s->ViewAt(0);

  // "Open in a new window" becomes a Page-Tab next to the others and is selected.
  WebBrowser* browser = nullptr;
  CQVH_HTMLView* view = s->OnNewWindow(opener, &browser, kNewPageCauseOpenInNewWindow);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(browser, static_cast<CQV_WEBView*>(view)->browser());
  ASSERT_EQ(s->PageTabCount(), 2);
  EXPECT_EQ(s->ViewAt(1), view);
  EXPECT_EQ(s->CurrentIndex(), 1);

  // With the switch for site popups off, a site popup is not a Page-Tab here.
  env_.options.newTabSwitches[3] = 0;
  EXPECT_EQ(s->OnNewWindow(opener, &browser, kNewPageCauseSitePopup), nullptr);
  EXPECT_EQ(browser, nullptr);
  EXPECT_EQ(s->PageTabCount(), 2);

  // At the locked maximum the request is refused with the warning.
  s->SetLocked(1, 1);
  EXPECT_EQ(s->OnNewWindow(opener, &browser, kNewPageCauseOpenInNewWindow), nullptr);
  EXPECT_EQ(owner_.warnings.size(), 1u);
  EXPECT_EQ(s->PageTabCount(), 2);

  // With Page-Tabs off every request is a popup window, which is not the Section's to open.
  s->SetLocked(1, 0);
  owner_.enabled = false;
  EXPECT_EQ(s->OnNewWindow(opener, &browser, kNewPageCauseOpenInNewWindow), nullptr);
  EXPECT_EQ(s->PageTabCount(), 2);
  EXPECT_EQ(owner_.warnings.size(), 1u);
}

TEST_F(SectionPagesTest, PageIconsReachOnlyTheirOwnPageTab) {
  CQV_SectionPages* s = Open(0);
  AddBlank(s);
  AddBlank(s);
  auto large = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 32, 32);
  auto small = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 16, 16);
  auto request = [&](uint64_t id, std::weak_ptr<CQV_SectionPages> owner) {
    auto r = std::make_unique<PageIconRequest>();
    r->owner = std::move(owner);
    r->entry_id = id;
    return r;
  };
  s->OnPageIcons(request(s->PageTabs()[2]->id, s->weak_from_this()), large, small);
  EXPECT_EQ(s->PageTabs()[2]->small_icon, small);
  EXPECT_EQ(s->PageTabs()[2]->owns_icons, 1);
  EXPECT_EQ(s->PageTabs()[2]->icon_kind, kPageIconPage);
  EXPECT_NE(s->PageTabs()[1]->small_icon, small);

  // A Page-Tab that is gone, a missing icon or a request from another lifetime change nothing.
  const uint64_t gone = s->PageTabs()[1]->id;
  ASSERT_TRUE(s->ClosePageTab(1));
  s->OnPageIcons(request(gone, s->weak_from_this()), large, small);
  s->OnPageIcons(request(s->PageTabs()[0]->id, s->weak_from_this()), large, {});
  std::weak_ptr<CQV_SectionPages> expired;
  s->OnPageIcons(request(s->PageTabs()[0]->id, expired), large, small);
  EXPECT_NE(s->PageTabs()[0]->small_icon, small);
  EXPECT_EQ(s->PageTabs()[0]->owns_icons, 0);
}

TEST_F(SectionPagesTest, NewPageTabOnALocalFileIsNamedAfterIt) {
  brenvo_test::TestProfile profile;
  std::string path = profile.root() + "/notes.html";
  { std::ofstream(path) << "<title>Notes</title>notes"; }
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string address = uri;
  g_free(uri);
  CQV_SectionPages* s = Open(0);
  int i = s->NewPageTab(-1, NewPageTabKind::kAddress, address);
  ASSERT_EQ(i, 1);
  EXPECT_EQ(s->PageTabs()[1]->Title(), "notes.html");
  EXPECT_EQ(s->PageTabs()[1]->Address(), path);
  EXPECT_EQ(s->PageTabs()[1]->icon_kind, kPageIconPage);
  EXPECT_EQ(s->ViewAt(1)->GetHomeUrl(), address);
  // The file's own icons, as the desktop shows them, not the bar's page picture.
  using brenvo_test::SamePixels;
  const Glib::RefPtr<Gdk::Pixbuf> file_icon =
      GetShellFileIcon(path, false, ShellIconLookup::kItemFirst);
  ASSERT_TRUE(file_icon) << "the desktop has an icon for an HTML file";
  EXPECT_TRUE(SamePixels(s->PageTabs()[1]->small_icon, file_icon));
  EXPECT_TRUE(SamePixels(s->PageTabs()[1]->large_icon,
                         GetShellFileIcon(path, true, ShellIconLookup::kItemFirst)));
  EXPECT_FALSE(SamePixels(s->PageTabs()[1]->small_icon, GetPageStateIcon(kPageIconPage, false)));
  EXPECT_EQ(s->PageTabs()[1]->owns_icons, 1);
}

// Page-Tab 0 is "Default" only until its first page is there: a page without a title of its own
// leaves it labelled by its address, as any Page-Tab without a title.
TEST_F(SectionPagesTest, PageTabZeroOfAPageWithoutATitleIsLabelledByItsAddress) {
  server_.AddPage("/untitled", "<html><body>no title</body></html>");
  CQV_SectionPages* s = Open(0);
  ASSERT_EQ(s->PageTabs()[0]->Title(), "Default");
  CQV_WEBView* view = s->ViewAt(0);
  ASSERT_NE(view, nullptr);
  view->Navigate2(server_.Url("/untitled"));
  ASSERT_TRUE(WaitUntil([&] {
    return view->browser()->LocationURL() == server_.Url("/untitled") &&
           !view->browser()->IsLoading();
  }));
  EXPECT_TRUE(WaitUntil([&] { return s->PageTabs()[0]->Title().empty(); }))
      << s->PageTabs()[0]->Title();
}

TEST_F(SectionPagesTest, AtMostTheMaximumOfPageTabsStayOpen) {
  env_.options.maxPageTabs = 4;
  CQV_SectionPages* s = Open(0);
  s->ApplyOptions();
  for (int i = 0; i < 3; ++i) AddBlank(s);
  ASSERT_EQ(s->PageTabCount(), 4);
  std::weak_ptr<const void> oldest = s->ViewAt(1)->Watch();
  const uint64_t oldest_id = s->PageTabs()[1]->id;
  AddBlank(s);
  EXPECT_EQ(s->PageTabCount(), 4);
  for (const auto& entry : s->PageTabs()) EXPECT_NE(entry->id, oldest_id);
  // The evicted view is closed and then goes.
  ASSERT_TRUE(WaitUntil([&] { return !Alive(oldest); }));
}

TEST_F(SectionPagesTest, LockingLowersTheLimitUntilNewPageTabsAreRefused) {
  env_.options.maxPageTabs = 3;
  CQV_SectionPages* s = Open(0);
  s->ApplyOptions();
  AddBlank(s);
  AddBlank(s);
  EXPECT_EQ(s->PageQueue().GetLimit(), 2);
  s->SetLocked(1, 1);
  EXPECT_EQ(s->PageQueue().GetLimit(), 1);
  EXPECT_EQ(s->PageTabs()[1]->icon_kind, kPageIconLocked);
  s->SetLocked(2, -1);
  EXPECT_EQ(s->PageQueue().GetLimit(), 0);
  EXPECT_EQ(AddBlank(s), -1);
  ASSERT_EQ(owner_.warnings.size(), 1u);
  EXPECT_EQ(owner_.warnings[0], cabinet_test::kTooManyLockedPageTabsText);
  EXPECT_EQ(s->PageTabCount(), 3);

  // Page-Tab 0 cannot be unlocked; unlocking another raises the limit again.
  s->SetLocked(0, 0);
  EXPECT_TRUE(s->PageTabs()[0]->locked);
  s->SetLocked(2, 0);
  EXPECT_EQ(s->PageQueue().GetLimit(), 1);
  EXPECT_NE(s->PageTabs()[2]->icon_kind, kPageIconLocked);

  // Lowering the maximum below the locked count unlocks all but Page-Tab 0 and closes none of
  // them: they were never in the queue that shrinks.
  s->SetLocked(2, 1);
  env_.options.maxPageTabs = CQV_WebOptions::kMinPageTabs;
  s->ApplyOptions();
  ASSERT_EQ(s->PageTabCount(), 3);
  for (int i = 1; i < s->PageTabCount(); ++i) EXPECT_FALSE(s->PageTabs()[i]->locked) << i;
  EXPECT_TRUE(s->PageTabs()[0]->locked);
  EXPECT_EQ(s->PageQueue().GetLimit(), 1);
  EXPECT_TRUE(s->PageQueue().Members().empty());
}

TEST_F(SectionPagesTest, WindowlessSectionCountsPageTabZeroInItsLimit) {
  env_.options.maxPageTabs = 5;
  CQV_SectionPages pages(&owner_);
  pages.Bind(Section(0));
  pages.ApplyOptions();
  EXPECT_EQ(pages.PageQueue().GetLimit(), 4);
}

TEST(ProgressIconKind, FollowsTheShareLoaded) {
  struct Case {
    long value, maximum;
    int kind;
  };
  const Case cases[] = {
      {-1, 100, 7},
      {0, 100, 9},
      {0, 0, 7},
      {5, 0, 7},
      {19, 100, 1},
      {45, 100, 3},
      {79, 100, 4},
      {99, 100, 5},
      {100, 100, 7},
      {150, 100, 7},
      {3000000000L / 2, 3000000000L, 3},
      {2100000000L, 2100000000L, 7},
      {30000000L, 100000000L, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CQV_SectionPages::ProgressIconKind(c.value, c.maximum), c.kind)
        << c.value << " of " << c.maximum;
}

TEST_F(SectionPagesTest, BlankPageTabsShowTheBlankIconAndFilePagesKeepTheirs) {
  CQV_SectionPages* s = Open(0);
  int i = AddBlank(s);
  CQV_WEBView* view = s->ViewAt(i);
  ASSERT_TRUE(WaitUntil([&] { return view->IsBlank(); }));
  s->SetPageIcon(view, kPageIconPage);
  EXPECT_EQ(s->PageTabs()[i]->icon_kind, kPageIconBlank);

  // A page at 45 % of a known total shows kind 3.
  view->Navigate2(server_.Url("/other"));
  ASSERT_TRUE(WaitUntil([&] { return !view->IsBlank(); }));
  s->OnViewState(view, kViewStateProgress, 45, {}, 100);
  EXPECT_EQ(s->PageTabs()[i]->icon_kind, kPageIconProgress60);
}

TEST_F(SectionPagesTest, CloseThatEvictsThePageTabBeingClosedClosesItOnce) {
  // The global queue holds one Page-Tab; selecting a neighbour during a close pushes the
  // Page-Tab being closed out of it, which asks for the same close again from inside.
  CQV_SectionPages* s = Open(0);
  for (int i = 0; i < 3; ++i) AddBlank(s);
  env_.options.globalPageQueue.SetLimit(0);
  env_.options.globalPageQueue.SetLimit(1);
  s->SelectPageTab(1);
  s->SelectPageTab(3);  // Evicts Page-Tab 1 through the global queue.
  ASSERT_EQ(s->PageTabCount(), 3);
  ASSERT_EQ(s->CurrentIndex(), 2);
  const uint64_t survivor = s->PageTabs()[1]->id;
  CQV_WEBView* survivor_view = s->ViewAt(1);
  std::weak_ptr<const void> closing = s->ViewAt(2)->Watch();

  EXPECT_TRUE(s->ClosePageTab(2));
  ASSERT_EQ(s->PageTabCount(), 2);
  EXPECT_EQ(s->PageTabs()[1]->id, survivor);
  EXPECT_EQ(s->CurrentView(), survivor_view);
  EXPECT_EQ(s->CurrentIndex(), 1);
  ASSERT_TRUE(WaitUntil([&] { return !Alive(closing); }));
  EXPECT_EQ(s->ViewAt(1), survivor_view);
}

TEST_F(SectionPagesTest, ClosingTheWindowsHandsTheBarBackAndForgetsTheSection) {
  Gtk::Box home;
  CCtrlWEBBar bar;
  ASSERT_TRUE(bar.Create(&home, kTabBarId));
  bar.BuildTabs();
  owner_.bar = &bar;
  CQV_SectionPages* s = Open(0);
  AddBlank(s);
  s->AttachBar(&bar, true);
  ASSERT_EQ(bar.widget()->get_parent(), s->Host());
  EXPECT_EQ(bar.TabWindow().GetTabsNum(), 2);
  std::weak_ptr<const void> first = s->ViewAt(0)->Watch();

  s->ClosePages();
  EXPECT_FALSE(s->HasWindows());
  EXPECT_EQ(s->PageTabCount(), 0);
  ASSERT_TRUE(bar.HasWindow());
  EXPECT_EQ(bar.widget()->get_parent(), &home);
  EXPECT_EQ(bar.TabWindow().GetTabsNum(), 0);
  EXPECT_EQ(owner_.forgotten, std::vector<CQV_SectionPages*>{s});
  EXPECT_FALSE(Alive(first)) << "the views go with the host window";
  EXPECT_TRUE(env_.options.globalPageQueue.Members().empty());

  // The next activation opens it again, and another Section can take the bar.
  ASSERT_TRUE(s->CreateWindows());
  box_.pack_start(*s->Host(), true, true);
  EXPECT_TRUE(s->LoadSectionLink());
  CQV_SectionPages* other = Open(1);
  other->AttachBar(&bar, true);
  EXPECT_EQ(bar.widget()->get_parent(), other->Host());
  other->ReleaseBar();
  bar.Reparent(nullptr);
}

}  // namespace
