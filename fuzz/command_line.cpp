// Reads arbitrary bytes as a command line (arguments separated by NUL bytes, as the system
// passes them) and follows the text it gives to the address the program would open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/web_browser.h"
#include "platform/app_services.h"
#include "platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each argument is its own NUL-terminated copy, so that the last one ends with the input.
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string_view::npos) end = all.size();
    arguments.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv{"brenvo"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);  // argv[argc], as main() receives it

  const CommandLineInfo info = ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
  if (info.text.size() > size) std::abort();
  if (info.show_splash == (info.run_embedded || info.run_automated)) std::abort();
  (void)PathExtensionPart(info.text);
  if (MakeLoadableUri(info.text).empty()) std::abort();
  return 0;
}
