#include "platform/text_helpers.h"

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
