// Feeds arbitrary bytes to every text decoder and checks that each gives valid UTF-8, by the
// codec's own check and by GLib's, and that the encoders and comparisons agree with them.
#include "platform/text_codec.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/string_table.h"
#include "platform/text_helpers.h"

namespace {

void RequireUtf8(const std::string& text) {
  if (!IsValidUtf8(text)) std::abort();
  // GLib refuses zero bytes inside a length-limited text, so check the pieces between them.
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    if (!g_utf8_validate(text.data() + start, static_cast<gssize>(end - start), nullptr)) {
      std::abort();
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string from1252 = Windows1252ToUtf8(bytes);
  RequireUtf8(from1252);
  // Every byte has its own character, so the way back gives the same bytes.
  const auto back = Utf8ToWindows1252(from1252);
  if (!back || *back != bytes) std::abort();

  const std::string library = LibraryTextToUtf8(bytes);
  RequireUtf8(library);
  if (IsValidUtf8(bytes) ? library != bytes : library != from1252) std::abort();

  RequireUtf8(Utf16LeToUtf8(bytes));
  RequireUtf8(DecodeText(bytes));

  const std::string password = PasswordBytes(bytes);
  if (password.empty() != bytes.empty()) std::abort();

  // Case-folded comparisons of arbitrary bytes: reflexive, and consistent in both directions.
  const std::string_view half = bytes.substr(0, size / 2);
  const std::string_view rest = bytes.substr(size / 2);
  RequireUtf8(CaseFold(bytes));
  if (!EqualsNoCase(bytes, bytes) || LessNoCase(bytes, bytes)) std::abort();
  const int forward = CompareNoCase(half, rest);
  const int backward = CompareNoCase(rest, half);
  if ((forward < 0) != (backward > 0) || (forward == 0) != (backward == 0)) std::abort();

  // The text helpers and the formatter take any bytes without reading outside them.
  std::string spaces(bytes);
  DecodeUrlSpaces(spaces);
  if (spaces.size() > size) std::abort();
  if (EscapeMenuAmpersands(bytes).size() < size) std::abort();
  ConvertMnemonic(bytes);
  FormatText(std::string(bytes), "text", -7, 0xFFFFFFFFu, std::string(rest));
  return 0;
}
