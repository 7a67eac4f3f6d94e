// The Page-Tab bar: labels and tooltips, merging the tab row with a Page-Tab list without
// telling the owner, placement on its side, and the host window that lays bar and view out.

#include "cabinet/tab_bar.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <fstream>

#include "browser/page_tab_view.h"
#include "cabinet/browser_frame.h"
#include "cabinet/web_options.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::WaitUntil;

// One label case: the page title, its address, the length limit passed to PageTabLabel, and the
// expected label.
struct LabelCase {
  const char* title;
  const char* address;
  int length;
  const char* label;
};

TEST(PageTabLabel, FollowsTitleThenAddress) {
  const LabelCase cases[] = {
      {"", "http://www.example.org/path/page.html", 16, "www.example.org"},
      {"   ", "HTTPS://host.example/a/b", 16, "host.example"},
      {"", "https://host/", 16, "host"},
      {"", "ftp://host/x", 40, "ftp:"},
      {"Twenty characters ab", "http://x/", 16, "Twenty charac..."},
      {"Short  ", "http://x/", 16, "Short"},
      {"Twenty characters ab", "http://x/", -1, "Twenty characters ab"},
      {"", "/leading/slash", 16, "/leading/slash"},
  };
  // The title and address are streamed so that a failure names its case.
  for (const LabelCase& c : cases)
    EXPECT_EQ(PageTabLabel(c.title, c.address, c.length), c.label) << c.title << c.address;
}

// Twenty two-byte characters are 40 bytes; the cut counts characters, so the label must still be
// valid UTF-8 of exactly 16 characters.
TEST(PageTabLabel, CutsWholeCharactersAndNamesExistingFilesByTheirName) {
  // Twenty two-byte characters cut to 13 of them and "...".
  std::string title;
  for (int i = 0; i < 20; ++i) title += "\xC3\xA9";
  std::string label = PageTabLabel(title, "", 16);
  EXPECT_TRUE(g_utf8_validate(label.c_str(), -1, nullptr));
  EXPECT_EQ(g_utf8_strlen(label.c_str(), -1), 16);

  brenvo_test::TestProfile profile;
  std::string path = profile.root() + "/a page.html";
  // The temporary stream is written and closed at the end of the statement, so the file exists
  // before PageTabLabel looks for it.
  std::ofstream(path) << "<p>x</p>";
  // An existing file's path is labelled by its base name, spaces kept.
  EXPECT_EQ(PageTabLabel(path, "", 16), "a page.html");
}

// Returns count copies of text, or an empty string when count is zero or less.
std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Labels and tooltips hold at most 259 characters, however many bytes each takes, and are never
// cut inside a character.
TEST(PageTabLabel, TheLimitCountsCharactersNotBytes) {
  const std::string cyrillic = "\xD0\xB6";       // two bytes
  const std::string smile = "\xF0\x9F\x98\x80";  // four bytes
  // Each case pairs an input with the text expected to survive the 259-character limit.
  const struct {
    const char* what;
    std::string text;
    std::string kept;
  } cases[] = {
      {"300 ASCII", Repeat("a", 300), Repeat("a", 259)},
      {"130 Cyrillic", Repeat(cyrillic, 130), Repeat(cyrillic, 130)},
      {"300 Cyrillic", Repeat(cyrillic, 300), Repeat(cyrillic, 259)},
      {"4-byte character as the 259th", Repeat("a", 258) + smile + "b", Repeat("a", 258) + smile},
      {"4-byte character as the 260th", Repeat("a", 259) + smile, Repeat("a", 259)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageTabLabel(c.text, "", -1), c.kept) << c.what;
    // PageTabTip takes the address as a string it may rewrite (the file-address test shows it
    // changed), so a copy is passed.
    std::string address = c.text;
    // The label equals the title, so the tip is the address alone, under the same limit.
    EXPECT_EQ(PageTabTip("Short", "Short", address), c.kept) << c.what;
  }
}

// When the label differs from the title, the tip joins title and address with " <--> ". An empty
// title, or a label equal to the title, gives the address alone. An empty address gives the title.
TEST(PageTabTip, ShortenedLabelsShowTitleAndAddress) {
  std::string address = "http://example.org/long";
  EXPECT_EQ(PageTabTip("Twenty charac...", "Twenty characters ab", address),
            "Twenty characters ab <--> http://example.org/long");
  EXPECT_EQ(PageTabTip("...", "", address), "http://example.org/long");
  EXPECT_EQ(PageTabTip("Short", "Short", address), "http://example.org/long");
  // A named empty string is needed because the address parameter takes a modifiable string.
  std::string none;
  EXPECT_EQ(PageTabTip("Title", "Title", none), "Title");
}

