#include <algorithm>

#include "cabinet/ctrl_tab_ex.h"

// The tab window's painters: the row's background, the page frame, the tabs in their four
// styles, their labels and images, and the scroll buttons with their glyphs.

// ---------------------------------------------------------------------------------------------
// Glyphs of the scroll buttons

namespace {

// 9 x 9 masks, 'X' drawn. Glyph 20 points right; the others are its mirror images and
// transpositions, filled (20, 21, 30, 32) or outlined (22, 23, 29, 31).
constexpr const char* kFilledRight[9] = {"..X......", "..XX.....", "..XXX....",
                                         "..XXXX...", "..XXXXX..", "..XXXX...",
                                         "..XXX....", "..XX.....", "..X......"};
constexpr const char* kOutlinedRight[9] = {"..X......", "..XX.....", "..X.X....",
                                           "..X..X...", "..X...X..", "..X..X...",
                                           "..X.X....", "..XX.....", "..X......"};

bool GlyphPixel(int glyph, int x, int y) {
  auto right = [](const char* const* mask, int cx, int cy) { return mask[cy][cx] == 'X'; };
  switch (glyph) {
    case 20:
      return right(kFilledRight, x, y);
    case 21:
      return right(kFilledRight, 8 - x, y);
    case 22:
      return right(kOutlinedRight, x, y);
    case 23:
      return right(kOutlinedRight, 8 - x, y);
    case 30:
      return right(kFilledRight, y, x);  // down
    case 29:
      return right(kOutlinedRight, y, x);
    case 32:
      return right(kFilledRight, 8 - y, x);  // up
    case 31:
      return right(kOutlinedRight, 8 - y, x);
    default:
      return false;
  }
}

}  // namespace

COLORREF TabGlyphColour(int colour_type) {
  switch (colour_type) {
    case 0:
      return VisualManager::Current().ButtonText();
    case 1:
      return 0x808080;
    case 2:
      return 0xC0C0C0;
    case 4:
      return 0x484848;
    default:
      return 0xFFFFFF;
  }
}

bool DrawTabGlyph(Canvas& dc, int glyph, Point at, int colour_type, int size) {
  if (!(glyph >= 20 && glyph <= 23) && !(glyph >= 29 && glyph <= 32)) return false;
  int cell = size > 0 ? std::max(1, size / 9) : 1;
  COLORREF colour = TabGlyphColour(colour_type);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      if (GlyphPixel(glyph, x, y))
        dc.FillRect(
            Rect{at.x + x * cell, at.y + y * cell, at.x + (x + 1) * cell, at.y + (y + 1) * cell},
            colour);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Painting

Rect CCtrlTabEx::RowRect() const {
  const TabRowAxes axes = Axes();
  Rect row = GetClientRect();
  axes.InnerEdge(row) = axes.InnerEdge(tab_area_);
  return row;
}

COLORREF CCtrlTabEx::LabelColour(int index, bool selected) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  COLORREF colour;
  if (index == hot_ && underline_flyby_)
    colour = tab.flyby_colour != kDefaultColor ? tab.flyby_colour : look_.clrFlyby;
  else if (selected)
    colour = tab.selected_text_colour != kDefaultColor ? tab.selected_text_colour
                                                       : look_.clrSelectedText;
  else
    colour = tab.text_colour != kDefaultColor ? tab.text_colour : look_.clrText;
  if (tab.state & kTabStateDisabled) colour = kDisabledLabelColour;
  if (colour == kDefaultColor) colour = VisualManager::Current().ButtonText();
  return colour & 0xFFFFFF;
}

COLORREF CCtrlTabEx::FaceColour(int index, bool selected) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  if (selected) {
    if (tab.selected_bk_colour != kDefaultColor) return tab.selected_bk_colour;
    return look_.clrSelectedTab != kDefaultColor ? look_.clrSelectedTab : 0xFFFFFF;
  }
  if (tab.bk_colour != kDefaultColor) return tab.bk_colour;
  return look_.clrTab;
}

