// The program's own small icon set, drawn with cairo at any size. It stands in for the icon
// theme on machines that lack the theme or one of its names, so that no button is ever blank.

#include <cairo.h>
#include <gdk/gdk.h>
#include <gtkmm/main.h>

#include <cmath>
#include <functional>
#include <map>

#include "platform/icons.h"

namespace {

// Every drawing works in a 16 x 16 box; the canvas is scaled to the size asked for.
using Painter = std::function<void(cairo_t*)>;

// Source colour for the following fill or stroke, components from 0 to 1.
void Rgb(cairo_t* cr, double r, double g, double b) { cairo_set_source_rgb(cr, r, g, b); }

// Fills the current path, then strokes the same path, which fill_preserve kept. The outline is 60%
// of each fill component: fill (0.9, 0.72, 0.3) gets outline (0.54, 0.432, 0.18). The stroke
// consumes the path.
void FillAndOutline(cairo_t* cr, double r, double g, double b) {
  Rgb(cr, r, g, b);
  cairo_fill_preserve(cr);
  Rgb(cr, r * 0.6, g * 0.6, b * 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void Glyph(cairo_t* cr, const char* text, double size, double r, double g, double b) {
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  // Subtracting half the ink size and the bearing puts the centre of the text's ink box at (8, 8),
  // the middle of the 16-unit box, whatever the glyph's shape.
  cairo_move_to(cr, 8 - extents.width / 2 - extents.x_bearing,
                8 - extents.height / 2 - extents.y_bearing);
  Rgb(cr, r, g, b);
  cairo_show_text(cr, text);
}

void Disc(cairo_t* cr, double r, double g, double b) {
  cairo_arc(cr, 8, 8, 7, 0, 2 * M_PI);
  FillAndOutline(cr, r, g, b);
}

// The right-pointing arrow reuses the left one's path through a mirror: translating by 16 and
// scaling x by -1 maps x to 16 - x. save/restore keeps the mirror from reaching later drawing.
void Arrow(cairo_t* cr, bool left) {
  cairo_save(cr);
  if (!left) {
    cairo_translate(cr, 16, 0);
    cairo_scale(cr, -1, 1);
  }
  cairo_move_to(cr, 1.5, 8);
  cairo_line_to(cr, 8, 1.5);
  cairo_line_to(cr, 8, 5);
  cairo_line_to(cr, 14.5, 5);
  cairo_line_to(cr, 14.5, 11);
  cairo_line_to(cr, 8, 11);
  cairo_line_to(cr, 8, 14.5);
  cairo_close_path(cr);
  FillAndOutline(cr, 0.2, 0.55, 0.2);
  cairo_restore(cr);
}

void Magnifier(cairo_t* cr, const char* sign) {
  // The handle is stroked first so the lens fill, drawn next, covers the handle's inner end.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2.5);
  Rgb(cr, 0.35, 0.35, 0.35);
  cairo_move_to(cr, 10, 10);
  cairo_line_to(cr, 14.5, 14.5);
  cairo_stroke(cr);
  cairo_arc(cr, 6.5, 6.5, 5, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.85, 0.92, 1.0);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.5);
  Rgb(cr, 0.25, 0.25, 0.25);
  cairo_stroke(cr);
  if (sign) {
    cairo_save(cr);
    // Glyph centres at (8, 8), and this shift moves the sign to (6.5, 6.5), the centre of the
    // lens.
    cairo_translate(cr, -1.5, -1.5);
    Glyph(cr, sign, 8, 0.1, 0.1, 0.1);
    cairo_restore(cr);
  }
}

void Page(cairo_t* cr) {
  cairo_move_to(cr, 3.5, 1.5);
  cairo_line_to(cr, 10, 1.5);
  cairo_line_to(cr, 12.5, 4);
  cairo_line_to(cr, 12.5, 14.5);
  cairo_line_to(cr, 3.5, 14.5);
  cairo_close_path(cr);
  FillAndOutline(cr, 0.97, 0.97, 0.97);
  Rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 1);
  // Four rule lines at y = 5.5, 7.5, 9.5 and 11.5 are gathered into one path and stroked once. The
  // half-unit positions let a 1-unit line cover whole pixel rows at 16 pixels.
  for (double y = 5.5; y < 13; y += 2) {
    cairo_move_to(cr, 5, y);
    cairo_line_to(cr, 11, y);
  }
  cairo_stroke(cr);
}

void Star(cairo_t* cr) {
  // Ten points alternate between an outer radius of 7 and an inner radius of 3, 36 degrees apart,
  // starting straight up at -pi/2. That gives a five-pointed star. Its centre is at y = 8.5, half
  // a unit below the box's middle.
  for (int i = 0; i < 10; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double radius = (i % 2 == 0) ? 7 : 3;
    const double x = 8 + radius * std::cos(angle);
    const double y = 8.5 + radius * std::sin(angle);
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
  FillAndOutline(cr, 0.95, 0.75, 0.1);
}

void Folder(cairo_t* cr) {
  cairo_move_to(cr, 1.5, 3.5);
  cairo_line_to(cr, 6, 3.5);
  cairo_line_to(cr, 7.5, 5);
  cairo_line_to(cr, 14.5, 5);
  cairo_line_to(cr, 14.5, 13.5);
  cairo_line_to(cr, 1.5, 13.5);
  cairo_close_path(cr);
  FillAndOutline(cr, 0.9, 0.72, 0.3);
}

void Missing(cairo_t* cr) {
  // Drawn by MissingIcon for names nothing else can draw.
  cairo_rectangle(cr, 1.5, 1.5, 13, 13);
  FillAndOutline(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2);
  Rgb(cr, 0.85, 0.1, 0.1);
  cairo_move_to(cr, 4, 4);
  cairo_line_to(cr, 12, 12);
  cairo_move_to(cr, 12, 4);
  cairo_line_to(cr, 4, 12);
  cairo_stroke(cr);
}

const std::map<std::string, Painter>& Painters() {
  // Built once, on the first call. Several names share one painter. Because std::map is ordered,
  // FallbackIconNames lists the names in sorted order.
  static const std::map<std::string, Painter> painters = {
      {"dialog-error",
       [](cairo_t* cr) {
         Disc(cr, 0.85, 0.15, 0.15);
         Glyph(cr, "\xC3\x97", 13, 1, 1, 1);  // A multiplication sign.
       }},
      {"dialog-warning",
       [](cairo_t* cr) {
         cairo_move_to(cr, 8, 1);
         cairo_line_to(cr, 15, 14.5);
         cairo_line_to(cr, 1, 14.5);
         cairo_close_path(cr);
         FillAndOutline(cr, 0.98, 0.8, 0.1);
         // Shifting down 1.5 moves the sign from the box's centre into the wider lower part of the
         // triangle. The transform needs no undoing, because Paint discards the context after each
         // painter.
         cairo_translate(cr, 0, 1.5);
         Glyph(cr, "!", 10, 0, 0, 0);
       }},
      {"dialog-question",
       [](cairo_t* cr) {
         Disc(cr, 0.2, 0.4, 0.8);
         Glyph(cr, "?", 11, 1, 1, 1);
       }},
      {"dialog-information",
       [](cairo_t* cr) {
         Disc(cr, 0.2, 0.4, 0.8);
         Glyph(cr, "i", 11, 1, 1, 1);
       }},
      {"go-previous", [](cairo_t* cr) { Arrow(cr, true); }},
      {"go-next", [](cairo_t* cr) { Arrow(cr, false); }},
      {"process-stop",
       [](cairo_t* cr) {
         for (int i = 0; i < 8; ++i) {
           const double angle = M_PI / 8 + i * M_PI / 4;
           // Without a current point, cairo_line_to acts as cairo_move_to, so the first vertex
           // starts the path. Eight vertices offset by pi/8 give an octagon with flat top, bottom
           // and sides.
           cairo_line_to(cr, 8 + 7 * std::cos(angle), 8 + 7 * std::sin(angle));
         }
         cairo_close_path(cr);
         FillAndOutline(cr, 0.85, 0.15, 0.15);
         Glyph(cr, "\xC3\x97", 12, 1, 1, 1);
       }},
      {"view-refresh",
       [](cairo_t* cr) {
         cairo_set_line_width(cr, 2.5);
         Rgb(cr, 0.2, 0.55, 0.2);
         // The stroked arc leaves a gap of 0.9 radians. The filled triangle that follows, in the
         // same source colour, is the arrowhead.
         cairo_arc(cr, 8, 8, 5, 0.3, 2 * M_PI - 0.6);
         cairo_stroke(cr);
         cairo_move_to(cr, 15, 1.5);
         cairo_line_to(cr, 15, 7.5);
         cairo_line_to(cr, 9, 7.5);
         cairo_close_path(cr);
         cairo_fill(cr);
       }},
      {"go-home",
       [](cairo_t* cr) {
         cairo_move_to(cr, 8, 1.5);
         cairo_line_to(cr, 15, 8);
         cairo_line_to(cr, 13, 8);
         cairo_line_to(cr, 13, 14.5);
         cairo_line_to(cr, 3, 14.5);
         cairo_line_to(cr, 3, 8);
         cairo_line_to(cr, 1, 8);
         cairo_close_path(cr);
         FillAndOutline(cr, 0.75, 0.45, 0.3);
         cairo_rectangle(cr, 6.5, 10, 3, 4.5);
         Rgb(cr, 0.3, 0.2, 0.1);
         cairo_fill(cr);
       }},
      {"edit-find", [](cairo_t* cr) { Magnifier(cr, nullptr); }},
      {"system-search", [](cairo_t* cr) { Magnifier(cr, nullptr); }},
      {"zoom-in", [](cairo_t* cr) { Magnifier(cr, "+"); }},
      {"zoom-out", [](cairo_t* cr) { Magnifier(cr, "-"); }},
      {"zoom-original", [](cairo_t* cr) { Magnifier(cr, "1"); }},
      {"user-bookmarks", Star},
      {"bookmark-new", Star},
      {"starred", Star},
      {"document-print",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 4.5, 1.5, 7, 5);
         FillAndOutline(cr, 1, 1, 1);
         cairo_rectangle(cr, 1.5, 6.5, 13, 6);
         FillAndOutline(cr, 0.6, 0.6, 0.65);
         cairo_rectangle(cr, 4.5, 10.5, 7, 4);
         FillAndOutline(cr, 1, 1, 1);
       }},
      {"text-x-generic", Page},
      {"text-html", Page},
      {"document-open", Folder},
      {"folder", Folder},
      {"sidebar-show",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 1.5, 2.5, 13, 11);
         FillAndOutline(cr, 1, 1, 1);
         cairo_rectangle(cr, 1.5, 2.5, 4.5, 11);
         FillAndOutline(cr, 0.55, 0.65, 0.8);
       }},
      {"preferences-desktop-font", [](cairo_t* cr) { Glyph(cr, "A", 14, 0.15, 0.15, 0.15); }},
      {"mail-send",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 1.5, 3.5, 13, 9);
         FillAndOutline(cr, 1, 1, 0.92);
         cairo_move_to(cr, 1.5, 3.5);
         cairo_line_to(cr, 8, 9);
         cairo_line_to(cr, 14.5, 3.5);
         Rgb(cr, 0.4, 0.4, 0.4);
         cairo_stroke(cr);
       }},
      {"window-close",
       [](cairo_t* cr) {
         cairo_set_line_width(cr, 2);
         Rgb(cr, 0.3, 0.3, 0.3);
         cairo_move_to(cr, 4, 4);
         cairo_line_to(cr, 12, 12);
         cairo_move_to(cr, 12, 4);
         cairo_line_to(cr, 4, 12);
         cairo_stroke(cr);
       }},
  };
  return painters;
}

