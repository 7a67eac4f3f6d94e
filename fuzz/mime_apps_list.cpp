// Edits arbitrary bytes as a user's list of default programs, as making the program the default
// browser and undoing it do. A text the desktop could not read is refused. Any other is still
// one after the edit, with the program first for every type it took; and taking out again what
// was added gives the text back byte for byte, unless the text named the program already or held
// one of those types with an empty list (whose key then goes, which means the same to a reader).
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/associations.h"

namespace {

constexpr const char* kGroups[] = {"Default Applications", "Added Associations",
                                   "Removed Associations"};

bool HoldsAnEmptyList(GKeyFile* file) {
  for (const char* group : kGroups) {
    for (const DefaultBrowserClass& kind : DefaultBrowserClassTable()) {
      gchar* value = g_key_file_get_value(file, group, kind.content_type, nullptr);
      if (!value) continue;
      bool empty = true;
      for (const char* c = value; *c; ++c) {
        if (*c != ';' && !g_ascii_isspace(*c)) empty = false;
      }
      g_free(value);
      if (empty) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxMimeAppsListSize) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string made;
  std::string reason;
  if (!EditMimeAppsText(text, kDefaultBrowserClasses, 0, &made, &reason)) {
    if (reason.empty()) std::abort();
    return 0;
  }
  GKeyFile* file = g_key_file_new();
  if (!g_key_file_load_from_data(file, made.data(), made.size(), G_KEY_FILE_NONE, nullptr)) {
    std::abort();
  }
  for (const DefaultBrowserClass& kind : DefaultBrowserClassTable()) {
    gchar* value = g_key_file_get_value(file, "Default Applications", kind.content_type, nullptr);
    if (!value || std::string_view(value).rfind("brenvo.desktop;", 0) != 0) std::abort();
    g_free(value);
  }
  g_key_file_free(file);

  std::string back;
  if (!EditMimeAppsText(made, 0, kDefaultBrowserClasses, &back, &reason)) std::abort();
  GKeyFile* original = g_key_file_new();
  g_key_file_load_from_data(original, text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
  const bool comparable =
      text.find(kDesktopEntryId) == std::string_view::npos && !HoldsAnEmptyList(original);
  g_key_file_free(original);
  if (comparable && back != text) std::abort();
  return 0;
}
