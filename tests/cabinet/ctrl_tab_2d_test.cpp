// The two-row tab control: layout of the two rows and the page, the owner's callback codes and
// their refusals, the Section store, the appearance record and its stored bytes, and painting.

#include "cabinet/ctrl_tab_2d.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstring>
#include <random>
#include <vector>

#include "cabinet/fake_metrics.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

// One owner callback as the fixture records it: the event code with its Drawer and Section
// indices; the defaulted == lets whole call sequences be compared with EXPECT_EQ.
struct Call {
  int code, drawer, section;
  bool operator==(const Call&) const = default;
};
// Prints a Call as {code,drawer,section}, so a failed comparison of call vectors shows every
// recorded call.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.code << "," << c.drawer << "," << c.section << "}";
}

// Both the test and the control's owner: SetUp builds a headless control on fake text metrics and
// registers this object, so every event lands in calls and points, and the two changing events are
// answered with allow_drawer or allow_section.
class TwoRowTest : public ::testing::Test, public CCtrlTab2DOwner {
 protected:
  void SetUp() override {
    // Sets up gtkmm's wrapper types, which the control's widgets need, without starting GTK's main
    // loop.
    Gtk::Main::init_gtkmm_internals();
    ctrl.SetTextMetrics(&metrics);
    // The tests below expect a 400 x 300 client area inside this 402 x 302 rectangle.
    ASSERT_TRUE(ctrl.Create({0, 0, 402, 302}, 1, /*headless=*/true));
    ctrl.SetOwner(this);
  }

  // Records every event with its point; only the Drawer-changing and Section-changing events get
  // an answer that matters, 1 to allow the change and 0 to refuse it, while every other event gets
  // 0.
  int OnTabEvent(CCtrlTab2DEx&, Tab2DEvent code, int drawer, int section, Point point) override {
    calls.push_back({code, drawer, section});
    points.push_back(point);
    if (code == kTab2DDrawerChanging) return allow_drawer;
    if (code == kTab2DSectionChanging) return allow_section;
    return 0;
  }

  // A tab item with text and data; the mask marks both fields as set.
  CtrlTabExItem Item(const std::string& text, intptr_t data = 0) {
    CtrlTabExItem item;
    item.uMask = CTIF_TEXT | CTIF_PARAM;
    item.text = text;
    item.lParam = data;
    return item;
  }

  // Drawers "Drawer0".."DrawerN-1" with `sections` Sections each, Section data 100 * drawer +
  // section.
  void Fill(int drawers, int sections) {
    // Each Drawer is appended and its Sections are appended under it, so Fill(2, 3) leaves the
    // store holding the data 0, 1, 2, 100, 101, 102.
    for (int d = 0; d < drawers; ++d) {
      ctrl.InsertItem(-1, Item("Drawer" + std::to_string(d)));
      for (int s = 0; s < sections; ++s)
        ctrl.InsertSubItem(d, -1, Item("S" + std::to_string(s), 100 * d + s), nullptr);
    }
  }

  FakeMetrics metrics;
  CCtrlTab2DEx ctrl;
  // Every owner callback in order; tests clear it just before the step they check.
  std::vector<Call> calls;
  // The point of each callback, at the same index as its entry in calls.
  std::vector<Point> points;
  // Answer to the Drawer-changing event; 0 refuses the change.
  int allow_drawer = 1;
  // Answer to the Section-changing event; 0 refuses the change.
  int allow_section = 1;
};

// ---- layout ----

TEST_F(TwoRowTest, EveryPositionPairTilesTheClientArea) {
  // Both frame options are tried: option 0 passes 25 as the last layout argument, option 1 passes
  // 0.
  for (int frame_option : {0, 1}) {
    for (int d = 0; d < 6; ++d) {
      for (int s = 0; s < 6; ++s) {
        // Positions 0 to 5 for both rows in a 400 x 300 client; 21 is the Drawer band's thickness,
        // as checked below.
        Tab2DLayout l = ComputeTab2DLayout(d, s, 400, 300, 21, 25, frame_option == 0 ? 25 : 0);
        // The four parts must tile the client: their areas add up to 400 * 300 = 120000 and no two
        // overlap, so no pixel is missing or counted twice.
        long area = 0;
        std::vector<Rect> parts = {l.drawer, l.section, l.page, l.corner};
        // An empty part, such as the corner with frame option 1, adds nothing to the sum.
        for (const Rect& r : parts) area += r.IsEmpty() ? 0 : long(r.Width()) * r.Height();
        EXPECT_EQ(area, 400L * 300) << d << "/" << s << " option " << frame_option;
        for (std::size_t i = 0; i < parts.size(); ++i)
          for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_TRUE(Intersect(parts[i], parts[j]).IsEmpty())
                << d << "/" << s << " parts " << i << "," << j;
        // The Drawer band always lies along the client's edge.
        const Rect& dr = l.drawer;
        EXPECT_TRUE(dr.top == 0 || dr.bottom == 300) << d << "/" << s;
        EXPECT_TRUE(dr.left == 0 || dr.right == 400) << d << "/" << s;
        // Positions 0 and 1 lay the Drawer band across the client, so its height is 21; positions
        // 2 to 5 lay it along a side, so its width is 21.
        EXPECT_EQ((d <= 1 ? dr.Height() : dr.Width()), 21) << d << "/" << s;
      }
    }
  }
}

