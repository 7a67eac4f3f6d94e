#include "platform/settings_store.h"

#include <glib.h>
#include <sqlite3.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "platform/sqlite_statement.h"
#include "platform/store_file.h"

namespace {

constexpr const char* kFormatMarker = "brenvo-registry 1";
constexpr const char* kFileName = "registry.sqlite3";

const char* RootName(RegRoot root) {
  return root == RegRoot::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

bool IsRootName(std::string_view full_name) { return full_name.find('\\') == std::string::npos; }

// Folds one name for comparisons without case. Names that are not valid UTF-8 are still
// usable: they fold by their ASCII letters only, which can never collide with the fold of
// valid text.
std::string FoldName(std::string_view name) {
  if (name.empty()) return {};
  if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
    gchar* folded = g_utf8_casefold(name.data(), static_cast<gssize>(name.size()));
    std::string result(folded);
    g_free(folded);
    return result;
  }
  std::string result(name);
  for (char& c : result) c = g_ascii_tolower(c);
  return result;
}

// Folds a full key name part by part, so that a key's folded name always starts with the
// folded name of its parent.
std::string FoldKeyName(std::string_view full_name) {
  std::string result;
  std::size_t start = 0;
  while (true) {
    std::size_t end = full_name.find('\\', start);
    result += FoldName(full_name.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    result += '\\';
    start = end + 1;
  }
  return result;
}

std::string ParentOf(std::string_view name) {
  std::size_t cut = name.rfind('\\');
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut));
}

std::string LastPartOf(std::string_view name) {
  std::size_t cut = name.rfind('\\');
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Appends a relative key path to a full key name, checking the path.
long JoinKeyName(std::string_view base, std::string_view sub_key, std::string* full) {
  if (!sub_key.empty() && sub_key.front() == '\\') return ERROR_BAD_PATHNAME;
  while (!sub_key.empty() && sub_key.back() == '\\') sub_key.remove_suffix(1);
  if (sub_key.find('\0') != std::string_view::npos) return ERROR_INVALID_PARAMETER;
  if (sub_key.find("\\\\") != std::string_view::npos) return ERROR_BAD_PATHNAME;
  full->assign(base);
  if (!sub_key.empty()) {
    full->push_back('\\');
    full->append(sub_key);
  }
  return ERROR_SUCCESS;
}

std::string ValueNameOf(const char* value_name) { return value_name ? value_name : ""; }

bool IsTextType(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The store keeps its statements prepared from one use to the next: preparing one takes several
// times as long as running it, and windows and views read many single values as they are made.
constexpr SqliteStatement::Keep kKeepPrepared = SqliteStatement::Keep::kPrepared;

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// One write transaction. BEGIN IMMEDIATE takes the write lock at once (waiting up to the busy
// timeout), so a write never fails half-way because another process wrote in between. Inside a
// SettingsTransaction the write is a savepoint of it instead: a write that fails undoes only
// itself, and what succeeds is committed with the enclosing transaction.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db) {
    joined_ = sqlite3_get_autocommit(db_) == 0;
    begun_ = Exec(db_, joined_ ? "SAVEPOINT write_step" : "BEGIN IMMEDIATE") == SQLITE_OK;
  }
  ~WriteTransaction() {
    if (!begun_ || finished_) return;
    if (joined_) {
      Exec(db_, "ROLLBACK TO write_step");
      Exec(db_, "RELEASE write_step");
    } else {
      Exec(db_, "ROLLBACK");
    }
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  bool begun() const { return begun_; }
  bool Commit() {
    if (!begun_) return false;
    // On failure the destructor rolls back.
    if (Exec(db_, joined_ ? "RELEASE write_step" : "COMMIT") != SQLITE_OK) return false;
    finished_ = true;
    return true;
  }

 private:
  sqlite3* db_;
  bool joined_ = false;
  bool begun_ = false;
  bool finished_ = false;
};

enum class Contents { kOurs, kEmpty, kDamaged, kFailed };

Contents Failure(int code) { return IsDamageCode(code) ? Contents::kDamaged : Contents::kFailed; }

using TableList = std::vector<std::pair<std::string, std::string>>;

// Reads the name and the statement of each table of `db`, in the order of their names; the
// result code of the read.
int ReadTables(sqlite3* db, TableList* tables) {
  SqliteStatement list(db, "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name",
                       kKeepPrepared);
  if (!list.ok()) return sqlite3_errcode(db);
  int rc;
  while ((rc = list.Step()) == SQLITE_ROW) {
    tables->emplace_back(list.ColumnText(0), list.ColumnText(1));
  }
  return rc;
}

int CreateSchema(sqlite3* db);

// The tables of a new store, as SQLite keeps their statements, from a store made in memory.
const TableList& StoreTables() {
  static const TableList* tables = [] {
    auto* made = new TableList;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK && CreateSchema(db) == SQLITE_OK) {
      ReadTables(db, made);
    }
    CloseDatabaseWithKeptStatements(db);
    return made;
  }();
  return *tables;
}

