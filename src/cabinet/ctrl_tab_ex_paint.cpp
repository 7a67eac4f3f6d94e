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
  Rect row = GetClientRect();
  switch (location_) {
    case kTabLocationBottom:
      row.top = tab_area_.top;
      break;
    case kTabLocationTop:
      row.bottom = tab_area_.bottom;
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      row.right = tab_area_.right;
      break;
    default:
      row.left = tab_area_.left;
      break;
  }
  return row;
}

COLORREF CCtrlTabEx::LabelColour(int index, bool selected) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  COLORREF c;
  if (index == hot_ && underline_flyby_)
    c = tab.flyby_colour != kDefaultColor ? tab.flyby_colour : look_.clrFlyby;
  else if (selected)
    c = tab.selected_text_colour != kDefaultColor ? tab.selected_text_colour
                                                  : look_.clrSelectedText;
  else
    c = tab.text_colour != kDefaultColor ? tab.text_colour : look_.clrText;
  if (tab.state & kTabStateDisabled) c = kDisabledLabelColour;
  if (c == kDefaultColor) c = VisualManager::Current().ButtonText();
  return c & 0xFFFFFF;
}

COLORREF CCtrlTabEx::FaceColour(int index, bool selected, bool* from_tab) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  if (from_tab) *from_tab = false;
  if (selected) {
    if (tab.selected_bk_colour != kDefaultColor) {
      if (from_tab) *from_tab = true;
      return tab.selected_bk_colour;
    }
    return look_.clrSelectedTab != kDefaultColor ? look_.clrSelectedTab : 0xFFFFFF;
  }
  if (tab.bk_colour != kDefaultColor) {
    if (from_tab) *from_tab = true;
    return tab.bk_colour;
  }
  return look_.clrTab;
}

// A selected tab stands out of its row by two pixels on the side away from the page and one
// pixel along the row on either side.
void CCtrlTabEx::GrowSelectedTab(Rect& r, bool horizontal) const {
  switch (location_) {
    case kTabLocationBottom:
      r.bottom += 2;
      break;
    case kTabLocationTop:
      r.top -= 2;
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      r.left -= 2;
      break;
    default:
      r.right += 2;
      break;
  }
  if (horizontal) {
    r.left -= 1;
    r.right += 1;
  } else {
    r.top -= 1;
    r.bottom += 1;
  }
}

// A selected tab is joined to the page area by a strip of its face colour over the row's
// edge. `top_inset` is how far the strip starts inside the tab's left edge on a top row, where
// the styles' corners differ.
void CCtrlTabEx::DrawSelectedBridge(Canvas& dc, COLORREF face, int L, int T, int R, int B,
                                    const Rect& area, int top_inset) const {
  COLORREF bridge_colour = face == kDefaultColor ? VisualManager::Current().TabFaceStart() : face;
  Rect bridge;
  switch (location_) {
    case kTabLocationTop:
      bridge = Rect{L + top_inset, B, std::min(R, area.right), B + 3};
      break;
    case kTabLocationBottom:
      bridge = Rect{L + 1, T - 1, std::min(R, area.right), T + 1};
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      bridge = Rect{R, T + 1, R + 3, std::min(B, area.bottom)};
      break;
    default:
      bridge = Rect{L - 2, T + 1, L, std::min(B, area.bottom)};
      break;
  }
  dc.FillRect(bridge, bridge_colour & 0xFFFFFF);
}

void CCtrlTabEx::FillFace(Canvas& dc, const Rect& face, COLORREF colour,
                          std::span<const Point> polygon) const {
  const VisualManager& vm = VisualManager::Current();
  COLORREF first, second;
  if (colour != kDefaultColor) {
    first = colour & 0xFFFFFF;
    second = Lighten(colour, 150);
  } else {
    first = vm.TabFaceStart();
    second = vm.TabFaceEnd();
  }
  if (!look_.bGradientTabs) second = first;
  Rect r = face;
  int angle;
  switch (location_) {
    case kTabLocationBottom:
      std::swap(first, second);
      r.top += 1;
      angle = 90;
      break;
    case kTabLocationTop:
      angle = 90;
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      angle = 180;
      break;
    default:
      angle = 0;
      break;
  }
  if (!look_.bGradientTabs) r = face;
  if (polygon.empty())
    dc.FillGradient(r, first, second, angle);
  else
    dc.FillPolygonGradient(polygon, r, first, second, angle);
}

