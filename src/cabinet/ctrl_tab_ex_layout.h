#pragma once

// The records of the tab window's model: its locations, styles and states, the appearance
// record, the query and update record of a tab, a tab itself and a scroll button; and the
// geometry of a row at its six locations.

#include <cstdint>
#include <string>

#include "platform/drawing.h"
#include "platform/tab_window.h"

inline constexpr int TA_LEFT = 0;
inline constexpr int TA_RIGHT = 2;
inline constexpr int TA_CENTER = 6;

// Locations of the tab row.
enum : int {
  kTabLocationBottom = 0,
  kTabLocationTop = 1,
  kTabLocationLeft = 2,
  kTabLocationRight = 3,
  kTabLocationLeftVertical = 4,
  kTabLocationRightVertical = 5,
};
// Tab styles.
enum : int {
  kTabStyleOneNote = 4,
  kTabStyleRectangle = 5,
  kTabStyleRoundRectangle = 6,
  kTabStylePageTab = 7,
};

// Tab state bits: the image is drawn normally, and the tab is disabled.
inline constexpr unsigned kTabStateImageEnabled = 0x8000;
inline constexpr unsigned kTabStateDisabled = 0x4000;
inline constexpr COLORREF kDisabledLabelColour = 0xC0C0C0;

// Image kinds of a tab.
enum : int {
  kTabImageNone = 0,
  kTabImageIcon = 1,
  kTabImageBitmap = 2,
  kTabImageListIndex = 3,
  kTabImageOwnerDrawn = 4,
};

// The appearance of one tab window, exchanged as a whole.
struct CtrlTabExSettings {
  int nStyle = kTabStyleOneNote;
  int nLocation = kTabLocationBottom;
  int nMargin = 2;
  COLORREF clrBackground = kDefaultColor;
  COLORREF clrGradient = kDefaultColor;
  COLORREF clrTab = kDefaultColor;
  COLORREF clrSelectedTab = kDefaultColor;
  COLORREF clrText = kDefaultColor;
  COLORREF clrSelectedText = kDefaultColor;
  COLORREF clrFlyby = kDefaultColor;
  int bBoldSelected = 1;
  int bUnderlineFlyby = 1;
  int bGradientBackground = 0;
  int bGradientTabs = 1;
  LOGFONT lfFont{};
  int nImageMode = 0;
  int nImagePosition = 1;
  int nTextAlign = TA_CENTER;
  int nMaxLabelLength = -1;
};

// Mask bits of CtrlTabExItem.
inline constexpr unsigned CTIF_TEXT = 0x1;
inline constexpr unsigned CTIF_TOOLTIP = 0x2;
inline constexpr unsigned CTIF_IMAGE = 0x4;
inline constexpr unsigned CTIF_STATE = 0x8;
inline constexpr unsigned CTIF_PARAM = 0x10;
inline constexpr unsigned CTIF_CLRTAB = 0x20;
inline constexpr unsigned CTIF_CLRTEXT = 0x40;
inline constexpr unsigned CTIF_CLRSELTAB = 0x80;
inline constexpr unsigned CTIF_CLRSELTEXT = 0x100;
inline constexpr unsigned CTIF_CLRFLYBY = 0x200;

// The query and update record of one tab. Texts are whole strings rather than caller buffers.
// With CTIF_IMAGE, nImageValue is the image-list index (kind 3) or the owner image id (kind 4);
// kinds 1 and 2 carry their picture in `image`.
struct CtrlTabExItem {
  unsigned uMask = 0;
  unsigned uState = 0;
  unsigned uStateMask = 0;
  std::string text;
  std::string tooltip;
  COLORREF clrTab = kDefaultColor;
  COLORREF clrText = kDefaultColor;
  COLORREF clrSelectedTab = kDefaultColor;
  COLORREF clrSelectedText = kDefaultColor;
  COLORREF clrFlyby = kDefaultColor;
  int nImagePosition = 0;
  int nImageKind = 0;
  intptr_t lParam = 0;
  intptr_t nImageValue = 0;
  Glib::RefPtr<Gdk::Pixbuf> image;
};

