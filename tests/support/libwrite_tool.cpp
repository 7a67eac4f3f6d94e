// Writes a Library file from an XML text, for fixtures and manual tests.
//
// Usage: brenvo-libwrite IN.xml OUT.bvl [--password P]
// The text is taken byte for byte (8-bit text, or UTF-16LE starting with FF FE). With a password
// the Library is protected by it; without one it uses the default password. A text that the
// program's Library reader cannot parse is refused, with the line of the fault, and nothing is
// written; so is a text that the reader would read otherwise than it was written (see
// FaultTheReaderPassesOver). Exits with 0 on success, 1 when a file cannot be read or written,
// 2 on a usage error, 3 on a text that does not parse.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "library/library.h"
#include "library/xml_document.h"
#include "support/library_writer.h"

namespace {

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s IN.xml OUT.bvl [--password P]\n", program);
  return 2;
}

// A fault of the text and where it is: a byte offset into the text the reader parsed.
struct TextFault {
  std::size_t at = 0;
  std::string message;
};

// The program's reader is loose on purpose, so that it reads what older writers produced: a '>'
// ends a start tag even inside a quoted value, and nothing after the root's end tag is looked
// at. A text written by hand that relies on either is not read as its writer meant: the value
// is cut short, and whatever follows the root (a stray end tag, an element opened there) is
// lost without a word. Nor is a root other than LIBRARY an error to the reader; the Library
// is just empty. This finds the first such fault in a text the reader parsed.
std::optional<TextFault> FaultTheReaderPassesOver(const CXmlDocument& document) {
  const std::string text = document.GetText();
  const int root = document.GetCurrentElement();
  const XmlElementPos* root_pos = document.GetElementPos(root);
  if (!root_pos) return TextFault{0, "Element tag not found"};
  const std::string root_name = document.GetElementName(root);
  if (root_name != "LIBRARY") {
    return TextFault{static_cast<std::size_t>(root_pos->start_left),
                     "Root element is " + root_name + ", not LIBRARY"};
  }
  // Every start tag, as far as the reader took it, closes each quote it opens.
  for (int element = 1; element < document.GetElementCount(); ++element) {
    const XmlElementPos* pos = document.GetElementPos(element);
    char quote = 0;
    std::size_t opened = 0;
    for (auto at = static_cast<std::size_t>(pos->start_left);
         at < static_cast<std::size_t>(pos->start_right); ++at) {
      const char c = text[at];
      if (quote == 0 && (c == '"' || c == '\'')) {
        quote = c;
        opened = at;
      } else if (c == quote) {
        quote = 0;
      }
    }
    if (quote != 0) {
      return TextFault{opened, "Attribute value of " + document.GetElementName(element) +
                                   " element not closed before its tag ends"};
    }
  }
  // After the root only blanks, comments and processing instructions may follow.
  std::size_t at = static_cast<std::size_t>(root_pos->end_right) + 1;
  while ((at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
    const std::string_view rest = std::string_view(text).substr(at);
    const std::string_view close = rest.starts_with("<!--") ? "-->"
                                   : rest.starts_with("<?") ? "?>"
                                                            : "";
    const std::size_t end = close.empty() ? std::string::npos : text.find(close, at + 2);
    if (end == std::string::npos) {
      const char* what = !close.empty()           ? "Comment or instruction never closed"
                         : rest.starts_with("</") ? "End tag"
                         : rest.front() == '<'    ? "Element"
                                                  : "Text";
      return TextFault{at, std::string(what) + " after the LIBRARY element"};
    }
    at = end + close.size();
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  brenvo_test::LibraryWriteOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--password") {
      if (i + 1 >= argc) return Usage(argv[0]);
      options.isProtected = true;
      options.password = argv[++i];
    } else if (input.empty()) {
      input = argument;
    } else if (output.empty()) {
      output = argument;
    } else {
      return Usage(argv[0]);
    }
  }
  if (input.empty() || output.empty()) return Usage(argv[0]);

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", input.c_str());
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "cannot read %s\n", input.c_str());
    return 1;
  }
  // The text is read as the program reads a Library's text, so a text it would load as an empty
  // Library is never written as one.
  CXmlDocument document;
  ParseLibraryText(document, text.data(), text.size());
  std::optional<TextFault> fault;
  if (!document.HasRoot()) {
    fault = TextFault{document.GetErrorOffset(),
                      document.GetError().empty() ? "Element tag not found" : document.GetError()};
  } else {
    document.FindElement(nullptr);
    fault = FaultTheReaderPassesOver(document);
  }
  if (fault) {
    const std::string parsed = document.GetText();
    const std::size_t offset = std::min(fault->at, parsed.size());
    const auto line = 1 + std::count(parsed.begin(), parsed.begin() + offset, '\n');
    std::fprintf(stderr, "%s:%ld: %s; no Library written\n", input.c_str(), static_cast<long>(line),
                 fault->message.c_str());
    return 3;
  }
  if (!brenvo_test::WriteBytesToFile(output, brenvo_test::WriteLibraryBytes(text, options))) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
