// Decodes arbitrary bytes as the icon file a site serves, as the page-icon fetcher decodes what
// it downloads or finds in its cache. Whatever the bytes, the result is either no icon at all or
// both pictures at their sizes, 32 and 16 pixels a side.
#include <gdkmm/wrap_init.h>
#include <glibmm/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/page_icons.h"

// The program hands the pictures on as the toolkit's own objects, which the toolkit can make
// once its wrappers are set up, as they are when the program starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Glib::init();
  Gdk::wrap_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fetcher never takes more than a download's limit.
  if (size > kPageIconMaxBytes) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const WebIconPair icons = DecodePageIcon(bytes);
  if (!icons.large != !icons.small) std::abort();
  if (icons.large && (icons.large->get_width() != 32 || icons.large->get_height() != 32)) {
    std::abort();
  }
  if (icons.small && (icons.small->get_width() != 16 || icons.small->get_height() != 16)) {
    std::abort();
  }
  return 0;
}
