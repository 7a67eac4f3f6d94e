// Reads arbitrary bytes as the window features a page asks for when it opens a window, together
// with the frame and the screen's work area, and places the window as a popup view does.
// Whatever the page asks, the window lies wholly on the work area (when the work area can hold
// the smallest window), and its size is at least the smallest and at most the work area's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "browser/popup_view.h"

namespace {

// Takes the next 32-bit number from the input, or 0 once the input is used up.
int Next(const uint8_t*& data, size_t& size) {
  int32_t value = 0;
  const size_t n = std::min(size, sizeof value);
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WindowFeatures features;
  features.left = Next(data, size);
  features.top = Next(data, size);
  features.width = Next(data, size);
  features.height = Next(data, size);
  PopupRect frame{Next(data, size), Next(data, size), Next(data, size), Next(data, size)};
  const int extra_width = Next(data, size);
  const int extra_height = Next(data, size);
  // The screen's work area comes from the display, not the page: a real one is positive and
  // of a size a display can have.
  const PopupRect work{Next(data, size) % 100000, Next(data, size) % 100000,
                       1 + std::abs(Next(data, size) % 20000),
                       1 + std::abs(Next(data, size) % 20000)};
  const PopupRect placed = PlacePopupWindow(features, frame, extra_width, extra_height, work);
  if (placed.width < kMinPopupWidth || placed.height < kMinPopupHeight) std::abort();
  if (placed.width > std::max(kMinPopupWidth, work.width)) std::abort();
  if (placed.height > std::max(kMinPopupHeight, work.height)) std::abort();
  if (placed.x < work.x || placed.y < work.y) std::abort();
  if (work.width >= placed.width && placed.x + placed.width > work.x + work.width) std::abort();
  if (work.height >= placed.height && placed.y + placed.height > work.y + work.height) {
    std::abort();
  }
  return 0;
}