TEST(PageTabTip, FileAddressBecomesTheAbsoluteLocalPath) {
  brenvo_test::TestProfile profile;
  std::string path = profile.root() + "/with space.html";
  std::ofstream(path) << "x";
  // g_filename_to_uri escapes the space as %20, checked next, so matching the plain path proves
  // the tip unescapes it; g_free releases GLib's string.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string address = uri;
  g_free(uri);
  ASSERT_NE(address.find("%20"), std::string::npos);
  // A shortened label of an existing file gets the path alone.
  EXPECT_EQ(PageTabTip("with spa...", "with space.html", address), path);
  // The address argument itself is rewritten to the local path too.
  EXPECT_EQ(address, path);
}

// Each kind from 1 to 9 has a 16-pixel and a 32-pixel picture; kinds 7 and 9 share one, and 0 and
// 10 have none.
TEST(PageStateIcons, KindsShareTheirPictures) {
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    auto small = GetPageStateIcon(kind, false);
    auto large = GetPageStateIcon(kind, true);
    ASSERT_TRUE(small && large) << kind;
    EXPECT_EQ(small->get_width(), 16);
    EXPECT_EQ(large->get_width(), 32);
    // A second request returns the same object, so each picture is made once and then reused.
    EXPECT_EQ(small, GetPageStateIcon(kind, false)) << "made once";
  }
  EXPECT_EQ(GetPageStateIcon(7, false), GetPageStateIcon(9, false));
  EXPECT_NE(GetPageStateIcon(7, false), GetPageStateIcon(8, false));
  EXPECT_FALSE(GetPageStateIcon(0, false));
  EXPECT_FALSE(GetPageStateIcon(10, true));
}

// A bar in a window with a list of Page-Tabs that have no views.
class WebBarTest : public ::testing::Test, public CCtrlTabBarOwner {
 protected:
  // The option instance is installed before the bar exists, and the bar follows it later
  // (switching showIconsInTabs off changes the tabs). The bar is created in home_, a box never
  // placed in the window, which is where the bar returns when a host that holds it is deleted.
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    options_.globalPageQueue.Create(nullptr);
    SetWebOptionsInstance(&options_);
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(600, 300);
    window_->add(host_);
    ASSERT_TRUE(bar_.Create(&home_, kTabBarId));
    // With the fixture as owner, OnBarEvent records every report the bar makes.
    bar_.SetOwner(this);
    // Five Page-Tabs with titles and addresses but no views.
    for (int i = 0; i < 5; ++i) Append("Page " + std::to_string(i));
    window_->show_all();
  }
  // The owner is cleared first, so nothing is reported while the fixture is taken apart. The bar
  // is then dropped from the host and detached before the window is destroyed, and the options go
  // last because the bar may still read them.
  void TearDown() override {
    bar_.SetOwner(nullptr);
    // The bar belongs to the test, not to the window that is about to go.
    host_.DropBar(false);
    bar_.Reparent(nullptr);
    window_.reset();
    SetWebOptionsInstance(nullptr);
  }
  // A negative position appends; any other position inserts before that index.
  void Append(const std::string& title, int at = -1) {
    auto entry = std::make_shared<PageTabEntry>(nullptr);
    entry->ShowTitleText(title);
    entry->ShowAddressText("http://example.org/" + title);
    if (at < 0)
      list_.push_back(entry);
    else
      list_.insert(list_.begin() + at, entry);
  }
  // Reads the entry id stored on each tab in row order; compared with ListIds, it shows whether
  // the row mirrors the list one for one.
  std::vector<uint64_t> TabIds() {
    std::vector<uint64_t> ids;
    for (int i = 0; i < bar_.TabWindow().GetTabsNum(); ++i) ids.push_back(bar_.GetTabEntryId(i));
    return ids;
  }
  std::vector<uint64_t> ListIds() {
    std::vector<uint64_t> ids;
    for (auto& e : list_) ids.push_back(e->id);
    return ids;
  }
  // Records the code and index of each report, with its point, so tests can check the exact
  // sequence.
  void OnBarEvent(CCtrlTabBar&, int code, int index, CQV_WEBView*, Point point) override {
    events_.push_back({code, index});
    points_.push_back(point);
  }

  CQV_WebOptions options_;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Box home_;
  CWnd_BrowserFrame host_;
  CCtrlWEBBar bar_;
  PageTabList list_;
  std::vector<std::pair<int, int>> events_;
  std::vector<Point> points_;
};

