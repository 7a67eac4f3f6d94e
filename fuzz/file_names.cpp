// Turns arbitrary text into a file name twice: as a page title becomes the name of a saved page,
// and as a server's suggested name becomes the name offered for a download. Either name is valid
// UTF-8 of at most 200 bytes, names no folder and holds no control character.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/web_browser.h"
#include "platform/file_io.h"

namespace {

void CheckName(const std::string& name) {
  if (name.size() > 200) std::abort();
  if (name == "." || name == "..") std::abort();
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) std::abort();
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7F) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckName(MakeFileNameFromTitle(text));
  CheckName(DownloadNameOfSuggestion(text));
  return 0;
}
