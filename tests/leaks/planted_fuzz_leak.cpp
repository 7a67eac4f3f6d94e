// A fuzz target that leaks, for every input, a text of the script engine's own: made by the
// engine's allocator on a call of ours, as the script-message target's reader calls the engine.
// CI checks the fuzz targets' leaks as it checks this one's, and this one's must be reported: a
// rule of the fuzz targets' that let the engine's whole allocator through would hide it.
#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

__attribute__((noinline)) void PlantedLeakScriptStringPerInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  JSStringRef string = JSStringCreateWithUTF8CString(text.c_str());
  if (JSStringGetLength(string) > size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlantedLeakScriptStringPerInput(data, size);
  return 0;
}