// One tab.
struct CCtrlTabExInfo {
  std::string label;
  int image_index = -1;
  Glib::RefPtr<Gdk::Pixbuf> icon;
  Rect rect;
  bool visible = true;
  WeakWidget page;  // not owned; the program's rows carry none
  bool icon_only = false;
  int id = 0;
  COLORREF text_colour = kDefaultColor;
  COLORREF bk_colour = kDefaultColor;
  bool always_show_tooltip = true;
  bool detachable = false;
  int full_extent = 0;
  Rect tooltip_rect;
  int image_position = 0;  // 0: the control's
  int image_kind = kTabImageListIndex;
  intptr_t owner_image_id = 0;
  COLORREF selected_bk_colour = kDefaultColor;
  COLORREF selected_text_colour = kDefaultColor;
  COLORREF flyby_colour = kDefaultColor;
  unsigned state = kTabStateImageEnabled;
  intptr_t data = 0;
  std::string tooltip;
  Glib::RefPtr<Gdk::Pixbuf> bitmap;
};

// Image and text margins inside a tab.
inline constexpr int kTabContentMargin = 4;

// A scroll button of a tab row. It lives inside the row's widget rather than as a window.
struct CCtrlTabExButton {
  Rect rect;
  bool enabled = false;
  bool highlighted = false;
  bool pushed = false;
  int glyph = -1;
  int disabled_glyph = 0;
  int colour_type = 0;
  std::string tooltip;
  void SetGlyph(int glyph_index, int colour, int disabled) {
    glyph = glyph_index;
    colour_type = colour;
    disabled_glyph = disabled;
  }
};

// The geometry of a row of tabs at one of the six locations. The layout and the painters speak
// of the row alone and this maps what they say to x and y, once for all six locations:
// - "along" the row runs with its tabs (x at the top and the bottom, y at the other four), and
//   "across" it runs from the window's edge to the page;
// - a rectangle's "outer" edge is the one at the window's edge, its "inner" edge the one that
//   faces the page;
// - a shape is described as it stands on a top row, in "shape coordinates" within a frame:
//   `along` pixels from the frame's start and `depth` pixels in from its outer edge. At the
//   bottom and at the right the shape comes out mirrored pixel for pixel, at the four side
//   locations turned.
// A location outside the six is treated as the bottom.
class TabRowAxes {
 public:
  explicit TabRowAxes(int location);

  int location() const { return location_; }
  // Whether the row runs down the window: at every location but the top and the bottom.
  bool RunsDown() const { return runs_down_; }
  // Whether the row stands at the left or the right with its labels written across it.
  bool IsSideRow() const { return location_ == kTabLocationLeft || location_ == kTabLocationRight; }
  // Whether the page lies after the row across it: at the top and at the two left locations.
  bool PageLiesAfter() const { return page_lies_after_; }
  // `distance` as a signed step across the row towards the page.
  int TowardsPage(int distance) const { return page_lies_after_ ? distance : -distance; }

  // A point's and a rectangle's coordinates along and across the row; the forms that take a
  // non-const rectangle or point give the coordinate itself, to be moved or set.
  int Along(const Point& point) const { return runs_down_ ? point.y : point.x; }
  int& Along(Point& point) const { return runs_down_ ? point.y : point.x; }
  int Across(const Point& point) const { return runs_down_ ? point.x : point.y; }
  int AlongStart(const Rect& rect) const { return runs_down_ ? rect.top : rect.left; }
  int& AlongStart(Rect& rect) const { return runs_down_ ? rect.top : rect.left; }
  int AlongEnd(const Rect& rect) const { return runs_down_ ? rect.bottom : rect.right; }
  int& AlongEnd(Rect& rect) const { return runs_down_ ? rect.bottom : rect.right; }
  int AcrossStart(const Rect& rect) const { return runs_down_ ? rect.left : rect.top; }
  int AcrossEnd(const Rect& rect) const { return runs_down_ ? rect.right : rect.bottom; }
  int AlongLength(const Rect& rect) const { return AlongEnd(rect) - AlongStart(rect); }
  int AcrossLength(const Rect& rect) const { return AcrossEnd(rect) - AcrossStart(rect); }
  int OuterEdge(const Rect& rect) const;
  int& OuterEdge(Rect& rect) const;
  int InnerEdge(const Rect& rect) const;
  int& InnerEdge(Rect& rect) const;

  // The rectangle that spans the given coordinates along and across the row.
  Rect FromAxes(int along_start, int along_end, int across_start, int across_end) const;

  // The pixel at shape coordinates (`along`, `depth`) of `frame`.
  Point ShapePoint(const Rect& frame, int along, int depth) const;
  // The rectangle of `frame` that spans shape coordinates [along_start, along_end) and
  // [depth_start, depth_end): the pixels ShapePoint gives for them.
  Rect ShapeRect(const Rect& frame, int along_start, int along_end, int depth_start,
                 int depth_end) const;

 private:
  int location_;
  bool runs_down_;
  bool page_lies_after_;
};