TEST_F(TwoRowTest, PerpendicularRowsLeaveTheCornerOnlyWithFrameOptionZero) {
  Fill(2, 2);
  ctrl.SelectDrawer(0);
  // Position 2 puts the Section row down the left side, across from the Drawer row at the top; the
  // return of 1 means the position changed.
  ASSERT_EQ(ctrl.SetSectionPosition(2), 1);
  // D is the Drawer row's thickness, 21 as in the layout test above; S is measured from the
  // Section row.
  const int D = 21, S = ctrl.GetSectionRowThickness();
  // With frame option 0 the Drawer band starts right of the Section band, leaving an S x D corner
  // at the top left, and the page takes the rest.
  EXPECT_EQ(ctrl.DrawerRect(), (Rect{S, 0, 400, D}));
  EXPECT_EQ(ctrl.CornerRect(), (Rect{0, 0, S, D}));
  EXPECT_EQ(ctrl.SectionRect(), (Rect{0, D, S, 300}));
  EXPECT_EQ(ctrl.PageRect(), (Rect{S, D, 400, 300}));
  ctrl.SetFrameOption(1);
  // With option 1 the Drawer band takes the full width and no corner is left.
  EXPECT_EQ(ctrl.DrawerRect(), (Rect{0, 0, 400, D}));
  EXPECT_TRUE(ctrl.CornerRect().IsEmpty());
  // Setting the position already held returns 0, and so does 6, one past the last position 5.
  EXPECT_EQ(ctrl.SetSectionPosition(2), 0) << "unchanged";
  EXPECT_EQ(ctrl.SetSectionPosition(6), 0) << "out of range";
}

TEST_F(TwoRowTest, HiddenRowsTakeNoRoom) {
  Fill(1, 1);
  ctrl.SelectDrawer(0);
  // Hiding the Drawer row moves the Section band up to the top edge; hiding both rows gives the
  // whole client to the page, and each row's window is hidden too.
  ctrl.ShowDrawerRow(false);
  EXPECT_EQ(ctrl.SectionRect().top, 0);
  EXPECT_FALSE(ctrl.DrawerRow().IsWindowVisible());
  ctrl.ShowSectionRow(false);
  EXPECT_EQ(ctrl.PageRect(), (Rect{0, 0, 400, 300}));
  EXPECT_FALSE(ctrl.SectionRow().IsWindowVisible());
}

TEST_F(TwoRowTest, EmptyStoreIsLaidOutAtTheDefaultThickness) {
  // No Section tabs: the store reports only its margin and border; a vertical row measured on
  // it is still given room.
  EXPECT_GT(ctrl.GetSectionRowThickness(), 0);
  CCtrlTab2DEx fresh;
  EXPECT_EQ(fresh.GetSectionRowThickness(), 20) << "no window yet";
}

// SetRedraw(false) calls nest: layout waits until as many true calls have come as false ones, then
// runs once with the last size asked for (200 wide here), and a surplus true call leaves the count
// at 0.
TEST_F(TwoRowTest, NestedRedrawSwitchesLayOutOnceAtTheEnd) {
  ctrl.SetRedraw(false);
  ctrl.SetRedraw(false);
  ctrl.RecalcLayout(200, 100);
  ctrl.SetRedraw(true);
  EXPECT_EQ(ctrl.DrawerRect().right, 400) << "still suspended";
  ctrl.SetRedraw(true);
  EXPECT_EQ(ctrl.DrawerRect().right, 200);
  ctrl.SetRedraw(true);
  EXPECT_EQ(ctrl.RedrawOffCount(), 0);
}

TEST_F(TwoRowTest, FrameJoinsRowIsClearedByFrameOptionZero) {
  Fill(1, 1);
  ctrl.SelectDrawer(0);
  // Joining the frame to the row turns frame option 1 on as well.
  ctrl.SetFrameJoinsRow(true);
  EXPECT_EQ(ctrl.FrameJoinsRow(), 1);
  EXPECT_EQ(ctrl.FrameOption(), 1);
  // The Section band is shortened by the frame margin at both ends; the page window touches it.
  EXPECT_EQ(ctrl.SectionRect().left, 5);
  EXPECT_EQ(ctrl.SectionRect().right, 395);
  EXPECT_EQ(ctrl.PageWindowRect().top, ctrl.PageRect().top);
  CCtrlTab2DSettings s;
  ctrl.GetSettings(s);
  s.nFrameOption = 0;
  // Applying frame option 0 clears the join at once and a later layout does not bring it back; the
  // page window then sits 5 below the page rect's top.
  ctrl.SetSettings(s);
  EXPECT_EQ(ctrl.FrameJoinsRow(), 0);
  ctrl.RecalcLayout();
  EXPECT_EQ(ctrl.FrameJoinsRow(), 0);
  EXPECT_EQ(ctrl.PageWindowRect().top, ctrl.PageRect().top + 5);
}

