#include "platform/settings_store.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/store_file.h"
#include "support/store_files.h"
#include "support/tool_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every test starts on a fresh store in its own configuration folder.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { CloseSettingsStore(); }
  void TearDown() override { CloseSettingsStore(); }

  static std::vector<std::string> ValueNames(const RegKey& key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; key.EnumValue(i, &name, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
      names.push_back(name);
    }
    return names;
  }

  static std::vector<std::string> SubKeyNames(const RegKey& key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; key.EnumKey(i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
    return names;
  }
};

TEST_F(SettingsStoreTest, KeysAreFoundWithoutCaseAndKeepTheirFirstSpelling) {
  RegKey created;
  bool is_new = false;
  ASSERT_EQ(created.Create(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Äpfel", &is_new),
            ERROR_SUCCESS);
  EXPECT_TRUE(is_new);

  struct Case {
    const char* spelling;
    long expected;
  };
  const Case cases[] = {
      {"Software\\Corvanta\\Brenvo\\Äpfel", ERROR_SUCCESS},
      {"SOFTWARE\\corvanta\\BRENVO\\äPFEL", ERROR_SUCCESS},
      {"software\\corvanta\\brenvo\\äpfel\\", ERROR_SUCCESS},  // a closing backslash is allowed
      {"Software\\Corvanta\\Brenvo", ERROR_SUCCESS},           // parents were created too
      {"Software\\Corvanta\\Brenv", ERROR_FILE_NOT_FOUND},
      {"Software\\Corvanta\\Brenvo\\Äpfel\\Kern", ERROR_FILE_NOT_FOUND},
      {"\\Software", ERROR_BAD_PATHNAME},
      {"Software\\\\Corvanta", ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    RegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, c.spelling), c.expected) << c.spelling;
  }

  // Creating it again under another spelling opens the same key and keeps the first spelling.
  RegKey again;
  ASSERT_EQ(again.Create(HKEY_CURRENT_USER, "SOFTWARE\\CORVANTA\\BRENVO\\ÄPFEL", &is_new),
            ERROR_SUCCESS);
  EXPECT_FALSE(is_new);
  RegKey brenvo;
  ASSERT_EQ(brenvo.Open(HKEY_CURRENT_USER, "software\\corvanta\\brenvo"), ERROR_SUCCESS);
  EXPECT_EQ(SubKeyNames(brenvo), std::vector<std::string>{"Äpfel"});

  // The two roots are separate trees.
  RegKey machine;
  EXPECT_EQ(machine.Open(HKEY_LOCAL_MACHINE, "Software\\Corvanta"), ERROR_FILE_NOT_FOUND);
}

TEST_F(SettingsStoreTest, ValueNamesAreUniqueWithoutCaseAndKeepTheirCase) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Open Last Library", 1), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("OPEN LAST LIBRARY", 0), ERROR_SUCCESS);

  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Open Last Library"});
  std::uint32_t type = REG_NONE;
  std::string data;
  ASSERT_EQ(key.QueryValue("open last library", &type, &data), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, std::string(4, '\0'));
}

TEST_F(SettingsStoreTest, TypedValuesComeBackAsWritten) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Types"), ERROR_SUCCESS);
  struct Case {
    const char* name;
    std::uint32_t type;
    std::string written;
    std::string read;
  };
  const Case cases[] = {
      {"Number", REG_DWORD, std::string("\x78\x56\x34\x12", 4), std::string("\x78\x56\x34\x12", 4)},
      {"Text", REG_SZ, "about:blank", "about:blank"},
      {"Text with NUL", REG_SZ, std::string("abc\0", 4), "abc"},  // the terminator is not data
      {"Expandable", REG_EXPAND_SZ, "%HOME%\\Favorites", "%HOME%\\Favorites"},  // never expanded
      {"Bytes", REG_BINARY, std::string("\0\x01\xff\0", 4), std::string("\0\x01\xff\0", 4)},
      {"Empty bytes", REG_BINARY, "", ""},
      {"Quote ' and \"; DROP TABLE vals; --", REG_SZ, "x'); DELETE FROM keys; --",
       "x'); DELETE FROM keys; --"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(key.SetValue(c.name, c.type, c.written), ERROR_SUCCESS) << c.name;
  }
  CloseSettingsStore();  // read them back from the file, not from anything kept in memory
  for (const Case& c : cases) {
    std::uint32_t type = REG_NONE;
    std::string data = "stale";
    ASSERT_EQ(key.QueryValue(c.name, &type, &data), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(data, c.read) << c.name;
  }
}

// A long run of changes leaves a write-ahead log of a small size: it is copied into the file
// and cut back as it grows, not left at the size of all the changes since the store opened.
TEST_F(SettingsStoreTest, TheLogStaysSmallThroughALongRunOfChanges) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Test\\Run"), ERROR_SUCCESS);
  const std::string log = SettingsStoreFilePath() + "-wal";
  std::uintmax_t largest = 0;
  for (std::uint32_t i = 0; i < 1500; ++i) {
    ASSERT_EQ(key.SetDword(("Value " + std::to_string(i % 25)).c_str(), i), ERROR_SUCCESS);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(log, error);
    if (!error) largest = std::max(largest, size);
  }
  EXPECT_GT(largest, 0u) << "the store keeps no log";
  EXPECT_LE(largest, 1024u * 1024u) << "the log grew with every change";
}

