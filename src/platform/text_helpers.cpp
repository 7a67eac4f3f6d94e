#include "platform/text_helpers.h"

#include <glib.h>

std::string_view TrimStart(std::string_view text, std::string_view blanks) {
  const std::size_t begin = text.find_first_not_of(blanks);
  return text.substr(begin == std::string_view::npos ? text.size() : begin);
}

std::string_view TrimEnd(std::string_view text, std::string_view blanks) {
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
  return TrimEnd(TrimStart(text, blanks), blanks);
}

std::string EscapeMenuAmpersands(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

void DecodeUrlSpaces(std::string& text) {
  // Replacing the first "%20" and searching again from the start gives the same result as one
  // pass from left to right: the inserted blank can never be part of a new "%20", and the text
  // before the replaced one held none. One pass keeps long addresses linear.
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 3, "%20") == 0) {
      out += ' ';
      i += 3;
    } else {
      out += text[i++];
    }
  }
  text = std::move(out);
}

bool IsFileUri(std::string_view text) {
  return text.size() >= 5 && g_ascii_strncasecmp(text.data(), "file:", 5) == 0;
}

std::string LocalPathOfFileUri(std::string_view uri) {
  if (!IsFileUri(uri)) return {};
  std::string text(uri);
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(text.c_str(), &host, nullptr);
  bool local = path && (!host || g_ascii_strcasecmp(host, "localhost") == 0);
  std::string result = local ? path : "";
  g_free(host);
  g_free(path);
  return result;
}

bool IsExistingFile(const std::string& path) {
  return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

std::string FileUriOfLocalPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return {};
  std::string text(path);
  gchar* uri = g_filename_to_uri(text.c_str(), nullptr, nullptr);
  std::string result = uri ? uri : "";
  g_free(uri);
  return result;
}
