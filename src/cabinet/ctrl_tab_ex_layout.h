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
