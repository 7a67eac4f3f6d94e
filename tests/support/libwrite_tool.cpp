// Writes a Library file from an XML text, for fixtures and manual tests.
//
// Usage: brenvo-libwrite IN.xml OUT.bvl [--password P]
// The text is taken byte for byte (8-bit text, or UTF-16LE starting with FF FE). With a password
// the Library is protected by it; without one it uses the default password. Exits with 0 on
// success, 1 when a file cannot be read or written, 2 on a usage error.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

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
  if (!brenvo_test::WriteBytesToFile(output, brenvo_test::WriteLibraryBytes(text, options))) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
