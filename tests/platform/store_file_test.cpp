// The files of the settings store and the history: a damaged one, or another program's
// database in their place, is kept aside and a new one started, and the user hears of it once.

#include "platform/store_file.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/history_store.h"
#include "platform/settings_store.h"
#include "support/store_files.h"
#include "support/test_profile.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKeyPath = "Software\\Corvanta\\Brenvo\\Options";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Changes the byte at `at` of the file at `path` into `value`.
void SetByte(const std::string& path, std::size_t at, char value) {
  std::string bytes = brenvo_test::ReadWholeFile(path);
  bytes.at(at) = value;
  WriteFile(path, bytes);
}

// One store as the program uses it.
struct Store {
  const char* name;
  std::string (*path)();
  // Opens the store as the program does (the process's own opening) and writes `mark`.
  bool (*open_and_write)(const char* mark);
  // Whether the store, opened anew, holds `mark`.
  bool (*holds)(const char* mark);
  // Closes the store: its file takes in its log.
  void (*close)();
  // A database of another program, with a table whose name the store uses.
  const char* foreign_schema;
  // A column of the store's schema, as the file's schema writes it.
  const char* column;
};

bool WriteSetting(const char* mark) {
  RegKey key;
  return key.Create(HKEY_CURRENT_USER, kKeyPath) == ERROR_SUCCESS &&
         key.SetDword(mark, 1) == ERROR_SUCCESS;
}

bool HoldsSetting(const char* mark) {
  RegKey key;
  return key.Open(HKEY_CURRENT_USER, kKeyPath) == ERROR_SUCCESS &&
         key.QueryValue(mark, nullptr, nullptr) == ERROR_SUCCESS;
}

std::string Address(const char* mark) { return std::string("http://") + mark + ".example/"; }

bool RecordVisit(const char* mark) {
  return TheHistoryStore().RecordVisit(Address(mark), std::time(nullptr));
}

bool HoldsVisit(const char* mark) {
  HistoryStore store(HistoryStoreFilePath());
  return store.Lookup(Address(mark), nullptr);
}

// The process's history store closes when it opens for another path.
void CloseHistory() {
  const std::string data = g_getenv("XDG_DATA_HOME");
  g_setenv("XDG_DATA_HOME", (data + "/elsewhere").c_str(), TRUE);
  TheHistoryStore();
  g_setenv("XDG_DATA_HOME", data.c_str(), TRUE);
}

const Store kSettings = {"settings",
                         SettingsStoreFilePath,
                         WriteSetting,
                         HoldsSetting,
                         CloseSettingsStore,
                         "CREATE TABLE keys(id INTEGER, fold TEXT);"
                         "INSERT INTO keys VALUES(1, 'somebody else''s data');",
                         "data BLOB"};
const Store kHistory = {"history",
                        HistoryStoreFilePath,
                        RecordVisit,
                        HoldsVisit,
                        CloseHistory,
                        "CREATE TABLE visits(id INTEGER PRIMARY KEY, place TEXT);"
                        "INSERT INTO visits VALUES(1, 'somebody else''s data');",
                        "visit_count INTEGER"};

// Damage done to a store's closed file.
struct Damage {
  const char* what;
  void (*apply)(const Store& store, const std::string& path);
  bool moved_aside;
  // The one store the damage is done to; both when null.
  const Store* only = nullptr;
};

// A number that a query of the database at `path` answers.
long QueryNumber(const std::string& path, const char* sql) {
  long number = -1;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
          *static_cast<long*>(out) = values[0] ? std::atol(values[0]) : -1;
          return 0;
        },
        &number, nullptr);
  }
  sqlite3_close(db);
  return number;
}

