// The tab window's core without a display: layout, scrolling, hit testing, notifications and
// the painters, measured with fixed text metrics and drawn onto image surfaces.

#include "cabinet/ctrl_tab_ex.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/fake_metrics.h"
#include "support/test_profile.h"

namespace {

// Draws each label as a solid box of its measured size, centred in its space, so that label
// colours can be read from pixels without font rendering.
class BoxTextCanvas : public CairoCanvas {
 public:
  using CairoCanvas::CairoCanvas;
  // Keeps the box and colour the painter chose but replaces glyph drawing: each unit that
  // Utf8Length returns costs 6 pixels, the box is 6 pixels thick, and a non-zero angle stands the
  // box upright. For "Label" in {0, 0, 40, 20} at angle 0: centre (20, 10), length 30, filled rect
  // {5, 7, 35, 13}.
  void DrawText(const LOGFONT&, std::string_view text, const Rect& box, TextAlign, int angle,
                COLORREF colour) override {
    int len = 6 * static_cast<int>(Utf8Length(text));
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    Rect r = angle == 0 ? Rect{cx - len / 2, cy - 3, cx + len / 2, cy + 3}
                        : Rect{cx - 3, cy - len / 2, cx + 3, cy + len / 2};
    FillRect(r, colour);
    // Each call is recorded so tests can count the labels written, check their angle and sample
    // the centre of each box, whose pixel is exactly the label colour.
    drawn.push_back({std::string(text), r, angle});
  }
  struct Drawn {
    std::string text;
    Rect box;
    int angle;
  };
  // A fresh canvas is made for each Render, so this holds only the labels of the last paint.
  std::vector<Drawn> drawn;
};

class TabRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();  // wrappers for the pictures
    // The screen depth lives in the shared VisualManager; one test lowers it to 8 bits, so both
    // SetUp and TearDown put it back to 32 for the next test.
    VisualManager::Current().SetScreenBits(32);
  }
  void TearDown() override { VisualManager::Current().SetScreenBits(32); }

  // A headless row created with `style` at `location`, with page windows not managed, as every
  // owner in the program uses its rows.
  void Make(int style, int location, Rect rect, std::vector<std::string> labels) {
    // Set before Create so that creation and every AddTab below already use the fixed metrics and
    // the unmanaged border.
    tabs.SetTextMetrics(&metrics);
    tabs.SetManagePageWindows(false);
    ASSERT_TRUE(tabs.Create(style, rect, 100, location, /*headless=*/true));
    // Tabs get no page windows (nullptr), so only the row itself is laid out.
    for (const auto& label : labels) tabs.AddTab(nullptr, label);
  }

  // Paints the row onto a white image surface.
  Cairo::RefPtr<Cairo::ImageSurface> Render(BoxTextCanvas** out = nullptr) {
    // The surface is sized from the client rect, so pixel coordinates in the tests are the row's
    // own coordinates.
    Rect c = tabs.GetClientRect();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, c.Width(), c.Height());
    auto cr = Cairo::Context::create(surface);
    // Painting white first makes any pixel the row leaves untouched read 0xFFFFFF.
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    // Kept in a member so the pointer handed out through `out` stays valid until the next Render
    // replaces and destroys it.
    canvas = std::make_unique<BoxTextCanvas>(cr, metrics);
    tabs.Paint(*canvas);
    if (out) *out = canvas.get();
    return surface;
  }

  // The expectations below rely on these metrics giving 6 pixels per label character and a text
  // height of 10.
  FakeMetrics metrics;
  CCtrlTabEx tabs;
  std::unique_ptr<BoxTextCanvas> canvas;
};

// ---- heights and thickness ----

TEST_F(TabRowTest, RowHeightFollowsTextAndImagePositions) {
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"Label"});
  // The tab height adds 8 to the text height of 10: 18.
  EXPECT_EQ(tabs.GetTextHeight(), 10);
  EXPECT_EQ(tabs.GetTabsHeight(), 18);
  // Page windows not managed: border 1, no extra 3.
  EXPECT_EQ(tabs.GetRowThickness(), 18 + 2 + 1);

  auto list = std::make_shared<TabImageList>(16, 16);
  list->Add(Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 16, 16));
  tabs.SetImageList(list);
  // Giving tab 0 a picture from the 16×16 list makes the row reserve room for 16-pixel images.
  tabs.SetTabImage(0, kTabImageListIndex, 0, 0);
  EXPECT_EQ(tabs.GetTabsHeight(), 24) << "image beside the label: the larger of 16+8 and 10+8";
  EXPECT_TRUE(tabs.SetImagePosition(3));
  EXPECT_EQ(tabs.GetTabsHeight(), 16 + 10 + 4 * 2 + 4) << "image above the label";

  tabs.SetManagePageWindows(true);
  // Managing page windows raises the border from 1 to 2 and adds 3 more, on the 38-pixel height of
  // image position 3: 38 + 2 + 2 + 3 = 45.
  EXPECT_EQ(tabs.GetRowThickness(), 38 + 2 + 2 + 3);
}

// ---- layout of the six locations ----

struct LocationCase {
  int location;
  // Rects are {left, top, right, bottom}: client goes to Create, area is the expected tab area,
  // back and forward the scroll buttons, first_tab the rect of tab 0.
  Rect client;
  Rect area;
  Rect back;
  Rect forward;
  Rect first_tab;
};

