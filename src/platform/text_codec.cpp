#include "platform/text_codec.h"

#include <algorithm>

#include <glib.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

// The characters of bytes 0x80 to 0x9F; every other byte is the character of the same number.
// The five bytes the code page leaves undefined keep their own number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[6];
  out.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
}

}  // namespace

std::string_view CutUtf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  const char* cut = text.data() + max_bytes;
  // The byte after the cut starts a character unless it continues one.
  if ((static_cast<unsigned char>(*cut) & 0xC0) == 0x80) {
    cut = g_utf8_find_prev_char(text.data(), cut);
    if (!cut) return text.substr(0, 0);
  }
  return text.substr(0, static_cast<std::size_t>(cut - text.data()));
}

bool IsValidUtf8(std::string_view bytes) {
  // GLib's validator stops at a zero byte, which is a valid character here: each run between
  // zero bytes is validated on its own.
  while (!bytes.empty()) {
    const std::size_t zero = bytes.find('\0');
    const std::string_view run = bytes.substr(0, zero);
    if (!g_utf8_validate_len(run.data(), run.size(), nullptr)) return false;
    if (zero == std::string_view::npos) break;
    bytes.remove_prefix(zero + 1);
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char32_t{b});
  }
  return out;
}

std::string LibraryTextToUtf8(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}

bool HasUtf16LeBom(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
         static_cast<std::uint8_t>(bytes[1]) == 0xFE;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> char32_t {
    return static_cast<std::uint8_t>(bytes[2 * i]) |
           (static_cast<char32_t>(static_cast<std::uint8_t>(bytes[2 * i + 1])) << 8);
  };
  std::string out;
  out.reserve(units * 3 / 2);
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
  return out;
}

std::string DecodeText(std::string_view bytes) {
  if (HasUtf16LeBom(bytes)) return Utf16LeToUtf8(bytes.substr(2));
  return LibraryTextToUtf8(bytes);
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  std::string out;
  out.reserve(utf8.size());
  for (const char* p = utf8.data(); p < utf8.data() + utf8.size(); p = g_utf8_next_char(p)) {
    const char32_t c = g_utf8_get_char(p);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    // Characters 0x80-0x9F themselves have a byte only where the table keeps them (the five
    // undefined bytes); the others come from the table's high half.
    std::size_t index = 0;
    while (index < kHighControls.size() && kHighControls[index] != c) ++index;
    if (index == kHighControls.size()) return std::nullopt;
    out += static_cast<char>(0x80 + index);
  }
  return out;
}

std::string PasswordBytes(std::string_view password) {
  if (auto bytes = Utf8ToWindows1252(password)) return std::move(*bytes);
  return std::string(password);
}

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string CaseFold(std::string_view text) {
  // Names and addresses are mostly ASCII, and Libraries fold hundreds of thousands of them while
  // loading. Unicode case folding maps A-Z to a-z and leaves the rest of ASCII alone, so plain
  // ASCII text needs neither a copy check nor a table lookup per character.
  if (IsAscii(text)) {
    std::string out(text);
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
  }
  // g_utf8_casefold requires valid UTF-8. Windows-1252 gives every byte its own character, so
  // two different invalid texts stay different after folding.
  const std::string valid = LibraryTextToUtf8(text);
  // Casefold works on C strings in pieces: a zero byte must not end the text early.
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = valid.find('\0', start);
    const std::size_t length = (end == std::string::npos ? valid.size() : end) - start;
    // Held so that it is freed also when appending it runs out of memory.
    const std::unique_ptr<gchar, decltype(&g_free)> folded(
        g_utf8_casefold(valid.data() + start, static_cast<gssize>(length)), &g_free);
    out += folded.get();
    if (end == std::string::npos) break;
    out += '\0';
    start = end + 1;
  }
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      const char x = g_ascii_tolower(a[i]);
      const char y = g_ascii_tolower(b[i]);
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  return CaseFold(a).compare(CaseFold(b));
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

bool LessNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; }
