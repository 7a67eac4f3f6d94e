// Turns arbitrary text into the address to load, as the address bar, the command line and the
// drop of text do. A home folder of the fuzzer's own holds shortcut files, so that "~/..." text
// reaches the shortcut reader through the file system too.
#include <glib.h>
#include <glib/gstdio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/web_browser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char* home = g_dir_make_tmp("brenvo-fuzz-XXXXXX", nullptr);
  if (!home) return 0;
  g_setenv("HOME", home, TRUE);
  const struct {
    const char* name;
    const char* text;
  } files[] = {
      {"a.url", "[InternetShortcut]\r\nURL=http://example.com/a\r\n"},
      {"b.URL", "[InternetShortcut]\nURL=~/a.url\n"},
      {"c.url", "[Other]\nURL=file:///etc/passwd\n"},
  };
  for (const auto& file : files) {
    char* path = g_build_filename(home, file.name, nullptr);
    g_file_set_contents(path, file.text, -1, nullptr);
    g_free(path);
  }
  char* folder = g_build_filename(home, "d.url", nullptr);
  g_mkdir(folder, 0700);
  g_free(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string uri = MakeLoadableUri(text);
  // Every result is an address with a scheme: about:blank, a file URI, a shortcut's target or
  // the text itself with a scheme, or the text behind "http://".
  const std::size_t colon = uri.find(':');
  if (uri.empty() || colon == std::string::npos || colon == 0) std::abort();
  (void)DisplayTextForUri(uri);
  (void)LocalPathOfEnteredText(text);
  return 0;
}
