#include "platform/drawing.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

COLORREF Lighten(COLORREF colour, int percent) {
  auto channel = [percent](int v) { return std::min(255, v * percent / 100); };
  return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return Rect{};
  return r;
}

Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// ---- text ----

int FontPixelSize(const LOGFONT& font) {
  // Stored heights are bounded here so that a damaged record cannot ask for an absurd font.
  int h = std::clamp(font.lfHeight, -400, 400);
  if (h < 0) return -h;
  if (h > 0) return std::max(1, h * 4 / 5);  // a cell height holds the internal leading too
  return 12;
}

namespace {

PangoFontDescription* DescriptionOf(const LOGFONT& font) {
  PangoFontDescription* desc = pango_font_description_new();
  std::string face = FaceNameOf(font);
  if (face.empty() || !g_utf8_validate(face.data(), static_cast<gssize>(face.size()), nullptr))
    face = "Sans";
  pango_font_description_set_family(desc, face.c_str());
  pango_font_description_set_absolute_size(desc, FontPixelSize(font) * PANGO_SCALE);
  int weight = font.lfWeight <= 0 ? 400 : std::clamp(font.lfWeight, 100, 1000);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(desc, font.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

// Text handed to Pango must be valid UTF-8; anything else is shown with replacement marks.
std::string ValidText(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::string(text);
  gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

void SetLayoutFont(PangoLayout* layout, const LOGFONT& font) {
  PangoFontDescription* desc = DescriptionOf(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.lfUnderline)
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
}

std::string FontKey(const LOGFONT& font) {
  std::string key(reinterpret_cast<const char*>(&font.lfHeight), 20);
  key.push_back(static_cast<char>(font.lfItalic));
  key += FaceNameOf(font);
  key.push_back('\0');
  return key;
}

}  // namespace

struct PangoTextMetrics::Impl {
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  std::unordered_map<std::string, int> heights;
  std::unordered_map<std::string, int> widths;
};

PangoTextMetrics::PangoTextMetrics() : impl_(std::make_unique<Impl>()) {
  impl_->context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  impl_->layout = pango_layout_new(impl_->context);
}

PangoTextMetrics::~PangoTextMetrics() {
  g_object_unref(impl_->layout);
  g_object_unref(impl_->context);
}

PangoTextMetrics& PangoTextMetrics::Shared() {
  static PangoTextMetrics* shared = new PangoTextMetrics();
  return *shared;
}

int PangoTextMetrics::TextHeight(const LOGFONT& font) {
  std::string key = FontKey(font);
  auto it = impl_->heights.find(key);
  if (it != impl_->heights.end()) return it->second;
  PangoFontDescription* desc = DescriptionOf(font);
  PangoFontMetrics* m = pango_context_get_metrics(impl_->context, desc, nullptr);
  int h = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m));
  pango_font_metrics_unref(m);
  pango_font_description_free(desc);
  if (impl_->heights.size() > 256) impl_->heights.clear();
  impl_->heights.emplace(std::move(key), h);
  return h;
}

int PangoTextMetrics::TextWidth(const LOGFONT& font, std::string_view text) {
  if (text.empty()) return 0;
  std::string key = FontKey(font);
  key.append(text);
  auto it = impl_->widths.find(key);
  if (it != impl_->widths.end()) return it->second;
  LOGFONT plain = font;
  plain.lfUnderline = 0;
  plain.lfStrikeOut = 0;
  SetLayoutFont(impl_->layout, plain);
  std::string valid = ValidText(text);
  pango_layout_set_text(impl_->layout, valid.data(), static_cast<int>(valid.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(impl_->layout, &w, &h);
  // The cache is bounded: a long session sees many page titles.
  if (impl_->widths.size() > 8192) impl_->widths.clear();
  impl_->widths.emplace(std::move(key), w);
  return w;
}

std::size_t Utf8Length(std::string_view text) {
  // GLib examines no byte past the given length.
  return static_cast<std::size_t>(
      g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

std::string Utf8Prefix(std::string_view text, std::size_t count) {
  const std::size_t length = Utf8Length(text);
  if (count >= length) return std::string(text);
  // The cut lies within the characters GLib counted above, so it never steps past the text.
  const std::string whole(text);
  gchar* prefix = g_utf8_substring(whole.c_str(), 0, static_cast<glong>(count));
  std::string cut = prefix;
  g_free(prefix);
  return cut;
}

std::string FitTextWithEllipsis(TextMetrics& metrics, const LOGFONT& font, std::string_view text,
                                int width) {
  if (metrics.TextWidth(font, text) <= width) return std::string(text);
  if (metrics.TextWidth(font, "...") > width) return std::string();
  // The longest prefix that still fits with the ellipsis, found by halving.
  std::size_t lo = 0, hi = Utf8Length(text);
  while (lo < hi) {
    std::size_t mid = (lo + hi + 1) / 2;
    if (metrics.TextWidth(font, Utf8Prefix(text, mid) + "...") <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return Utf8Prefix(text, lo) + "...";
}

// ---- canvas ----

CairoCanvas::CairoCanvas(Cairo::RefPtr<Cairo::Context> context, TextMetrics& metrics)
    : cr_(std::move(context)), metrics_(metrics) {
  cr_->set_antialias(Cairo::ANTIALIAS_NONE);
  cr_->set_line_width(1.0);
}

void CairoCanvas::SetColour(COLORREF c) {
  cr_->set_source_rgb(GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void CairoCanvas::Save() { cr_->save(); }
void CairoCanvas::Restore() { cr_->restore(); }

void CairoCanvas::ClipRect(const Rect& r) {
  cr_->rectangle(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
  cr_->clip();
}

void CairoCanvas::ClipPolygon(std::span<const Point> points) {
  if (points.empty()) return;
  cr_->move_to(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) cr_->line_to(points[i].x, points[i].y);
  cr_->close_path();
  cr_->clip();
}

void CairoCanvas::ExcludeRect(const Rect& r) {
  if (r.IsEmpty()) return;
  double x1, y1, x2, y2;
  cr_->get_clip_extents(x1, y1, x2, y2);
  // The even-odd rule makes the rectangle a hole in the current clip.
  cr_->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  cr_->rectangle(x1 - 1, y1 - 1, x2 - x1 + 2, y2 - y1 + 2);
  cr_->rectangle(r.left, r.top, r.Width(), r.Height());
  cr_->clip();
  cr_->set_fill_rule(Cairo::FILL_RULE_WINDING);
}

void CairoCanvas::FillRect(const Rect& r, COLORREF colour) {
  if (r.IsEmpty()) return;
  SetColour(colour);
  cr_->rectangle(r.left, r.top, r.Width(), r.Height());
  cr_->fill();
}

void CairoCanvas::SetGradientSource(const Rect& r, COLORREF first, COLORREF second, int angle) {
  if (first == second) {
    SetColour(first);
    return;
  }
  double a = angle * M_PI / 180.0;
  double dx = std::cos(a), dy = -std::sin(a);  // y grows downwards on the surface
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double half = (std::abs(r.Width() * dx) + std::abs(r.Height() * dy)) / 2.0;
  auto gradient =
      Cairo::LinearGradient::create(cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half);
  gradient->add_color_stop_rgb(0, GetRValue(first) / 255.0, GetGValue(first) / 255.0,
                               GetBValue(first) / 255.0);
  gradient->add_color_stop_rgb(1, GetRValue(second) / 255.0, GetGValue(second) / 255.0,
                               GetBValue(second) / 255.0);
  cr_->set_source(gradient);
}

void CairoCanvas::FillGradient(const Rect& r, COLORREF first, COLORREF second, int angle) {
  if (r.IsEmpty()) return;
  cr_->save();
  cr_->rectangle(r.left, r.top, r.Width(), r.Height());
  cr_->clip();
  SetGradientSource(r, first, second, angle);
  cr_->paint();
  cr_->restore();
}

void CairoCanvas::FillPolygonGradient(std::span<const Point> points, const Rect& extent,
                                      COLORREF first, COLORREF second, int angle) {
  if (points.size() < 3 || extent.IsEmpty()) return;
  // Clipping to the polygon's bounds first keeps cairo's temporary gradient image as small as
  // the polygon instead of the whole surface.
  int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  cr_->save();
  cr_->rectangle(left, top, right - left + 1, bottom - top + 1);
  cr_->clip();
  SetGradientSource(extent, first, second, angle);
  if (first != second) {
    // The gradient is rendered once into a small image, which then fills the polygon row by
    // row much faster than the gradient itself would.
    cr_->push_group();
    SetGradientSource(extent, first, second, angle);
    cr_->paint();
    cr_->pop_group_to_source();
  }
  cr_->move_to(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) cr_->line_to(points[i].x, points[i].y);
  cr_->close_path();
  cr_->fill();
  cr_->restore();
}

void CairoCanvas::FillTwoColour(const Rect& r, COLORREF first, COLORREF second, bool horizontal) {
  FillGradient(r, first, second, horizontal ? 270 : 0);
}

void CairoCanvas::Line(Point from, Point to, COLORREF colour) {
  SetColour(colour);
  if (from.y == to.y) {
    int a, b;
    if (to.x < from.x) {
      a = to.x + 1;
      b = from.x + 1;
    } else {
      a = from.x;
      b = to.x;
    }
    if (b > a) {
      cr_->rectangle(a, from.y, b - a, 1);
      cr_->fill();
    }
    return;
  }
  if (from.x == to.x) {
    int a, b;
    if (to.y < from.y) {
      a = to.y + 1;
      b = from.y + 1;
    } else {
      a = from.y;
      b = to.y;
    }
    if (b > a) {
      cr_->rectangle(from.x, a, 1, b - a);
      cr_->fill();
    }
    return;
  }
  cr_->move_to(from.x + 0.5, from.y + 0.5);
  cr_->line_to(to.x + 0.5, to.y + 0.5);
  cr_->stroke();
}

void CairoCanvas::PolygonOutline(std::span<const Point> points, COLORREF colour) {
  if (points.size() < 2) return;
  // The outline is rasterised here, one pixel wide, as runs of pixels that are filled as
  // rectangles in one go: much cheaper than stroking a path, and exact on pixel boundaries. A run
  // goes along either axis, so that a straight edge is one rectangle whichever way it runs: the
  // frame around a page is redrawn whenever the page below it is, and a rectangle for each pixel
  // of its sides cost more than all the rest of that drawing.
  SetColour(colour);
  for (std::size_t i = 0; i < points.size(); ++i) {
    Point a = points[i], b = points[(i + 1) % points.size()];
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    // The run starts at (run_x, run_y) and covers run_len pixels across (`vertical` false) or
    // down (`vertical` true); a run of one pixel may still go on either way.
    int run_x = a.x, run_y = a.y, run_len = 0;
    bool vertical = false;
    int x = a.x, y = a.y;
    auto flush = [&]() {
      if (run_len <= 0) return;
      if (vertical)
        cr_->rectangle(run_x, sy > 0 ? run_y : run_y - run_len + 1, 1, run_len);
      else
        cr_->rectangle(sx > 0 ? run_x : run_x - run_len + 1, run_y, run_len, 1);
    };
    while (true) {
      const bool across = y == run_y && x == run_x + sx * run_len;
      const bool down = x == run_x && y == run_y + sy * run_len;
      if (run_len > 0 && across && (run_len == 1 || !vertical)) {
        vertical = false;
        ++run_len;
      } else if (run_len > 0 && down && (run_len == 1 || vertical)) {
        vertical = true;
        ++run_len;
      } else {
        flush();
        run_x = x;
        run_y = y;
        run_len = 1;
        vertical = false;
      }
      if (x == b.x && y == b.y) break;
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
    flush();
  }
  cr_->fill();
}

void CairoCanvas::DrawImage(const Glib::RefPtr<Gdk::Pixbuf>& image, int x, int y, bool disabled) {
  if (!image) return;
  Glib::RefPtr<Gdk::Pixbuf> shown = image;
  if (disabled) {
    shown = image->copy();
    image->saturate_and_pixelate(shown, 0.0f, false);
  }
  cr_->save();
  GdkPixbuf* raw = shown->gobj();
  gdk_cairo_set_source_pixbuf(cr_->cobj(), raw, x, y);
  cr_->rectangle(x, y, shown->get_width(), shown->get_height());
  cr_->clip();
  if (disabled)
    cr_->paint_with_alpha(0.5);
  else
    cr_->paint();
  cr_->restore();
}

namespace {

// Laid-out labels, kept across paints: a row is painted again and again with the same labels,
// and laying a label out is the costly part of drawing it. The layouts belong to the shared
// font map's own context, so they do not depend on the surface they are drawn on. Bounded, as
// page titles come and go.
PangoLayout* CachedLayout(const LOGFONT& font, std::string_view text) {
  struct Cache {
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    std::unordered_map<std::string, PangoLayout*> layouts;
  };
  static Cache* cache = new Cache();
  std::string key = FontKey(font);
  key.push_back(static_cast<char>(font.lfUnderline));
  key.push_back(static_cast<char>(font.lfStrikeOut));
  key.append(text);
  auto it = cache->layouts.find(key);
  if (it != cache->layouts.end()) return it->second;
  if (cache->layouts.size() >= 1024) {
    for (auto& entry : cache->layouts) g_object_unref(entry.second);
    cache->layouts.clear();
  }
  PangoLayout* layout = pango_layout_new(cache->context);
  SetLayoutFont(layout, font);
  std::string valid = ValidText(text);
  pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));
  cache->layouts.emplace(std::move(key), layout);
  return layout;
}

}  // namespace

void CairoCanvas::DrawText(const LOGFONT& font, std::string_view text, const Rect& box,
                           TextAlign align, int angle, COLORREF colour) {
  if (text.empty()) return;
  PangoLayout* layout = CachedLayout(font, text);
  cr_->save();
  // Text is smoothed even though shapes are not.
  cr_->set_antialias(Cairo::ANTIALIAS_DEFAULT);
  SetColour(colour);
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  if (angle == 90 || angle == 270) {
    cr_->translate(cx, cy);
    cr_->rotate(angle == 90 ? -M_PI / 2 : M_PI / 2);
    cr_->move_to(-w / 2.0, -h / 2.0);
  } else {
    double x = align == TextAlign::kLeft    ? box.left
               : align == TextAlign::kRight ? box.right - w
                                            : cx - w / 2.0;
    cr_->move_to(std::floor(x), std::floor(cy - h / 2.0));
  }
  pango_cairo_show_layout(cr_->cobj(), layout);
  cr_->restore();
}

COLORREF PixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  surface->flush();
  const unsigned char* data = surface->get_data();
  uint32_t px;
  std::memcpy(&px, data + y * surface->get_stride() + x * 4, 4);
  return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

// ---- visual manager ----

VisualManager& VisualManager::Current() {
  static VisualManager manager;
  return manager;
}

// The XP set follows the classic beige theme; the 2003 set the blue one.
COLORREF VisualManager::Face() const {
  return IsOffice2003() ? RGB(221, 236, 254) : RGB(236, 233, 216);
}
COLORREF VisualManager::Shadow() const {
  return IsOffice2003() ? RGB(123, 164, 224) : RGB(172, 168, 153);
}
COLORREF VisualManager::Highlight() const { return RGB(255, 255, 255); }
COLORREF VisualManager::DarkShadow() const {
  return IsOffice2003() ? RGB(0, 45, 150) : RGB(113, 111, 100);
}
COLORREF VisualManager::Light() const {
  return IsOffice2003() ? RGB(241, 247, 255) : RGB(241, 239, 226);
}
COLORREF VisualManager::ButtonText() const { return RGB(0, 0, 0); }
COLORREF VisualManager::GrayText() const { return RGB(172, 168, 153); }

TabFrameColours VisualManager::TabFrame() const {
  TabFrameColours c;
  c.dark = Shadow();
  c.black = DarkShadow();
  c.highlight = Highlight();
  c.face = Face();
  c.dark_shadow = DarkShadow();
  c.light = Light();
  return c;
}

COLORREF VisualManager::TabRowBackground() const {
  return IsOffice2003() ? RGB(196, 218, 250) : Face();
}
COLORREF VisualManager::TabFaceStart() const {
  return IsOffice2003() ? RGB(255, 255, 255) : RGB(255, 255, 255);
}
COLORREF VisualManager::TabFaceEnd() const {
  return IsOffice2003() ? RGB(196, 218, 250) : RGB(226, 222, 205);
}
std::pair<COLORREF, COLORREF> VisualManager::HighlightedButton() const {
  return IsOffice2003() ? std::pair{RGB(255, 244, 204), RGB(255, 208, 145)}
                        : std::pair{RGB(193, 210, 238), RGB(152, 181, 226)};
}
std::pair<COLORREF, COLORREF> VisualManager::PressedButton() const {
  return IsOffice2003() ? std::pair{RGB(254, 145, 78), RGB(255, 211, 142)}
                        : std::pair{RGB(152, 181, 226), RGB(102, 138, 204)};
}
COLORREF VisualManager::Office2003TabColour(bool second) const {
  return second ? RGB(196, 218, 250) : RGB(158, 190, 245);
}

LOGFONT VisualManager::RegularFont() const {
  LOGFONT f;
  f.lfHeight = -12;
  f.lfWeight = 400;
  SetFaceName(f, "Sans");
  return f;
}
LOGFONT VisualManager::BoldFont() const {
  LOGFONT f = RegularFont();
  f.lfWeight = 700;
  return f;
}
LOGFONT VisualManager::UnderlineFont() const {
  LOGFONT f = RegularFont();
  f.lfUnderline = 1;
  return f;
}
