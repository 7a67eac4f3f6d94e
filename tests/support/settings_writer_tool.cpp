// Writes many values into the settings store of the current profile, one transaction each, so
// that tests can run several writers at the same time.
//
// Usage: brenvo-settings-writer <key below HKEY_CURRENT_USER> <value-name prefix> <count>
// Writes the DWORD values <prefix>0 .. <prefix><count - 1>, value i holding i, and exits with 0
// when every write succeeded. With a count of 0 it only opens the store (reading it) and closes
// it. What the store would tell the user is written to standard output.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/settings_store.h"
#include "platform/store_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <key> <prefix> <count>\n", argv[0]);
    return 2;
  }
  const std::string key_path = argv[1];
  const std::string prefix = argv[2];
  const long count = std::strtol(argv[3], nullptr, 10);
  int failures = SettingsStoreIsOpen() ? 0 : 1;
  for (long i = 0; i < count; ++i) {
    // Each value opens (and possibly creates) the key again, so both writers also race on
    // creating the same key.
    RegKey key;
    long result = key.Create(HKEY_CURRENT_USER, key_path);
    if (result == ERROR_SUCCESS) {
      result = key.SetDword((prefix + std::to_string(i)).c_str(), static_cast<std::uint32_t>(i));
    }
    if (result != ERROR_SUCCESS) {
      std::fprintf(stderr, "write %ld failed: %ld\n", i, result);
      ++failures;
    }
  }
  const std::string notices = TakeStoreFileNotices();
  if (!notices.empty()) std::printf("%s\n", notices.c_str());
  return failures == 0 ? 0 : 1;
}
