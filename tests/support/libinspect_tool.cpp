// Loads a Library file exactly as the program does and prints what it found.
//
// Usage: brenvo-libinspect FILE.bvl [--password P] [--header]
// No dialog is shown: the password of a protected Library comes from --password, and a wrong or
// missing one ends the load as a cancelled password entry does. Output, one item a line:
//   result <code>
//   error <text>          ("error" alone when the text is empty)
//   with --header: magic, version, header texts, protected flag, values, sizes, text size
//   the Library tree when the load succeeded, one line per object, indented two blanks per
//   level:
//     BOOK <name>
//       CHAPTER <name>
//         PAGE <name> -> <address> [script <text>] [frames <n>]
//   where the script part appears when the Section has a script address and the frames part
//   (the number of frame addresses) when it has a frames text.
// Other tools read this output, so its form does not change. Texts are printed as UTF-8, with
// backslash escapes for control characters, the backslash itself and bytes that are not UTF-8,
// so that every object stays on one line. Exits with 0 whatever the result of the load (2 on a
// usage error).
#include <glib.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "library/library.h"
#include "library/library_file.h"
#include "library/link.h"
#include "library/page.h"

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
  const bool utf8 = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if ((c >= 0x20 && c != 0x7F) && (c < 0x80 || utf8)) {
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

void PrintHeader(const CQV_LibraryFile& library) {
  PrintText("magic", library.magic);
  std::printf("version %d %d\n", library.versionMajor, library.versionMinor);
  PrintText("header_text_1", library.headerText1);
  PrintText("header_text_2", library.headerText2);
  std::printf("protected %u\n", library.protectedFlag);
  std::printf("values %u %u %u\n", library.values[0], library.values[1], library.values[2]);
  std::printf("uncompressed_size %u\n", library.uncompressedSize);
  std::printf("stored_size %u\n", library.storedSize);
  std::printf("text_size %u\n", library.GetTextSize());
}

// The number of frame addresses in a frames text, counted as a Page-Tab view splits the text
// when it restores frames: every piece ending in CR LF counts, an empty one too, and the rest
// after the last CR LF only when it is not empty.
std::size_t CountFrames(std::string_view frames) {
  std::size_t count = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = frames.find("\r\n", start)) != std::string_view::npos;
       start = end + 2) {
    ++count;
  }
  if (start < frames.size()) ++count;
  return count;
}

void PrintSection(const CQVO_Page& section) {
  std::string line = "    PAGE " + Escaped(section.GetName()) + " -> ";
  if (const CQVO_Link* link = section.GetLink()) {
    if (link->GetKind() == QVO_LINK_ADDRESS) {
      line += Escaped(link->GetAddress());
      if (!link->GetScript().empty()) line += " [script " + Escaped(link->GetScript()) + "]";
      if (!link->GetFrames().empty()) {
        line += " [frames " + std::to_string(CountFrames(link->GetFrames())) + "]";
      }
    } else {
      line += Escaped(link->GetPathText());
    }
  }
  std::printf("%s\n", line.c_str());
}

void PrintTree(const CQVO_Library& library) {
  for (const CQVO_BaseObject* cabinet : library.GetChildren()) {
    std::printf("BOOK %s\n", Escaped(cabinet->GetName()).c_str());
    for (const CQVO_BaseObject* drawer : cabinet->GetChildren()) {
      std::printf("  CHAPTER %s\n", Escaped(drawer->GetName()).c_str());
      for (const CQVO_BaseObject* section : drawer->GetChildren()) {
        PrintSection(static_cast<const CQVO_Page&>(*section));
      }
    }
  }
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s FILE.bvl [--password P] [--header]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::optional<std::string> password;
  bool header = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--password") {
      if (i + 1 >= argc) return Usage(argv[0]);
      password = argv[++i];
    } else if (argument == "--header") {
      header = true;
    } else if (path.empty()) {
      path = argument;
    } else {
      return Usage(argv[0]);
    }
  }
  if (path.empty()) return Usage(argv[0]);

  // The objects the desktop sets up before a Library is opened: the root, the link manager
  // that the Sections take their links from, and the Library with its default Cabinet. Images
  // are left out; they do not change the tree.
  CQVO_BaseObject root;
  auto* links = new CQVO_LinkManager();
  links->AttachToParent(&root);
  SetLinkManager(links);
  auto* library = new CQVO_Library(nullptr);
  library->AttachToRoot(&root);

  // As the desktop opens a Library: the file is read first, and only a successful read replaces
  // the tree.
  CommandLinePrompts prompts(password);
  CQV_LibraryFile file;
  const int result = file.Load(path, nullptr, &prompts);
  std::printf("result %d\n", result);
  PrintText("error", file.ErrorText());
  if (header) PrintHeader(file);
  if (result == kLibraryLoadOk) {
    library->UnloadAll(nullptr);
    if (!library->LoadFromText(reinterpret_cast<const char*>(file.GetText()), file.GetTextSize(),
                               nullptr, path)) {
      library->LoadEmptyLibrary(nullptr);
    }
    PrintTree(*library);
  }
  std::fflush(stdout);

  // The Library goes before the link manager, as at shut-down; each leaves the root as it goes.
  delete library;
  delete links;
  SetLinkManager(nullptr);
  return 0;
}