// Runs the same body once for each of the six locations listed in the instantiation below.
class LocationLayoutTest : public TabRowTest, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(LocationLayoutTest, TabAreaButtonsAndFirstTab) {
  const LocationCase& c = GetParam();
  Make(4, c.location, c.client, {"Label", "Other"});
  // At the top: the area {15, 0, 283, 20} starts just past the 14-wide back button at 1..15 and
  // stops two pixels before the forward button at 285..299; tab 0 is 38 + 26 = 64 wide.
  EXPECT_EQ(tabs.GetTabArea(), c.area);
  EXPECT_EQ(tabs.BackButton().rect, c.back);
  EXPECT_EQ(tabs.ForwardButton().rect, c.forward);
  EXPECT_EQ(tabs.GetTabRect(0), c.first_tab);
  // Each location expects an empty page area from this headless row.
  EXPECT_TRUE(tabs.GetPageArea().IsEmpty());
}

// One Note rows made with style 4: button size min(18 - 4, 9 + 6) = 14; a 30-pixel label gives
// a 38-pixel tab plus 18 + 8 for the slanted edge; rows at 2 and 3 are 30 + 8 + 2 wide.
INSTANTIATE_TEST_SUITE_P(AllLocations, LocationLayoutTest,
                         ::testing::Values(LocationCase{kTabLocationBottom,
                                                        {0, 0, 300, 100},
                                                        {15, 80, 283, 100},
                                                        {1, 82, 15, 96},
                                                        {285, 82, 299, 96},
                                                        {15, 80, 79, 98}},
                                           LocationCase{kTabLocationTop,
                                                        {0, 0, 300, 100},
                                                        {15, 0, 283, 20},
                                                        {1, 4, 15, 18},
                                                        {285, 4, 299, 18},
                                                        {15, 2, 79, 20}},
                                           LocationCase{kTabLocationLeft,
                                                        {0, 0, 100, 300},
                                                        {0, 17, 42, 283},
                                                        {15, 1, 29, 15},
                                                        {15, 285, 29, 299},
                                                        {4, 17, 42, 35}},
                                           LocationCase{kTabLocationRight,
                                                        {0, 0, 100, 300},
                                                        {58, 17, 100, 283},
                                                        {71, 1, 85, 15},
                                                        {71, 285, 85, 299},
                                                        {58, 17, 95, 35}},
                                           LocationCase{kTabLocationLeftVertical,
                                                        {0, 0, 100, 300},
                                                        {0, 15, 20, 283},
                                                        {4, 1, 18, 15},
                                                        {4, 285, 18, 299},
                                                        {2, 15, 20, 79}},
                                           LocationCase{kTabLocationRightVertical,
                                                        {0, 0, 100, 300},
                                                        {80, 15, 100, 283},
                                                        {82, 1, 96, 15},
                                                        {82, 285, 96, 299},
                                                        {80, 15, 98, 79}}),
                         [](const ::testing::TestParamInfo<LocationCase>& info) {
                           // Test names must be unique; the location value is appended to
                           // "Location".
                           return "Location" + std::to_string(info.param.location);
                         });

TEST_F(TabRowTest, OneNoteTabsOverlapAndPageTabsTouch) {
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"Label", "Other", "Third"});
  // One Note tabs overlap at their slanted edge: tab 0 spans 15..79 and tab 1 starts 13 pixels
  // before that end plus one, 15 + 64 - 13 + 1 = 67, a stride of 52.
  EXPECT_EQ(tabs.GetTabRect(1).left, 15 + 64 - 13 + 1);
  // Changing the style lays out the existing tabs again without recreating the row.
  tabs.SetTabStyle(kTabStyleRectangle);
  // Rectangle tabs: 38 wide, one pixel apart, two pixels in from the area's start.
  EXPECT_EQ(tabs.GetTabRect(0), (Rect{17, 4, 55, 20}));
  EXPECT_EQ(tabs.GetTabRect(1).left, 17 + 39);
  tabs.SetTabStyle(kTabStylePageTab);
  // Page tabs drop the one-pixel gap: tab 1 starts where tab 0 ends.
  EXPECT_EQ(tabs.GetTabRect(1).left, 17 + 38);
}

TEST_F(TabRowTest, RowWithoutButtonsShrinksItsTabs) {
  std::vector<std::string> labels(10, "Tab number N");
  // "Tab number N" has 12 characters, 72 pixels, and 8 of padding make the 80 used below.
  Make(5, kTabLocationTop, {0, 0, 200, 30}, labels);
  // With style 5 this row gets no scroll buttons, so overflow is met by narrowing the tabs.
  EXPECT_FALSE(tabs.HasScrollButtons());
  EXPECT_TRUE(tabs.BackButton().rect.IsEmpty());
  // 194 pixels shared by 10 tabs of 80: each 19 wide, moved 2 down at the top location.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(tabs.GetTabRect(i), (Rect{3 + 19 * i, 6, 22 + 19 * i, 22}));
  // All ten tabs already show, so EnsureVisible succeeds without moving the first visible tab.
  EXPECT_TRUE(tabs.EnsureVisible(9));
  EXPECT_EQ(tabs.GetFirstVisibleTab(), 0);
}

TEST_F(TabRowTest, SideRowTabsTakeTheWidestWidth) {
  // Created at the top and then moved to the left, so SetLocation must redo the layout with
  // side-row rules.
  Make(4, kTabLocationTop, {0, 0, 100, 300}, {"A", "Much longer"});
  tabs.SetLocation(kTabLocationLeft);
  // "Much longer" is 11 characters, 66 pixels; with 8 of padding and 2 more it is 76, and every
  // tab in a side row takes this width, "A" included.
  int widest = 66 + 8 + 2;
  EXPECT_EQ(tabs.GetMaxTabWidth(), widest);
  EXPECT_EQ(tabs.GetTabRect(0).Width(), tabs.GetTabRect(1).Width());
  // The back button sits above the first tab, the forward button below the row.
  EXPECT_LT(tabs.BackButton().rect.bottom, tabs.GetTabRect(0).top + 1);
  EXPECT_GE(tabs.ForwardButton().rect.top, tabs.GetTabArea().bottom);
}