// Looks at what an opened file holds, without changing anything in it.
Contents InspectContents(sqlite3* db) {
  TableList tables;
  const int rc = ReadTables(db, &tables);
  if (rc != SQLITE_DONE) return Failure(rc);
  if (tables.empty()) return Contents::kEmpty;
  // A database of some other program is treated like a damaged file: it is moved aside, never
  // written into. So is a file whose tables differ from the store's in any other way: damage to
  // the schema that still reads (the name of a column, a key that is no longer the row's number)
  // would fail every statement on a table, or put its values out of reach.
  if (tables != StoreTables()) return Contents::kDamaged;
  {
    SqliteStatement marker(db, "SELECT value FROM meta WHERE name = 'format'", kKeepPrepared);
    if (!marker.ok()) return Failure(sqlite3_errcode(db));
    int rc = marker.Step();
    if (rc == SQLITE_DONE) return Contents::kDamaged;
    if (rc != SQLITE_ROW) return Failure(rc);
    if (marker.ColumnText(0) != kFormatMarker) return Contents::kDamaged;
  }
  {
    // The whole check, which compares every index with its table too: a file whose index has
    // lost a key passes a quick check, and the values under that key would then be out of
    // reach while a new key took its name. The file is small, so this costs little.
    SqliteStatement check(db, "PRAGMA integrity_check", kKeepPrepared);
    if (!check.ok()) return Failure(sqlite3_errcode(db));
    int rc = check.Step();
    if (rc != SQLITE_ROW) return Failure(rc);
    if (check.ColumnText(0) != "ok") return Contents::kDamaged;
  }
  return Contents::kOurs;
}

// Makes the store's tables where they are missing; the result code of the statement that
// failed, read before the transaction is rolled back, or SQLITE_OK.
int CreateSchema(sqlite3* db) {
  WriteTransaction transaction(db);
  if (!transaction.begun()) return sqlite3_errcode(db);
  // Another instance may have made the schema since this one looked, hence IF NOT EXISTS.
  const char* statements[] = {
      "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL)",
      // A key is found by its full name folded for comparison without case ("fold"); its own
      // part keeps the case it was created with ("name").
      "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, fold TEXT NOT NULL UNIQUE,"
      " parent TEXT NOT NULL, name TEXT NOT NULL)",
      "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, fold)",
      // Values enumerate by id, which is their order of creation.
      "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
      " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
      " UNIQUE(key, fold))",
      "INSERT OR IGNORE INTO keys(fold, parent, name) VALUES"
      " ('hkey_current_user', '', 'HKEY_CURRENT_USER'),"
      " ('hkey_local_machine', '', 'HKEY_LOCAL_MACHINE')",
  };
  for (const char* sql : statements) {
    if (const int rc = Exec(db, sql); rc != SQLITE_OK) return rc;
  }
  SqliteStatement marker(db, "INSERT OR IGNORE INTO meta(name, value) VALUES('format', ?1)",
                         kKeepPrepared);
  marker.BindText(1, kFormatMarker);
  if (const int rc = marker.Step(); rc != SQLITE_DONE) return rc;
  return transaction.Commit() ? SQLITE_OK : sqlite3_errcode(db);
}

