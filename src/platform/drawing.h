#pragma once

// Drawing services of the tab controls: colours in the stored 0x00BBGGRR form, rectangles with
// exclusive right and bottom edges, text measurement, a small canvas that the painters draw on
// (cairo underneath, Pango for text) and the visual manager that supplies the colour sets of the
// two visual styles.

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/byte_archive.h"

// A colour as stored: red in the low byte, then green, then blue. kDefaultColor (-1) means "the
// default colour" wherever a colour can be left unset.
using COLORREF = uint32_t;
inline constexpr COLORREF kDefaultColor = 0xFFFFFFFFu;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// Each channel multiplied by percent / 100, truncated and capped at 255. The high byte, which
// stored colours may carry, is dropped.
COLORREF Lighten(COLORREF colour, int percent);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// A rectangle whose right and bottom edges lie outside it.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool Contains(Point p) const { return Contains(p.x, p.y); }
  void Offset(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void Inflate(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  void SetEmpty() { *this = Rect{}; }
  bool operator==(const Rect&) const = default;
};
Rect Intersect(const Rect& a, const Rect& b);
// The smallest rectangle that holds both (an empty one adds nothing).
Rect Union(const Rect& a, const Rect& b);

// ---- text ----

// The pixel size of a font description: a negative height is the character height in pixels,
// a positive one the cell height, 0 the default size.
int FontPixelSize(const LOGFONT& font);

// Measures text in a font described by a LOGFONT.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // The font's character cell height (ascent plus descent), the value the layout calls tmHeight.
  virtual int TextHeight(const LOGFONT& font) = 0;
  // The width of one line of text.
  virtual int TextWidth(const LOGFONT& font, std::string_view text) = 0;
};

// TextMetrics through Pango on cairo. Needs no display. Widths are remembered per font and text
// so that a relayout of an unchanged row does not measure its labels again.
class PangoTextMetrics : public TextMetrics {
 public:
  PangoTextMetrics();
  ~PangoTextMetrics() override;
  int TextHeight(const LOGFONT& font) override;
  int TextWidth(const LOGFONT& font, std::string_view text) override;

  // The metrics shared by every tab window of the process.
  static PangoTextMetrics& Shared();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Number of characters of UTF-8 text, and its first `count` characters (the whole text when it
// has no more). Both stop counting at a zero byte and never read past the text, whatever its
// bytes.
std::size_t Utf8Length(std::string_view text);
std::string Utf8Prefix(std::string_view text, std::size_t count);

// Fits one line of text into `width` pixels: the text itself when it fits, else its longest
// prefix followed by "..." that fits, else an empty text (nothing is to be written).
std::string FitTextWithEllipsis(TextMetrics& metrics, const LOGFONT& font, std::string_view text,
                                int width);

// ---- canvas ----

enum class TextAlign { kLeft, kCenter, kRight };

// The drawing surface the painters use. Lines are 1 pixel wide; shapes are not antialiased.
// Gradient angles run from the first colour towards the second, counter-clockwise with y up:
// 0 puts the first colour at the left, 90 at the bottom, 180 at the right, 270 at the top.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // Narrow the drawing to a rectangle or a polygon, or take a rectangle out of it.
  virtual void ClipRect(const Rect& rect) = 0;
  virtual void ClipPolygon(std::span<const Point> points) = 0;
  virtual void ExcludeRect(const Rect& rect) = 0;
  virtual void FillRect(const Rect& rect, COLORREF colour) = 0;
  // A linear gradient at an angle, see above.
  virtual void FillGradient(const Rect& rect, COLORREF first, COLORREF second, int angle) = 0;
  // Fills a polygon with the gradient that FillGradient would give `extent` (a plain fill when
  // both colours are equal). Cheaper than clipping to the polygon.
  virtual void FillPolygonGradient(std::span<const Point> points, const Rect& extent,
                                   COLORREF first, COLORREF second, int angle) = 0;
  // The two-colour fill: with `horizontal` the colour changes from top (first) to bottom
  // (second), else from left (first) to right (second).
  virtual void FillTwoColour(const Rect& rect, COLORREF first, COLORREF second,
                             bool horizontal) = 0;
  // A line from `from` up to, not including, `to`.
  virtual void Line(Point from, Point to, COLORREF colour) = 0;
  virtual void PolygonOutline(std::span<const Point> points, COLORREF colour) = 0;
  // An image at its top-left corner; a disabled image is drawn desaturated at half opacity.
  virtual void DrawImage(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y, bool disabled) = 0;
  // One line of text placed in `box`: vertically centred and aligned by `align` at angle 0;
  // at 90 (reading upwards) and 270 (reading downwards) centred both ways. `font`'s underline
  // byte underlines the text. The text is plain text, never markup.
  virtual void DrawText(const LOGFONT& font, std::string_view text, const Rect& box,
                        TextAlign align, int angle, COLORREF colour) = 0;
  virtual TextMetrics& metrics() = 0;
};

// The canvas on a cairo context: a window's or an image surface's.
class CairoCanvas : public Canvas {
 public:
  CairoCanvas(Cairo::RefPtr<Cairo::Context> context, TextMetrics& metrics);
  void Save() override;
  void Restore() override;
  void ClipRect(const Rect& rect) override;
  void ClipPolygon(std::span<const Point> points) override;
  void ExcludeRect(const Rect& rect) override;
  void FillRect(const Rect& rect, COLORREF colour) override;
  void FillGradient(const Rect& rect, COLORREF first, COLORREF second, int angle) override;
  void FillPolygonGradient(std::span<const Point> points, const Rect& extent, COLORREF first,
                           COLORREF second, int angle) override;
  void FillTwoColour(const Rect& rect, COLORREF first, COLORREF second, bool horizontal) override;
  void Line(Point from, Point to, COLORREF colour) override;
  void PolygonOutline(std::span<const Point> points, COLORREF colour) override;
  void DrawImage(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y, bool disabled) override;
  void DrawText(const LOGFONT& font, std::string_view text, const Rect& box, TextAlign align,
                int angle, COLORREF colour) override;
  TextMetrics& metrics() override { return metrics_; }

