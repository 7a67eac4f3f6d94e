// Reads arbitrary bytes as the extra request header lines of a navigation and puts them on a
// request as the browser does before it hands a load to the engine. Only lines that make one
// well-formed header each come through, so the lines can never end the request's headers early
// or add a header that was not written as one; and each header that comes through is the one
// the request then carries.
#include <libsoup/soup.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/web_browser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view lines(reinterpret_cast<const char*>(data), size);
  const auto fields = RequestHeaderFields(lines);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
  for (const auto& [name, value] : fields) {
    if (name.empty() || lines.find(name) == std::string_view::npos) std::abort();
    for (const char c : name) {
      if (static_cast<unsigned char>(c) <= ' ' || c == ':' || c == 0x7F) std::abort();
    }
    for (const char c : value) {
      if (c == '\r' || c == '\n' || c == '\0') std::abort();
    }
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
    const char* taken = soup_message_headers_get_one(headers, name.c_str());
    if (!taken || value != taken) std::abort();
  }
  soup_message_headers_unref(headers);
  return 0;
}
