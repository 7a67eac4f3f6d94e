/*
 * Keeps the application's profile in the settings store, below a company key held in one
 * process-wide record. Section paths come from that key, and the integer, text and binary
 * accessors open or create one section key per call. RecentFileList keeps its slots together with
 * a log of the Add and Remove calls made since the last read. WriteList replays that log on a
 * fresh read of the store inside a transaction. SetRegistryKey must run before any profile access,
 * or every path is empty: reads give their defaults and writes fail. LoadStdProfileSettings must
 * come before GetRecentFileList or SaveStdProfileSettings give anything. ParseCommandLine joins
 * the non-switch arguments into one text.
 */
#include "platform/app_services.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/settings_store.h"

namespace {

// The mutex guards the company key and the swap of the list pointer, not the list's own contents.
struct Profile {
  std::mutex mutex;
  std::string registry_key;
  std::unique_ptr<RecentFileList> recent_files;
};

Profile& TheProfile() {
  // Allocated once and never deleted, so the record stays valid for the whole life of the process,
  // static destruction included.
  static Profile* profile = new Profile;
  return *profile;
}

// The section's key path relative to HKEY_CURRENT_USER; empty when there is no profile key or
// no section.
std::string SectionKeyPath(const char* section) {
  // With the key "Corvanta" and the section "Recent File List" this gives
  // "Software\Corvanta\Brenvo\Recent File List".
  std::string root = GetAppProfileKeyPath();
  if (root.empty() || !section || section[0] == '\0') return {};
  return root + "\\" + section;
}

// Reads one entry of a section without creating anything.
bool ReadEntry(const char* section, const char* entry, std::uint32_t* type, std::string* data) {
  if (!entry) return false;
  std::string path = SectionKeyPath(section);
  if (path.empty()) return false;
  RegKey key;
  // Open, not Create: a read of a missing section fails instead of making the key.
  if (key.Open(HKEY_CURRENT_USER, path) != ERROR_SUCCESS) return false;
  return key.QueryValue(entry, type, data) == ERROR_SUCCESS;
}

bool WriteEntry(const char* section, const char* entry, std::uint32_t type, std::string_view data) {
  if (!entry) return false;
  std::string path = SectionKeyPath(section);
  if (path.empty()) return false;
  RegKey key;
  // Create makes the section key when it is missing, so a first write succeeds.
  if (key.Create(HKEY_CURRENT_USER, path) != ERROR_SUCCESS) return false;
  return key.SetValue(entry, type, data) == ERROR_SUCCESS;
}

// Case-folds names for comparison; text that is not valid UTF-8 is only ASCII-lowered, so it can
// still be compared with itself.
std::string Fold(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string lowered(text);
    for (char& c : lowered) c = g_ascii_tolower(c);
    return lowered;
  }
  gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
  std::string result(folded);
  g_free(folded);
  return result;
}

// The full form of a path: absolute (relative to the working folder), with "." and ".." parts
// and repeated separators resolved.
std::string FullPath(std::string_view path) {
  std::string copy(path);
  // A null base makes a relative path absolute against the working folder; the result is worked
  // out from the text alone.
  gchar* full = g_canonicalize_filename(copy.c_str(), nullptr);
  std::string result(full);
  g_free(full);
  return result;
}

bool IsSwitch(const char* argument, const char* name) {
  // The caller passes a non-null argument. A bare "/" or "-" compares an empty name, which matches
  // neither switch.
  return (argument[0] == '/' || argument[0] == '-') && g_ascii_strcasecmp(argument + 1, name) == 0;
}

}  // namespace

void SetRegistryKey(const char* company) {
  Profile& profile = TheProfile();
  std::lock_guard<std::mutex> lock(profile.mutex);
  profile.registry_key = company ? company : "";
}

std::string GetAppRegistryKeyName() {
  Profile& profile = TheProfile();
  std::lock_guard<std::mutex> lock(profile.mutex);
  return profile.registry_key;
}

std::string GetAppProfileName() { return kAppProfileName; }

std::string GetAppProfileKeyPath() {
  std::string registry_key = GetAppRegistryKeyName();
  if (registry_key.empty()) return {};
  return "Software\\" + registry_key + "\\" + kAppProfileName;
}