// ---- scrolling ----

TEST_F(TabRowTest, ScrollingMovesOneTabAtATime) {
  // Ten 64-pixel tabs at a 52-pixel stride reach 15 + 9·52 + 64 = 547, far past the area's end at
  // 283, so the row must scroll.
  Make(4, kTabLocationTop, {0, 0, 300, 100}, std::vector<std::string>(10, "Label"));
  // At offset 0 nothing lies before the first tab, so back starts disabled while forward is
  // enabled.
  EXPECT_FALSE(tabs.BackButton().enabled);
  EXPECT_TRUE(tabs.ForwardButton().enabled);
  EXPECT_FALSE(tabs.ScrollTabs(true)) << "nothing before the first tab";
  EXPECT_EQ(tabs.GetScrollOffset(), 0);

  // false scrolls forward by one tab, one 52-pixel stride, which brings tab 1 to the area's start
  // at 15.
  EXPECT_TRUE(tabs.ScrollTabs(false));
  EXPECT_EQ(tabs.GetFirstVisibleTab(), 1);
  EXPECT_EQ(tabs.GetScrollOffset(), 52);
  EXPECT_EQ(tabs.GetTabRect(1).left, 15);
  EXPECT_TRUE(tabs.BackButton().enabled);

  // The smallest first tab that shows tab 9 whole is chosen: from tab 6, tab 9 starts at 15 + 3·52
  // = 171 and ends at 235 ≤ 283; from tab 5 it would end at 287.
  EXPECT_TRUE(tabs.EnsureVisible(9));
  EXPECT_EQ(tabs.GetFirstVisibleTab(), 6);
  EXPECT_EQ(tabs.GetTabRect(9), (Rect{171, 2, 235, 20}));
  EXPECT_FALSE(tabs.ForwardButton().enabled);

  // A tab before the first visible one is brought to the start of the area, not to its end.
  EXPECT_TRUE(tabs.EnsureVisible(2));
  EXPECT_EQ(tabs.GetFirstVisibleTab(), 2);
  EXPECT_EQ(tabs.GetTabRect(2).left, 15);
  // Index 10 is one past the last of the ten tabs.
  EXPECT_FALSE(tabs.EnsureVisible(10));
}

TEST_F(TabRowTest, EnsureVisibleStopsAtATabLongerThanTheRow) {
  // 60 characters make a tab of 360 + 26 pixels, wider than the 268-pixel area, so it can never
  // show whole.
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"A", std::string(60, 'x'), "B"});
  // EnsureVisible still succeeds and puts that tab's start at the area's left edge rather than
  // scrolling on towards its end.
  EXPECT_TRUE(tabs.EnsureVisible(1));
  EXPECT_EQ(tabs.GetFirstVisibleTab(), 1);
  EXPECT_EQ(tabs.GetTabRect(1).left, tabs.GetTabArea().left);
}

TEST_F(TabRowTest, ClickOnForwardButtonScrolls) {
  // A 120-pixel-tall right-side row holds only a few of the ten 18-pixel tabs, so forward can
  // scroll.
  Make(4, kTabLocationRight, {0, 0, 100, 120}, std::vector<std::string>(10, "Label"));
  // The back button carries separate glyphs for its enabled and disabled states.
  EXPECT_EQ(tabs.BackButton().glyph, 32);
  EXPECT_EQ(tabs.BackButton().disabled_glyph, 31);
  EXPECT_EQ(tabs.ForwardButton().glyph, 30);
  Rect f = tabs.ForwardButton().rect;
  // A press and release over the button make one click; a side row scrolls by one 18-pixel tab
  // height.
  tabs.OnLeftButtonDown(f.left + 2, f.top + 2);
  tabs.OnLeftButtonUp(f.left + 2, f.top + 2);
  EXPECT_EQ(tabs.GetFirstVisibleTab(), 1);
  EXPECT_EQ(tabs.GetScrollOffset(), 18);
}

// ---- hit testing ----

struct HitCase {
  // what names the case and the generated test; active is the tab made active first; code and
  // index are the expected HitTest result and the tab it reports, -1 where no tab is hit.
  const char* what;
  int active;
  Point point;
  int code;
  int index;
};

class HitTestTable : public TabRowTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTestTable, ClassifiesPoints) {
  const HitCase& c = GetParam();
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"Label", "Other", "Third"});
  // Clearing every state bit of tab 1 is what the table calls "tab without image state": points on
  // it report code 2, while tabs 0 and 2 keep their first state and report 1.
  CtrlTabExItem item;
  item.uMask = CTIF_STATE;
  item.uStateMask = 0xFFFF;
  item.uState = 0;
  tabs.SetItem(1, item);
  // The active tab decides which of two overlapping tabs wins: at (70, 19) tabs 0 and 1 overlap,
  // and the point goes to 0 unless 1 is active; at (70, 5) tab 1's slanted head is cut away, so
  // the point falls to 0 even then.
  tabs.SetActiveTab(c.active);
  // Starts at -1 so cases that hit no tab can expect -1 back.
  int index = -1;
  EXPECT_EQ(tabs.HitTest(c.point.x, c.point.y, &index), c.code) << c.what;
  EXPECT_EQ(index, c.index) << c.what;
}

