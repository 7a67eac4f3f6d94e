#pragma once

// Comparing pictures in tests.

#include <gdkmm/pixbuf.h>

#include <cstring>

namespace brenvo_test {

// Whether two pictures are both there and hold the same pixels.
inline bool SamePixels(const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b) {
  if (!a || !b || a->get_width() != b->get_width() || a->get_height() != b->get_height() ||
      a->get_n_channels() != b->get_n_channels() || a->get_rowstride() != b->get_rowstride()) {
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(a->get_rowstride()) * a->get_height();
  return std::memcmp(a->get_pixels(), b->get_pixels(), bytes) == 0;
}

}  // namespace brenvo_test