// ---- content and events ----

TEST_F(TwoRowTest, FirstDrawerInsertionReportsNothing) {
  // The first Drawer arrives with no owner event and nothing selected: the current Drawer and the
  // row's active tab both stay -1.
  ctrl.InsertItem(0, Item("Drawer0"));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ctrl.GetCurrentDrawer(), -1);
  EXPECT_EQ(ctrl.DrawerRow().GetActiveTab(), -1);
}

TEST_F(TwoRowTest, DrawerChangeReportsCodesOneToFour) {
  Fill(2, 3);
  calls.clear();
  // Selecting Drawer 1 of Fill(2, 3) sends codes 1 to 4; the first two carry no Section, the last
  // two the Section 0 chosen for it, and the row then shows Drawer 1's three Sections with data
  // 100 + section.
  EXPECT_EQ(ctrl.SelectDrawer(1), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{1, 1, -1}, {2, 1, -1}, {3, 1, 0}, {4, 1, 0}}));
  EXPECT_EQ(ctrl.GetCurrentSection(), 0);
  EXPECT_EQ(ctrl.SectionRow().GetTabsNum(), 3);
  EXPECT_EQ(ctrl.SectionRow().GetTabData(2), 102);
  // Drawer 2 does not exist, so selecting it returns 0.
  EXPECT_EQ(ctrl.SelectDrawer(2), 0);
}

// A context menu asked for over a row reaches the owner at its point in the control, however
// far from the origin: a wide or tall control may have coordinates beyond 16 bits.
TEST_F(TwoRowTest, ContextMenuReportsItsPointInTheControlAtAnyDistance) {
  // 80000 and the points 40000 and 70000 below are beyond what a signed 16-bit value holds
  // (32767).
  ctrl.MoveWindow({0, 0, 80000, 80000});
  Fill(1, 1);
  ctrl.SelectDrawer(0);
  const Rect& row = ctrl.DrawerRow().WindowRect();
  const Point cases[] = {{3, 4}, {40000, 5}, {6, 70000}};
  for (const Point& at : cases) {
    calls.clear();
    points.clear();
    // The row reports its menu point in its own coordinates; the owner must receive it shifted by
    // the row's origin, e.g. {3, 4} arrives as {3 + row.left, 4 + row.top}, under code 5 with no
    // Drawer or Section.
    ctrl.DrawerRow().signal_context_menu().emit(at.x, at.y);
    ASSERT_EQ(calls, (std::vector<Call>{{5, -1, -1}})) << at.x << "," << at.y;
    EXPECT_EQ(points.front(), (Point{at.x + row.left, at.y + row.top})) << at.x << "," << at.y;
  }
}

TEST_F(TwoRowTest, RefusalsKeepWhatWasShown) {
  Fill(2, 3);
  ctrl.SelectDrawer(0);
  ctrl.SelectSection(0, 2);
  calls.clear();
  // The Drawer change is refused: the current Drawer, the Section row's labels and the Drawer
  // row's active tab all stay as they were.
  allow_drawer = 0;
  ctrl.SelectDrawer(1);
  EXPECT_EQ(ctrl.GetCurrentDrawer(), 0);
  EXPECT_EQ(ctrl.SectionRow().GetTabLabel(0), "S0");
  EXPECT_EQ(ctrl.DrawerRow().GetActiveTab(), 0);

  allow_drawer = 1;
  // Now the Drawer change is allowed but its Section is refused: Drawer 1 becomes current with no
  // Section, and code 4 never comes.
  allow_section = 0;
  calls.clear();
  ctrl.SelectDrawer(1);
  EXPECT_EQ(ctrl.GetCurrentDrawer(), 1);
  EXPECT_EQ(ctrl.GetCurrentSection(), -1);
  EXPECT_EQ(ctrl.SectionRow().GetActiveTab(), -1);
  EXPECT_EQ(ctrl.GetDrawerSection(1), -1) << "the refused Section is not remembered";
  EXPECT_EQ(calls, (std::vector<Call>{{1, 1, -1}, {2, 1, -1}, {3, 1, 0}}));

  // Back to the first Drawer: its remembered Section comes back.
  allow_section = 1;
  // Drawer 0 still remembers Section 2, chosen before the refusals.
  ctrl.SelectDrawer(0);
  EXPECT_EQ(ctrl.GetCurrentSection(), 2);
  EXPECT_EQ(ctrl.SectionRow().GetActiveTab(), 2);
}