unsigned GetProfileInt(const char* section, const char* entry, int default_value) {
  std::uint32_t type = REG_NONE;
  std::string data;
  // The value must be a DWORD of exactly four bytes. Otherwise the default is cast to unsigned, so
  // -1 comes back as 4294967295.
  if (!ReadEntry(section, entry, &type, &data) || type != REG_DWORD || data.size() != 4) {
    return static_cast<unsigned>(default_value);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Bytes are read little-endian: 01 00 00 00 gives 1.
  return static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8 |
         static_cast<unsigned>(bytes[2]) << 16 | static_cast<unsigned>(bytes[3]) << 24;
}

bool WriteProfileInt(const char* section, const char* entry, int value) {
  auto bits = static_cast<std::uint32_t>(value);
  // The value is stored little-endian through its unsigned bits: -2 becomes 0xFFFFFFFE and is
  // written as FE FF FF FF.
  const char bytes[4] = {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                         static_cast<char>((bits >> 16) & 0xFF), static_cast<char>(bits >> 24)};
  return WriteEntry(section, entry, REG_DWORD, std::string_view(bytes, 4));
}

std::string GetProfileString(const char* section, const char* entry, const char* default_value) {
  std::uint32_t type = REG_NONE;
  std::string data;
  if (!ReadEntry(section, entry, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return default_value ? default_value : "";
  }
  // A stored text ends at its first NUL, as the text every caller passes on as a C string does.
  data.resize(std::min(data.size(), data.find('\0')));
  return data;
}

bool WriteProfileString(const char* section, const char* entry, const char* value) {
  std::string path = SectionKeyPath(section);
  if (path.empty()) return false;
  // A null entry removes the section key together with everything below it.
  if (!entry) return SHDeleteKey(HKEY_CURRENT_USER, path) == ERROR_SUCCESS;
  if (!value) {
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, path) != ERROR_SUCCESS) return false;
    return key.DeleteValue(entry) == ERROR_SUCCESS;
  }
  return WriteEntry(section, entry, REG_SZ, value);
}