void CCtrlTabEx::FillTabRowBackground(Canvas& dc, const Rect& rect) {
  if (background_painter_) {
    background_painter_(this, dc, rect, background_user_);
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
    if (location_ == kTabLocationBottom)
      dc.FillTwoColour(rect, first, second, true);
    else
      dc.FillTwoColour(rect, second, first, true);
  } else {
    dc.FillRect(rect, first);
  }
}

bool CCtrlTabEx::FillPageFrame(Canvas& dc, const Rect& rect) {
  if (VisualManager::Current().ScreenBits() <= 8) return false;
  COLORREF c = GetTabSelectedBkColor(active_);
  if (c == kDefaultColor) c = look_.clrSelectedTab;
  if (c == kDefaultColor) c = 0xFFFFFF;
  c &= 0xFFFFFF;
  COLORREF first = c, second = Lighten(c, 130);
  if (location_ == kTabLocationBottom || location_ == kTabLocationRight ||
      location_ == kTabLocationRightVertical)
    std::swap(first, second);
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
  const Rect client = GetClientRect();
  const int border = GetBorder();

  dc.Save();
  dc.ExcludeRect(page_area_);
  bool frame_painted = FillPageFrame(dc, client);
  if (!frame_painted) dc.FillRect(client, frame.face);
  FillTabRowBackground(dc, RowRect());

  if (border > 0) {
    Rect fr = client;
    switch (location_) {
      case kTabLocationBottom:
        fr.bottom = tab_area_.top;
        break;
      case kTabLocationTop:
        fr.top = tab_area_.bottom;
        break;
      case kTabLocationLeft:
      case kTabLocationLeftVertical:
        fr.left = tab_area_.right;
        break;
      default:
        fr.right = tab_area_.left;
        break;
    }
    if (!fr.IsEmpty()) {
      Point outline[4] = {{fr.left, fr.top},
                          {fr.right - 1, fr.top},
                          {fr.right - 1, fr.bottom - 1},
                          {fr.left, fr.bottom - 1}};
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
    for (int i = GetTabsNum() - 1; i >= 0; --i)
      if (i != active_ && tabs_[i]->visible) DrawTab(dc, i, false);
    if (active_ >= 0 && tabs_[active_]->visible) DrawTab(dc, active_, true);
    dc.Restore();
  }
  if (has_buttons_) {
    if (!back_.rect.IsEmpty()) DrawButton(dc, back_);
    if (!forward_.rect.IsEmpty()) DrawButton(dc, forward_);
  }
}

void CCtrlTabEx::DrawButton(Canvas& dc, const CCtrlTabExButton& b) {
  const VisualManager& vm = VisualManager::Current();
  if (vm.ScreenBits() <= 8) {
    dc.FillRect(b.rect, vm.Face());
  } else if (b.highlighted) {
    auto pair = b.pushed ? vm.PressedButton() : vm.HighlightedButton();
    if (look_.bGradientTabs && look_.bGradientBackground)
      dc.FillTwoColour(b.rect, pair.second, pair.first, true);
    else
      dc.FillRect(b.rect, pair.second);
  } else {
    // The button shows the row behind it.
    dc.Save();
    dc.ClipRect(b.rect);
    FillTabRowBackground(dc, RowRect());
    dc.Restore();
  }
  int glyph = (!b.enabled && b.disabled_glyph != 0) ? b.disabled_glyph : b.glyph;
  if (glyph >= 0)
    DrawTabGlyph(dc, glyph,
                 {b.rect.left + (b.rect.Width() - 9) / 2, b.rect.top + (b.rect.Height() - 9) / 2},
                 b.colour_type);
}

void CCtrlTabEx::DrawTab(Canvas& dc, int index, bool selected) {
  const CCtrlTabExInfo& tab = *tabs_[index];
  if (!tab.visible) return;
  int start = IsVertical() ? tab.rect.top : tab.rect.left;
  int area_start = IsVertical() ? tab_area_.top : tab_area_.left;
  if (start < area_start) return;
  drawing_index_ = index;
  if (style_ == kTabStyleOneNote && VisualManager::Current().ScreenBits() > 8)
    DrawTabOneNote(dc, index, selected);
  else if (style_ == kTabStylePageTab)
    DrawTabStyle7(dc, index, selected);
  else
    DrawTabRectangle(dc, index, selected);
  drawing_index_ = -1;
}

namespace {

// Applies the mirror and edge rules shared by the One Note and the Page-Tab painters.
bool FinishPolygon(std::vector<Point>& pts, int location, const Rect& r, const Rect& area) {
  bool cut = false;
  for (Point& p : pts) {
    if (location == kTabLocationBottom) p.y = r.top + r.bottom - p.y;
    if (location == kTabLocationRightVertical) p.x = r.left + r.right - p.x - 1;
    if (location <= kTabLocationTop) {
      if (p.x > area.right) {
        p.x = area.right;
        cut = true;
      }
    } else if (p.y > area.bottom) {
      p.y = area.bottom;
      cut = true;
    }
  }
  return cut;
}

Rect BoundsOf(const std::vector<Point>& pts) {
  Rect b{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
  for (const Point& p : pts) b = Union(b, Rect{p.x, p.y, p.x + 1, p.y + 1});
  return b;
}

}  // namespace

void CCtrlTabEx::DrawTabOneNote(Canvas& dc, int index, bool selected) {
  const Rect& area = tab_area_;
  Rect r = tabs_[index]->rect;
  {
    int h = r.Height(), w = r.Width();
    if (location_ <= kTabLocationTop) {
      int k = (!selected && index != 0) ? h : 0;
      if (!(area.right >= r.left + k + 10 && area.left < r.right - 10)) return;
    } else if (location_ >= kTabLocationLeftVertical) {
      int k = (!selected && index != 0) ? w : 0;
      if (!(area.bottom >= r.top + k + 10 && area.top < r.bottom - 10)) return;
    } else if (!(area.bottom >= r.top && area.top < r.bottom)) {
      return;
    }
  }
  if (location_ == kTabLocationBottom) r.Offset(0, -1);
  if (selected && location_ == kTabLocationLeft) {
    r.left -= 2;
    r.top -= 1;
    r.bottom += 1;
  } else if (selected && location_ == kTabLocationRight) {
    r.right += 2;
    r.top -= 1;
    r.bottom += 1;
  }
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const int h = B - T, w = R - L, s = selected ? 1 : 0;
  std::vector<Point> pts;
  switch (location_) {
    case kTabLocationBottom:
    case kTabLocationTop:
      pts = {{L, B},         {L + 2, B - 1}, {L + 4, B - 2}, {L + h, T + 2},
             {L + h + 4, T}, {R - 2, T},     {R, T + 2},     {R, B + s}};
      break;
    case kTabLocationLeft:
      pts = {{R - 1 + s, T}, {L + 2, T},     {L + 1, T + 1}, {L, T + 2},
             {L, B - 2},     {L + 1, B - 1}, {L + 2, B},     {R + s, B}};
      break;
    case kTabLocationRight:
      pts = {{L - s, T}, {R - 2, T},     {R - 1, T + 1}, {R, T + 2},
             {R, B - 2}, {R - 1, B - 1}, {R - 2, B},     {L - 1 - s, B}};
      break;
    default:
      pts = {{R, T},         {R - 1, T + 2}, {R - 2, T + 4}, {L + 2, T + w},
             {L, T + w + 4}, {L, B - 2},     {L + 2, B},     {R + s, B}};
      break;
  }
  FinishPolygon(pts, location_, r, area);

  bool horizontal = location_ <= kTabLocationTop;
  bool head_row = horizontal || location_ >= kTabLocationLeftVertical;
  // Everything from the row's start on (one pixel before it) may be painted.
  const Rect client = GetClientRect();
  Rect from_start = horizontal ? Rect{area.left - 1, client.top, client.right, client.bottom}
                               : Rect{client.left, area.top - 1, client.right, client.bottom};
  Rect covered;
  if (!selected && index != first_visible_ && head_row) {
    covered = horizontal ? Rect{area.left, area.top, L + h - 10, area.bottom}
                         : Rect{area.left, area.top, area.right, T + w - 10};
  }

  COLORREF face = FaceColour(index, selected, nullptr);
  dc.Save();
  dc.ClipRect(from_start);
  FillFace(dc, BoundsOf(pts), face, pts);
  dc.Restore();

  dc.Save();
  if (!covered.IsEmpty()) {
    // What the tab before covers is left alone; it is the start of the row's remaining part.
    if (horizontal)
      from_start.left = std::max(from_start.left, covered.right);
    else
      from_start.top = std::max(from_start.top, covered.bottom);
  }
  dc.ClipRect(from_start);
  dc.PolygonOutline(pts, VisualManager::Current().TabFrame().dark_shadow);
  if (selected) DrawSelectedBridge(dc, face, L, T, R, B, area, 2);
  Rect content = r;
  if (horizontal) {
    content.left = L + h;
    content.right = std::min(R, area.right - 2);
  } else if (location_ >= kTabLocationLeftVertical) {
    content.top = T + w;
    content.bottom = std::min(B, area.bottom - 2);
  }
  DrawTabContent(dc, content, index, selected, LabelColour(index, selected));
  dc.Restore();
}

void CCtrlTabEx::DrawTabStyle7(Canvas& dc, int index, bool selected) {
  const Rect& area = tab_area_;
  Rect r = tabs_[index]->rect;
  bool horizontal = location_ <= kTabLocationTop;
  if (horizontal) {
    if (!(area.right >= r.left + 5 && area.left < r.right)) return;
  } else if (!(area.bottom >= r.top + 5 && area.top < r.bottom)) {
    return;
  }
  if (location_ == kTabLocationBottom) r.Offset(0, -1);
  if (selected) GrowSelectedTab(r, horizontal);
  const int L = r.left, T = r.top, R = r.right, B = r.bottom, s = selected ? 1 : 0;
  std::vector<Point> pts;
  if (horizontal) {
    pts = {{L, B - 1 + s}, {L, T + 5},     {L + 1, T + 4}, {L + 1, T + 3},
           {L + 3, T + 1}, {L + 4, T + 1}, {L + 5, T},     {L + 6, T},
           {R - 5, T},     {R - 4, T + 1}, {R - 3, T + 1}, {R - 2, T + 2},
           {R - 1, T + 3}, {R - 1, T + 4}, {R, T + 5},     {R, B + s}};
  } else if (location_ == kTabLocationLeft || location_ == kTabLocationLeftVertical) {
    pts = {{R - 1 + s, T}, {L + 5, T},     {L + 4, T + 1}, {L + 3, T + 1},
           {L + 1, T + 3}, {L + 1, T + 4}, {L, T + 5},     {L, T + 6},
           {L, B - 5},     {L + 1, B - 4}, {L + 1, B - 3}, {L + 2, B - 2},
           {L + 3, B - 1}, {L + 4, B - 1}, {L + 5, B},     {R + s, B}};
  } else {
    pts = {{L - s, T},     {R - 5, T},     {R - 4, T + 1}, {R - 3, T + 1},
           {R - 1, T + 3}, {R - 1, T + 4}, {R, T + 5},     {R, T + 6},
           {R, B - 5},     {R - 1, B - 4}, {R - 1, B - 3}, {R - 2, B - 2},
           {R - 3, B - 1}, {R - 4, B - 1}, {R - 5, B},     {L - 1 - s, B}};
  }
  // The mirror at location 5 is already in the list above.
  int mirror_location = location_ == kTabLocationRightVertical ? kTabLocationRight : location_;
  FinishPolygon(pts, mirror_location, r, area);

  const Rect client = GetClientRect();
  Rect from_start = horizontal ? Rect{area.left - 1, client.top, client.right, client.bottom}
                               : Rect{client.left, area.top - 1, client.right, client.bottom};
  COLORREF face = FaceColour(index, selected, nullptr);
  dc.Save();
  dc.ClipRect(from_start);
  FillFace(dc, BoundsOf(pts), face, pts);
  dc.Restore();

  dc.Save();
  dc.ClipRect(from_start);
  dc.PolygonOutline(pts, VisualManager::Current().TabFrame().dark_shadow);
  if (selected) DrawSelectedBridge(dc, face, L, T, R, B, area, 1);
  // The label uses the whole tab: the rounded corners take only a few pixels.
  Rect content = r;
  if (horizontal)
    content.right = std::min(R, area.right - 2);
  else
    content.bottom = std::min(B, area.bottom - 2);
  dc.ClipRect(area);
  DrawTabContent(dc, content, index, selected, LabelColour(index, selected));
  dc.Restore();
}

void CCtrlTabEx::DrawTabRectangle(Canvas& dc, int index, bool selected) {
  const Rect& area = tab_area_;
  Rect r = tabs_[index]->rect;
  const bool horizontal = location_ <= kTabLocationTop;
  bool cut = false;
  if (horizontal) {
    if (r.left > area.right || r.right <= area.left) return;
    if (r.right > area.right) {
      r.right = area.right;
      cut = true;
    }
  } else {
    if (r.top > area.bottom || r.bottom <= area.top) return;
    if (r.bottom > area.bottom) {
      r.bottom = area.bottom;
      cut = true;
    }
  }
  if (selected) GrowSelectedTab(r, horizontal);
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const int s = selected ? 1 : 0;
  const int rr = style_ == kTabStyleRoundRectangle ? 1 : 0;
  const int c = cut ? 0 : rr;
  const bool first = selected || index == first_visible_;
  const COLORREF pen = VisualManager::Current().TabFrame().dark_shadow;
  Rect face;
  auto line = [&](int x0, int y0, int x1, int y1) { dc.Line({x0, y0}, {x1, y1}, pen); };
  switch (location_) {
    case kTabLocationBottom:
      line(R, T - s, R, B - 1);
      if (first) {
        line(R - c, B - 1, L, B - 1);
        line(L, B - 1 - rr, L, T - 1 - s);
        face = Rect{L + 1, T - 1, R, B - 1};
      } else {
        line(R - c, B - 1, L - 1, B - 1);
        face = Rect{L, T, R, B - 1};
      }
      break;
    case kTabLocationTop:
      line(R, B - 1 + s, R, T);
      if (first) {
        line(R - c, T, L, T);
        line(L, T + rr, L, B + s);
        face = Rect{L + 1, T + 1, R, B + 1};
      } else {
        line(R - c, T, L - 1, T);
        face = Rect{L, T + 1, R, B};
      }
      break;
    case kTabLocationLeft:
      line(R - 1 + s, B, L, B);
      line(L, B - c, L, T);
      if (first) line(L + rr, T, R + s, T);
      face = Rect{L + 1, T + 1, R + 1, B};
      break;
    case kTabLocationRight:
      line(L - s, B, R, B);
      line(R, B - c, R, T);
      if (first) {
        line(R - rr, T, L - 1 - s, T);
        face = Rect{L - 1, T + 1, R, B};
      } else {
        face = Rect{L, T + 1, R, B};
      }
      break;
    case kTabLocationLeftVertical:
      line(R - 1 + s, B, L, B);
      if (first) {
        line(L, B - c, L, T);
        line(L + rr, T, R + s, T);
        face = Rect{L + 1, T + 1, R + 1, B};
      } else {
        line(L, B - c, L, T - 1);
        face = Rect{L + 1, T, R, B};
      }
      break;
    default:
      line(L - s, B, R - 1, B);
      if (first) {
        line(R - 1, B - c, R - 1, T);
        line(R - 1 - rr, T, L - 1 - s, T);
        face = Rect{L - 1, T + 1, R - 1, B};
      } else {
        line(R - 1, B - c, R - 1, T - 1);
        face = Rect{L, T, R - 1, B};
      }
      break;
  }
  FillFace(dc, face, FaceColour(index, selected, nullptr));
  DrawTabContent(dc, r, index, selected, LabelColour(index, selected));
}

void CCtrlTabEx::DrawTabContent(Canvas& dc, const Rect& rect, int index, bool selected,
                                COLORREF colour) {
  (void)selected;
  const CCtrlTabExInfo& tab = *tabs_[index];
  const Point img = GetTabImageSize(index);
  const bool has_image = img.x != 0 || img.y != 0;
  const int pos = ImagePositionOf(tab);
  const bool enabled = (tab.state & kTabStateImageEnabled) != 0;
  const bool horizontal = location_ <= kTabLocationTop;
  if (has_image) {
    if (horizontal ? rect.Width() < img.x + 4 : rect.Height() < img.y + 4) return;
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
    int ix = rect.left + (rect.Width() - img.x) / 2;
    int iy = rect.top + (rect.Height() - img.y) / 2;
    if (!tab.icon_only) {
      int p = pos;
      if (location_ >= kTabLocationLeftVertical) {
        // Positions follow the reading direction: at 4 the label's left is the bottom, at 5
        // the top. The tables give the flat-row position that lands in the same place.
        static const int kAt4[5] = {0, 4, 3, 1, 2};
        static const int kAt5[5] = {0, 3, 4, 2, 1};
        p = (location_ == kTabLocationLeftVertical ? kAt4 : kAt5)[(p >= 0 && p <= 4) ? p : 0];
      }
      switch (p) {
        case 1:
          ix = rect.left + kTabContentMargin + (location_ == kTabLocationLeft ? 1 : 0);
          break;
        case 2:
          ix = rect.right - kTabContentMargin - img.x;
          break;
        case 3:
          iy = rect.top + kTabContentMargin;
          break;
        case 4:
          iy = rect.bottom - kTabContentMargin - img.y;
          break;
        default:
          break;
      }
    }
    switch (tab.image_kind) {
      case kTabImageIcon:
        dc.DrawImage(tab.icon, ix, iy, !enabled);
        break;
      case kTabImageBitmap:
        dc.DrawImage(tab.bitmap, ix, iy, !enabled);
        break;
      case kTabImageListIndex:
        if (image_list_) dc.DrawImage(image_list_->Get(tab.image_index), ix, iy, !enabled);
        break;
      case kTabImageOwnerDrawn:
        if (image_draw_)
          image_draw_(this, image_user_, tab.owner_image_id, dc, ix, iy,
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
  if (location_ <= kTabLocationRight) {
    if (pos == 1 || pos == 2) {
      if (has_image) {
        if (pos == 1)
          space.left += img.x + 2 * kTabContentMargin;
        else
          space.right -= img.x + 2 * kTabContentMargin;
      } else {
        space.left += 2;
        space.right -= 2;
      }
    } else if (has_image) {
      if (pos == 3)
        space.top += img.y + (horizontal ? kTabContentMargin : 2 * kTabContentMargin);
      else
        space.bottom -= img.y + (horizontal ? kTabContentMargin : 2 * kTabContentMargin);
    }
    if (!horizontal && text_align_ != TA_CENTER) {
      bool left = text_align_ == TA_LEFT;
      align = left ? TextAlign::kLeft : TextAlign::kRight;
      space = Rect{rect.left, space.top, rect.right, space.bottom};
      if (left)
        space.left = rect.left +
                     ((has_image && pos == 1) ? img.x + 2 * kTabContentMargin : kTabContentMargin);
      else
        space.right = rect.right -
                      ((has_image && pos == 2) ? img.x + 2 * kTabContentMargin : kTabContentMargin);
    }
  } else {
    angle = location_ == kTabLocationLeftVertical ? 90 : 270;
    if (pos == 1 || pos == 2) {
      // At 4 position 1 is at the bottom, at 5 at the top.
      bool image_at_bottom = (location_ == kTabLocationLeftVertical) == (pos == 1);
      if (has_image) {
        if (image_at_bottom)
          space.bottom -= img.y + 2 * kTabContentMargin;
        else
          space.top += img.y + 2 * kTabContentMargin;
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