// A selected tab is joined to the page area by a strip of its face colour over the row's frame
// line: three pixels past a tab at the top or the left, two past one at the right, and at the
// bottom the pixel past the tab and the tab's own last one. Along the row the strip starts one
// pixel into the tab, or `top_inset` pixels on a top row, where the styles' corners differ.
void CCtrlTabEx::DrawSelectedBridge(Canvas& dc, COLORREF face, const Rect& tab, const Rect& area,
                                    int top_inset) const {
  const TabRowAxes axes = Axes();
  COLORREF bridge_colour = face == kDefaultColor ? VisualManager::Current().TabFaceStart() : face;
  int past_tab = 3, into_tab = 0, along_inset = 1;
  if (axes.location() == kTabLocationBottom) {
    past_tab = 1;
    into_tab = 1;
  } else if (!axes.PageLiesAfter()) {
    past_tab = 2;
  }
  if (axes.location() == kTabLocationTop) along_inset = top_inset;
  const int edge = axes.InnerEdge(tab);
  const int inside = edge - axes.TowardsPage(into_tab);
  const int outside = edge + axes.TowardsPage(past_tab);
  Rect bridge = axes.FromAxes(axes.AlongStart(tab) + along_inset,
                              std::min(axes.AlongEnd(tab), axes.AlongEnd(area)),
                              std::min(inside, outside), std::max(inside, outside));
  dc.FillRect(bridge, bridge_colour & 0xFFFFFF);
}

void CCtrlTabEx::FillFace(Canvas& dc, const Rect& face, COLORREF colour,
                          std::span<const Point> polygon) const {
  const VisualManager& vm = VisualManager::Current();
  const TabRowAxes axes = Axes();
  COLORREF first, second;
  if (colour != kDefaultColor) {
    first = colour & 0xFFFFFF;
    second = Lighten(colour, 150);
  } else {
    first = vm.TabFaceStart();
    second = vm.TabFaceEnd();
  }
  if (!look_.bGradientTabs) second = first;
  // The first colour lies next to the page.
  Rect extent = face;
  int angle = axes.RunsDown() ? (axes.PageLiesAfter() ? 180 : 0) : 90;
  if (axes.location() == kTabLocationBottom) {
    std::swap(first, second);
    extent.top += 1;
  }
  if (!look_.bGradientTabs) extent = face;
  if (polygon.empty())
    dc.FillGradient(extent, first, second, angle);
  else
    dc.FillPolygonGradient(polygon, extent, first, second, angle);
}

void CCtrlTabEx::FillTabRowBackground(Canvas& dc, const Rect& rect) {
  if (background_painter_) {
    background_painter_->PaintRowBackground(*this, dc, rect);
    return;
  }
  const VisualManager& vm = VisualManager::Current();
  if (vm.ScreenBits() <= 8) {
    dc.FillRect(rect, vm.TabRowBackground());
    return;
  }
  // The second colour is computed before the first is replaced, so a default background gives
  // white as its partner.
  COLORREF second =
      look_.clrGradient != kDefaultColor ? look_.clrGradient : Lighten(look_.clrBackground, 120);
  COLORREF first =
      look_.clrBackground != kDefaultColor ? look_.clrBackground : vm.TabRowBackground();
  first &= 0xFFFFFF;
  second &= 0xFFFFFF;
  if (look_.bGradientBackground) {
    if (Axes().location() == kTabLocationBottom)
      dc.FillTwoColour(rect, first, second, true);
    else
      dc.FillTwoColour(rect, second, first, true);
  } else {
    dc.FillRect(rect, first);
  }
}

bool CCtrlTabEx::FillPageFrame(Canvas& dc, const Rect& rect) {
  if (VisualManager::Current().ScreenBits() <= 8) return false;
  COLORREF colour = GetTabSelectedBkColor(active_);
  if (colour == kDefaultColor) colour = look_.clrSelectedTab;
  if (colour == kDefaultColor) colour = 0xFFFFFF;
  colour &= 0xFFFFFF;
  COLORREF first = colour, second = Lighten(colour, 130);
  if (!Axes().PageLiesAfter()) std::swap(first, second);
  if (look_.bGradientTabs)
    dc.FillGradient(rect, first, second, 45);
  else
    dc.FillRect(rect, first);
  return true;
}

