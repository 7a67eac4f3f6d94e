// Reads arbitrary text as the message a page's error script sends to the program. Whatever the
// page sends, the fields come out as valid UTF-8 of bounded length.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/web_browser.h"
#include "engine/web_engine.h"

namespace {
// The program reads every message in the script context the message came in, which lives
// with the page, so one context serves every input here too.
JSCContext* g_context = nullptr;
}  // namespace

// The leak checker's last scan, at exit, cannot stop the engine's own threads and fails while
// they run; leaks are still checked after every input that allocates more than it frees.
extern "C" const char* __asan_default_options() { return "leak_check_at_exit=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_context = jsc_context_new();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  const ScriptErrorInfo info = ParseScriptErrorMessage(g_context, json);
  for (const std::string* text : {&info.message, &info.source}) {
    if (text->size() > 4096) std::abort();
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) std::abort();
  }
  return 0;
}