Glib::RefPtr<Gdk::Pixbuf> Paint(const Painter& painter, int size) {
  Gtk::Main::init_gtkmm_internals();
  // A new image surface starts fully transparent, so whatever a painter leaves undrawn stays
  // see-through.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // Every painter draws in a 16-unit box. At size 24 the scale is 1.5, so the point (8, 8) lands
  // at pixel (12, 12).
  cairo_scale(cr, size / 16.0, size / 16.0);
  painter(cr);
  cairo_destroy(cr);
  // The context is destroyed and the surface flushed before its pixels are copied into the pixbuf,
  // so all drawing has reached memory.
  cairo_surface_flush(surface);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return Glib::wrap(pixbuf);  // Takes the reference.
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> LoadFallbackIcon(const std::string& name, int size) {
  const auto& painters = Painters();
  auto found = painters.find(name);
  // "-symbolic" is 9 characters. "go-next-symbolic" falls back to the "go-next" painter. The
  // length test keeps a name that is only "-symbolic" from looking up an empty name.
  if (found == painters.end() && name.size() > 9 &&
      name.compare(name.size() - 9, 9, "-symbolic") == 0) {
    found = painters.find(name.substr(0, name.size() - 9));
  }
  // A size below 1 gives null here, while MissingIcon raises it to 1.
  if (found == painters.end() || size < 1) {
    return {};
  }
  return Paint(found->second, size);
}

Glib::RefPtr<Gdk::Pixbuf> MissingIcon(int size) { return Paint(Missing, size < 1 ? 1 : size); }

std::vector<std::string> FallbackIconNames() {
  std::vector<std::string> names;
  for (const auto& entry : Painters()) {
    names.push_back(entry.first);
  }
  return names;
}
