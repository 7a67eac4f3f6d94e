// Reads arbitrary bytes as the program's desktop entry, as the program reads its own entry back
// before it rewrites it with the content types it handles. The types come out as non-empty
// texts that survive being written into an entry and read back unchanged, so a damaged entry
// can never make the rewritten one say something else.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/associations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> types = DesktopEntryTypes(text);
  std::vector<const char*> names;
  for (const std::string& type : types) {
    if (type.empty() || type.find('\0') != std::string::npos) std::abort();
    names.push_back(type.c_str());
  }
  if (types.empty()) return 0;
  GKeyFile* file = g_key_file_new();
  g_key_file_set_string_list(file, "Desktop Entry", "MimeType", names.data(), names.size());
  gsize length = 0;
  gchar* written = g_key_file_to_data(file, &length, nullptr);
  g_key_file_free(file);
  const std::vector<std::string> back = DesktopEntryTypes(std::string_view(written, length));
  g_free(written);
  if (back != types) std::abort();
  return 0;
}
