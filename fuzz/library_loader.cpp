// Fuzz target of the Library loader: the input is the content of a Library file, loaded as the
// program loads a file, with no dialog (a protected Library's password question is cancelled).
// Each input is loaded twice: as it stands, and with its last four bytes replaced by the right
// sum, so that mutations also reach the header, the decryption and the expander.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/library_file.h"

namespace {

class CancellingPrompts : public CQV_LibraryPrompts {
 public:
  bool AskPassword(const std::string&, std::string&, bool&) override { return false; }
  void ShowWrongPassword() override { std::abort(); }  // no password is ever tried
  bool ConfirmCancel(const std::string&) override { return true; }
};

void LoadOnce(std::vector<std::uint8_t> bytes) {
  CancellingPrompts prompts;
  CQV_LibraryFile library;
  const std::size_t size = bytes.size();
  const int result = library.LoadBytes("fuzz.bvl", std::move(bytes), nullptr, &prompts);
  switch (result) {
    case kLibraryLoadOk:
      if (!library.HasText() || library.GetTextSize() != library.uncompressedSize) std::abort();
      if (library.GetTextSize() > 10 * size + 17) std::abort();
      break;
    case kLibraryLoadBadChecksum:
    case kLibraryLoadReadFailed:
    case kLibraryLoadBadHeader:
    case kLibraryLoadCancelled:
    case kLibraryLoadBadContent:
      if (library.HasText() || library.ErrorText().empty()) std::abort();
      break;
    default:
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The default password setting is read from a private, empty settings store.
  static std::string folder = [] {
    gchar* made = g_dir_make_tmp("brenvo-fuzz-XXXXXX", nullptr);
    std::string path = made ? made : "/tmp";
    g_free(made);
    return path;
  }();
  g_setenv("XDG_CONFIG_HOME", folder.c_str(), TRUE);
  g_setenv("HOME", folder.c_str(), TRUE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  LoadOnce(bytes);
  if (size >= 4) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 < size; ++i) sum += data[i];
    for (int i = 0; i < 4; ++i) bytes[size - 4 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    LoadOnce(std::move(bytes));
  }
  return 0;
}