bool GetProfileBinary(const char* section, const char* entry, std::vector<std::uint8_t>* data) {
  if (!data) return false;
  // Cleared first, so that every failure leaves the vector empty.
  data->clear();
  std::uint32_t type = REG_NONE;
  std::string bytes;
  if (!ReadEntry(section, entry, &type, &bytes) || type != REG_BINARY) return false;
  data->assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteProfileBinary(const char* section, const char* entry,
                        std::span<const std::uint8_t> data) {
  return WriteEntry(section, entry, REG_BINARY,
                    std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

RecentFileList::RecentFileList(std::string section, std::string entry_prefix, int size)
    : section_(std::move(section)),
      entry_prefix_(std::move(entry_prefix)),
      names_(static_cast<std::size_t>(std::clamp(size, 0, kMaxSize))) {}

const std::string& RecentFileList::operator[](int index) const {
  static const std::string kEmpty;
  // The static empty string gives a reference that stays valid after the call returns.
  if (index < 0 || index >= GetSize()) return kEmpty;
  return names_[static_cast<std::size_t>(index)];
}

void RecentFileList::Add(std::string_view path) {
  if (path.empty() || names_.empty()) return;
  // The change is logged before it is applied, so that WriteList can replay it on what another
  // instance stored.
  changes_.push_back({true, FullPath(path), 0});
  Apply(changes_.back());
}

void RecentFileList::Remove(int index) {
  if (index < 0 || index >= GetSize()) return;
  // Both the name and the slot are logged: an unused slot has no name to find it by.
  changes_.push_back({false, names_[static_cast<std::size_t>(index)], index});
  Apply(changes_.back());
}

void RecentFileList::Apply(const Change& change) {
  if (!change.added) {
    // A named entry is found again by its name, since another instance's entries may have moved
    // it; an unused slot by its place.
    std::size_t at = names_.size();
    if (change.name.empty()) {
      if (change.index >= 0 && static_cast<std::size_t>(change.index) < names_.size() &&
          names_[static_cast<std::size_t>(change.index)].empty())
        at = static_cast<std::size_t>(change.index);
    } else {
      const std::string folded = Fold(change.name);
      for (std::size_t i = 0; i < names_.size() && at == names_.size(); ++i)
        if (!names_[i].empty() && Fold(names_[i]) == folded) at = i;
    }
    if (at == names_.size()) return;
    // Erasing and then appending an empty slot keeps the list at its fixed size while the later
    // entries move up.
    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(at));
    names_.emplace_back();
    return;
  }
  std::string full = change.name;
  std::string folded = Fold(full);
  // The entry that leaves its place: the one equal to the path, else the last one.
  std::size_t leaving = names_.size() - 1;
  // The last slot is not searched: if the path is found there, the default choice already moves
  // it.
  for (std::size_t i = 0; i + 1 < names_.size(); ++i) {
    if (!names_[i].empty() && Fold(names_[i]) == folded) {
      leaving = i;
      break;
    }
  }
  // With [A,B,C,D], adding C leaves slot 2 and gives [C,A,B,D]; adding E drops D and gives
  // [E,A,B,C].
  for (std::size_t i = leaving; i > 0; --i) names_[i] = std::move(names_[i - 1]);
  names_[0] = std::move(full);
}

void RecentFileList::ReadList() {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    std::string entry = entry_prefix_ + std::to_string(i + 1);
    names_[i] = GetProfileString(section_.c_str(), entry.c_str(), "");
  }
  // The slots now match the store, so there is nothing left to replay.
  changes_.clear();
}

bool RecentFileList::WriteList() {
  SettingsTransaction transaction;
  if (!transaction.begun()) return false;
  // The merged list has this list's size, so stored entries beyond it are not kept.
  RecentFileList merged(section_, entry_prefix_, GetSize());
  merged.ReadList();
  for (const Change& change : changes_) merged.Apply(change);
  // The section is written anew, so that entries of a longer list from before go too.
  WriteProfileString(section_.c_str(), nullptr, nullptr);
  for (std::size_t i = 0; i < merged.names_.size(); ++i) {
    if (merged.names_[i].empty()) continue;
    std::string entry = entry_prefix_ + std::to_string(i + 1);
    // Without a write of every entry nothing is kept: the transaction rolls back as it ends.
    if (!WriteProfileString(section_.c_str(), entry.c_str(), merged.names_[i].c_str()))
      return false;
  }
  if (!transaction.Commit()) return false;
  // This list takes the merged names only after the commit succeeded; on any failure it keeps its
  // slots and its log.
  names_ = std::move(merged.names_);
  changes_.clear();
  return true;
}

void LoadStdProfileSettings(int max_mru) {
  // The list is made and read outside the lock; only the pointer swap is locked, and that swap
  // destroys the previous list.
  auto list = std::make_unique<RecentFileList>("Recent File List", "File", max_mru);
  list->ReadList();
  Profile& profile = TheProfile();
  std::lock_guard<std::mutex> lock(profile.mutex);
  profile.recent_files = std::move(list);
}

RecentFileList* GetRecentFileList() {
  Profile& profile = TheProfile();
  std::lock_guard<std::mutex> lock(profile.mutex);
  return profile.recent_files.get();
}

bool SaveStdProfileSettings() {
  RecentFileList* list = GetRecentFileList();
  return list && list->WriteList();
}

CommandLineInfo ParseCommandLine(int argc, const char* const* argv) {
  CommandLineInfo info;
  // Index 0 is the program itself; a null argv ends the loop at once.
  for (int i = 1; i < argc && argv; ++i) {
    const char* argument = argv[i];
    if (!argument) continue;
    // A switch tells how the program was started; it names nothing to open.
    if (IsSwitch(argument, "Embedding")) {
      info.run_embedded = true;
      info.show_splash = false;
      continue;
    }
    if (IsSwitch(argument, "Automation")) {
      info.run_automated = true;
      info.show_splash = false;
      continue;
    }
    // Arguments are joined by one blank: {"prog","a b","c"} gives "a b c".
    if (!info.text.empty()) info.text += ' ';
    info.text += argument;
  }
  // Quotes are removed only when both ends have one: "\"x y\"" becomes x y, while a lone '"' stays
  // because its size is below 2.
  if (info.text.size() >= 2 && info.text.front() == '"' && info.text.back() == '"') {
    info.text = info.text.substr(1, info.text.size() - 2);
  }
  return info;
}
