#pragma once

// The program's settings store: a registry of keys and typed values kept in one SQLite file,
// $XDG_CONFIG_HOME/brenvo/registry.sqlite3.
//
// Keys are backslash paths below the two root keys, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE,
// and are found without regard to letter case ("software\corvanta" opens "Software\Corvanta").
// Value names are unique without regard to case too, but keep the case they were created with
// and enumerate in the order they were created, so that a reader that compares names exactly
// sees them as they were written. The empty name (or a null name) is the key's default value.
//
// Every write is one transaction, and the file is in WAL mode, so two running instances of the
// program can write at the same time without losing each other's values, and a crash loses
// nothing that was written. A store that cannot be opened reads as empty and fails every write;
// nothing here throws. How the file is opened, what becomes of a damaged one, and what the user
// is told when the file or its folder cannot be used, is the business of
// platform/store_file.h (TakeStoreFileNotices).
//
// All calls are safe on any thread; they are serialised inside the store.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Result codes, as the registry functions report them.
inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_BAD_PATHNAME = 161;
inline constexpr long ERROR_MORE_DATA = 234;
inline constexpr long ERROR_NO_MORE_ITEMS = 259;
inline constexpr long ERROR_CANTREAD = 1012;
inline constexpr long ERROR_CANTWRITE = 1013;
inline constexpr long ERROR_KEY_DELETED = 1018;

// Value types, with the registry's numbers. Text values are never expanded by the store.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// The predefined root keys.
enum class RegRoot { kCurrentUser, kLocalMachine };
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::kCurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::kLocalMachine;

// An open key. Opening checks that the key exists (or creates it); the object then holds the
// key's name only, so it stays valid across a reopening of the store, and a call on a key that
// was deleted in the meantime fails with ERROR_KEY_DELETED. Copies are independent handles.
//
// Sub-key paths are relative to the root or parent key; a closing backslash is allowed, an
// empty path names the root or parent itself. A path that starts with a backslash or holds an
// empty part fails with ERROR_BAD_PATHNAME.
class RegKey {
 public:
  RegKey() = default;

  // Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
  long Open(RegRoot root, std::string_view sub_key);
  long Open(const RegKey& parent, std::string_view sub_key);
  // Opens a key, creating it and every missing key above it first. `created`, when given,
  // tells whether the key itself was new. The case of keys that already exist is kept.
  long Create(RegRoot root, std::string_view sub_key, bool* created = nullptr);
  long Create(const RegKey& parent, std::string_view sub_key, bool* created = nullptr);
  void Close() { name_.clear(); }
  bool IsOpen() const { return !name_.empty(); }
  // The key's full name as it was opened, e.g. "HKEY_CURRENT_USER\Software\Corvanta".
  const std::string& name() const { return name_; }

  // Reads a value. Text data comes without a terminating NUL. ERROR_FILE_NOT_FOUND when the
  // key has no value of that name (compared without case). `stored_name`, when given, receives
  // the name as the store keeps it, in its own case.
  long QueryValue(const char* value_name, std::uint32_t* type, std::string* data,
                  std::string* stored_name = nullptr) const;
  // Creates or replaces a value; a replaced value keeps its place in the enumeration and the
  // case of its name. For text types one terminating NUL in `data` is dropped.
  long SetValue(const char* value_name, std::uint32_t type, std::string_view data) const;
  long SetDword(const char* value_name, std::uint32_t value) const;
  long SetString(const char* value_name, std::string_view text) const;
  long DeleteValue(const char* value_name) const;

  // The number of direct sub-keys and of values.
  long QueryInfo(std::uint32_t* sub_keys, std::uint32_t* values) const;
  // The value at `index` in creation order; ERROR_NO_MORE_ITEMS past the last one.
  long EnumValue(std::uint32_t index, std::string* value_name, std::uint32_t* type,
                 std::string* data) const;
  // The name of the direct sub-key at `index`, sub-keys ordered by name without case;
  // ERROR_NO_MORE_ITEMS past the last one.
  long EnumKey(std::uint32_t index, std::string* key_name) const;

  // Deletes a sub-key that has no sub-keys of its own (ERROR_ACCESS_DENIED when it has some).
  long DeleteSubKey(std::string_view sub_key) const;

 private:
  // Opens (or, with `create`, creates) the key `sub_key` below the key named `base`.
  long Reach(std::string_view base, std::string_view sub_key, bool create, bool* created);

  std::string name_;
};

// The binary value `value_name` of the current user's key `key_path`, for a record the program
// keeps as one block of bytes: true, with the bytes in `data`, when the key holds it as binary.
bool ReadBinaryValue(std::string_view key_path, const char* value_name, std::string* data);

// Deletes a key with all its sub-keys and values. ERROR_FILE_NOT_FOUND when it does not exist;
// a root key cannot be deleted (ERROR_ACCESS_DENIED).
long SHDeleteKey(RegRoot root, std::string_view sub_key);
long SHDeleteKey(const RegKey& parent, std::string_view sub_key);

struct sqlite3;

// Makes the store writes done while it lives one transaction: it takes the store's write lock at
// once, so nothing another process writes can come between what is read inside it and what is
// written back, and every write joins it (a write that fails undoes only itself and reports its
// failure as usual). Commit() keeps the writes; they are rolled back when it is not called.
// Transactions do not nest: one made inside another does not begin. It holds the store for its
// whole life on the thread that made it, so it is kept short.
class SettingsTransaction {
 public:
  SettingsTransaction();
  ~SettingsTransaction();
  SettingsTransaction(const SettingsTransaction&) = delete;
  SettingsTransaction& operator=(const SettingsTransaction&) = delete;

  // Whether the transaction began (the store is open and no other transaction was open).
  bool begun() const { return db_ != nullptr; }
  // False, with everything rolled back, when the commit failed.
  bool Commit();

 private:
  struct Lock;
  std::unique_ptr<Lock> lock_;
  sqlite3* db_ = nullptr;
};

// The file that the store uses now: $XDG_CONFIG_HOME/brenvo/registry.sqlite3, the variable read
// afresh each time ($HOME/.config when it is unset or not absolute).
std::string SettingsStoreFilePath();

// Whether the store is open. The store opens on first use and opens again when the file path
// above changes (each test has its own configuration folder).
bool SettingsStoreIsOpen();

// Closes the store; the next call opens it again. For tests, and for the end of the program:
// the last connection to the file that closes moves the journal into the file and deletes it,
// so that the file alone holds the settings while no program has it open.
void CloseSettingsStore();
