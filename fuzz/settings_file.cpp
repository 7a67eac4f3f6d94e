// Opens a settings file of arbitrary bytes, damaged any way, as the program opens its settings
// store when it starts: the file is checked whole, a damaged one or one of another program is
// kept aside and a new store started, and the user told. Then every key and value it holds is
// read as the program's readers walk them, and a value is written and read back.
//
// Whatever the file, nothing crashes, the store is open afterwards (the file's own or a new
// one), and a value written is read back as it was written.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/settings_store.h"
#include "platform/store_file.h"
#include "support/target_support.h"

namespace {

// Reads every value of `key` and of its sub-keys, down to a depth and up to a number of reads
// that keep one input quick.
void Walk(const RegKey& key, int depth, int* budget) {
  std::uint32_t sub_keys = 0;
  std::uint32_t values = 0;
  if (key.QueryInfo(&sub_keys, &values) != ERROR_SUCCESS) return;
  for (std::uint32_t i = 0; *budget > 0; ++i, --*budget) {
    std::string name;
    std::uint32_t type = 0;
    std::string data;
    if (key.EnumValue(i, &name, &type, &data) == ERROR_NO_MORE_ITEMS) break;
    std::string stored_name;
    key.QueryValue(name.c_str(), &type, &data, &stored_name);
  }
  if (depth >= 6) return;
  for (std::uint32_t i = 0; *budget > 0; ++i, --*budget) {
    std::string name;
    if (key.EnumKey(i, &name) == ERROR_NO_MORE_ITEMS) break;
    RegKey sub_key;
    if (sub_key.Open(key, name) == ERROR_SUCCESS) Walk(sub_key, depth + 1, budget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The store of a private folder, so the fuzzer never touches the user's own settings.
  g_setenv("XDG_CONFIG_HOME", ScratchFolder().c_str(), TRUE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CloseSettingsStore();
  const std::string path = SettingsStoreFilePath();
  EmptyFolder(ScratchFolder());
  g_mkdir_with_parents((ScratchFolder() + "/brenvo").c_str(), 0700);
  FUZZ_CHECK(g_file_set_contents(path.c_str(), reinterpret_cast<const char*>(data),
                                 static_cast<gssize>(size), nullptr));

  FUZZ_CHECK(SettingsStoreIsOpen());
  int budget = 2000;
  for (RegRoot root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    RegKey key;
    if (key.Open(root, "") == ERROR_SUCCESS) Walk(key, 0, &budget);
  }
  RegKey key;
  FUZZ_CHECK(key.Create(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Settings") ==
             ERROR_SUCCESS);
  const std::string value("\x01\0written", 9);
  FUZZ_CHECK(key.SetValue("Fuzz", REG_BINARY, value) == ERROR_SUCCESS);
  std::uint32_t type = 0;
  std::string read;
  FUZZ_CHECK(key.QueryValue("FUZZ", &type, &read) == ERROR_SUCCESS && type == REG_BINARY &&
             read == value);
  TakeStoreFileNotices();
  return 0;
}
