// Loads a Library file exactly as the program does and prints what the loader found.
//
// Usage: brenvo-libinspect FILE.bvl [--password P]
// No dialog is shown: the password of a protected Library comes from --password, and a wrong or
// missing one ends the load as a cancelled password entry does. Output, one item a line:
//   result <code>
//   error <text>          ("error" alone when the text is empty)
//   magic, version, header texts, protected flag, values, sizes, text size
// Texts are printed with backslash escapes for anything but printable ASCII. Exits with 0 when
// the load succeeded, 1 when it failed, 2 on a usage error.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "library/library_file.h"

namespace {

// Answers the loader's questions without a dialog.
class CommandLinePrompts : public CQV_LibraryPrompts {
 public:
  explicit CommandLinePrompts(std::optional<std::string> password)
      : password_(std::move(password)) {}

  bool AskPassword(const std::string&, std::string& password, bool&) override {
    if (!password_ || asked_) return false;
    asked_ = true;
    password = *password_;
    return true;
  }
  void ShowWrongPassword() override { std::fputs("wrong password\n", stderr); }
  bool ConfirmCancel(const std::string&) override { return true; }

 private:
  std::optional<std::string> password_;
  bool asked_ = false;
};

std::string Escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

void PrintText(const char* name, std::string_view text) {
  if (text.empty()) {
    std::printf("%s\n", name);
  } else {
    std::printf("%s %s\n", name, Escaped(text).c_str());
  }
}

// The object tree built from the text. The Library object model parses the text the loader
// returned; its dump of Cabinets, Drawers and Sections is printed here once it is available.
void PrintTree(const CQV_LibraryFile&) {}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::optional<std::string> password;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--password" && i + 1 < argc) {
      password = argv[++i];
    } else if (path.empty() && argument != "--password") {
      path = argument;
    } else {
      std::fprintf(stderr, "usage: %s FILE.bvl [--password P]\n", argv[0]);
      return 2;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: %s FILE.bvl [--password P]\n", argv[0]);
    return 2;
  }

  CommandLinePrompts prompts(password);
  CQV_LibraryFile library;
  int result = library.Load(path, nullptr, &prompts);
  std::printf("result %d\n", result);
  PrintText("error", library.ErrorText());
  PrintText("magic", library.magic);
  std::printf("version %d %d\n", library.versionMajor, library.versionMinor);
  PrintText("header_text_1", library.headerText1);
  PrintText("header_text_2", library.headerText2);
  std::printf("protected %u\n", library.protectedFlag);
  std::printf("values %u %u %u\n", library.values[0], library.values[1], library.values[2]);
  std::printf("uncompressed_size %u\n", library.uncompressedSize);
  std::printf("stored_size %u\n", library.storedSize);
  std::printf("text_size %u\n", library.GetTextSize());
  if (result == kLibraryLoadOk) PrintTree(library);
  return result == kLibraryLoadOk ? 0 : 1;
}
