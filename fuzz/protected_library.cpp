// Loads a password-protected Library whose password the user gives, as the program loads one:
// the password question is answered with the Library's password, so the bytes behind it reach
// the decryption and the expander. The input is the Library's content as it lies behind the
// password: a byte that says how the user answers, the text's stated size (4 bytes,
// little-endian), and the compressed text, which is encrypted with the password and the check
// block and packed into a Library file around it.
//
// The user answers the first question with the right password or a wrong one (then the right
// one), may tick "use next time", and may find the password already in the dialog from an
// earlier Library. Whatever the content, the password opens the Library: the load gives the
// text of exactly the stated size, or finds the content bad; it is never cancelled.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "library/library_constants.h"
#include "library/library_file.h"
#include "support/library_writer.h"

namespace {

constexpr const char kPassword[] = "Fuzz \xC3\xA9t\xC3\xA9";

// The user at the password dialog.
class User : public CQV_LibraryPrompts {
 public:
  User(bool wrong_first, bool use_next_time) : wrong_first_(wrong_first), tick_(use_next_time) {}

  bool AskPassword(const std::string&, std::string& password, bool& useNextTime) override {
    ++asked;
    if (asked > 2) std::abort();  // the right password was given and not taken
    // A password that the dialog opens with is taken as it stands.
    if (password != kPassword || asked > 1 || wrong_first_) {
      password = asked == 1 && wrong_first_ ? "wrong" : kPassword;
    }
    useNextTime = tick_;
    return true;
  }
  void ShowWrongPassword() override { ++told_wrong; }
  bool ConfirmCancel(const std::string&) override { std::abort(); }

  int asked = 0;
  int told_wrong = 0;

 private:
  bool wrong_first_;
  bool tick_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The settings store is read for the default password only; it is a private, empty one.
  static char* folder = g_dir_make_tmp("brenvo-fuzz-XXXXXX", nullptr);
  if (folder) {
    g_setenv("XDG_CONFIG_HOME", folder, TRUE);
    g_setenv("HOME", folder, TRUE);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const bool wrong_first = data[0] & 1;
  const bool use_next_time = data[0] & 2;
  const bool remembered = data[0] & 4;
  std::uint32_t text_size = 0;
  for (int i = 0; i < 4; ++i) text_size |= std::uint32_t{data[1 + i]} << (8 * i);
  const brenvo_test::Bytes compressed(data + 5, data + size);

  brenvo_test::LibraryWriteOptions options;
  options.isProtected = true;
  options.password = kPassword;
  options.randomCheckFiller = data[0] & 8;
  brenvo_test::LibraryImage image;
  image.magic = kLibraryMagic;
  image.version = kLibraryVersionText;
  image.protectedFlag = 1;
  image.blockLength = kLibraryBlockLength;
  image.headerBlock.assign(kLibraryBlockLength, 0);
  image.uncompressedSize = text_size;
  image.stored = brenvo_test::EncryptStored(compressed, options);
  image.storedSize = static_cast<std::uint32_t>(image.stored.size());

  SetRememberedLibraryPassword(remembered ? std::optional<std::string>(kPassword) : std::nullopt);
  User user(wrong_first, use_next_time);
  CQV_LibraryFile library;
  const int result = library.LoadBytes("fuzz.bvl", image.Serialize(), nullptr, &user);

  // A stated size larger than the compressed text can ever give is refused before the
  // password is asked for.
  if (user.asked == 0) {
    if (result != kLibraryLoadBadContent || library.HasText()) std::abort();
    return 0;
  }
  if (user.told_wrong != (wrong_first ? 1 : 0)) std::abort();
  if (user.asked != (wrong_first ? 2 : 1)) std::abort();
  if (library.password != kPassword) std::abort();
  if (RememberedLibraryPassword() !=
      (use_next_time ? std::optional<std::string>(kPassword) : std::nullopt)) {
    std::abort();
  }
  switch (result) {
    case kLibraryLoadOk:
      if (!library.HasText() || library.GetTextSize() != text_size) std::abort();
      break;
    case kLibraryLoadBadContent:
      if (library.HasText() || library.ErrorText().empty()) std::abort();
      break;
    default:
      std::abort();
  }
  return 0;
}