void CCtrlTabEx::Paint(Canvas& dc) {
  if (!created_) return;
  const VisualManager& vm = VisualManager::Current();
  const TabFrameColours frame = vm.TabFrame();
  const TabRowAxes axes = Axes();
  const Rect client = GetClientRect();
  const int border = GetBorder();

  dc.Save();
  dc.ExcludeRect(page_area_);
  bool frame_painted = FillPageFrame(dc, client);
  if (!frame_painted) dc.FillRect(client, frame.face);
  FillTabRowBackground(dc, RowRect());

  if (border > 0) {
    // The frame line runs round everything but the row.
    Rect framed = client;
    axes.OuterEdge(framed) = axes.InnerEdge(tab_area_);
    if (!framed.IsEmpty()) {
      Point outline[4] = {{framed.left, framed.top},
                          {framed.right - 1, framed.top},
                          {framed.right - 1, framed.bottom - 1},
                          {framed.left, framed.bottom - 1}};
      dc.PolygonOutline(outline, tabs_height_ > 0 ? frame.dark : frame.face);
    }
  }
  dc.Restore();

  if (tab_area_.Width() > 2 * border + 1 && tab_area_.Height() > 2 * border + 1) {
    dc.Save();
    Rect clip = tab_area_;
    clip.left -= 1;
    clip.right += 1;
    clip.top -= border;
    clip.bottom += border;
    dc.ClipRect(clip);
    for (int index = GetTabsNum() - 1; index >= 0; --index)
      if (index != active_ && tabs_[index]->visible) DrawTab(dc, index, false);
    if (active_ >= 0 && tabs_[active_]->visible) DrawTab(dc, active_, true);
    dc.Restore();
  }
  if (has_buttons_) {
    if (!back_.rect.IsEmpty()) DrawButton(dc, back_);
    if (!forward_.rect.IsEmpty()) DrawButton(dc, forward_);
  }
}

void CCtrlTabEx::DrawButton(Canvas& dc, const CCtrlTabExButton& button) {
  const VisualManager& vm = VisualManager::Current();
  if (vm.ScreenBits() <= 8) {
    dc.FillRect(button.rect, vm.Face());
  } else if (button.highlighted) {
    auto pair = button.pushed ? vm.PressedButton() : vm.HighlightedButton();
    if (look_.bGradientTabs && look_.bGradientBackground)
      dc.FillTwoColour(button.rect, pair.second, pair.first, true);
    else
      dc.FillRect(button.rect, pair.second);
  } else {
    // The button shows the row behind it.
    dc.Save();
    dc.ClipRect(button.rect);
    FillTabRowBackground(dc, RowRect());
    dc.Restore();
  }
  int glyph =
      (!button.enabled && button.disabled_glyph != 0) ? button.disabled_glyph : button.glyph;
  if (glyph >= 0)
    DrawTabGlyph(dc, glyph,
                 {button.rect.left + (button.rect.Width() - 9) / 2,
                  button.rect.top + (button.rect.Height() - 9) / 2},
                 button.colour_type);
}

void CCtrlTabEx::DrawTab(Canvas& dc, int index, bool selected) {
  const CCtrlTabExInfo& tab = *tabs_[index];
  if (!tab.visible) return;
  const TabRowAxes axes = Axes();
  if (axes.AlongStart(tab.rect) < axes.AlongStart(tab_area_)) return;
  if (style_ == kTabStyleOneNote && VisualManager::Current().ScreenBits() > 8)
    DrawTabOneNote(dc, index, selected);
  else if (style_ == kTabStylePageTab)
    DrawTabPageTab(dc, index, selected);
  else
    DrawTabRectangle(dc, index, selected);
}

std::vector<Point> CCtrlTabEx::ShapeOutline(const Rect& frame,
                                            std::initializer_list<Point> shape) const {
  // The points are given as (along, depth); none reaches past the end of the row.
  const TabRowAxes axes = Axes();
  std::vector<Point> points;
  points.reserve(shape.size());
  for (Point shape_point : shape) {
    Point point = axes.ShapePoint(frame, shape_point.x, shape_point.y);
    int& along = axes.Along(point);
    along = std::min(along, axes.AlongEnd(tab_area_));
    points.push_back(point);
  }
  return points;
}

Rect CCtrlTabEx::FromRowStart() const {
  // Everything from one pixel before the row's start on may be painted.
  const TabRowAxes axes = Axes();
  Rect rect = GetClientRect();
  axes.AlongStart(rect) = axes.AlongStart(tab_area_) - 1;
  return rect;
}