// SetItems with current index 3 selects tab 3 silently; only changes made through the tab row
// itself reach the owner.
TEST_F(WebBarTest, AttachingKeepsTheCurrentPageTabAndTellsTheOwnerNothing) {
  bar_.BuildTabs();
  bar_.SetItems(&list_, 3);
  EXPECT_EQ(TabIds(), ListIds());
  EXPECT_EQ(bar_.TabWindow().GetActiveTab(), 3);
  EXPECT_EQ(bar_.GetCurrentIndex(), 3);
  EXPECT_TRUE(events_.empty());
}

// The context menu's point reaches the owner whole, also beyond 16 bits of coordinate.
TEST_F(WebBarTest, ContextMenuReportsItsPointAtAnyDistance) {
  bar_.BuildTabs();
  bar_.SetItems(&list_, 0);
  // 40000 does not fit a signed 16-bit coordinate and 70000 does not fit an unsigned one, so a
  // point packed into 16 bits would arrive changed.
  for (const Point& at : {Point{40000, 5}, Point{6, 70000}}) {
    events_.clear();
    points_.clear();
    bar_.TabWindow().signal_context_menu().emit(at.x, at.y);
    // Exactly one report, the context-menu code with index -1, comes from one emitted signal.
    ASSERT_EQ(events_, (std::vector<std::pair<int, int>>{{kBarContextMenu, -1}}));
    EXPECT_EQ(points_.front(), at) << at.x << "," << at.y;
  }
}

TEST_F(WebBarTest, MergeInsertsAndRemovesExactlyTheTabsThatChanged) {
  bar_.BuildTabs();
  bar_.SetItems(&list_, 4);
  // The id of the tab at index 4 is kept so later steps can check that this same tab survives each
  // merge.
  const CCtrlTabExInfo* kept = bar_.TabWindow().GetTabInfo(4);
  int kept_id = kept->id;

  // Inserting at index 2 shifts the old fifth tab to index 5, so the current index passed moves
  // with it.
  Append("Inserted", 2);
  bar_.SetItems(&list_, 5);
  EXPECT_EQ(TabIds(), ListIds());
  EXPECT_EQ(bar_.TabWindow().GetTabInfo(5)->id, kept_id) << "the old tab is kept, not rebuilt";
  EXPECT_EQ(bar_.TabWindow().GetTabLabel(2), "Inserted");

  // A closed Page-Tab left of the current one removes its tab and moves nothing else.
  list_.erase(list_.begin() + 1);
  bar_.SetItems(&list_, 4);
  EXPECT_EQ(TabIds(), ListIds());
  EXPECT_EQ(bar_.TabWindow().GetActiveTab(), 4);
  EXPECT_EQ(bar_.TabWindow().GetTabInfo(4)->id, kept_id);

  // A new title reaches the label in place.
  list_[0]->ShowTitleText("Renamed");
  bar_.SetItems(&list_, 4);
  EXPECT_EQ(bar_.TabWindow().GetTabLabel(0), "Renamed");
  EXPECT_TRUE(events_.empty());
}

// Suspensions nest: after two suspends, a single resume still blocks SetItems, and the sixth tab
// appears only after the second resume.
TEST_F(WebBarTest, SuspendedUpdatesNestAndSwitchingIconsOffRebuilds) {
  bar_.BuildTabs();
  bar_.SetItems(&list_, 0);
  // With icons shown, tabs use owner-drawn images.
  EXPECT_EQ(bar_.TabWindow().GetTabInfo(0)->image_kind, kTabImageOwnerDrawn);

  bar_.SuspendUpdates();
  bar_.SuspendUpdates();
  Append("Late");
  bar_.ResumeUpdates();
  bar_.SetItems(&list_, 0);
  EXPECT_EQ(bar_.TabWindow().GetTabsNum(), 5) << "still suspended once";
  bar_.ResumeUpdates();
  bar_.SetItems(&list_, 0);
  EXPECT_EQ(bar_.TabWindow().GetTabsNum(), 6);

  // Switching icons off makes the next SetItems rebuild all six tabs with another image kind,
  // keeping the count.
  options_.showIconsInTabs = 0;
  bar_.SetItems(&list_, 0);
  ASSERT_EQ(bar_.TabWindow().GetTabsNum(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_NE(bar_.TabWindow().GetTabInfo(i)->image_kind, kTabImageOwnerDrawn) << i;
}

// Selecting a tab through the tab row reports Changing, then Changed, both with the new index, and
// the bar's current index follows.
TEST_F(WebBarTest, ClickingATabReportsBeforeAndAfter) {
  bar_.BuildTabs();
  bar_.SetItems(&list_, 0);
  bar_.TabWindow().SetActiveTab(2);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0], std::make_pair(int{kBarChanging}, 2));
  EXPECT_EQ(events_[1], std::make_pair(int{kBarChanged}, 2));
  EXPECT_EQ(bar_.GetCurrentIndex(), 2);
}