// The settings file is small, so it is always read whole for damage.
StoreContents PrepareSettings(sqlite3* db, bool /*whole*/) {
  switch (InspectContents(db)) {
    case Contents::kOurs:
      return StoreContents::kUsable;
    case Contents::kEmpty: {
      // A file whose schema names no table of the store's may still be damaged where the
      // tables are to go: making them then fails as a read of damage does.
      const int rc = CreateSchema(db);
      return rc == SQLITE_OK ? StoreContents::kUsable : ContentsAfterFailure(rc);
    }
    case Contents::kDamaged:
      return StoreContents::kDamaged;
    case Contents::kFailed:
      break;
  }
  return StoreContents::kFailed;
}

const StoreFileKind kSettingsFile = {
    "settings",
    "new settings have been started",
    "Brenvo runs with its default settings, and keeps no settings, recent Libraries or typed "
    "addresses until this is put right.",
    SQLITE_OPEN_FULLMUTEX,
    PrepareSettings,
    CloseDatabaseWithKeptStatements,
};

struct Store {
  // Recursive, so that the writes made inside a SettingsTransaction, which holds it throughout,
  // can take it again.
  std::recursive_mutex mutex;
  sqlite3* db = nullptr;
  std::string path;        // the file the current state belongs to
  bool attempted = false;  // an open of `path` was tried (it may have failed)

  void CloseLocked() {
    CloseDatabaseWithKeptStatements(db);
    db = nullptr;
    attempted = false;
    path.clear();
  }

  // Opens the store for the current configuration folder when it is not open for it yet.
  void EnsureOpenLocked() {
    std::string wanted = SettingsStoreFilePath();
    if (attempted && wanted == path) return;
    CloseLocked();
    path = wanted;
    attempted = true;
    db = OpenStoreFile(path, kSettingsFile, StoreOpening::kOwn);
  }
};

Store& TheStore() {
  // Never destroyed, so that calls made while the program ends still find it.
  static Store* store = new Store;
  return *store;
}

// Runs `operation` with the open database, or returns `unopened` when the store is not open.
template <typename Operation>
long WithStore(long unopened, Operation operation) {
  Store& store = TheStore();
  std::lock_guard<std::recursive_mutex> lock(store.mutex);
  store.EnsureOpenLocked();
  if (!store.db) return unopened;
  return operation(store.db);
}

// The row id of a key by its full name; 0 when the key does not exist, -1 on a read failure.
sqlite3_int64 FindKey(sqlite3* db, std::string_view full_name) {
  SqliteStatement find(db, "SELECT id FROM keys WHERE fold = ?1", kKeepPrepared);
  find.BindText(1, FoldKeyName(full_name));
  int rc = find.Step();
  if (rc == SQLITE_ROW) return find.ColumnInt(0);
  return rc == SQLITE_DONE ? 0 : -1;
}

// The key's id for an operation on an open key, or an error code in `error`.
sqlite3_int64 KeyForOperation(sqlite3* db, std::string_view full_name, long* error) {
  sqlite3_int64 id = FindKey(db, full_name);
  if (id < 0) *error = ERROR_CANTREAD;
  if (id == 0) *error = ERROR_KEY_DELETED;
  return id;
}