// A value written again as it stands leaves the file as it was: another reader sees no change.
TEST_F(SettingsStoreTest, AValueWrittenAgainUnchangedChangesNothingInTheFile) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Test\\Same"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Number", 7), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("Text", "kept"), ERROR_SUCCESS);
  sqlite3* reader = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(SettingsStoreFilePath().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  auto version = [&] {
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(reader, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
  };
  const std::int64_t before = version();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(key.SetDword("Number", 7), ERROR_SUCCESS);
    EXPECT_EQ(key.SetString("Text", "kept"), ERROR_SUCCESS);
  }
  EXPECT_EQ(version(), before) << "unchanged values were written again";
  // A new number, and the same bytes under another type, are changes, and are kept.
  struct Change {
    const char* name;
    std::uint32_t type;
    std::string data;
  };
  const Change changes[] = {{"Number", REG_DWORD, std::string("\x08\0\0\0", 4)},
                            {"Text", REG_BINARY, "kept"}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    const std::int64_t last = version();
    ASSERT_EQ(key.SetValue(c.name, c.type, c.data), ERROR_SUCCESS);
    EXPECT_NE(version(), last);
    std::uint32_t type = 0;
    std::string data;
    ASSERT_EQ(key.QueryValue(c.name, &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  sqlite3_close(reader);
}

TEST_F(SettingsStoreTest, DefaultValueIsTheEmptyName) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Classes\\htmlfile\\shell"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(nullptr, "opennew"), ERROR_SUCCESS);
  std::string data;
  ASSERT_EQ(key.QueryValue("", nullptr, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, "opennew");
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{""});
  EXPECT_EQ(key.DeleteValue(""), ERROR_SUCCESS);
  EXPECT_EQ(key.QueryValue(nullptr, nullptr, &data), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.DeleteValue(nullptr), ERROR_FILE_NOT_FOUND);
}

TEST_F(SettingsStoreTest, ValuesEnumerateInCreationOrder) {
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Order"), ERROR_SUCCESS);
  for (const char* name : {"URL3", "URL1", "url2", "Zeta", "alpha"}) {
    ASSERT_EQ(key.SetString(name, name), ERROR_SUCCESS);
  }
  // Replacing keeps the place; deleting and writing again moves to the end.
  ASSERT_EQ(key.SetString("url1", "changed"), ERROR_SUCCESS);
  ASSERT_EQ(key.DeleteValue("URL3"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("URL3", "again"), ERROR_SUCCESS);

  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"URL1", "url2", "Zeta", "alpha", "URL3"}));
  std::uint32_t sub_keys = 9;
  std::uint32_t values = 0;
  ASSERT_EQ(key.QueryInfo(&sub_keys, &values), ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 0u);
  EXPECT_EQ(values, 5u);
  std::string name;
  EXPECT_EQ(key.EnumValue(5, &name, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(SettingsStoreTest, DeletingAKeyTakesItsSubKeysAndNothingBeside) {
  const char* const created[] = {
      "Software\\Corvanta\\Brenvo\\Options",
      "Software\\Corvanta\\Brenvo\\Options\\Deep\\Deeper",
      "Software\\Corvanta\\Brenvo\\Options2",       // shares the name as a prefix
      "Software\\Corvanta\\Brenvo\\Options Extra",  // likewise, with a blank
      "Software\\Corvanta\\Brenvo\\Options]",       // the character after '\' in byte order
      "Software\\Corvanta\\Brenvo\\Opt",
  };
  for (const char* path : created) {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, path), ERROR_SUCCESS) << path;
    ASSERT_EQ(key.SetDword("Mark", 1), ERROR_SUCCESS) << path;
  }
  RegKey options;
  ASSERT_EQ(options.Open(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options"), ERROR_SUCCESS);

  RegKey brenvo;
  ASSERT_EQ(brenvo.Open(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo"), ERROR_SUCCESS);
  // A plain delete refuses a key that has sub-keys.
  EXPECT_EQ(brenvo.DeleteSubKey("Options"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SHDeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\CORVANTA\\BRENVO\\OPTIONS"), ERROR_SUCCESS);

  EXPECT_EQ(SubKeyNames(brenvo),
            (std::vector<std::string>{"Opt", "Options Extra", "Options2", "Options]"}));
  RegKey gone;
  EXPECT_EQ(gone.Open(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options\\Deep"),
            ERROR_FILE_NOT_FOUND);
  // A handle to the deleted key sees it gone; re-creating the key does not bring values back.
  EXPECT_EQ(options.QueryValue("Mark", nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(options.SetDword("Mark", 2), ERROR_KEY_DELETED);
  RegKey recreated;
  ASSERT_EQ(recreated.Create(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options\\Deep"),
            ERROR_SUCCESS);
  EXPECT_EQ(recreated.QueryValue("Mark", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(options.QueryValue("Mark", nullptr, nullptr), ERROR_FILE_NOT_FOUND);

  // Deleting what is not there, or a root, fails.
  EXPECT_EQ(SHDeleteKey(HKEY_CURRENT_USER, "Software\\Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SHDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(brenvo.DeleteSubKey("Opt"), ERROR_SUCCESS);
  EXPECT_EQ(SubKeyNames(brenvo),
            (std::vector<std::string>{"Options", "Options Extra", "Options2", "Options]"}));
}

TEST_F(SettingsStoreTest, LivesInThePrivateConfigurationFolderAndFollowsIt) {
  const std::string path = SettingsStoreFilePath();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(path, std::string(config) + "/brenvo/registry.sqlite3");
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Here"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Value", 7), ERROR_SUCCESS);

  struct stat info;
  ASSERT_EQ(stat((std::string(config) + "/brenvo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
  {
    // The file itself says it is in WAL mode, so every instance that opens it uses WAL.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);
  }

  // Another configuration folder is another store; coming back finds the value again.
  const std::string other = std::string(config) + "/other";
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", other.c_str(), 1), 0);
  RegKey elsewhere;
  EXPECT_EQ(elsewhere.Open(HKEY_CURRENT_USER, "Software\\Here"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs::exists(other + "/brenvo/registry.sqlite3"));
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", config, 1), 0);
  std::string data;
  EXPECT_EQ(key.QueryValue("Value", nullptr, &data), ERROR_SUCCESS);
  EXPECT_EQ(data, std::string("\x07\0\0\0", 4));
}

TEST_F(SettingsStoreTest, StoreThatCannotOpenReadsEmptyAndRefusesWrites) {
  // A folder where the file should be cannot be opened, and is not damage to move aside.
  const std::string path = SettingsStoreFilePath();
  fs::create_directories(path);

  EXPECT_FALSE(SettingsStoreIsOpen());
  RegKey root;
  EXPECT_EQ(root.Open(HKEY_CURRENT_USER, ""), ERROR_SUCCESS);
  EXPECT_EQ(root.QueryValue("Anything", nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  std::string name;
  EXPECT_EQ(root.EnumKey(0, &name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(root.SetDword("Anything", 1), ERROR_CANTWRITE);
  RegKey key;
  EXPECT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Corvanta"), ERROR_CANTWRITE);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Corvanta"), ERROR_FILE_NOT_FOUND);
  // The user hears of it once, and the folder stays.
  const std::string notice = TakeStoreFileNotices();
  EXPECT_NE(notice.find("\"" + path + "\" cannot be used: it is not a file."), std::string::npos)
      << notice;
  EXPECT_EQ(TakeStoreFileNotices(), "");
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(fs::is_empty(path));
}

// Writes `contents` where the store's file goes, before the store opens.
void PlantFile(const std::string& path, const std::string& contents) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

// Everything below `root`, one line per item: its path, type, mode, owner and, for a file, its
// bytes.
std::string Snapshot(const std::string& root) {
  std::string listing;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info;
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    listing += entry.path().string() + " " + std::to_string(info.st_mode) + " " +
               std::to_string(info.st_uid);
    if (S_ISREG(info.st_mode)) listing += " [" + brenvo_test::ReadWholeFile(entry.path()) + "]";
    listing += "\n";
  }
  return listing;
}

// The number a REG_DWORD value's four bytes hold, least significant first; all ones for data of
// another size.
std::uint32_t DwordOf(const std::string& data) {
  if (data.size() != 4) return 0xFFFFFFFF;
  std::uint32_t stored = 0;
  for (int b = 3; b >= 0; --b) stored = stored << 8 | static_cast<unsigned char>(data[b]);
  return stored;
}

std::string WriterToolPath() {
  if (const char* build = std::getenv("BRENVO_TEST_BINARY_DIR")) {
    return std::string(build) + "/tests/brenvo-settings-writer";
  }
  return (fs::read_symlink("/proc/self/exe").parent_path() / "brenvo-settings-writer").string();
}

// Runs two writers at the same time, each writing `count` values of its own, and checks that
// every value of both is there afterwards.
void RunTwoWritersAndCheck(const std::string& tool, int count) {
  const char* key_path = "Software\\Corvanta\\Brenvo\\Concurrent";
  std::vector<pid_t> children;
  for (const char* prefix : {"first", "second"}) {
    std::vector<std::string> args = {tool, key_path, prefix, std::to_string(count)};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed: " << status;
  }

  RegKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, key_path), ERROR_SUCCESS);
  std::uint32_t values = 0;
  ASSERT_EQ(key.QueryInfo(nullptr, &values), ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * count);
  for (const char* prefix : {"first", "second"}) {
    for (int i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i);
      std::uint32_t type = REG_NONE;
      std::string data;
      ASSERT_EQ(key.QueryValue(name.c_str(), &type, &data), ERROR_SUCCESS) << name;
      ASSERT_EQ(type, REG_DWORD);
      EXPECT_EQ(DwordOf(data), static_cast<std::uint32_t>(i)) << name;
    }
  }
}

TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  const std::string tool = WriterToolPath();
  ASSERT_TRUE(fs::exists(tool)) << tool << " is missing: build the brenvo-settings-writer target";
  const std::string config = std::getenv("XDG_CONFIG_HOME");

  // Both writers start on a store that does not exist yet, so they also race on making it.
  // Neither closes the store before it exits, so what they wrote must hold without a clean
  // close as well.
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", (config + "/fresh").c_str(), 1), 0);
  RunTwoWritersAndCheck(tool, 300);
  EXPECT_EQ(TakeStoreFileNotices(), "");

  // Both writers find the same damaged file: one moves it aside, and the other must then use
  // the new store instead of moving that away too.
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", (config + "/damaged").c_str(), 1), 0);
  PlantFile(SettingsStoreFilePath(), std::string(8192, 'x'));
  RunTwoWritersAndCheck(tool, 100);
  EXPECT_EQ(brenvo_test::DamagedFilesBeside(SettingsStoreFilePath()).size(), 1u);
}

// The files of the process that name `path`, or a file beside it that begins with its name (the
// database's journals).
int OpenFilesNaming(const std::string& path) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().rfind(path, 0) == 0) ++count;
  }
  return count;
}

std::uint32_t ReadNumber(const RegKey& key, const char* name) {
  std::string data;
  if (key.QueryValue(name, nullptr, &data) != ERROR_SUCCESS) return 0xFFFFFFFF;
  return DwordOf(data);
}

// Reads keep their statements prepared from one read to the next. They still read what another
// process wrote in between, and closing the store closes its files in spite of them.
TEST_F(SettingsStoreTest, ReadsSeeOtherProcessesWritesAndClosingLeavesNoFileOpen) {
  const std::string tool = WriterToolPath();
  ASSERT_TRUE(fs::exists(tool)) << tool << " is missing: build the brenvo-settings-writer target";
  const char* key_path = "Software\\Corvanta\\Brenvo\\Shared";
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, key_path), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("n1", 41), ERROR_SUCCESS);
  for (int read = 0; read < 3; ++read) ASSERT_EQ(ReadNumber(key, "n1"), 41u);
  EXPECT_EQ(ReadNumber(key, "n0"), 0xFFFFFFFFu);

  // The writer sets n0 to 0 and n1 to 1.
  std::vector<std::string> args = {tool, key_path, "n", "2"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadNumber(key, "n1"), 1u);
  EXPECT_EQ(ReadNumber(key, "n0"), 0u);

  const std::string path = SettingsStoreFilePath();
  EXPECT_GT(OpenFilesNaming(path), 0);
  CloseSettingsStore();
  EXPECT_EQ(OpenFilesNaming(path), 0);
  // The store opens again on the next read, with the values where they were.
  EXPECT_EQ(ReadNumber(key, "n1"), 1u);
}

// Another connection of this process to the settings file (a reader of the file, or one that
// a statement still in use keeps open) keeps the process's lock on it when the store opens
// beside it, and neither the store nor writers in other processes lose anything of each other's.
// Were the lock lost, another process would take the database for its own as it closes and
// delete its log under the store.
TEST_F(SettingsStoreTest, TwoConnectionsAndAnotherProcessKeepEveryValueAndTheLock) {
  const char* key_path = "Software\\Corvanta\\Brenvo\\Shared";
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, key_path), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("first", 1), ERROR_SUCCESS);
  const std::string path = SettingsStoreFilePath();
  EXPECT_TRUE(brenvo_test::ProcessHoldsLockOn(path));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "SELECT COUNT(*) FROM vals", nullptr, nullptr, nullptr),
            SQLITE_OK);

  // The store opens again beside that connection.
  CloseSettingsStore();
  ASSERT_EQ(key.SetDword("second", 2), ERROR_SUCCESS);
  EXPECT_TRUE(brenvo_test::ProcessHoldsLockOn(path));
  // Another process opens the store, reads it and closes it; then one writes.
  EXPECT_EQ(brenvo_test::RunTool("brenvo-settings-writer", {key_path, "third", "0"}).status, 0);
  EXPECT_EQ(brenvo_test::RunTool("brenvo-settings-writer", {key_path, "third", "1"}).status, 0);
  ASSERT_EQ(key.SetDword("fourth", 4), ERROR_SUCCESS);
  EXPECT_TRUE(brenvo_test::ProcessHoldsLockOn(path));

  sqlite3_close(other);
  CloseSettingsStore();
  for (const char* name : {"first", "second", "third0", "fourth"}) {
    std::string data;
    EXPECT_EQ(key.QueryValue(name, nullptr, &data), ERROR_SUCCESS) << name;
  }
}

// Gives an item made by the test to the unprivileged user that RunToolWithoutPrivileges runs
// as, when the tests run as the superuser.
void GiveAway(const std::string& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(path.c_str(), brenvo_test::kUnprivilegedUser,
                       brenvo_test::kUnprivilegedUser),
              0)
        << path;
  }
}

// A settings folder or file that cannot be used: the store reads as empty, so the program runs
// on its defaults, and refuses writes; the user is told once what is wrong and where; and
// nothing that is there is changed or deleted. The store runs in a process of its own, without
// the superuser's privileges, so that permissions hold for it as for a user's program.
TEST_F(SettingsStoreTest, AnUnusableFolderOrFileIsToldAndLeftAsItWas) {
  struct Case {
    const char* what;
    void (*make)(const std::string& folder, const std::string& file);
    bool names_folder;  // the message names the folder, else the file
    const char* problem;
  };
  const Case cases[] = {
      {"a plain file in place of the folder",
       [](const std::string& folder, const std::string&) { PlantFile(folder, "my notes\n"); },
       true, "it is not a folder"},
      {"a folder in place of the file",
       [](const std::string& folder, const std::string& file) {
         fs::create_directories(file);
         GiveAway(folder);
         GiveAway(file);
       },
       false, "it is not a file"},
      {"a folder without write permission",
       [](const std::string& folder, const std::string& file) {
         PlantFile(file, "yesterday's settings");
         GiveAway(folder);
         GiveAway(file);
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
       },
       true, "Permission denied"},
      {"a file without write permission",
       [](const std::string& folder, const std::string& file) {
         PlantFile(file, "yesterday's settings");
         GiveAway(folder);
         GiveAway(file);
         fs::permissions(file, fs::perms::owner_read);
       },
       false, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseSettingsStore();
    // A folder of its own that the unprivileged user may pass through.
    gchar* made = g_dir_make_tmp("brenvo-settings-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    const std::string root = made;
    g_free(made);
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", root.c_str(), 1), 0);
    const std::string file = SettingsStoreFilePath();
    const std::string folder = fs::path(file).parent_path().string();
    c.make(folder, file);
    const std::string before = Snapshot(root);

    const brenvo_test::ToolRun run = brenvo_test::RunToolWithoutPrivileges(
        "brenvo-settings-writer", {"Software\\Corvanta\\Brenvo\\Options", "v", "1"});
    EXPECT_EQ(run.status, 1) << "a write was kept";
    const std::string named = c.names_folder ? folder : file;
    EXPECT_EQ(run.output, std::string("The settings ") + (c.names_folder ? "folder" : "file") +
                              " \"" + named + "\" cannot be used: " + c.problem +
                              ". Brenvo runs with its default settings, and keeps no settings, "
                              "recent Libraries or typed addresses until this is put right.\n");
    EXPECT_EQ(Snapshot(root), before);

    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, ignored);
    fs::remove_all(root, ignored);
  }
}

}  // namespace