// Tabs: 0 at 15..79, 1 at 67..131 (image state cleared), 2 at 119..183; rows 2..20.
INSTANTIATE_TEST_SUITE_P(TopOneNoteRow, HitTestTable,
                         ::testing::Values(HitCase{"outside", 0, {-1, 5}, 0, -1},
                                           HitCase{"back button", 0, {5, 10}, 3, -1},
                                           HitCase{"forward button", 0, {290, 10}, 4, -1},
                                           HitCase{"enabled tab", 0, {40, 12}, 1, 0},
                                           HitCase{"tab without image state", 0, {100, 12}, 2, 1},
                                           HitCase{"empty end of the row", 0, {260, 12}, 5, -1},
                                           HitCase{
                                               "overlap goes to the lower tab", 0, {70, 19}, 1, 0},
                                           HitCase{"active tab lies on top", 1, {70, 19}, 2, 1},
                                           HitCase{"active tab's head corner", 1, {70, 5}, 1, 0}),
                         [](const ::testing::TestParamInfo<HitCase>& info) {
                           // "back button" is named BackButton: letters and digits only.
                           std::string name;
                           // Builds a CamelCase name: a space starts a new word, any other
                           // non-alphanumeric character is dropped without starting one, so
                           // "active tab's head corner" becomes ActiveTabsHeadCorner.
                           bool word_start = true;
                           for (const char* p = info.param.what; *p; ++p) {
                             if (!std::isalnum(static_cast<unsigned char>(*p))) {
                               word_start = *p == ' ';
                               continue;
                             }
                             // toupper returns int, hence the cast back to char.
                             name += word_start ? static_cast<char>(std::toupper(*p)) : *p;
                             word_start = false;
                           }
                           return name;
                         });

TEST_F(TabRowTest, SlantedHeadAtRightVerticalRowUsesTheMirroredCorner) {
  // Tabs here run downward, 18 wide, with the same 64-pixel length and 52-pixel stride as a top
  // row, so tab 1 is {80, 67, 98, 131}.
  Make(4, kTabLocationRightVertical, {0, 0, 100, 300}, {"Label", "Other", "Third"});
  tabs.SetActiveTab(1);
  Rect r = tabs.GetTabRect(1);
  ASSERT_EQ(r, (Rect{80, 67, 98, 131}));
  // The head is cut from the top-right corner at this location.
  EXPECT_EQ(tabs.HitTestTab({97, 68}), 0);
  EXPECT_EQ(tabs.HitTestTab({81, 68}), 1);
  // At the left vertical location the cut mirrors to the top-left corner, so the two expectations
  // swap sides.
  tabs.SetLocation(kTabLocationLeftVertical);
  r = tabs.GetTabRect(1);
  EXPECT_EQ(tabs.HitTestTab({r.left + 1, r.top + 1}), 0);
  EXPECT_EQ(tabs.HitTestTab({r.right - 1, r.top + 1}), 1);
}

// ---- activation and notifications ----

struct Recorder : TabRowOwner {
  // Each call is logged as {1, index} for OnTabChanging or {2, index, previous} for OnTabChanged,
  // so a whole sequence compares in one EXPECT_EQ.
  std::vector<std::vector<intptr_t>> calls;
  // Returned by OnTabChanging; 0 vetoes the change.
  int before_answer = 1;
  bool OnTabChanging(CCtrlTabEx&, int index) override {
    calls.push_back({1, index});
    return before_answer != 0;
  }
  void OnTabChanged(CCtrlTabEx&, int index, int previous) override {
    calls.push_back({2, index, previous});
  }
};

TEST_F(TabRowTest, BeforeCallbackVetoesAndAfterCallbackReports) {
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"A", "B", "C"});
  Recorder rec;
  tabs.SetCallbacks(&rec);
  // Tab 0 is already active after Make, so this asks for no change.
  EXPECT_TRUE(tabs.SetActiveTab(0));
  EXPECT_TRUE(rec.calls.empty()) << "the active tab is activated without any notification";

  rec.before_answer = 0;
  // The veto keeps tab 0 active and yields only the changing call, no changed call.
  EXPECT_FALSE(tabs.SetActiveTab(2));
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  EXPECT_EQ(rec.calls, (std::vector<std::vector<intptr_t>>{{1, 2}}));

  rec.before_answer = 1;
  rec.calls.clear();
  EXPECT_TRUE(tabs.SetActiveTab(2));
  // -1 leaves no tab active: the owner is asked with index -1 and told previous 2.
  EXPECT_TRUE(tabs.SetActiveTab(-1));
  EXPECT_EQ(tabs.GetActiveTab(), -1);
  EXPECT_EQ(rec.calls,
            (std::vector<std::vector<intptr_t>>{{1, 2}, {2, 2, 0}, {1, -1}, {2, -1, 2}}));
  // 3 is past the last of three tabs.
  EXPECT_FALSE(tabs.SetActiveTab(3));
}

// Removing tabs: the owner hears of the tab that becomes active through its own functions, as
// the program's tab rows install them.
TEST_F(TabRowTest, RemovingTabsPicksTheCandidateAndTellsTheOwner) {
  Make(4, kTabLocationTop, {0, 0, 400, 100}, {"A", "B", "C", "D", "E"});
  Recorder rec;
  tabs.SetCallbacks(&rec);
  tabs.SetActiveTab(3);
  // Cleared so only the calls caused by the removals are compared.
  rec.calls.clear();
  // The lowest visible tab at or after the removed position becomes active.
  EXPECT_TRUE(tabs.RemoveTab(1));
  EXPECT_EQ(tabs.GetActiveTab(), 1);
  EXPECT_EQ(tabs.GetTabLabel(1), "C");
  EXPECT_EQ(rec.calls, (std::vector<std::vector<intptr_t>>{{1, 1}, {2, 1, -1}}));
  // An active tab before the removed one stays, and the owner is asked nothing.
  tabs.SetActiveTab(0);
  rec.calls.clear();
  EXPECT_TRUE(tabs.RemoveTab(2));
  EXPECT_EQ(tabs.GetActiveTab(), 0);
  EXPECT_TRUE(rec.calls.empty());
  // Index 7 is past the three tabs left.
  EXPECT_FALSE(tabs.RemoveTab(7));

  tabs.RemoveAllTabs();
  EXPECT_EQ(tabs.GetTabsNum(), 0);
  EXPECT_EQ(tabs.GetActiveTab(), -1);
}