// PlaceInParent(400, 200) returns a full-width strip on the bottom edge whose height is the bar's
// thickness: with a thickness of 23, the strip runs from 177 to 200. The tab row inside lies in
// the bar's own coordinates, its bottom at the bar's thickness.
TEST_F(WebBarTest, BarIsAtLeast23PixelsOnTheBottomOfItsHost) {
  bar_.SetItems(&list_, 0);
  Rect strip = bar_.PlaceInParent(400, 200);
  EXPECT_GE(bar_.GetThickness(), kMinTabBarThickness);
  EXPECT_EQ(strip.bottom, 200);
  EXPECT_EQ(strip.top, 200 - bar_.GetThickness());
  EXPECT_EQ(strip.Width(), 400);
  const Rect& row = bar_.TabWindow().WindowRect();
  EXPECT_EQ(row.bottom, bar_.GetThickness()) << "the row sits at the bar's own side";
  EXPECT_EQ(row.Height(), bar_.TabWindow().GetRowThickness());
}

TEST_F(WebBarTest, HostGivesTheViewWhatTheBarLeavesFree) {
  CQV_WEBView* view = CQV_WEBView::CreateView(nullptr, host_);
  ASSERT_NE(view, nullptr);
  host_.ShowView(view);
  // The allocation is real only after GTK has laid the window out, so the test waits before
  // reading the size.
  ASSERT_TRUE(WaitUntil([&] { return host_.get_allocated_width() > 100; }));
  int w = host_.get_allocated_width(), h = host_.get_allocated_height();
  // With no bar hosted, the view gets the whole allocation.
  host_.Layout(-1, -1);
  EXPECT_EQ(host_.ViewRect().Width(), w);
  EXPECT_EQ(host_.ViewRect().Height(), h);

  bar_.SetItems(&list_, 0);
  // Hosting the bar reparents its widget into the host and takes the bar's thickness from the
  // view's height.
  host_.HostBar(&bar_);
  EXPECT_TRUE(host_.HasVisibleBar());
  EXPECT_EQ(bar_.widget()->get_parent(), &host_);
  EXPECT_EQ(host_.ViewRect().Height(), h - bar_.GetThickness());
  EXPECT_GE(bar_.GetThickness(), kMinTabBarThickness);

  // Dropped again (Page-Tabs hidden), the view has the whole area.
  host_.DropBar(true);
  EXPECT_FALSE(host_.HasVisibleBar());
  host_.ShowView(view);
  host_.Layout(-1, -1);
  EXPECT_EQ(host_.ViewRect().Height(), h);

  // Focus given to the host goes to its view.
  host_.grab_focus();
  // Focus moves through the main loop, so the test polls; it may land on the view or on one of its
  // descendants.
  ASSERT_TRUE(WaitUntil([&] {
    Gtk::Widget* focus = window_->get_focus();
    return focus && (focus == view || focus->is_ancestor(*view));
  }));
}

TEST_F(WebBarTest, HostThatGoesHandsTheBarBackAlive) {
  auto window = std::make_unique<Gtk::Window>();
  // The host is allocated with new so that it can be deleted by hand while it still holds the bar.
  auto* host = new CWnd_BrowserFrame(nullptr);
  window->add(*host);
  window->show_all();
  bar_.SetItems(&list_, 1);
  host->HostBar(&bar_);
  ASSERT_EQ(bar_.widget()->get_parent(), host);
  // Deleting the host returns the bar, still alive, to home_, hidden; its five tabs keep working
  // when another host takes it.
  delete host;
  ASSERT_TRUE(bar_.HasWindow());
  EXPECT_EQ(bar_.widget()->get_parent(), &home_);
  EXPECT_FALSE(bar_.IsVisible());
  // The bar goes on working in another host.
  host_.HostBar(&bar_);
  EXPECT_EQ(bar_.widget()->get_parent(), &host_);
  EXPECT_EQ(bar_.TabWindow().GetTabsNum(), 5);
}

TEST_F(WebBarTest, ShownViewIsForgottenWhenItIsDestroyed) {
  CQV_WEBView* view = CQV_WEBView::CreateView(nullptr, host_);
  ASSERT_NE(view, nullptr);
  host_.ShowView(view);
  EXPECT_EQ(host_.ShownView(), view);
  // gtk_widget_destroy runs GTK's destroy handling without a C++ delete; the host must then report
  // no shown view, and its next Layout must not use the old pointer.
  gtk_widget_destroy(GTK_WIDGET(view->gobj()));
  EXPECT_EQ(host_.ShownView(), nullptr);
  host_.Layout(-1, -1);  // Must not touch the destroyed view.
}

}  // namespace