  const Cairo::RefPtr<Cairo::Context>& context() const { return cr_; }

 private:
  void SetColour(COLORREF colour);
  void SetGradientSource(const Rect& r, COLORREF first, COLORREF second, int angle);
  Cairo::RefPtr<Cairo::Context> cr_;
  TextMetrics& metrics_;
};

// Reads the pixel at (x, y) of an RGB24 or ARGB32 image surface as a colour (0x00BBGGRR).
COLORREF PixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y);

// ---- visual manager ----

// The frame colours that the visual manager gives a tab window.
struct TabFrameColours {
  COLORREF dark = 0;
  COLORREF black = 0;
  COLORREF highlight = 0;
  COLORREF face = 0;
  COLORREF dark_shadow = 0;
  COLORREF light = 0;
};

// The colour sets of the two visual styles ("XP" and "2003"), the system colours that follow
// them, the screen's colour depth and the regular font. One instance is current at a time.
class VisualManager {
 public:
  enum class Style { kXP, kOffice2003 };

  static VisualManager& Current();

  Style style() const { return style_; }
  void SetStyle(Style style) { style_ = style; }
  bool IsOffice2003() const { return style_ == Style::kOffice2003; }

  COLORREF Face() const;
  COLORREF Shadow() const;
  COLORREF Highlight() const;
  COLORREF DarkShadow() const;
  COLORREF Light() const;
  COLORREF ButtonText() const;
  COLORREF GrayText() const;
  TabFrameColours TabFrame() const;
  COLORREF TabRowBackground() const;
  COLORREF TabFaceStart() const;
  COLORREF TabFaceEnd() const;
  // The colour pairs behind a highlighted and a pressed button (first, second).
  std::pair<COLORREF, COLORREF> HighlightedButton() const;
  std::pair<COLORREF, COLORREF> PressedButton() const;
  // The 2003 style's two tab colours (second when `second`).
  COLORREF Office2003TabColour(bool second) const;

  int ScreenBits() const { return screen_bits_; }
  void SetScreenBits(int bits) { screen_bits_ = bits; }

  // The regular, bold and underlined fonts used where a window has none of its own.
  LOGFONT RegularFont() const;
  LOGFONT BoldFont() const;
  LOGFONT UnderlineFont() const;

 private:
  Style style_ = Style::kXP;
  int screen_bits_ = 32;
};

// Every font that Pango offers is scalable and can be drawn at any angle, so the test that
// vertical text asks for always passes.
inline bool IsTrueTypeFont(const LOGFONT&) { return true; }
