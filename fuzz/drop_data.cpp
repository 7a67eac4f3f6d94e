// Reads arbitrary bytes as data dropped on the Page-Tab bar, in each of the bar's formats (the
// first byte picks the format and whether the drag came from the program's own page). What
// comes out is an address a Page-Tab may show, never longer than 2 KiB and without control
// characters, and a script only for a drag from the program's own page.
#include "cabinet/drop_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr DropFormat kFormats[] = {DropFormat::kUriList, DropFormat::kNetscapeUrl,
                                            DropFormat::kMozUrl, DropFormat::kText,
                                            DropFormat::kNone};
  const DropFormat format = kFormats[data[0] % 5];
  const std::string source = (data[0] & 0x80) ? "https://own.example/page" : "";
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  DropData out;
  const bool read = ReadDropData(format, bytes, source, &out);
  if (read == out.Empty()) std::abort();
  if (out.address.size() > kMaxDroppedAddress) std::abort();
  for (char c : out.address)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  if (!out.script.empty() && (source.empty() || out.address != source)) std::abort();
  if (StartsWithNoCase(out.address, "javascript:") || StartsWithNoCase(out.address, "data:"))
    std::abort();
  return 0;
}