TEST_F(TwoRowTest, ClickOnASectionTabAsksAndReports) {
  Fill(1, 3);
  ctrl.SelectDrawer(0);
  calls.clear();
  // Activating a tab in the row itself goes through the owner as codes 3 and 4 and is remembered
  // for the Drawer; a refused activation returns false and Section 1 stays current.
  ctrl.SectionRow().SetActiveTab(1);
  EXPECT_EQ(calls, (std::vector<Call>{{3, 0, 1}, {4, 0, 1}}));
  EXPECT_EQ(ctrl.GetDrawerSection(0), 1);
  allow_section = 0;
  EXPECT_FALSE(ctrl.SectionRow().SetActiveTab(2));
  EXPECT_EQ(ctrl.GetCurrentSection(), 1);
}

TEST_F(TwoRowTest, DisabledRememberedSectionShowsNone) {
  Fill(2, 2);
  ctrl.SelectDrawer(0);
  ctrl.SelectSection(1, 1, true);
  EXPECT_EQ(ctrl.GetDrawerSection(1), 1);
  // Clear the image state of Drawer 1's second Section in the store.
  CtrlTabExItem item;
  item.uMask = CTIF_STATE;
  item.uStateMask = 0xFFFF;
  item.uState = 0;
  // Store index 3 is Drawer 1's second Section, since Fill(2, 2) stores two Sections per Drawer,
  // Drawer after Drawer.
  ctrl.Store().SetItem(3, item);
  EXPECT_EQ(ctrl.IsSectionEnabled(1, 1), 0);
  // A remembered Section that is disabled is not selected: the Drawer shows no Section and forgets
  // it.
  ctrl.SelectDrawer(1);
  EXPECT_EQ(ctrl.GetCurrentSection(), -1);
  EXPECT_EQ(ctrl.GetDrawerSection(1), -1);
  EXPECT_EQ(ctrl.SectionRow().GetActiveTab(), -1)
      << "no tab shows as selected, so the first one can still be clicked";
}

TEST_F(TwoRowTest, StoreKeepsDrawerBlocksInOrder) {
  Fill(3, 2);
  ctrl.InsertSubItem(1, 1, Item("new", 999), nullptr);
  // The new Drawer 1 starts with no Sections, so its block is empty and the old Drawers 1 and 2
  // become 2 and 3.
  ctrl.InsertItem(1, Item("New drawer"));
  ctrl.InsertSubItem(1, 0, Item("only", 555), nullptr);
  std::vector<intptr_t> store;
  for (int i = 0; i < ctrl.Store().GetTabsNum(); ++i) store.push_back(ctrl.Store().GetTabData(i));
  // Trace: Fill gives 0, 1, 100, 101, 200, 201; 999 goes second in Drawer 1's block; the new
  // Drawer adds an empty block after Drawer 0, which 555 then fills.
  EXPECT_EQ(store, (std::vector<intptr_t>{0, 1, 555, 100, 999, 101, 200, 201}));
  EXPECT_EQ(ctrl.GetSectionData(2, 1), 999);
  EXPECT_EQ(ctrl.GetSectionData(3, 1), 201);
  // A missing Section or Drawer reads as data 0, and inserting under a missing Drawer returns -1.
  EXPECT_EQ(ctrl.GetSectionData(3, 2), 0);
  EXPECT_EQ(ctrl.GetSectionData(9, 0), 0);
  EXPECT_EQ(ctrl.GetDrawerSection(1), 0);
  EXPECT_EQ(ctrl.InsertSubItem(7, 0, Item("x"), nullptr), -1);
}

TEST_F(TwoRowTest, InsertingBeforeTheCurrentDrawerKeepsIt) {
  Fill(2, 1);
  ctrl.SelectDrawer(1);
  calls.clear();
  // Inserting a Drawer in front moves the current Drawer from 1 to 2 without any owner event.
  ctrl.InsertItem(0, Item("front"));
  EXPECT_EQ(ctrl.GetCurrentDrawer(), 2);
  EXPECT_EQ(ctrl.DrawerRow().GetActiveTab(), 2);
  EXPECT_TRUE(calls.empty());
}

TEST_F(TwoRowTest, SectionInsertedBeforeCurrentMovesTheSelection) {
  Fill(1, 2);
  ctrl.SelectDrawer(0);
  ctrl.SelectSection(0, 1);
  calls.clear();
  // A Section inserted in front moves the current Section from 1 to 2, again without any owner
  // event.
  ctrl.InsertSubItem(0, 0, Item("front"), nullptr);
  EXPECT_EQ(ctrl.GetCurrentSection(), 2);
  EXPECT_EQ(ctrl.SectionRow().GetActiveTab(), 2);
  EXPECT_EQ(ctrl.SectionRow().GetTabLabel(0), "front");
  EXPECT_TRUE(calls.empty());
}

