// Writes a Library file from an XML text, for fixtures and manual tests.
//
// Usage: brenvo-libwrite IN.xml OUT.bvl [--password P]
// The text is taken byte for byte (8-bit text, or UTF-16LE starting with FF FE). With a password
// the Library is protected by it; without one it uses the default password. A text that the
// program's Library reader cannot parse is refused, with the line of the fault, and nothing is
// written. Exits with 0 on success, 1 when a file cannot be read or written, 2 on a usage error,
// 3 on a text that does not parse.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "library/library.h"
#include "library/xml_document.h"
#include "support/library_writer.h"

namespace {

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s IN.xml OUT.bvl [--password P]\n", program);
  return 2;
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
  if (!document.HasRoot()) {
    const std::string parsed = document.GetText();
    const std::size_t offset = std::min(document.GetErrorOffset(), parsed.size());
    const auto line = 1 + std::count(parsed.begin(), parsed.begin() + offset, '\n');
    const std::string error =
        document.GetError().empty() ? "Element tag not found" : document.GetError();
    std::fprintf(stderr, "%s:%ld: %s; no Library written\n", input.c_str(), static_cast<long>(line),
                 error.c_str());
    return 3;
  }
  if (!brenvo_test::WriteBytesToFile(output, brenvo_test::WriteLibraryBytes(text, options))) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