TEST_F(TabRowTest, ClickActivatesButNotADisabledTab) {
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"Label", "Other", "Third"});
  CtrlTabExItem item;
  item.uMask = CTIF_STATE;
  // The 0xFFFF mask below replaces all of tab 2's state bits with these two.
  item.uState = kTabStateDisabled | kTabStateImageEnabled;
  item.uStateMask = 0xFFFF;
  tabs.SetItem(2, item);
  // x = 100 lies in tab 1 (67..131), past tab 0's end at 79, so the click activates tab 1.
  tabs.OnLeftButtonDown(100, 12);
  tabs.OnLeftButtonUp(100, 12);
  EXPECT_EQ(tabs.GetActiveTab(), 1);
  // x = 170 lies only on disabled tab 2 (119..183), and the press alone must not activate it.
  tabs.OnLeftButtonDown(170, 12);
  EXPECT_EQ(tabs.GetActiveTab(), 1);
}

TEST_F(TabRowTest, HoverRepaintsOnlyTheTabsThatChange) {
  Make(4, kTabLocationTop, {0, 0, 400, 100}, {"Label", "Other", "Third", "Four"});
  // Discards the rects invalidated by creation and AddTab so only the hover's repaints are
  // counted.
  tabs.TakeInvalidated();
  // Entering tab 0 (15..79) invalidates just that tab: one rect holding the pointer and narrower
  // than 80.
  tabs.OnMouseMove(40, 12);
  auto rects = tabs.TakeInvalidated();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(rects[0].Contains(40, 12));
  EXPECT_LT(rects[0].Width(), 80);
  tabs.OnMouseMove(41, 12);
  EXPECT_TRUE(tabs.TakeInvalidated().empty()) << "same tab, nothing to repaint";
  // Moving to tab 2 repaints two tabs, the one left and the one entered.
  tabs.OnMouseMove(150, 12);
  EXPECT_EQ(tabs.TakeInvalidated().size(), 2u);
}

// ---- records ----

TEST(TabTruncate, CutsLongLabels) {
  // limit goes to TruncateWithEllipsis; shown is the expected result.
  struct Case {
    std::string label;
    int limit;
    std::string shown;
  } cases[] = {
      {"abcdefghijklmnopqrst", 16, "abcdefghijklm..."},
      {"abcdefghijklmnopqrst", 2, "..."},
      {"abcdefghijklmnopqrst", -1, "abcdefghijklmnopqrst"},
      {"short", 16, "short"},
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC", 5, "\xC3\xA4\xC3\xB6..."},
  };
  // The limit counts characters, the three dots included: 16 keeps 13 letters, a limit under 3
  // yields only "...", -1 cuts nothing, and 5 keeps two whole two-byte UTF-8 sequences, never
  // splitting one.
  for (const Case& c : cases)
    EXPECT_EQ(CCtrlTabEx::TruncateWithEllipsis(c.label, c.limit), c.shown) << c.label;
}

TEST_F(TabRowTest, ItemStateAndImageValuesAreMaskedAndBounded) {
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"A"});
  CtrlTabExItem item;
  item.uMask = CTIF_STATE | CTIF_IMAGE | CTIF_TEXT | CTIF_PARAM;
  item.uState = kTabStateDisabled;
  item.uStateMask = kTabStateDisabled;
  // Position 7 and kind -3 lie outside the ranges the row accepts.
  item.nImagePosition = 7;
  item.nImageKind = -3;
  item.text = "B";
  item.lParam = 42;
  EXPECT_TRUE(tabs.SetItem(0, item));
  EXPECT_EQ(tabs.GetTabState(0, 0xFFFF), kTabStateDisabled) << "0x8000 cleared with the mask";
  // The out-of-range position is stored as 0.
  EXPECT_EQ(tabs.GetTabImagePosition(0), 0);
  EXPECT_EQ(tabs.GetTabData(0), 42);
  CtrlTabExItem out;
  out.uMask = CTIF_TEXT | CTIF_STATE | CTIF_IMAGE;
  // Only the image-enabled bit is asked for, and tab 0 has only the disabled bit, so uState reads
  // 0.
  out.uStateMask = kTabStateImageEnabled;
  EXPECT_TRUE(tabs.GetItem(0, out));
  EXPECT_EQ(out.text, "B");
  EXPECT_EQ(out.uState, 0u);
  // The kind of -3 reads back as 0.
  EXPECT_EQ(out.nImageKind, 0);
  // A one-tab row has no index 1.
  EXPECT_FALSE(tabs.GetItem(1, out));

  // 0, 5 and -2 are rejected, and 1 also returns false because it is already set, so false covers
  // "no change" too.
  for (int bad : {0, 5, -2}) EXPECT_FALSE(tabs.SetImagePosition(bad)) << bad;
  EXPECT_FALSE(tabs.SetImagePosition(1)) << "the current value";
  EXPECT_TRUE(tabs.SetImagePosition(2));
  // Before SetTabBkColor the tab colour reads as kDefaultColor; afterwards only the call with true
  // returns it, and a flag other than CTIF_CLRTAB still gets the default.
  EXPECT_EQ(tabs.GetTabColor(0, CTIF_CLRTAB, true), kDefaultColor);
  tabs.SetTabBkColor(0x123456);
  EXPECT_EQ(tabs.GetTabColor(0, CTIF_CLRTAB, true), 0x123456u);
  EXPECT_EQ(tabs.GetTabColor(0, CTIF_CLRTAB, false), kDefaultColor);
  EXPECT_EQ(tabs.GetTabColor(0, 0x4000, true), kDefaultColor);
}