TEST_F(TwoRowTest, DeselectingAndRemovingAll) {
  Fill(2, 2);
  ctrl.SelectDrawer(0);
  calls.clear();
  allow_section = 0;
  // RemoveAll asks the owner first; when the Section change is refused it returns 0 and both
  // Drawers stay.
  EXPECT_EQ(ctrl.RemoveAll(false, true), 0) << "the owner keeps its Section";
  EXPECT_EQ(ctrl.GetDrawerCount(), 2);
  allow_section = 1;
  calls.clear();
  EXPECT_EQ(ctrl.RemoveAll(false, true), 1);
  EXPECT_EQ(ctrl.GetDrawerCount(), 0);
  EXPECT_EQ(ctrl.Store().GetTabsNum(), 0);
  EXPECT_EQ(ctrl.GetCurrentDrawer(), -1);
  // When allowed, the first event is code 3 and the last code 2, both with no Drawer or Section.
  EXPECT_EQ(calls.front(), (Call{3, -1, -1}));
  EXPECT_EQ(calls.back(), (Call{2, -1, -1}));
}

TEST_F(TwoRowTest, HitTestNamesRowsButtonsAndPage) {
  Fill(2, 2);
  ctrl.SelectDrawer(0);
  CtrlTabExItem item;
  item.uMask = CTIF_STATE;
  item.uStateMask = 0xFFFF;
  item.uState = 0;
  // Clears the state of Section tab 1 in the row before its point is tested below.
  ctrl.SectionRow().SetItem(1, item);
  struct Case {
    Point p;
    int area;
    int tab;
  };
  Rect d0 = ctrl.DrawerRow().GetTabRect(0);
  Rect s0 = ctrl.SectionRow().GetTabRect(0), s1 = ctrl.SectionRow().GetTabRect(1);
  Rect sr = ctrl.SectionRect();
  Rect sb = ctrl.SectionRow().BackButton().rect;
  // Section tab and button rects are in row coordinates, so each point is shifted by the Section
  // band's origin; the area values are the control's own codes, and -1 means no tab.
  Case cases[] = {
      {{d0.left + 30, d0.top + 8}, 2, 0},
      {{sr.left + s0.left + 30, sr.top + s0.top + 8}, 4, 0},
      {{sr.left + s1.right - 3, sr.top + s1.top + 8}, 0x1004, 1},
      {{sr.left + sb.left + 2, sr.top + sb.top + 2}, 0x400, -1},
      {{390, sr.top + 10}, 0x800, -1},
      {{300, sr.top + 10}, 0x10, -1},
      {{300, 200}, 0x20, -1},
  };
  for (const Case& c : cases) {
    // tab starts at -7, so a HitTest that left it untouched fails the check.
    int tab = -7, area = 0;
    EXPECT_EQ(ctrl.HitTest(c.p.x, c.p.y, &tab, &area), 1);
    EXPECT_EQ(area, c.area) << c.p.x << "," << c.p.y;
    EXPECT_EQ(tab, c.tab) << c.p.x << "," << c.p.y;
  }
  int tab, area;
  // A point left of the client returns 0.
  EXPECT_EQ(ctrl.HitTest(-1, 5, &tab, &area), 0);
}

// ---- the appearance record ----

CCtrlTab2DSettings RandomRecord(std::mt19937& rng) {
  // Random bytes of exactly one record's length, read as a record, give arbitrary field values.
  std::vector<uint8_t> bytes(kTab2DSettingsBytes);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  ArchiveReader in(bytes.data(), bytes.size());
  return ReadTab2DSettingsRecord(in);
}

// Writes a default record with only the Section font's face name set and checks chosen 32-bit
// fields at their byte offsets.
TEST(Tab2DSettingsRecord, DefaultsSitAtTheirStoredOffsets) {
  ArchiveWriter out;
  CCtrlTab2DSettings s;
  SetFaceName(s.lfSectionFont, "Face");
  WriteTab2DSettingsRecord(out, s);
  const auto& b = out.bytes();
  ASSERT_EQ(b.size(), kTab2DSettingsBytes);
  auto at = [&](std::size_t off) {
    // Assembles four bytes least significant first; the top byte goes through uint32_t so shifting
    // it by 24 cannot overflow a signed int.
    return int32_t(b[off] | b[off + 1] << 8 | b[off + 2] << 16 | uint32_t(b[off + 3]) << 24);
  };
  struct {
    std::size_t offset;
    int32_t value;
  } fields[] = {{0, 5},   {4, 5},   {8, 0},   {12, -1}, {16, 0},  {20, -1}, {48, 1},   {52, 4},
                {56, 1},  {60, 1},  {64, 2},  {68, 1},  {72, 1},  {140, 1}, {144, -1}, {164, -1},
                {172, 1}, {176, 4}, {180, 1}, {184, 1}, {188, 2}, {196, 1}, {264, 1}};
  for (const auto& f : fields) EXPECT_EQ(at(f.offset), f.value) << "offset " << f.offset;
  // The Section font's face name lies 28 bytes into the font block that starts at offset 200.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[200 + 28]), 4), "Face");
}

