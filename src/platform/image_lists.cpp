/*
 * Holds images that all share one cell size, as pixbufs that always carry an alpha channel. Create
 * must succeed once before Add or AddMasked accept anything. AddMasked cuts a horizontal strip
 * into cells with one colour made transparent; Add takes a single cell. Draw paints a cell,
 * optionally tinted, and DrawDisabled paints a scaled, greyed copy made by MakeDisabledImage.
 * LoadBitmapResource loads a numbered PNG from the program's registered resources.
 */
#include "platform/image_lists.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <string>

#include "res/resources.h"

bool CImageList::Create(int cx, int cy, unsigned flags, int initial, int grow) {
  // A second Create without Destroy is refused, and so are zero or negative cell sizes.
  if (m_bCreated || cx <= 0 || cy <= 0) return false;
  m_bCreated = true;
  m_cx = cx;
  m_cy = cy;
  m_nFlags = flags;
  m_nGrow = grow;
  if (initial > 0) m_images.reserve(static_cast<std::size_t>(initial));
  return true;
}

void CImageList::Destroy() {
  m_images.clear();
  m_bCreated = false;
  m_cx = m_cy = 0;
}

int CImageList::AddMasked(const Glib::RefPtr<Gdk::Pixbuf>& strip, std::uint32_t mask_colour) {
  if (!m_bCreated || !strip) return -1;
  const int width = strip->get_width();
  // The strip must be exactly one cell high and a whole number of cells wide. A 48-pixel strip
  // with 16-pixel cells gives 3 cells.
  if (strip->get_height() != m_cy || width <= 0 || width % m_cx != 0) return -1;
  // The colour is read as 0x00BBGGRR, with red in the low byte: 0xFF00FF gives red 255, green 0
  // and blue 255.
  const auto red = static_cast<guint8>(mask_colour & 0xFF);
  const auto green = static_cast<guint8>((mask_colour >> 8) & 0xFF);
  const auto blue = static_cast<guint8>((mask_colour >> 16) & 0xFF);
  // add_alpha keeps an existing alpha channel; the mask colour is then made transparent by hand
  // so that strips with and without alpha behave alike.
  Glib::RefPtr<Gdk::Pixbuf> masked;
  if (!strip->get_has_alpha()) {
    masked = strip->add_alpha(true, red, green, blue);
  } else {
    masked = strip->copy();
    guint8* pixels = masked->get_pixels();
    const int stride = masked->get_rowstride();
    for (int y = 0; y < masked->get_height(); ++y) {
      guint8* p = pixels + y * stride;
      // Stepping 4 bytes per pixel holds because a pixbuf with alpha has four 8-bit channels.
      for (int x = 0; x < width; ++x, p += 4) {
        if (p[0] == red && p[1] == green && p[2] == blue) p[3] = 0;
      }
    }
  }
  const int first = GetImageCount();
  for (int x = 0; x < width; x += m_cx) {
    // A copy, so that each cell owns its pixels and the strip can go.
    m_images.push_back(Gdk::Pixbuf::create_subpixbuf(masked, x, 0, m_cx, m_cy)->copy());
  }
  // The index of the strip's first cell; the others follow it in order.
  return first;
}

int CImageList::Add(const Glib::RefPtr<Gdk::Pixbuf>& image) {
  if (!m_bCreated || !image || image->get_width() != m_cx || image->get_height() != m_cy) {
    return -1;
  }
  // An image without alpha gets a fully opaque alpha channel, so every stored cell has one.
  m_images.push_back(image->get_has_alpha() ? image->copy() : image->add_alpha(false, 0, 0, 0));
  return GetImageCount() - 1;
}

bool CImageList::Remove(int index) {
  // -1 clears the whole list. It reports whether the list was ever created, even when it was
  // already empty.
  if (index == -1) {
    m_images.clear();
    return m_bCreated;
  }
  if (index < 0 || index >= GetImageCount()) return false;
  m_images.erase(m_images.begin() + index);
  return true;
}

Glib::RefPtr<Gdk::Pixbuf> CImageList::GetImage(int index) const {
  if (index < 0 || index >= GetImageCount()) return {};
  return m_images[static_cast<std::size_t>(index)];
}

bool CImageList::Draw(cairo_t* cr, int index, int x, int y, unsigned style) const {
  const Glib::RefPtr<Gdk::Pixbuf> image = GetImage(index);
  if (!cr || !image) return false;
  cairo_save(cr);
  gdk_cairo_set_source_pixbuf(cr, image->gobj(), x, y);
  cairo_paint(cr);
  double blend = 0.0;
  // BLEND50 is tested first, so a style with both flags tints at 0.5.
  if (style & ILD_BLEND50) {
    blend = 0.5;
  } else if (style & ILD_BLEND25) {
    blend = 0.25;
  }
  if (blend > 0.0) {
    // The selection tint covers only the opaque parts of the image.
    cairo_pattern_t* mask = cairo_get_source(cr);
    // The pixbuf pattern is referenced so it survives being replaced as source. It then masks the
    // tint by the image's own alpha.
    cairo_pattern_reference(mask);
    cairo_set_source_rgba(cr, 0.2, 0.6, 1.0, blend);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
  }
  cairo_restore(cr);
  return true;
}

Glib::RefPtr<Gdk::Pixbuf> MakeDisabledImage(const Glib::RefPtr<Gdk::Pixbuf>& image) {
  if (!image) return {};
  Glib::RefPtr<Gdk::Pixbuf> grey = image->copy();
  // Saturation 0 turns the colours grey. The loop below then halves each alpha value, so 255
  // becomes 127.
  image->saturate_and_pixelate(grey, 0.0f, false);
  if (grey->get_has_alpha()) {
    guint8* pixels = grey->get_pixels();
    const int stride = grey->get_rowstride();
    for (int y = 0; y < grey->get_height(); ++y) {
      guint8* p = pixels + y * stride;
      for (int x = 0; x < grey->get_width(); ++x, p += 4) p[3] = static_cast<guint8>(p[3] / 2);
    }
  }
  return grey;
}

bool CImageList::DrawDisabled(cairo_t* cr, int index, int x, int y, int size) const {
  const Glib::RefPtr<Gdk::Pixbuf> image = GetImage(index);
  if (!cr || !image || size <= 0) return false;
  Glib::RefPtr<Gdk::Pixbuf> icon = image;
  if (icon->get_width() != size || icon->get_height() != size) {
    // A cell that is not already size by size is scaled to that square before it is greyed.
    icon = icon->scale_simple(size, size, Gdk::INTERP_BILINEAR);
    if (!icon) return false;
  }
  const Glib::RefPtr<Gdk::Pixbuf> grey = MakeDisabledImage(icon);
  cairo_save(cr);
  gdk_cairo_set_source_pixbuf(cr, grey->gobj(), x, y);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

Glib::RefPtr<Gdk::Pixbuf> LoadBitmapResource(unsigned id) {
  EnsureResourcesRegistered();
  // Id 130 is looked up as "130.png" in the bitmaps folder of the resources, which are registered
  // first so the lookup can find them.
  const std::string path = "/brenvo/bitmaps/" + std::to_string(id) + ".png";
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource(path.c_str(), &error);
  if (!pixbuf) {
    if (error) g_error_free(error);
    return {};
  }
  return Glib::wrap(pixbuf);
}