TEST_F(TabRowTest, SettingsCopyEveryFieldButFontsWaitForSetTabFont) {
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"A"});
  // Each field gets a distinct value so the memcmp below notices any field lost or swapped.
  CtrlTabExSettings s;
  s.nStyle = 6;
  s.nLocation = 3;
  s.nMargin = 5;
  s.clrBackground = 0x010203;
  s.clrGradient = 0x040506;
  s.clrTab = 0x070809;
  s.clrSelectedTab = 0x0A0B0C;
  s.clrText = 0x0D0E0F;
  s.clrSelectedText = 0x101112;
  s.clrFlyby = 0x131415;
  s.bBoldSelected = 0;
  s.bUnderlineFlyby = 0;
  s.bGradientBackground = 1;
  s.bGradientTabs = 0;
  s.lfFont.lfHeight = -20;
  SetFaceName(s.lfFont, "Serif");
  s.nImageMode = 9;
  s.nImagePosition = 4;
  s.nTextAlign = TA_LEFT;
  s.nMaxLabelLength = 12;
  EXPECT_FALSE(tabs.SetTabSettings(nullptr));
  EXPECT_TRUE(tabs.SetTabSettings(&s));
  CtrlTabExSettings back;
  EXPECT_TRUE(tabs.GetTabSettings(&back));
  // Byte-for-byte equality: the struct, lfFont included, is stored as given.
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
  LOGFONT current;
  tabs.GetTabFont(current);
  EXPECT_NE(current.lfHeight, -20) << "the description alone builds no font";
  // Only SetTabFont turns the description into the row's font.
  EXPECT_TRUE(tabs.SetTabFont(s.lfFont));
  tabs.GetTabFont(current);
  EXPECT_EQ(current.lfHeight, -20);
}

TEST_F(TabRowTest, RedrawLockSuspendsRepaintAndNeverGoesNegative) {
  Make(4, kTabLocationTop, {0, 0, 300, 100}, {"A"});
  // Unlocking at a lock of 0 leaves it at 0.
  tabs.SetRedraw(true);
  EXPECT_EQ(tabs.RedrawLock(), 0);
  // While locked, the AddTab below queues no repaint rect.
  tabs.SetRedraw(false);
  tabs.TakeInvalidated();
  tabs.AddTab(nullptr, "B");
  EXPECT_TRUE(tabs.TakeInvalidated().empty());
  // Unlocking repaints what was held back, so rects appear.
  tabs.SetRedraw(true);
  EXPECT_FALSE(tabs.TakeInvalidated().empty());
}

// ---- painting ----

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST_F(TabRowTest, SelectedRectangleFaceKeepsColourByteOrderAndOpenSide) {
  // Tab 0 is active from the start, so its face is red and tab 1's is blue; with the gradient off
  // both faces are flat.
  Make(5, kTabLocationTop, {0, 0, 200, 40}, {"Label", "Other"});
  tabs.SetTabGradient(false);
  tabs.SetSelectedTabBkColor(kRed);
  tabs.SetTabBkColor(kBlue);
  auto img = Render();
  Rect r0 = tabs.GetTabRect(0), r1 = tabs.GetTabRect(1);
  EXPECT_EQ(PixelAt(img, r0.left + 3, r0.top + 2), kRed) << "selected face";
  EXPECT_EQ(PixelAt(img, r1.right - 3, r1.top + 2), kBlue) << "unselected face";
  // The pixel just left of the selected tab is its outline, in the frame's dark shadow colour.
  EXPECT_EQ(PixelAt(img, r0.left - 1, r0.top + 4), VisualManager::Current().TabFrame().dark_shadow)
      << "outline of the selected tab";
  // The side towards the page stays open: the face runs into the frame line below the tab.
  EXPECT_EQ(PixelAt(img, r0.left + 3, r0.bottom), kRed);
  EXPECT_EQ(PixelAt(img, r1.right - 3, r1.bottom), VisualManager::Current().TabFrame().dark)
      << "the frame line stays under an unselected tab";
}

TEST_F(TabRowTest, DefaultColoursGiveWhiteSelectedFaceAndFrame) {
  Make(5, kTabLocationTop, {0, 0, 200, 40}, {"Label", "Other"});
  auto img = Render();
  Rect r0 = tabs.GetTabRect(0);
  // With no colours set the selected face is white.
  EXPECT_EQ(PixelAt(img, r0.left + 3, r0.top + 3), 0xFFFFFFu);
  // (100, 30) is expected on the frame below the row.
  EXPECT_EQ(PixelAt(img, 100, 30), 0xFFFFFFu) << "frame below the row in the selected colour";
}