long OpenKeyByName(const std::string& full_name) {
  return WithStore(IsRootName(full_name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND,
                   [&](sqlite3* db) -> long {
                     sqlite3_int64 id = FindKey(db, full_name);
                     if (id < 0) return ERROR_CANTREAD;
                     return id > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                   });
}

long CreateKeyByName(const std::string& full_name, bool* created) {
  bool was_created = false;
  long result = WithStore(ERROR_CANTWRITE, [&](sqlite3* db) -> long {
    WriteTransaction transaction(db);
    if (!transaction.begun()) return ERROR_CANTWRITE;
    std::size_t end = full_name.find('\\');
    while (end != std::string::npos) {
      std::size_t next = full_name.find('\\', end + 1);
      std::string_view prefix = std::string_view(full_name).substr(0, next);
      SqliteStatement insert(
          db, "INSERT OR IGNORE INTO keys(fold, parent, name) VALUES(?1, ?2, ?3)", kKeepPrepared);
      insert.BindText(1, FoldKeyName(prefix)).BindText(2, FoldKeyName(ParentOf(prefix)));
      insert.BindText(3, LastPartOf(prefix));
      if (insert.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
      was_created = sqlite3_changes(db) > 0;
      end = next;
    }
    return transaction.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
  if (created) *created = result == ERROR_SUCCESS && was_created;
  return result;
}

long DeleteKeyByName(const std::string& full_name, bool with_sub_keys) {
  if (IsRootName(full_name)) return ERROR_ACCESS_DENIED;
  return WithStore(ERROR_FILE_NOT_FOUND, [&](sqlite3* db) -> long {
    WriteTransaction transaction(db);
    if (!transaction.begun()) return ERROR_CANTWRITE;
    sqlite3_int64 id = FindKey(db, full_name);
    if (id < 0) return ERROR_CANTREAD;
    if (id == 0) return ERROR_FILE_NOT_FOUND;
    std::string fold = FoldKeyName(full_name);
    if (!with_sub_keys) {
      SqliteStatement child(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1", kKeepPrepared);
      child.BindText(1, fold);
      int rc = child.Step();
      if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
      if (rc != SQLITE_DONE) return ERROR_CANTREAD;
    }
    // The key and every key below it: names that start with the key's name and a backslash,
    // found as a range ("\" + 1 is "]") rather than by a pattern, so no name needs escaping.
    const char* deletes[] = {
        "DELETE FROM vals WHERE key IN (SELECT id FROM keys WHERE fold = ?1"
        " OR (fold >= ?2 AND fold < ?3))",
        "DELETE FROM keys WHERE fold = ?1 OR (fold >= ?2 AND fold < ?3)",
    };
    for (const char* sql : deletes) {
      SqliteStatement remove(db, sql, kKeepPrepared);
      remove.BindText(1, fold).BindText(2, fold + "\\").BindText(3, fold + "]");
      if (remove.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    }
    return transaction.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}

// The opening lines of every call on an open key, `name` being its full name: the key must be
// open, the store reachable (else `unopened`) and the key still there; `body` then runs with
// the database and the key's row id.
template <typename Body>
long OnOpenKey(const std::string& name, long unopened, Body body) {
  if (name.empty()) return ERROR_INVALID_HANDLE;
  return WithStore(unopened, [&](sqlite3* db) -> long {
    long error = ERROR_SUCCESS;
    sqlite3_int64 key = KeyForOperation(db, name, &error);
    if (key <= 0) return error;
    return body(db, key);
  });
}

// The same for a change of an open key's values: the key is looked up inside a write
// transaction, which is committed when `body` succeeds and rolled back otherwise.
template <typename Body>
long ChangeOpenKey(const std::string& name, Body body) {
  if (name.empty()) return ERROR_INVALID_HANDLE;
  return WithStore(ERROR_CANTWRITE, [&](sqlite3* db) -> long {
    WriteTransaction transaction(db);
    if (!transaction.begun()) return ERROR_CANTWRITE;
    long error = ERROR_SUCCESS;
    sqlite3_int64 key = KeyForOperation(db, name, &error);
    if (key <= 0) return error;
    const long result = body(db, key);
    if (result != ERROR_SUCCESS) return result;
    return transaction.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}

}  // namespace

std::string SettingsStoreFilePath() {
  return UserFolder(UserFolderKind::kConfig) + "/brenvo/" + kFileName;
}

bool SettingsStoreIsOpen() {
  Store& store = TheStore();
  std::lock_guard<std::recursive_mutex> lock(store.mutex);
  store.EnsureOpenLocked();
  return store.db != nullptr;
}

void CloseSettingsStore() {
  Store& store = TheStore();
  std::lock_guard<std::recursive_mutex> lock(store.mutex);
  store.CloseLocked();
}

struct SettingsTransaction::Lock {
  std::unique_lock<std::recursive_mutex> hold;
};

SettingsTransaction::SettingsTransaction() {
  Store& store = TheStore();
  lock_ = std::make_unique<Lock>(Lock{std::unique_lock<std::recursive_mutex>(store.mutex)});
  store.EnsureOpenLocked();
  // Only the outermost transaction begins one of the database's own.
  if (!store.db || sqlite3_get_autocommit(store.db) == 0) return;
  if (Exec(store.db, "BEGIN IMMEDIATE") != SQLITE_OK) return;
  db_ = store.db;
}

SettingsTransaction::~SettingsTransaction() {
  if (db_) Exec(db_, "ROLLBACK");
}

bool SettingsTransaction::Commit() {
  if (!db_) return false;
  sqlite3* db = std::exchange(db_, nullptr);
  if (Exec(db, "COMMIT") != SQLITE_OK) {
    Exec(db, "ROLLBACK");
    return false;
  }
  return true;
}

long RegKey::Reach(std::string_view base, std::string_view sub_key, bool create, bool* created) {
  std::string full;
  long result = JoinKeyName(base, sub_key, &full);
  if (result == ERROR_SUCCESS)
    result = create ? CreateKeyByName(full, created) : OpenKeyByName(full);
  if (result == ERROR_SUCCESS) name_ = std::move(full);
  return result;
}

long RegKey::Open(RegRoot root, std::string_view sub_key) {
  return Reach(RootName(root), sub_key, false, nullptr);
}

long RegKey::Open(const RegKey& parent, std::string_view sub_key) {
  if (!parent.IsOpen()) return ERROR_INVALID_HANDLE;
  return Reach(parent.name_, sub_key, false, nullptr);
}

long RegKey::Create(RegRoot root, std::string_view sub_key, bool* created) {
  if (created) *created = false;
  return Reach(RootName(root), sub_key, true, created);
}

long RegKey::Create(const RegKey& parent, std::string_view sub_key, bool* created) {
  if (created) *created = false;
  if (!parent.IsOpen()) return ERROR_INVALID_HANDLE;
  return Reach(parent.name_, sub_key, true, created);
}

long RegKey::QueryValue(const char* value_name, std::uint32_t* type, std::string* data,
                        std::string* stored_name) const {
  return OnOpenKey(name_, ERROR_FILE_NOT_FOUND, [&](sqlite3* db, sqlite3_int64 key) -> long {
    SqliteStatement query(db, "SELECT type, data, name FROM vals WHERE key = ?1 AND fold = ?2",
                          kKeepPrepared);
    query.BindInt(1, key).BindText(2, FoldName(ValueNameOf(value_name)));
    int rc = query.Step();
    if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    if (type) *type = static_cast<std::uint32_t>(query.ColumnInt(0));
    if (data) *data = query.ColumnText(1);
    if (stored_name) *stored_name = query.ColumnText(2);
    return ERROR_SUCCESS;
  });
}

long RegKey::SetValue(const char* value_name, std::uint32_t type, std::string_view data) const {
  if (IsTextType(type) && !data.empty() && data.back() == '\0') data.remove_suffix(1);
  return ChangeOpenKey(name_, [&](sqlite3* db, sqlite3_int64 key) -> long {
    std::string name = ValueNameOf(value_name);
    // A value written again as it stands changes nothing in the file: every write that
    // changes a page adds that page to the write-ahead log, and the program writes much of its
    // state again each time it saves it.
    SqliteStatement upsert(
        db,
        "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type,"
        " data = excluded.data"
        " WHERE type IS NOT excluded.type OR data IS NOT excluded.data",
        kKeepPrepared);
    upsert.BindInt(1, key)
        .BindText(2, name)
        .BindText(3, FoldName(name))
        .BindInt(4, type)
        .BindBlob(5, data);
    return upsert.Step() == SQLITE_DONE ? ERROR_SUCCESS : ERROR_CANTWRITE;
  });
}

bool ReadBinaryValue(std::string_view key_path, const char* value_name, std::string* data) {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, key_path) != ERROR_SUCCESS) return false;
  std::uint32_t type = 0;
  return key.QueryValue(value_name, &type, data) == ERROR_SUCCESS && type == REG_BINARY;
}

long RegKey::SetDword(const char* value_name, std::uint32_t value) const {
  char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                   static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
  return SetValue(value_name, REG_DWORD, std::string_view(bytes, 4));
}

long RegKey::SetString(const char* value_name, std::string_view text) const {
  return SetValue(value_name, REG_SZ, text);
}

long RegKey::DeleteValue(const char* value_name) const {
  return ChangeOpenKey(name_, [&](sqlite3* db, sqlite3_int64 key) -> long {
    SqliteStatement remove(db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2", kKeepPrepared);
    remove.BindInt(1, key).BindText(2, FoldName(ValueNameOf(value_name)));
    if (remove.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    return sqlite3_changes(db) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  });
}

long RegKey::QueryInfo(std::uint32_t* sub_keys, std::uint32_t* values) const {
  if (!IsOpen()) return ERROR_INVALID_HANDLE;
  if (sub_keys) *sub_keys = 0;
  if (values) *values = 0;
  return OnOpenKey(name_, ERROR_SUCCESS, [&](sqlite3* db, sqlite3_int64 key) -> long {
    SqliteStatement keys(db, "SELECT COUNT(*) FROM keys WHERE parent = ?1", kKeepPrepared);
    keys.BindText(1, FoldKeyName(name_));
    SqliteStatement vals(db, "SELECT COUNT(*) FROM vals WHERE key = ?1", kKeepPrepared);
    vals.BindInt(1, key);
    if (keys.Step() != SQLITE_ROW || vals.Step() != SQLITE_ROW) return ERROR_CANTREAD;
    if (sub_keys) *sub_keys = static_cast<std::uint32_t>(keys.ColumnInt(0));
    if (values) *values = static_cast<std::uint32_t>(vals.ColumnInt(0));
    return ERROR_SUCCESS;
  });
}

long RegKey::EnumValue(std::uint32_t index, std::string* value_name, std::uint32_t* type,
                       std::string* data) const {
  return OnOpenKey(name_, ERROR_NO_MORE_ITEMS, [&](sqlite3* db, sqlite3_int64 key) -> long {
    SqliteStatement row(db,
                        "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id"
                        " LIMIT 1 OFFSET ?2",
                        kKeepPrepared);
    row.BindInt(1, key).BindInt(2, index);
    int rc = row.Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    if (value_name) *value_name = row.ColumnText(0);
    if (type) *type = static_cast<std::uint32_t>(row.ColumnInt(1));
    if (data) *data = row.ColumnText(2);
    return ERROR_SUCCESS;
  });
}

long RegKey::EnumKey(std::uint32_t index, std::string* key_name) const {
  return OnOpenKey(name_, ERROR_NO_MORE_ITEMS, [&](sqlite3* db, sqlite3_int64) -> long {
    SqliteStatement row(db,
                        "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2",
                        kKeepPrepared);
    row.BindText(1, FoldKeyName(name_)).BindInt(2, index);
    int rc = row.Step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    if (key_name) *key_name = row.ColumnText(0);
    return ERROR_SUCCESS;
  });
}

long RegKey::DeleteSubKey(std::string_view sub_key) const {
  if (!IsOpen()) return ERROR_INVALID_HANDLE;
  if (sub_key.empty()) return ERROR_BAD_PATHNAME;
  std::string full;
  long result = JoinKeyName(name_, sub_key, &full);
  return result == ERROR_SUCCESS ? DeleteKeyByName(full, false) : result;
}

long SHDeleteKey(RegRoot root, std::string_view sub_key) {
  std::string full;
  long result = JoinKeyName(RootName(root), sub_key, &full);
  return result == ERROR_SUCCESS ? DeleteKeyByName(full, true) : result;
}

long SHDeleteKey(const RegKey& parent, std::string_view sub_key) {
  if (!parent.IsOpen()) return ERROR_INVALID_HANDLE;
  std::string full;
  long result = JoinKeyName(parent.name(), sub_key, &full);
  return result == ERROR_SUCCESS ? DeleteKeyByName(full, true) : result;
}