namespace {

Rect BoundsOf(const std::vector<Point>& points) {
  Rect bounds{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (const Point& point : points)
    bounds = Union(bounds, Rect{point.x, point.y, point.x + 1, point.y + 1});
  return bounds;
}

}  // namespace

// What the One Note and the Page-Tab painters work out for one tab.
struct CCtrlTabEx::ShapedTab {
  std::vector<Point> outline;
  Rect rect;          // the tab, grown when selected, which the strip to the page joins
  Rect content;       // where the image and the label go
  Rect outline_clip;  // what the outline, the strip and the label may cover
  int bridge_inset;   // see DrawSelectedBridge
  bool label_in_row;  // whether the label is kept inside the row as well
};

void CCtrlTabEx::PaintShapedTab(Canvas& dc, int index, bool selected, const ShapedTab& shape) {
  // The strip to the page and the label sit one pixel higher on a bottom row.
  Rect rect = shape.rect, content = shape.content;
  if (Axes().location() == kTabLocationBottom) {
    rect.Offset(0, -1);
    content.Offset(0, -1);
  }
  COLORREF face = FaceColour(index, selected);
  dc.Save();
  dc.ClipRect(FromRowStart());
  FillFace(dc, BoundsOf(shape.outline), face, shape.outline);
  dc.Restore();

  dc.Save();
  dc.ClipRect(shape.outline_clip);
  dc.PolygonOutline(shape.outline, VisualManager::Current().TabFrame().dark_shadow);
  if (selected) DrawSelectedBridge(dc, face, rect, tab_area_, shape.bridge_inset);
  if (shape.label_in_row) dc.ClipRect(tab_area_);
  DrawTabContent(dc, content, index, LabelColour(index, selected));
  dc.Restore();
}

// A One Note tab: a slanted head at its start, rounded corners at its end, and each tab laid
// over the next one's head. At the left and the right the tabs are plain with rounded corners.
void CCtrlTabEx::DrawTabOneNote(Canvas& dc, int index, bool selected) {
  const TabRowAxes axes = Axes();
  const bool side_row = axes.IsSideRow();
  const Rect& area = tab_area_;
  Rect rect = tabs_[index]->rect;
  // Nothing is drawn of a tab that shows less than ten pixels past the head of the tab before.
  const int head = (!selected && index != 0 && !side_row) ? axes.AcrossLength(rect) : 0;
  const int slack = side_row ? 0 : 10;
  if (!(axes.AlongEnd(area) >= axes.AlongStart(rect) + head + slack &&
        axes.AlongStart(area) < axes.AlongEnd(rect) - slack))
    return;
  if (selected && side_row) GrowSelectedTab(rect);
  ShapedTab shape{{}, rect, rect, FromRowStart(), 2, false};
  const int length = axes.AlongLength(rect);
  const int across = axes.AcrossLength(rect);
  const int sunk = selected ? 1 : 0;
  if (!side_row) {
    shape.outline = ShapeOutline(rect, {{0, across},
                                        {2, across - 1},
                                        {4, across - 2},
                                        {across, 2},
                                        {across + 4, 0},
                                        {length - 2, 0},
                                        {length, 2},
                                        {length, across + sunk}});
    // What the tab before covers of this tab's head is left alone.
    if (!selected && index != first_visible_) {
      Rect covered = area;
      axes.AlongEnd(covered) = axes.AlongStart(rect) + across - 10;
      if (!covered.IsEmpty())
        axes.AlongStart(shape.outline_clip) =
            std::max(axes.AlongStart(shape.outline_clip), axes.AlongEnd(covered));
    }
    axes.AlongStart(shape.content) = axes.AlongStart(rect) + across;
    axes.AlongEnd(shape.content) = std::min(axes.AlongEnd(rect), axes.AlongEnd(area) - 2);
  } else {
    // A tab at the right is laid out one pixel short of the window's edge, and its outline
    // takes that pixel back.
    Rect frame = rect;
    if (!axes.PageLiesAfter()) axes.OuterEdge(frame) += 1;
    const int wide = axes.AcrossLength(frame);
    shape.outline = ShapeOutline(frame, {{0, wide - 1 + sunk},
                                         {0, 2},
                                         {1, 1},
                                         {2, 0},
                                         {length - 2, 0},
                                         {length - 1, 1},
                                         {length, 2},
                                         {length, wide + sunk}});
  }
  PaintShapedTab(dc, index, selected, shape);
}

// A Page-Tab: rounded corners at both ends, tabs side by side.
void CCtrlTabEx::DrawTabPageTab(Canvas& dc, int index, bool selected) {
  const TabRowAxes axes = Axes();
  const Rect& area = tab_area_;
  Rect rect = tabs_[index]->rect;
  if (!(axes.AlongEnd(area) >= axes.AlongStart(rect) + 5 &&
        axes.AlongStart(area) < axes.AlongEnd(rect)))
    return;
  if (selected) GrowSelectedTab(rect);
  // The label uses the whole tab: the rounded corners take only a few pixels.
  ShapedTab shape{{}, rect, rect, FromRowStart(), 1, true};
  axes.AlongEnd(shape.content) = std::min(axes.AlongEnd(rect), axes.AlongEnd(area) - 2);
  // Tabs at both right locations are drawn one pixel wider at the window's edge.
  Rect frame = rect;
  if (axes.RunsDown() && !axes.PageLiesAfter()) axes.OuterEdge(frame) += 1;
  const int length = axes.AlongLength(frame);
  const int across = axes.AcrossLength(frame);
  const int sunk = selected ? 1 : 0;
  // clang-format off
  shape.outline = ShapeOutline(frame, {
      {0, across - 1 + sunk}, {0, 5}, {1, 4}, {1, 3}, {3, 1}, {4, 1}, {5, 0}, {6, 0},
      {length - 5, 0}, {length - 4, 1}, {length - 3, 1}, {length - 2, 2}, {length - 1, 3},
      {length - 1, 4}, {length, 5}, {length, across + sunk}});
  // clang-format on
  PaintShapedTab(dc, index, selected, shape);
}

// A Rectangle or Round Rectangle tab: lines along its far end and its outer edge and, on the
// first tab shown and the selected one, its near end; the side towards the page stays open.
void CCtrlTabEx::DrawTabRectangle(Canvas& dc, int index, bool selected) {
  const TabRowAxes axes = Axes();
  const Rect& area = tab_area_;
  Rect rect = tabs_[index]->rect;
  if (axes.AlongStart(rect) > axes.AlongEnd(area) || axes.AlongEnd(rect) <= axes.AlongStart(area))
    return;
  bool cut = false;
  if (axes.AlongEnd(rect) > axes.AlongEnd(area)) {
    axes.AlongEnd(rect) = axes.AlongEnd(area);
    cut = true;
  }
  if (selected) GrowSelectedTab(rect);
  const bool side_row = axes.IsSideRow();
  const int sunk = selected ? 1 : 0;
  const int round = style_ == kTabStyleRoundRectangle ? 1 : 0;
  const int corner = cut ? 0 : round;
  const bool first = selected || index == first_visible_;
  // A tab at the right is laid out one pixel short of the window's edge, and its outline
  // takes that pixel back.
  Rect outline = rect;
  if (side_row && !axes.PageLiesAfter()) axes.OuterEdge(outline) += 1;
  const int length = axes.AlongLength(outline);
  const int across = axes.AcrossLength(outline);
  const COLORREF pen = VisualManager::Current().TabFrame().dark_shadow;
  auto line = [&](int along_from, int depth_from, int along_to, int depth_to) {
    dc.Line(axes.ShapePoint(outline, along_from, depth_from),
            axes.ShapePoint(outline, along_to, depth_to), pen);
  };
  // The outer edge of a tab that is not first runs on under the tab before it; side-row tabs do
  // not overlap and keep a face of the same size whatever their place.
  line(length, across - 1 + sunk, length, 0);
  line(length - corner, 0, (first || side_row) ? 0 : -1, 0);
  if (first) line(0, round, 0, across + sunk);
  const bool face_reaches_page = first || axes.location() == kTabLocationLeft;
  Rect face = axes.ShapeRect(outline, (first || side_row) ? 1 : 0, length, 1,
                             across + (face_reaches_page ? 1 : 0));
  FillFace(dc, face, FaceColour(index, selected));
  DrawTabContent(dc, rect, index, LabelColour(index, selected));
}

void CCtrlTabEx::DrawTabContent(Canvas& dc, const Rect& rect, int index, COLORREF colour) {
  const CCtrlTabExInfo& tab = *tabs_[index];
  const int location = Axes().location();
  const Point image = GetTabImageSize(index);
  const bool has_image = image.x != 0 || image.y != 0;
  const int position = ImagePositionOf(tab);
  const bool enabled = (tab.state & kTabStateImageEnabled) != 0;
  const bool horizontal = !Axes().RunsDown();
  if (has_image) {
    if (horizontal ? rect.Width() < image.x + 4 : rect.Height() < image.y + 4) return;
  }

  // The font of this tab: bold for the selected one, underlined under the mouse.
  LOGFONT font;
  bool is_selected = index == active_;
  if (index == hot_ && underline_flyby_)
    font = (is_selected && bold_selected_) ? BoldUnderlineFont() : UnderlineFont();
  else if (is_selected && bold_selected_)
    font = BoldFont();
  else
    font = NormalFont();

  if (has_image) {
    int image_x = rect.left + (rect.Width() - image.x) / 2;
    int image_y = rect.top + (rect.Height() - image.y) / 2;
    if (!tab.icon_only) {
      int flat_position = position;
      if (location >= kTabLocationLeftVertical) {
        // Positions follow the reading direction: at 4 the label's left is the bottom, at 5
        // the top. The tables give the flat-row position that lands in the same place.
        static const int kAt4[5] = {0, 4, 3, 1, 2};
        static const int kAt5[5] = {0, 3, 4, 2, 1};
        const int* table = location == kTabLocationLeftVertical ? kAt4 : kAt5;
        flat_position = table[(position >= 0 && position <= 4) ? position : 0];
      }
      switch (flat_position) {
        case 1:
          image_x = rect.left + kTabContentMargin + (location == kTabLocationLeft ? 1 : 0);
          break;
        case 2:
          image_x = rect.right - kTabContentMargin - image.x;
          break;
        case 3:
          image_y = rect.top + kTabContentMargin;
          break;
        case 4:
          image_y = rect.bottom - kTabContentMargin - image.y;
          break;
        default:
          break;
      }
    }
    switch (tab.image_kind) {
      case kTabImageIcon:
        dc.DrawImage(tab.icon, image_x, image_y, !enabled);
        break;
      case kTabImageBitmap:
        dc.DrawImage(tab.bitmap, image_x, image_y, !enabled);
        break;
      case kTabImageListIndex:
        if (image_list_)
          dc.DrawImage(image_list_->Get(tab.image_index), image_x, image_y, !enabled);
        break;
      case kTabImageOwnerDrawn:
        if (image_painter_)
          image_painter_->DrawPageTabImage(*this, tab.owner_image_id, dc, image_x, image_y,
                                           tab.state & kTabStateImageEnabled, image_mode_);
        break;
      default:
        break;
    }
  }
  if (tab.icon_only) return;

  std::string label = Utf8Prefix(TruncateWithEllipsis(tab.label, max_label_length_), 259);
  Rect space = rect;
  TextAlign align = TextAlign::kCenter;
  int angle = 0;
  if (location <= kTabLocationRight) {
    if (position == 1 || position == 2) {
      if (has_image) {
        if (position == 1)
          space.left += image.x + 2 * kTabContentMargin;
        else
          space.right -= image.x + 2 * kTabContentMargin;
      } else {
        space.left += 2;
        space.right -= 2;
      }
    } else if (has_image) {
      if (position == 3)
        space.top += image.y + (horizontal ? kTabContentMargin : 2 * kTabContentMargin);
      else
        space.bottom -= image.y + (horizontal ? kTabContentMargin : 2 * kTabContentMargin);
    }
    if (!horizontal && text_align_ != TA_CENTER) {
      bool left = text_align_ == TA_LEFT;
      align = left ? TextAlign::kLeft : TextAlign::kRight;
      space = Rect{rect.left, space.top, rect.right, space.bottom};
      if (left)
        space.left = rect.left + ((has_image && position == 1) ? image.x + 2 * kTabContentMargin
                                                               : kTabContentMargin);
      else
        space.right = rect.right - ((has_image && position == 2) ? image.x + 2 * kTabContentMargin
                                                                 : kTabContentMargin);
    }
  } else {
    angle = location == kTabLocationLeftVertical ? 90 : 270;
    if (position == 1 || position == 2) {
      // At 4 position 1 is at the bottom, at 5 at the top.
      bool image_at_bottom = (location == kTabLocationLeftVertical) == (position == 1);
      if (has_image) {
        if (image_at_bottom)
          space.bottom -= image.y + 2 * kTabContentMargin;
        else
          space.top += image.y + 2 * kTabContentMargin;
      } else {
        space.top += 2;
        space.bottom -= 2;
      }
    }
  }
  int room = angle == 0 ? space.Width() : space.Height();
  std::string fitted = FitTextWithEllipsis(dc.metrics(), font, label, room);
  if (fitted.empty()) return;
  dc.DrawText(font, fitted, space, align, angle, colour);
}
