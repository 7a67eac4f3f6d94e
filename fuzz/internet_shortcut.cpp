// Reads arbitrary bytes as an Internet shortcut file (".url"). The address that comes out is a
// piece of one line of the input, never longer than the reader's cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/favorites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string url = ParseInternetShortcutUrl(bytes);
  if (url.size() > 2047) std::abort();
  if (url.find('\n') != std::string::npos) std::abort();
  if (!url.empty() && bytes.find(url) == std::string_view::npos) std::abort();
  return 0;
}
