// Reads the typed-address history and the recent-Libraries list from a settings store that holds
// arbitrary values under their entries: any type, any bytes (NULs and invalid UTF-8 included),
// entry names out of order, gaps and extra entries. The lists then go through what the program
// does with them: filling the address bar's list, adding, removing and writing back.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browser/url_history.h"
#include "platform/app_services.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "support/target_support.h"

namespace {

// The address bar's list as the history fills it, checked for what the bar relies on.
class Items : public AddressComboItems {
 public:
  void DeleteAllItems() override { count_ = 0; }
  void InsertItem(int position, const std::string& text,
                  const Glib::RefPtr<Gdk::Pixbuf>& icon) override {
    if (position < 0 || text.empty() || icon) std::abort();
    ++count_;
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

constexpr const char* kSections[] = {"URL History", "Recent File List"};
constexpr const char* kPrefixes[] = {"URL", "File"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The store of a private folder, so the fuzzer never touches the user's own settings.
  static char* folder = g_dir_make_tmp("brenvo-fuzz-XXXXXX", nullptr);
  if (folder) g_setenv("XDG_CONFIG_HOME", folder, TRUE);
  SetRegistryKey("Corvanta");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in{std::string_view(reinterpret_cast<const char*>(data), size)};
  // The store is filled in one transaction, which keeps each input quick.
  SettingsTransaction transaction;
  for (const char* section : kSections) WriteProfileString(section, nullptr, nullptr);

  // Records: a selector byte (section, entry number 0-63), a type byte, a length byte, the data.
  // At most 48 of them, so that one input stays quick.
  for (int record = 0; record < 48 && !in.rest.empty(); ++record) {
    const int selector = in.Byte();
    const int section = selector & 1;
    const int number = selector >> 2;
    const std::uint32_t types[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_NONE, 77};
    const std::uint32_t type = types[in.Byte() % 6];
    const std::string_view value = in.Bytes(static_cast<std::size_t>(in.Byte()));
    // Entry names in another case are the same entry to the store.
    std::string name = (selector & 2) ? "url" : kPrefixes[section];
    if (selector & 2 && section == 1) name = "FILE";
    name += std::to_string(number);
    RegKey key;
    if (key.Create(HKEY_CURRENT_USER, GetAppRegistryPath(kSections[section], nullptr)) !=
        ERROR_SUCCESS) {
      continue;
    }
    key.SetValue(name.c_str(), type, value);
  }
  if (!transaction.Commit()) std::abort();
  const std::string typed(in.Bytes(64));

  {
    CQV_URLHistory history;
    history.SetMaxEntries(1 + static_cast<int>(size % 30));
    if (!history.Create()) std::abort();
    history.SetRecording(true);
    Items items;
    history.FillAddressCombo(&items, false);
    if (items.count() > history.GetMaxEntries()) std::abort();
    history.AddURL(typed);
    history.FillAddressCombo(&items, false);
    if (!typed.empty() && history.list()->GetSize() > 0 &&
        (*history.list())[0] != CQV_URLHistory::StoredForm(typed)) {
      std::abort();
    }
    history.Close();
  }

  LoadStdProfileSettings(1 + static_cast<int>(size % RecentFileList::kMaxSize));
  RecentFileList* recent = GetRecentFileList();
  if (!recent) std::abort();
  for (int i = -1; i <= recent->GetSize(); ++i) (void)(*recent)[i];
  recent->Remove(static_cast<int>(size % 5));
  recent->Add(typed);
  if (!SaveStdProfileSettings()) std::abort();
  for (int i = 0; i < recent->GetSize(); ++i) {
    if ((*recent)[i].find('\0') != std::string::npos) std::abort();
  }
  return 0;
}