TEST_F(TabRowTest, FaceGradientPutsTheTabColourNextToThePage) {
  for (int location : {kTabLocationTop, kTabLocationBottom, kTabLocationLeft, kTabLocationRight}) {
    // Each location needs a fresh row, so one is built here instead of using Make and the shared
    // tabs member.
    CCtrlTabEx row;
    row.SetTextMetrics(&metrics);
    row.SetManagePageWindows(false);
    // Locations up to kTabLocationTop are treated as horizontal and get a wide client, the others
    // a tall one.
    bool horizontal = location <= kTabLocationTop;
    ASSERT_TRUE(
        row.Create(5, horizontal ? Rect{0, 0, 200, 40} : Rect{0, 0, 60, 200}, 1, location, true));
    row.AddTab(nullptr, "Label");
    row.AddTab(nullptr, "Other");
    // Dark red with no blue, so a blue of 0 marks the unmixed tab colour.
    row.SetTabBkColor(RGB(100, 0, 0));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, horizontal ? 200 : 60,
                                               horizontal ? 40 : 200);
    BoxTextCanvas dc(Cairo::Context::create(surface), metrics);
    row.Paint(dc);
    Rect r = row.GetTabRect(1);
    Point near, far;
    // near lies on tab 1 at its side facing the page, far at the opposite side: bottom rows face
    // the page at their top, left rows at their right, right rows at their left.
    switch (location) {
      case kTabLocationTop:
        near = {r.right - 3, r.bottom - 2};
        far = {r.right - 3, r.top + 2};
        break;
      case kTabLocationBottom:
        near = {r.right - 3, r.top + 1};
        far = {r.right - 3, r.bottom - 3};
        break;
      case kTabLocationLeft:
        near = {r.right - 2, r.top + 2};
        far = {r.left + 2, r.top + 2};
        break;
      default:
        near = {r.left + 1, r.top + 2};
        far = {r.right - 2, r.top + 2};
        break;
    }
    int red_near = GetRValue(PixelAt(surface, near.x, near.y));
    int red_far = GetRValue(PixelAt(surface, far.x, far.y));
    // The face runs from the dark tab colour at the page to a lighter colour away from it, so red
    // is lower near the page, where blue stays 0.
    EXPECT_LT(red_near, red_far) << "location " << location;
    EXPECT_EQ(GetBValue(PixelAt(surface, near.x, near.y)), 0) << "location " << location;
  }
}

TEST_F(TabRowTest, DisabledTabLabelIsLightGrey) {
  Make(5, kTabLocationTop, {0, 0, 200, 40}, {"Label", "Other"});
  // Neither expected colour below is this blue: the disabled label uses kDisabledLabelColour and
  // the enabled one ButtonText.
  tabs.SetTextColor(kBlue);
  CtrlTabExItem item;
  item.uMask = CTIF_STATE;
  item.uState = kTabStateDisabled;
  item.uStateMask = 0xFFFF;
  tabs.SetItem(1, item);
  BoxTextCanvas* dc = nullptr;
  Render(&dc);
  ASSERT_EQ(dc->drawn.size(), 2u);
  // The first Render only checked that both labels were written; this one refreshes dc, since each
  // Render destroys the previous canvas.
  auto img = Render(&dc);
  for (const auto& d : dc->drawn) {
    COLORREF want =
        d.text == "Other" ? kDisabledLabelColour : VisualManager::Current().ButtonText();
    // The centre of each drawn box lies in the filled box, so its pixel is the label's colour.
    Point mid{(d.box.left + d.box.right) / 2, (d.box.top + d.box.bottom) / 2};
    EXPECT_EQ(PixelAt(img, mid.x, mid.y), want) << d.text;
  }
}

TEST_F(TabRowTest, LabelsReadAlongTheRowsAtVerticalLocations) {
  for (int location : {kTabLocationLeftVertical, kTabLocationRightVertical}) {
    CCtrlTabEx row;
    row.SetTextMetrics(&metrics);
    row.SetManagePageWindows(false);
    ASSERT_TRUE(row.Create(5, {0, 0, 40, 200}, 1, location, true));
    row.AddTab(nullptr, "Label");
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 40, 200);
    BoxTextCanvas dc(Cairo::Context::create(surface), metrics);
    row.Paint(dc);
    ASSERT_EQ(dc.drawn.size(), 1u);
    // Left vertical labels turn 90 degrees, right vertical 270, and BoxTextCanvas stands a turned
    // box upright, so it is taller than wide.
    EXPECT_EQ(dc.drawn[0].angle, location == kTabLocationLeftVertical ? 90 : 270);
    EXPECT_GT(dc.drawn[0].box.Height(), dc.drawn[0].box.Width());
  }
}

TEST_F(TabRowTest, LabelThatCannotFitEvenAsEllipsisIsNotWritten) {
  // Eight tabs in a 60-pixel row leave each too little room even for "...", so no label is
  // written.
  Make(6, kTabLocationTop, {0, 0, 60, 40}, std::vector<std::string>(8, "Label"));
  BoxTextCanvas* dc = nullptr;
  Render(&dc);
  EXPECT_TRUE(dc->drawn.empty());
}

TEST_F(TabRowTest, LowColourScreenDrawsOneNoteAsRectangles) {
  Make(4, kTabLocationTop, {0, 0, 300, 40}, {"Label", "Other"});
  tabs.SetTabGradient(false);
  tabs.SetTabBkColor(kBlue);
  // Tab 1 active, so tab 0 is painted unselected in the blue tab colour.
  tabs.SetActiveTab(1);
  Rect r0 = tabs.GetTabRect(0);
  // One Note: above the slanted edge of tab 0 lies the row background.
  Point corner{r0.left + 2, r0.top + 2};
  auto img = Render();
  EXPECT_NE(PixelAt(img, corner.x, corner.y), kBlue);
  // At 8 bits One Note tabs become plain rectangles, so the slanted corner fills with the tab
  // colour; TearDown restores 32 bits.
  VisualManager::Current().SetScreenBits(8);
  img = Render();
  EXPECT_EQ(PixelAt(img, corner.x, corner.y), kBlue) << "the rectangle fills the corner";
}