TEST(Tab2DSettingsRecord, RoundTripsBitForBit) {
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    CCtrlTab2DSettings s = RandomRecord(rng);
    ArchiveWriter out;
    ArchiveTab2DSettings(out, s);
    // ArchiveTab2DSettings writes a flag byte of 1 and then the record, which reads back equal for
    // each of 50 seeded random records.
    ASSERT_EQ(out.bytes().size(), 1 + kTab2DSettingsBytes);
    EXPECT_EQ(out.bytes()[0], 1);
    ArchiveReader in(out.bytes().data() + 1, kTab2DSettingsBytes);
    EXPECT_EQ(ReadTab2DSettingsRecord(in), s);
  }
  // A record in range passes the checks unchanged.
  CCtrlTab2DSettings valid;
  valid.clrDrawerSelTabBk = 0x12345678;
  valid.nSectionPosition = 5;
  SetFaceName(valid.lfDrawerFont, "Serif");
  valid.lfDrawerFont.lfHeight = -13;
  ArchiveWriter out;
  ArchiveTab2DSettings(out, valid);
  CCtrlTab2DSettings read;
  ArchiveReader in(out.bytes());
  // A valid record round-trips through the flag, returns true and uses up every byte.
  EXPECT_TRUE(UnarchiveTab2DSettings(in, read));
  EXPECT_EQ(read, valid);
  EXPECT_TRUE(in.AtEnd());
}

TEST(Tab2DSettingsRecord, FlagZeroAndShortRecords) {
  CCtrlTab2DSettings keep;
  keep.nDrawerMargin = 9;
  uint8_t zero[] = {0, 0xAA};
  ArchiveReader in(zero, sizeof zero);
  // A flag of 0 means no record: the call returns false, leaves the target alone and reads nothing
  // past the flag.
  EXPECT_FALSE(UnarchiveTab2DSettings(in, keep));
  EXPECT_EQ(keep.nDrawerMargin, 9);
  EXPECT_EQ(in.remaining(), 1u) << "nothing read after the flag";

  ArchiveWriter out;
  ArchiveTab2DSettings(out, CCtrlTab2DSettings{});
  std::vector<uint8_t> cut(out.bytes().begin(), out.bytes().end() - 1);
  ArchiveReader short_in(cut);
  // A record one byte short throws ArchiveShortReadError before the target is changed.
  EXPECT_THROW(UnarchiveTab2DSettings(short_in, keep), ArchiveShortReadError);
  EXPECT_EQ(keep.nDrawerMargin, 9) << "a damaged record changes nothing";
}

TEST(Tab2DSettingsRecord, ValuesOutOfRangeAreReset) {
  CCtrlTab2DSettings s;
  s.nDrawerStyle = 9;
  s.nSectionPosition = -1;
  s.nDrawerImagePosition = -5;
  s.nSectionMargin = 100000;
  s.nFrameColorMode = 3;
  std::memset(s.lfDrawerFont.lfFaceName, 'A', LF_FACESIZE);  // no terminator
  s.lfSectionFont.lfHeight = -5000;
  SetFaceName(s.lfSectionFont, "Sans");
  s.clrFrame = 0xFF00FF00;  // colours are never out of range
  // Out-of-range ints go back to defaults (style 9 becomes 4, margin 100000 becomes 2, as the
  // control reports them below), a font with an unterminated face name or a height of -5000
  // becomes an empty LOGFONT, and colours are kept.
  SanitizeTab2DSettings(s);
  EXPECT_EQ(s.nDrawerStyle, 4);
  EXPECT_EQ(s.nSectionPosition, 1);
  EXPECT_EQ(s.nDrawerImagePosition, 1);
  EXPECT_EQ(s.nSectionMargin, 2);
  EXPECT_EQ(s.nFrameColorMode, 0);
  EXPECT_EQ(s.lfDrawerFont, LOGFONT{});
  EXPECT_EQ(s.lfSectionFont, LOGFONT{});
  EXPECT_EQ(s.clrFrame, 0xFF00FF00u);
}

TEST_F(TwoRowTest, SettingsOfTheControlRoundTrip) {
  Fill(2, 2);
  ctrl.SelectDrawer(0);
  CCtrlTab2DSettings s;
  ctrl.GetSettings(s);
  EXPECT_EQ(s.nDrawerStyle, 4);
  EXPECT_EQ(s.nSectionMargin, 2);
  EXPECT_NE(s.lfDrawerFont.lfFaceName[0], 0) << "the rows' font is reported";

  // Each changed field, including the Section font height and the frame colour mode, must read
  // back as set.
  s.nDrawerPosition = 0;
  s.nSectionPosition = 3;
  s.nSectionStyle = 6;
  s.clrSectionSelTabBk = RGB(1, 2, 3);
  s.clrDrawerSelTabBk = RGB(4, 5, 6);
  s.bSectionGradientBk = 1;
  s.nSectionMargin = 4;
  s.nDrawerImagePosition = 2;
  s.lfSectionFont.lfHeight = -15;
  s.nFrameColorMode = 2;
  ctrl.SetSettings(s);
  CCtrlTab2DSettings back;
  ctrl.GetSettings(back);
  EXPECT_EQ(back, s);
  // A gradient Section background puts a background callback into the Section row; turning the
  // gradient off removes it.
  EXPECT_TRUE(ctrl.SectionRow().HasBackgroundCallback());

  // Applying what was read back changes nothing.
  ctrl.SetSettings(back);
  CCtrlTab2DSettings again;
  ctrl.GetSettings(again);
  EXPECT_EQ(again, back);

  back.bSectionGradientBk = 0;
  ctrl.SetSettings(back);
  EXPECT_FALSE(ctrl.SectionRow().HasBackgroundCallback());
}

