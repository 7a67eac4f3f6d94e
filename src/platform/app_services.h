#pragma once

// The application's registry profile, its recent-file list and its command line.
//
// Once SetRegistryKey("Corvanta") has run, the profile lives under HKEY_CURRENT_USER
// "Software\Corvanta\Brenvo" in the settings store, one key per section. Profile reads give the
// caller's default on any failure (no registry key set, no such section or entry, a value of
// another type); writes report failure by returning false. Reads never create keys.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The application's name, which is also the name of its profile key.
inline constexpr const char* kAppProfileName = "Brenvo";

// Roots the profile at "Software\<company>\Brenvo" below HKEY_CURRENT_USER.
void SetRegistryKey(const char* company);
// The company key given to SetRegistryKey, empty before it ran.
std::string GetAppRegistryKeyName();
// The profile name ("Brenvo").
std::string GetAppProfileName();
// The profile's key relative to HKEY_CURRENT_USER ("Software\Corvanta\Brenvo"), empty while no
// registry key is set.
std::string GetAppProfileKeyPath();

// The DWORD entry of a section, or `default_value` when it cannot be read as a DWORD.
unsigned GetProfileInt(const char* section, const char* entry, int default_value);
bool WriteProfileInt(const char* section, const char* entry, int value);

// The text entry of a section (REG_SZ or REG_EXPAND_SZ, unexpanded, up to its first NUL), or
// `default_value` (empty when null) when it cannot be read as text.
std::string GetProfileString(const char* section, const char* entry,
                             const char* default_value = nullptr);
// Writes a text entry. A null `entry` deletes the whole section, its key with everything
// below it; a null `value` deletes the entry. False when nothing could be written or deleted.
bool WriteProfileString(const char* section, const char* entry, const char* value);

// The binary entry of a section into `data`; false (and `data` emptied) when it cannot be read
// as binary data.
bool GetProfileBinary(const char* section, const char* entry, std::vector<std::uint8_t>* data);
bool WriteProfileBinary(const char* section, const char* entry, std::span<const std::uint8_t> data);

// A most-recently-used list of full file paths, newest first, kept in one profile section under
// the entry names <prefix>1, <prefix>2, ... An empty text marks an unused slot.
class RecentFileList {
 public:
  // At most 16 entries, as many as a menu of numbered items can show.
  static constexpr int kMaxSize = 16;

  RecentFileList(std::string section, std::string entry_prefix, int size);

  int GetSize() const { return static_cast<int>(names_.size()); }
  // The entry at `index`; empty for an unused slot or an index outside the list.
  const std::string& operator[](int index) const;

  // Puts the full form of `path` at the top. An entry that equals it without regard to case
  // leaves its place; otherwise the oldest entry drops off the end. An empty path is ignored.
  void Add(std::string_view path);
  // Removes the entry at `index`; the entries after it move up. Outside the list it does nothing.
  void Remove(int index);

  // Reads every slot from the profile (a missing entry gives an unused slot).
  void ReadList();
  // Writes the section anew in one transaction: what is stored now (another running instance
  // may have written it since this list was read) with this list's own additions and removals
  // done on it again in their order, so the entries this instance opened come first and no
  // entry of the other instance is lost. The list then holds what was written. False, with the
  // stored list unchanged, when it could not be written.
  bool WriteList();

 private:
  struct Change {
    bool added;        // Add, else Remove
    std::string name;  // the full path added, or the entry removed
    int index;         // the removed slot, for an unused one
  };
  void Apply(const Change& change);

  std::string section_;
  std::string entry_prefix_;
  std::vector<std::string> names_;
  // What Add and Remove did since the list was last read or written.
  std::vector<Change> changes_;
};

// Makes the application's recent-file list (section "Recent File List", entries "File1" to
// "File<max_mru>") and reads it from the profile.
void LoadStdProfileSettings(int max_mru = 4);
// The application's recent-file list; null before LoadStdProfileSettings. The list is replaced
// by the next LoadStdProfileSettings, so callers do not keep the pointer. User-interface thread
// only.
RecentFileList* GetRecentFileList();
// Writes the application's recent-file list to the profile (at shut-down), merged with what
// another instance stored meanwhile (RecentFileList::WriteList). False when it was not written.
bool SaveStdProfileSettings();

// What the command line says.
struct CommandLineInfo {
  // Everything after the program name but the switches as one text (the arguments joined by
  // blanks), with one pair of enclosing double quotes removed.
  std::string text;
  // Cleared by the "Embedding" and "Automation" switches.
  bool show_splash = true;
  bool run_embedded = false;
  bool run_automated = false;
};

// Parses a command line as main() receives it (argv[0] is the program). The switches are the
// arguments "Embedding" and "Automation" after '/' or '-', in any letter case.
CommandLineInfo ParseCommandLine(int argc, const char* const* argv);