TEST_F(TabRowTest, ScrollButtonsShowOutlinedOrFilledGlyphs) {
  Make(4, kTabLocationRight, {0, 0, 100, 120}, std::vector<std::string>(10, "Label"));
  auto img = Render();
  // The colour both glyphs are expected in.
  COLORREF ink = TabGlyphColour(0);
  // Back is disabled (outlined up triangle): its base row is drawn but its middle is not.
  Rect b = tabs.BackButton().rect;
  // Glyphs are 9×9 and centred in the button; gx, gy is their top-left.
  int gx = b.left + (b.Width() - 9) / 2, gy = b.top + (b.Height() - 9) / 2;
  EXPECT_EQ(PixelAt(img, gx + 4, gy + 2), ink) << "apex";
  EXPECT_EQ(PixelAt(img, gx + 4, gy + 6), ink) << "base";
  // The disabled glyph is only outlined, so its middle keeps the background.
  EXPECT_NE(PixelAt(img, gx + 4, gy + 4), ink) << "hollow";
  // Forward is enabled (filled down triangle).
  Rect f = tabs.ForwardButton().rect;
  gx = f.left + (f.Width() - 9) / 2;
  gy = f.top + (f.Height() - 9) / 2;
  // The enabled forward glyph is filled: its centre and its apex at row 6 are inked.
  EXPECT_EQ(PixelAt(img, gx + 4, gy + 4), ink);
  EXPECT_EQ(PixelAt(img, gx + 4, gy + 6), ink) << "apex below";
}

}  // namespace

namespace {

TEST_F(TabRowTest, HoveredScrollButtonShowsGradientOnlyWithBothGradients) {
  // Ten tabs in a 300-pixel row must scroll, so forward is enabled and can be highlighted.
  Make(4, kTabLocationTop, {0, 0, 300, 40}, std::vector<std::string>(10, "Label"));
  Rect f = tabs.ForwardButton().rect;
  tabs.OnMouseMove(f.left + 1, f.top + 1);
  ASSERT_TRUE(tabs.ForwardButton().highlighted);
  // second is the plain highlight fill, expected at both the top and the bottom of the button.
  auto pair = VisualManager::Current().HighlightedButton();
  // Tab gradient on, background gradient off: the plain highlight colour.
  auto img = Render();
  EXPECT_EQ(PixelAt(img, f.left, f.top), pair.second);
  EXPECT_EQ(PixelAt(img, f.left, f.bottom - 1), pair.second);
  // With the background gradient on as well, the button's top and bottom pixels differ.
  tabs.SetGradient(true, kDefaultColor);
  img = Render();
  EXPECT_NE(PixelAt(img, f.left, f.top), PixelAt(img, f.left, f.bottom - 1));
  // A disabled button is never highlighted.
  Rect b = tabs.BackButton().rect;
  // Back is disabled at offset 0: hovering it does not highlight it, and leaving forward clears
  // its highlight.
  tabs.OnMouseMove(b.left + 1, b.top + 1);
  EXPECT_FALSE(tabs.BackButton().highlighted);
  EXPECT_FALSE(tabs.ForwardButton().highlighted);
}

}  // namespace

namespace {

TEST_F(TabRowTest, PageWindowsAreSwitchedAndForgottenWhenDestroyed) {
  // Real widgets are shown and hidden here, so a display is needed; page windows stay managed
  // since SetManagePageWindows(false) is never called.
  BRENVO_REQUIRE_DISPLAY();
  tabs.SetTextMetrics(&metrics);
  ASSERT_TRUE(tabs.Create(4, {0, 0, 300, 100}, 1, kTabLocationTop, true));
  // The test owns these labels and deletes them itself; the row must notice the deletion.
  auto* first = new Gtk::Label("first");
  auto* second = new Gtk::Label("second");
  tabs.AddTab(first, "A");
  tabs.AddTab(second, "B");
  // After AddTab only the active tab's page, tab 0's, is shown.
  EXPECT_TRUE(first->get_visible());
  EXPECT_FALSE(second->get_visible());
  tabs.SetActiveTab(1);
  EXPECT_FALSE(first->get_visible());
  EXPECT_TRUE(second->get_visible());
  delete first;
  // Once the widget is destroyed the tab's page pointer reads null.
  EXPECT_EQ(tabs.GetTabInfo(0)->page.get(), nullptr);
  // Switching to tab 0, whose page is gone, still succeeds and hides tab 1's page.
  EXPECT_TRUE(tabs.SetActiveTab(0)) << "switching away from a destroyed page is safe";
  EXPECT_FALSE(second->get_visible());
  delete second;
}

}  // namespace

namespace {

// A drag moves the dragged tab only when swapping is on; the owner hears of the tab that is
// active afterwards through its own functions.
TEST_F(TabRowTest, DragReorderingSwapsWithTheActiveTabWhenEnabled) {
  Make(5, kTabLocationTop, {0, 0, 300, 40}, {"A", "B", "C"});
  Recorder rec;
  tabs.SetCallbacks(&rec);
  // The same drag is done twice: press on A, move over C, release on C.
  Rect a = tabs.GetTabRect(0), c = tabs.GetTabRect(2);
  // Off by default: dragging only activates.
  tabs.OnLeftButtonDown(a.left + 3, a.top + 3);
  tabs.OnMouseMove(c.left + 3, c.top + 3);
  tabs.OnLeftButtonUp(c.left + 3, c.top + 3);
  EXPECT_EQ(tabs.GetTabLabel(0), "A");
  EXPECT_EQ(tabs.GetActiveTab(), 0);

  // With swapping on, A and C trade places; A stays active and now sits at 2, so the owner hears
  // changing to 2 and changed from 0.
  tabs.SetTabSwapping(true);
  rec.calls.clear();
  tabs.OnLeftButtonDown(a.left + 3, a.top + 3);
  tabs.OnMouseMove(c.left + 3, c.top + 3);
  tabs.OnLeftButtonUp(c.left + 3, c.top + 3);
  EXPECT_EQ(tabs.GetTabLabel(0), "C");
  EXPECT_EQ(tabs.GetTabLabel(2), "A");
  EXPECT_EQ(tabs.GetActiveTab(), 2);
  EXPECT_EQ(rec.calls, (std::vector<std::vector<intptr_t>>{{1, 2}, {2, 2, 0}}));
}

}  // namespace