TEST(Tab2DSettingsRecord, ControlWithoutWindowGivesTheDefaults) {
  CCtrlTab2DEx ctrl;
  CCtrlTab2DSettings s;
  ctrl.GetSettings(s);
  CCtrlTab2DSettings d;
  // Without a window the settings equal a default record apart from the two fonts, which are
  // copied across rather than compared.
  d.lfDrawerFont = s.lfDrawerFont;
  d.lfSectionFont = s.lfSectionFont;
  EXPECT_EQ(s, d);
}

// ---- painting ----

TEST_F(TwoRowTest, BackgroundFollowsTheSelectedDrawerColour) {
  Fill(2, 2);
  ctrl.SelectDrawer(0);
  // Position 2 with the default frame option 0 leaves a corner, checked below.
  ctrl.SetSectionPosition(2);
  ctrl.SetDrawerRowBkColor(RGB(0, 128, 0));
  ctrl.DrawerRow().SetTabSelectedBkColor(0, RGB(100, 50, 20));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 400, 300);
  CairoCanvas dc(Cairo::Context::create(surface), metrics);
  ctrl.Paint(dc);
  Rect page = ctrl.PageRect();
  // near is one pixel inside the page's top, next to the Drawer row; far is near the client's
  // bottom edge.
  COLORREF near = PixelAt(surface, 200, page.top + 1);
  COLORREF far = PixelAt(surface, 200, 298);
  EXPECT_LE(std::abs(GetRValue(near) - 100), 2) << "the Drawer tab's colour next to its row";
  EXPECT_LE(std::abs(GetGValue(near) - 50), 2);
  // The far side is 120 % of the tab colour: red 100 becomes 120, blue 20 becomes 24.
  EXPECT_LE(std::abs(GetRValue(far) - 120), 2) << "its 120 % shade on the far side";
  EXPECT_EQ(GetBValue(far), 24);
  Rect corner = ctrl.CornerRect();
  // The corner takes the Drawer row's background colour, not the tab's.
  EXPECT_EQ(PixelAt(surface, corner.left + 2, corner.top + 2), RGB(0, 128, 0));
  Rect pw = ctrl.PageWindowRect();
  COLORREF frame = VisualManager::Current().TabFrame().dark;
  // The frame's dark colour lies one pixel outside the page window on both sides, never inside it.
  EXPECT_EQ(PixelAt(surface, pw.left - 1, pw.top + 20), frame);
  EXPECT_EQ(PixelAt(surface, pw.right, pw.top + 20), frame);
  EXPECT_NE(PixelAt(surface, pw.left, pw.top + 20), frame);

  // With the Drawer row at the bottom the colours turn round.
  ctrl.SetDrawerPosition(0);
  // Position 0 puts the Drawer row at the bottom, so the 120 % shade now lies at the top.
  ctrl.Paint(dc);
  EXPECT_LE(std::abs(GetRValue(PixelAt(surface, 200, 1)) - 120), 2);
}

TEST_F(TwoRowTest, SectionRowPainterContinuesTheBackground) {
  Fill(1, 1);
  ctrl.SelectDrawer(0);
  ctrl.DrawerRow().SetSelectedTabBkColor(RGB(0, 0, 200));
  CCtrlTab2DSettings s;
  ctrl.GetSettings(s);
  s.bSectionGradientBk = 0;
  ctrl.SetSettings(s);
  // The control's painter, put by hand into the row whose own gradient is off.
  struct ControlPainter : TabRowBackgroundPainter {
    explicit ControlPainter(CCtrlTab2DEx& c) : control(c) {}
    void PaintRowBackground(CCtrlTabEx& row, Canvas& dc, const Rect& rect) override {
      control.PaintSectionRowBackground(row, dc, rect);
    }
    CCtrlTab2DEx& control;
  } painter(ctrl);
  // With the gradient off the row has no callback of its own; filling its background through the
  // control's painter shows the selected Drawer tab's colour at the row's far end.
  ctrl.SectionRow().SetBackgroundCallback(&painter);
  Rect r = ctrl.SectionRow().GetClientRect();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, r.Width(), r.Height());
  CairoCanvas dc(Cairo::Context::create(surface), metrics);
  ctrl.SectionRow().FillTabRowBackground(dc, r);
  EXPECT_EQ(PixelAt(surface, r.Width() - 2, 2), RGB(0, 0, 200)) << "the tab colour alone";
}

