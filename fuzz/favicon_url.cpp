// Reads arbitrary bytes as a page's icon link and the page's own address (split at the first
// NUL), as the page-icon lookup gets them from the page. The icon address that comes out is
// empty or an http or https address, never one of another service, and never longer than the
// inputs allow by much.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/page_icons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find('\0');
  const std::string_view href = all.substr(0, split);
  const std::string_view page =
      split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  const std::string icon = ResolveFaviconUrl(href, page);
  if (icon.empty()) return 0;
  if (!IsHttpUrl(icon)) std::abort();
  // Resolving adds at most the page's own address, and an escape for each byte of either.
  if (icon.size() > 3 * (href.size() + page.size()) + 32) std::abort();
  return 0;
}
