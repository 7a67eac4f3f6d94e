// The geometry of a tab row at its six locations: what lies along and across the row, which
// edge faces the page, and where shapes described as on a top row land.

#include <gtest/gtest.h>

#include "cabinet/ctrl_tab_ex_layout.h"

namespace {

// Every case uses this frame: 40 wide and 60 high, its last pixel at (49, 79).
constexpr Rect kFrame{10, 20, 50, 80};

struct AxesCase {
  int location;
  bool runs_down;
  bool side_row;
  int along_start, along_end;
  int outer_edge, inner_edge;
  int towards_page;  // of a step of 3
  Point first_outer_pixel;
  Point shape_point;  // along 2, depth 5
  Rect outer_strip;   // along 0 to 4, depth 0 to 1
};

const AxesCase kCases[] = {
    {kTabLocationBottom, false, false, 10, 50, 80, 20, -3, {10, 79}, {12, 74}, {10, 79, 14, 80}},
    {kTabLocationTop, false, false, 10, 50, 20, 80, 3, {10, 20}, {12, 25}, {10, 20, 14, 21}},
    {kTabLocationLeft, true, true, 20, 80, 10, 50, 3, {10, 20}, {15, 22}, {10, 20, 11, 24}},
    {kTabLocationRight, true, true, 20, 80, 50, 10, -3, {49, 20}, {44, 22}, {49, 20, 50, 24}},
    {kTabLocationLeftVertical,
     true,
     false,
     20,
     80,
     10,
     50,
     3,
     {10, 20},
     {15, 22},
     {10, 20, 11, 24}},
    {kTabLocationRightVertical,
     true,
     false,
     20,
     80,
     50,
     10,
     -3,
     {49, 20},
     {44, 22},
     {49, 20, 50, 24}},
};

TEST(TabRowAxes, MapsAlongAcrossAndShapesAtEveryLocation) {
  for (const AxesCase& c : kCases) {
    SCOPED_TRACE(c.location);
    const TabRowAxes axes(c.location);
    EXPECT_EQ(axes.location(), c.location);
    EXPECT_EQ(axes.RunsDown(), c.runs_down);
    EXPECT_EQ(axes.IsSideRow(), c.side_row);
    EXPECT_EQ(axes.AlongStart(kFrame), c.along_start);
    EXPECT_EQ(axes.AlongEnd(kFrame), c.along_end);
    EXPECT_EQ(axes.AlongLength(kFrame) + axes.AcrossLength(kFrame), 100);
    EXPECT_EQ(axes.OuterEdge(kFrame), c.outer_edge);
    EXPECT_EQ(axes.InnerEdge(kFrame), c.inner_edge);
    EXPECT_EQ(axes.TowardsPage(3), c.towards_page);
    EXPECT_EQ(axes.PageLiesAfter(), c.towards_page > 0);
    // Stepping from the outer edge towards the page moves into the frame.
    EXPECT_EQ(axes.InnerEdge(kFrame) - axes.OuterEdge(kFrame),
              axes.TowardsPage(axes.AcrossLength(kFrame)));

    Rect span = axes.FromAxes(1, 2, 3, 4);
    EXPECT_EQ(span, c.runs_down ? (Rect{3, 1, 4, 2}) : (Rect{1, 3, 2, 4}));
    EXPECT_EQ(axes.Along(Point{span.left, span.top}), 1);
    EXPECT_EQ(axes.Across(Point{span.left, span.top}), 3);

    EXPECT_EQ(axes.ShapePoint(kFrame, 0, 0), c.first_outer_pixel);
    EXPECT_EQ(axes.ShapePoint(kFrame, 2, 5), c.shape_point);
    EXPECT_EQ(axes.ShapeRect(kFrame, 0, 4, 0, 1), c.outer_strip);
  }
}

TEST(TabRowAxes, ShapeRectsHoldExactlyTheirShapePoints) {
  // The mirrored locations count depth from the last pixel inside the frame; a rectangle of
  // one pixel in shape coordinates must be that pixel, and the whole depth must be the frame.
  for (const AxesCase& c : kCases) {
    SCOPED_TRACE(c.location);
    const TabRowAxes axes(c.location);
    for (Point shape : {Point{0, 0}, Point{3, 7}, Point{-1, -1}, Point{39, 39}}) {
      Point pixel = axes.ShapePoint(kFrame, shape.x, shape.y);
      EXPECT_EQ(axes.ShapeRect(kFrame, shape.x, shape.x + 1, shape.y, shape.y + 1),
                (Rect{pixel.x, pixel.y, pixel.x + 1, pixel.y + 1}));
    }
    EXPECT_EQ(axes.ShapeRect(kFrame, 0, axes.AlongLength(kFrame), 0, axes.AcrossLength(kFrame)),
              kFrame);
  }
}

TEST(TabRowAxes, UnknownLocationsAreTheBottom) {
  for (int location : {-1, 6, 1000}) {
    const TabRowAxes axes(location);
    EXPECT_EQ(axes.location(), kTabLocationBottom) << location;
    EXPECT_FALSE(axes.RunsDown()) << location;
    EXPECT_EQ(axes.OuterEdge(kFrame), kFrame.bottom) << location;
  }
}

}  // namespace