// ---- page windows (real widgets) ----

TEST_F(TwoRowTest, PageWindowsAreShownHiddenAndForgottenWhenDestroyed) {
  // Real widgets are shown and hidden, so a display is needed.
  BRENVO_REQUIRE_DISPLAY();
  // Two empty Drawers; each then gets one Section with its own label as page window.
  Fill(2, 0);
  auto* a = new Gtk::Label("a");
  auto* b = new Gtk::Label("b");
  ctrl.InsertSubItem(0, 0, Item("A"), a);
  ctrl.InsertSubItem(1, 0, Item("B"), b);
  ctrl.SelectDrawer(0);
  // Only the current Section's page window is visible.
  EXPECT_TRUE(a->get_visible());
  EXPECT_FALSE(b->get_visible());
  ctrl.SelectDrawer(1);
  EXPECT_FALSE(a->get_visible());
  EXPECT_TRUE(b->get_visible());

  // Deselecting the Drawer hides the page that was shown.
  ctrl.SelectSection(-1, -1);
  EXPECT_FALSE(b->get_visible());

  // A refused Section after a Drawer change is not left on screen.
  allow_section = 0;
  ctrl.SelectDrawer(0);
  EXPECT_EQ(ctrl.GetCurrentSection(), -1);
  EXPECT_FALSE(a->get_visible());

  // A page window destroyed by its owner is forgotten rather than used.
  delete a;
  // Deleting a page window detaches it: the control reports nullptr for that Section and keeps
  // laying out the other.
  EXPECT_EQ(ctrl.GetPageWindow(0, 0), nullptr);
  allow_section = 1;
  ctrl.SelectSection(0, 0);
  ctrl.RecalcLayout(300, 200);
  EXPECT_EQ(ctrl.GetPageWindow(1, 0), b);

  // The control owns no page window: emptying it with "destroy pages" lets go of the windows
  // and leaves their lives to their owners.
  bool destroyed = false;
  // The destroy signal sets the flag, so the test sees when b is really destroyed.
  g_signal_connect(b->gobj(), "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &destroyed);
  // Emptying with destroy pages returns 1 and hides b but does not destroy it; only the delete
  // does.
  EXPECT_EQ(ctrl.RemoveAll(true, true), 1);
  EXPECT_FALSE(destroyed);
  EXPECT_FALSE(b->get_visible());
  delete b;
  EXPECT_TRUE(destroyed);
}

TEST_F(TwoRowTest, BackgroundWithoutADrawerIsWhite) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 400, 300);
  CairoCanvas dc(Cairo::Context::create(surface), metrics);
  // With no Drawer selected the whole client is painted white.
  ctrl.Paint(dc);
  EXPECT_EQ(PixelAt(surface, 200, 150), RGB(255, 255, 255));
}

// The page window that a Section gets while it is current sits where every later layout puts
// it: with the frame joined to the Section row it touches the row at once, and does not move by
// the frame's margin at the next layout (as the first page of a start did when the user
// switched Drawers).
TEST(TwoRowPageWindow, ANewPageWindowOfTheCurrentSectionStaysWhereLayoutsPutIt) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window window;
  window.set_default_size(402, 302);
  CCtrlTab2DEx ctrl;
  // Not headless, so the control's widget can go into a real window.
  ASSERT_TRUE(ctrl.Create({0, 0, 402, 302}, 1));
  window.add(*ctrl.widget());
  CtrlTabExItem item;
  item.uMask = CTIF_TEXT;
  item.text = "Drawer";
  ctrl.InsertItem(-1, item);
  item.text = "Section";
  ctrl.InsertSubItem(0, -1, item, nullptr);
  ctrl.SelectSection(0, 0);
  ASSERT_EQ(ctrl.GetCurrentSection(), 0);
  ctrl.SetFrameJoinsRow(true);
  window.show_all();
  // Waits until the window's real size has reached the control's layout.
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return ctrl.PageRect().Height() > 100; }));

  Gtk::Label page("page");
  // The page window is given only after the frame is joined and the Section is current, the case
  // the comment above describes.
  ctrl.SetPageWindow(0, 0, &page);
  auto top_of_page = [&] {
    int x = 0, y = -1;
    page.translate_coordinates(*ctrl.widget(), 0, 0, x, y);
    return y;
  };
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return page.get_allocated_height() > 1; }));
  // Pending events are drained before each reading so that no allocation still queued can move the
  // page afterwards.
  brenvo_test::DrainEvents();
  const int placed = top_of_page();
  ctrl.RecalcLayout();
  brenvo_test::DrainEvents();
  EXPECT_EQ(top_of_page(), placed);
  // Detaches the stack-allocated label before it goes out of scope ahead of the control.
  ctrl.SetPageWindow(0, 0, nullptr);
}

}  // namespace
