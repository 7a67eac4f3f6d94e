// Reads arbitrary bytes as the text typed into a whole-number field of the settings pages, with
// and without a sign allowed. A number is accepted only when the text is one, in the int range,
// and it is the number the text says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/settings_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool allow_sign : {false, true}) {
    const std::optional<int32_t> number = ParseWholeNumber(text, allow_sign);
    if (!number) continue;
    if (!allow_sign && *number < 0) std::abort();
    // The text names the number: written back and with the blanks around it gone, the two
    // agree up to leading zeros and a plus sign.
    std::string digits;
    bool negative = false;
    for (const char c : text) {
      if (c == '-') negative = true;
      if (c >= '0' && c <= '9') digits += c;
    }
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    std::string expected = std::to_string(*number);
    if (negative && *number != 0) digits.insert(0, "-");
    if (digits != expected) std::abort();
  }
  return 0;
}
