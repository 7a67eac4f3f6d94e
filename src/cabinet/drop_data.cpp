#include "cabinet/drop_data.h"

#include <glib.h>

#include <cstdint>
#include <vector>

#include "platform/favorites.h"
#include "platform/file_io.h"
#include "platform/text_helpers.h"

namespace {

// The blanks around a dropped line: every ASCII white space but the vertical tab.
constexpr std::string_view kDropBlanks = " \t\r\n\f";

// The text up to the first line end.
std::string_view FirstLine(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// The scheme of an address in lower case, or empty when the text does not start with one.
std::string SchemeOf(std::string_view text) {
  std::string scheme;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return scheme;
    const bool letter = g_ascii_isalpha(c);
    if (!letter && (i == 0 || !(g_ascii_isdigit(c) || c == '+' || c == '-' || c == '.'))) break;
    scheme += g_ascii_tolower(c);
  }
  return {};
}

// Reads a dropped local file: an Internet shortcut gives its address, any other regular file
// is shown itself. Folders and missing files are refused.
bool ReadDroppedFile(const std::string& path, DropData* out) {
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return false;
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && g_ascii_strcasecmp(path.c_str() + dot, ".url") == 0) {
    const std::string address = ReadInternetShortcutUrl(path, kMaxDroppedShortcutFile);
    // A file on disk is never the page a drag started in, so it brings no script.
    return AcceptDroppedAddress(address, std::string(), out);
  }
  out->path = path;
  return true;
}

bool ReadUriList(std::string_view bytes, const std::string& source_address, DropData* out) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = Trim(bytes.substr(0, end), kDropBlanks);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    // Only the first item counts.
    if (line.size() > kMaxDroppedAddress) return false;
    if (SchemeOf(line) != "file") return AcceptDroppedAddress(line, source_address, out);
    const std::string uri(line);
    char* host = nullptr;
    char* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
    const bool local = path && (!host || g_ascii_strcasecmp(host, "localhost") == 0);
    const std::string file = path ? path : "";
    g_free(path);
    g_free(host);
    return local && ReadDroppedFile(file, out);
  }
  return false;
}

bool ReadMozUrl(std::string_view bytes, const std::string& source_address, DropData* out) {
  // UTF-16 in the byte order of this machine unless a byte-order mark says otherwise; a last odd
  // byte is not part of any character.
  std::vector<gunichar2> units;
  bool swap = false;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    gunichar2 unit = static_cast<gunichar2>(static_cast<std::uint8_t>(bytes[i]) |
                                            static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    if (G_BYTE_ORDER == G_BIG_ENDIAN) unit = GUINT16_SWAP_LE_BE(unit);
    if (i == 0 && (unit == 0xFEFF || unit == 0xFFFE)) {
      swap = unit == 0xFFFE;
      continue;
    }
    if (swap) unit = GUINT16_SWAP_LE_BE(unit);
    if (unit == '\n' || unit == '\r' || unit == 0) break;
    // More units than an address may have bytes cannot make an address that is taken.
    if (units.size() >= kMaxDroppedAddress) return false;
    units.push_back(unit);
  }
  // GLib takes no text at all for a fault of its caller.
  if (units.empty()) return false;
  glong written = 0;
  gchar* text =
      g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, &written, nullptr);
  if (!text) return false;
  const std::string address(text, static_cast<std::size_t>(written));
  g_free(text);
  return AcceptDroppedAddress(address, source_address, out);
}

}  // namespace

DropFormat DropFormatOfTarget(std::string_view target) {
  if (target == "text/uri-list") return DropFormat::kUriList;
  if (target == "_NETSCAPE_URL") return DropFormat::kNetscapeUrl;
  if (target == "text/x-moz-url") return DropFormat::kMozUrl;
  if (target == "UTF8_STRING" || target == "text/plain;charset=utf-8" || target == "text/plain")
    return DropFormat::kText;
  return DropFormat::kNone;
}

bool AcceptDroppedAddress(std::string_view text, const std::string& source_address, DropData* out) {
  text = Trim(text, kDropBlanks);
  if (text.empty() || text.size() > kMaxDroppedAddress) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  const std::string scheme = SchemeOf(text);
  if (scheme == "javascript") {
    // A script link runs only in the page it was dragged from, and only when that page is this
    // program's own current page; a Page-Tab never loads the script text as its address.
    if (source_address.empty()) return false;
    out->address = source_address;
    out->script.assign(text);
    return true;
  }
  if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "file" ||
      scheme == "about") {
    out->address.assign(text);
    return true;
  }
  return false;
}

bool ReadDropData(DropFormat format, std::string_view bytes, const std::string& source_address,
                  DropData* out) {
  DropData data;
  bool ok = false;
  switch (format) {
    case DropFormat::kUriList:
      ok = ReadUriList(bytes, source_address, &data);
      break;
    case DropFormat::kNetscapeUrl:
      ok = AcceptDroppedAddress(FirstLine(bytes), source_address, &data);
      break;
    case DropFormat::kMozUrl:
      ok = ReadMozUrl(bytes, source_address, &data);
      break;
    case DropFormat::kText: {
      // Text sources often end the text with a NUL; nothing after one belongs to it.
      const std::size_t nul = bytes.find('\0');
      ok = AcceptDroppedAddress(bytes.substr(0, nul), source_address, &data);
      break;
    }
    case DropFormat::kNone:
      break;
  }
  *out = ok ? std::move(data) : DropData{};
  return ok && !out->Empty();
}