const Damage kDamages[] = {
    {"cut off halfway",
     [](const Store&, const std::string& path) {
       const std::string bytes = brenvo_test::ReadWholeFile(path);
       ASSERT_GT(bytes.size(), 4096u * 3);
       WriteFile(path, bytes.substr(0, bytes.size() / 2));
     },
     true},
    {"garbage",
     [](const Store&, const std::string& path) {
       WriteFile(path, "this is not a database, just some text " + std::string(5000, 'x'));
     },
     true},
    {"another program's database",
     [](const Store& store, const std::string& path) {
       fs::remove(path);
       sqlite3* db = nullptr;
       ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
       ASSERT_EQ(sqlite3_exec(db, store.foreign_schema, nullptr, nullptr, nullptr), SQLITE_OK);
       sqlite3_close(db);
     },
     true},
    // A damaged letter in the name of a column that the store reads and writes, in the
    // schema, where the file's pages are still whole: every statement on its table would fail.
    {"a column's name",
     [](const Store& store, const std::string& path) {
       std::string bytes = brenvo_test::ReadWholeFile(path);
       const std::size_t at = bytes.find(store.column);
       ASSERT_NE(at, std::string::npos);
       bytes[at + 1] = 'q';
       WriteFile(path, bytes);
     },
     true},
    // The settings' keys are found by their row's number, which a damaged word of the key's
    // column makes an ordinary column without values.
    {"a key's number",
     [](const Store&, const std::string& path) {
       std::string bytes = brenvo_test::ReadWholeFile(path);
       const std::size_t at = bytes.find("keys(id INTEGER PRIMARY KEY");
       ASSERT_NE(at, std::string::npos);
       bytes[at + 17] = 'Q';
       WriteFile(path, bytes);
     },
     true, &kSettings},
    {"a header that names a format no engine knows",
     [](const Store&, const std::string& path) {
       // The schema's format number, a 32-bit number at byte 44 of the header; 4 is the last.
       SetByte(path, 47, 5);
     },
     true},
    // A header whose number of the way the file is written is newer than the engine's: the
    // engine opens such a file for reading only, and every write would fail.
    {"a header that allows reading only",
     [](const Store&, const std::string& path) { SetByte(path, 18, 3); },
     true},
    // A file of pages of 512 bytes whose schema's root page leads to a record whose length is
    // the largest a number of the file can name: the engine reports a lack of memory.
    {"a record of the schema longer than memory",
     [](const Store&, const std::string& path) {
       std::string bytes(5120, '\0');
       bytes.replace(0, 16, "SQLite format 3\0", 16);
       bytes[16] = 2;  // pages of 512 bytes
       bytes[21] = 64;  // the shares of a page that every file names
       bytes[22] = bytes[23] = 32;
       bytes[100] = 5;  // the root page of the schema: an inner page whose last child is page 10
       bytes[111] = 10;
       const std::size_t leaf = 9 * 512;  // page 10: a page of records, the second at 282
       bytes[leaf] = 13;
       bytes[leaf + 4] = 2;
       bytes[leaf + 10] = 1;
       bytes[leaf + 11] = 26;
       bytes.replace(leaf + 282, 13, std::string(13, '\xff'));  // its length and its number
       bytes[leaf + 296] = 113;
       WriteFile(path, bytes);
     },
     true},
    // A database without tables whose header names a first free page far beyond its end: the
    // store's tables cannot be made in it.
    {"no tables, and a free page beyond the end",
     [](const Store&, const std::string& path) {
       fs::remove(path);
       sqlite3* db = nullptr;
       ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
       ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); DROP TABLE t;", nullptr, nullptr, nullptr),
                 SQLITE_OK);
       sqlite3_close(db);
       std::string bytes = brenvo_test::ReadWholeFile(path);
       ASSERT_EQ(bytes[35], 2) << "the dropped table's page is the first free page";
       bytes[32] = 0x7f;
       WriteFile(path, bytes);
     },
     true},
    {"empty", [](const Store&, const std::string& path) { WriteFile(path, ""); }, false},
    // The settings' index of key names has lost the key the values are written under: its
    // entry there no longer matches the key's row, which only the whole check compares. The
    // key's values would be out of reach, and a new key would take its name.
    {"an index that has lost a key",
     [](const Store&, const std::string& path) {
       const long page_size = QueryNumber(path, "PRAGMA page_size");
       const long page = QueryNumber(
           path, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_keys_1'");
       ASSERT_GT(page_size, 0);
       ASSERT_GT(page, 0);
       std::string bytes = brenvo_test::ReadWholeFile(path);
       const std::string key = "brenvo\\options";
       const std::size_t at = bytes.find(key, static_cast<std::size_t>((page - 1) * page_size));
       ASSERT_LT(at, static_cast<std::size_t>(page * page_size));
       bytes[at + key.size() - 1] = 'x';
       WriteFile(path, bytes);
     },
     true, &kSettings},
};

// A damaged file of either store is kept aside, bytes as they were, under a dated name; the user
// is told once, the message naming both files; the store starts anew, keeps what is written
// from then on, and the other store loses nothing. An empty file simply becomes the store.
TEST(StoreFileTest, ADamagedFileIsKeptAsideAndTheStoreStartsAnew) {
  for (const Store* store : {&kSettings, &kHistory}) {
    const Store* other = store == &kSettings ? &kHistory : &kSettings;
    for (const Damage& damage : kDamages) {
      if (damage.only && damage.only != store) continue;
      SCOPED_TRACE(std::string(store->name) + ", " + damage.what);
      const brenvo_test::TestProfile profile;
      CloseSettingsStore();
      const std::string path = store->path();
      ASSERT_TRUE(store->open_and_write("kept"));
      ASSERT_TRUE(other->open_and_write("kept"));
      // Enough for the file to have pages that a cut loses.
      for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(store->open_and_write(("filler" + std::to_string(i)).c_str()));
      }
      store->close();
      damage.apply(*store, path);
      const std::string damaged = brenvo_test::ReadWholeFile(path);

      EXPECT_TRUE(store->open_and_write("new"));
      const std::vector<std::string> moved = brenvo_test::DamagedFilesBeside(path);
      const std::string notices = TakeStoreFileNotices();
      EXPECT_EQ(TakeStoreFileNotices(), "");  // told once
      if (damage.moved_aside) {
        EXPECT_EQ(moved.size(), 1u);
        if (moved.size() != 1) continue;
        EXPECT_EQ(brenvo_test::ReadWholeFile(moved[0]), damaged);
        EXPECT_EQ(notices, std::string("The ") + store->name + " file \"" + path +
                               "\" was damaged or was not a Brenvo " + store->name +
                               " file. It has been kept as \"" + moved[0] + "\", and " +
                               (store == &kSettings ? "new settings have been started"
                                                    : "a new history has been started") +
                               ".");
      } else {
        EXPECT_TRUE(moved.empty());
        EXPECT_EQ(notices, "");
      }

      // The new file keeps what is written to it, and opens again without being moved.
      store->close();
      EXPECT_TRUE(store->holds("new"));
      EXPECT_EQ(brenvo_test::DamagedFilesBeside(path).size(), moved.size());
      EXPECT_EQ(TakeStoreFileNotices(), "");
      // Nothing else is lost.
      EXPECT_TRUE(other->holds("kept"));
      EXPECT_TRUE(brenvo_test::DamagedFilesBeside(other->path()).empty());
      store->close();
      other->close();
    }
  }
}

}  // namespace
