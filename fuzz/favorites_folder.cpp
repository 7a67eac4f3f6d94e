// Reads arbitrary bytes as the Favorites folder setting, stored in a private settings store as
// any user or program could store it (as text to expand, plain text or another type; NULs and
// invalid UTF-8 included), and takes the folder the program would open. The references to
// environment variables in it are expanded; a few variables of known length are set, among them
// an empty one and one that alone is longer than a folder may be. The folder is left as it was,
// or it is at most 259 bytes long.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/favorites.h"
#include "platform/registry.h"
#include "platform/settings_store.h"

namespace {

constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr std::size_t kMaxFolderBytes = 259;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The store of a private folder, so the fuzzer never touches the user's own settings.
  static char* folder = g_dir_make_tmp("brenvo-fuzz-XXXXXX", nullptr);
  if (folder) g_setenv("XDG_CONFIG_HOME", folder, TRUE);
  g_setenv("BRENVO_FUZZ_EMPTY", "", TRUE);
  g_setenv("BRENVO_FUZZ_NAME", "Favorites", TRUE);
  g_setenv("BRENVO_FUZZ_PERCENT", "%BRENVO_FUZZ_NAME%", TRUE);
  g_setenv("BRENVO_FUZZ_LONG", std::string(300, 'x').c_str(), TRUE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::uint32_t types[] = {REG_EXPAND_SZ, REG_SZ, REG_BINARY, REG_DWORD};
  const std::uint32_t type = types[data[0] % 4];
  const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!RegWriteValue(HKEY_CURRENT_USER, kUserShellFolders, "Favorites", type, value.data(),
                     static_cast<std::uint32_t>(value.size()))) {
    return 0;
  }
  const std::string unchanged = "(unchanged)";
  std::string folder = unchanged;
  GetFavoritesFolder(folder);
  if (folder == unchanged) return 0;
  if (type != REG_EXPAND_SZ && type != REG_SZ) std::abort();
  if (folder.size() > kMaxFolderBytes) std::abort();
  // A setting without a reference is the folder as it stands.
  if (value.find_first_of("$%") == std::string::npos &&
      folder != value.substr(0, value.find('\0'))) {
    std::abort();
  }
  return 0;
}
