// Reads arbitrary bytes as what the icon finder's script answers in a page, and the address the
// program loaded the page from (split at the first NUL). The script runs in the page, whose
// document can make its address and its links say anything. The icon address that comes out is
// empty or an http or https address, and never longer than the inputs allow by much.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/page_icons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find('\0');
  const std::string_view answer = all.substr(0, split);
  const std::string_view page =
      split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  const std::string icon = FaviconUrlFromFinderAnswer(answer, page);
  if (icon.empty()) return 0;
  if (!IsHttpUrl(icon)) std::abort();
  // Resolving adds at most the page's own address, and an escape for each byte of either.
  if (icon.size() > 3 * (answer.size() + page.size()) + 32) std::abort();
  return 0;
}
