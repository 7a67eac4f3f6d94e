// Builds the "mailto:" address of a message from arbitrary bytes, split at NULs into the
// subject (a page's title), the body (text of the page) and the attachment's path, as Send Page
// and Send Link hand them over. Whatever the texts, the address names no recipient, holds only
// the fields given, in their order, each value escaped so that it cannot end its field or add
// one, and each value decodes back to its text: the subject without line breaks, the body with
// CR LF for each line break, the attachment as the "file:" address of an absolute path.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mail.h"
#include "support/target_support.h"

namespace {

bool IsUnreserved(char c) {
  return g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The text of a field's value, which must hold nothing but unreserved characters and escapes.
std::string Decoded(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%') {
      FUZZ_CHECK(i + 2 < value.size() && g_ascii_isxdigit(value[i + 1]) &&
                 g_ascii_isxdigit(value[i + 2]));
      i += 2;
    } else {
      FUZZ_CHECK(IsUnreserved(value[i]));
    }
  }
  const std::string escaped(value);
  gchar* text = g_uri_unescape_string(escaped.c_str(), nullptr);
  FUZZ_CHECK(text != nullptr);
  std::string decoded(text);
  g_free(text);
  return decoded;
}

std::string WithoutCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The three texts, as C strings: each ends at its NUL.
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = std::min(all.find('\0', from), all.size());
    texts.push_back(from <= all.size() ? all.substr(from, end - from) : std::string());
    from = end + 1;
  }
  const std::string& subject = texts[0];
  const std::string& body = texts[1];
  const std::string& attachment = texts[2];
  const std::string address = MailtoUri(subject.c_str(), body.c_str(), attachment.c_str());

  const std::string_view prefix = "mailto:";
  FUZZ_CHECK(address.compare(0, prefix.size(), prefix) == 0);
  std::string_view fields = std::string_view(address).substr(prefix.size());
  // No recipient: the fields follow at once, or nothing does.
  FUZZ_CHECK(fields.empty() || fields.front() == '?');
  if (!fields.empty()) fields.remove_prefix(1);

  // Each field is a name, '=' and a value; none is empty.
  std::vector<std::pair<std::string, std::string>> found;
  for (std::size_t start = 0; !fields.empty();) {
    const std::size_t end = fields.find('&', start);
    const std::string_view field =
        fields.substr(start, end == std::string_view::npos ? end : end - start);
    const std::size_t equals = field.find('=');
    FUZZ_CHECK(equals != std::string_view::npos && equals > 0);
    found.emplace_back(std::string(field.substr(0, equals)), Decoded(field.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  std::size_t next = 0;
  auto field = [&](const char* name) -> const std::string* {
    if (next < found.size() && found[next].first == name) return &found[next++].second;
    return nullptr;
  };
  // The subject: there when it has more than line breaks, and without them.
  const std::string* got_subject = field("subject");
  FUZZ_CHECK((got_subject != nullptr) == !WithoutCrLf(subject).empty());
  if (got_subject) FUZZ_CHECK(*got_subject == WithoutCrLf(subject));
  // The body: there when it is not empty; every line break is CR LF, and the text between
  // them is the body's.
  const std::string* got_body = field("body");
  FUZZ_CHECK((got_body != nullptr) == !body.empty());
  if (got_body) {
    for (std::size_t i = 0; i < got_body->size(); ++i) {
      if ((*got_body)[i] == '\r')
        FUZZ_CHECK(i + 1 < got_body->size() && (*got_body)[i + 1] == '\n');
      if ((*got_body)[i] == '\n') FUZZ_CHECK(i > 0 && (*got_body)[i - 1] == '\r');
    }
    FUZZ_CHECK(WithoutCrLf(*got_body) == WithoutCrLf(body));
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\n' || (body[i] == '\r' && (i + 1 == body.size() || body[i + 1] != '\n')))
        ++breaks;
    }
    FUZZ_CHECK(got_body->size() == WithoutCrLf(body).size() + 2 * breaks);
  }
  // The attachment: the "file:" address of an absolute path without "." or ".." in it.
  const std::string* got_attachment = field("attach");
  FUZZ_CHECK((got_attachment != nullptr) == !attachment.empty());
  if (got_attachment) {
    gchar* path = g_filename_from_uri(got_attachment->c_str(), nullptr, nullptr);
    FUZZ_CHECK(path != nullptr && path[0] == '/');
    const std::string absolute(path);
    g_free(path);
    FUZZ_CHECK(absolute.find("/./") == std::string::npos &&
               absolute.find("/../") == std::string::npos);
    if (attachment[0] == '/' && attachment.find("/.") == std::string::npos &&
        attachment.find("//") == std::string::npos && attachment.back() != '/') {
      FUZZ_CHECK(absolute == attachment);
    }
  }
  // Nothing else.
  FUZZ_CHECK(next == found.size());
  return 0;
}
