/*
 * Tests the profile layer, which stores settings as values in sections below a per-user key named
 * through SetRegistryKey, along with the recent-file list kept in that profile, the settings
 * transaction and command-line parsing. The fixture closes the store and sets the key name before
 * each test, and clears both after. Profile writes are checked through the Get functions and also
 * through RegRead calls and RegKey on the full key path. Recent-list tests fill the list with
 * LoadStdProfileSettings, reach it through GetRecentFileList and write it with
 * SaveStdProfileSettings; two of them run a separate tool process as another running instance.
 */
#include "platform/app_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/settings_store.h"
#include "support/tool_run.h"

namespace {

// The key path below HKEY_CURRENT_USER once SetRegistryKey has the name the fixture sets; each
// section is a subkey of it.
constexpr const char* kProfileKey = "Software\\Corvanta\\Brenvo";

class AppProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseSettingsStore();
    SetRegistryKey("Corvanta");
  }
  void TearDown() override {
    SetRegistryKey(nullptr);
    CloseSettingsStore();
  }

  // True only when the key opens; used to prove that a read created no key.
  static bool KeyExists(const std::string& path) {
    RegKey key;
    return key.Open(HKEY_CURRENT_USER, path) == ERROR_SUCCESS;
  }
};

TEST_F(AppProfileTest, ProfileLivesBelowTheCompanyAndApplicationKey) {
  EXPECT_EQ(GetAppProfileKeyPath(), kProfileKey);
  ASSERT_TRUE(WriteProfileInt("Settings", "Ask Make Default Browser", 1));
  ASSERT_TRUE(WriteProfileString("Options", "Start Page", "about:blank"));
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF};
  ASSERT_TRUE(WriteProfileBinary("Options", "Desktop", bytes));

  // Read through the store directly, under the full key names.
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Settings",
                         "Ask Make Default Browser", 0),
            1u);
  std::string text;
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options", "Start Page",
                            &text, 260));
  EXPECT_EQ(text, "about:blank");

  // Section and entry names are found regardless of case.
  EXPECT_EQ(GetProfileInt("settings", "ask make default browser", 0), 1u);
  EXPECT_EQ(GetProfileString("Options", "Start Page"), "about:blank");
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(GetProfileBinary("Options", "Desktop", &read));
  EXPECT_EQ(read, bytes);
  ASSERT_TRUE(WriteProfileBinary("Options", "Empty", {}));
  // read starts non-empty, so an empty result proves the stored empty value was read back.
  read = {9};
  EXPECT_TRUE(GetProfileBinary("Options", "Empty", &read));
  EXPECT_TRUE(read.empty());

  // Negative numbers go through as their 32-bit pattern, as the class library stores them.
  ASSERT_TRUE(WriteProfileInt("Settings", "Negative", -2));
  // -2 is stored as the 32-bit pattern 0xFFFFFFFE and cast back to int for the comparison.
  EXPECT_EQ(static_cast<int>(GetProfileInt("Settings", "Negative", 0)), -2);
}

TEST_F(AppProfileTest, ReadsGiveTheDefaultOnAnyFailureAndCreateNothing) {
  ASSERT_TRUE(WriteProfileString("Options", "Text", "5"));
  ASSERT_TRUE(WriteProfileInt("Options", "Number", 5));
  std::vector<std::uint8_t> bytes;

  // Each read of a value stored with another type returns the default instead.
  EXPECT_EQ(GetProfileInt("Options", "Text", 42), 42u);  // wrong type
  EXPECT_EQ(GetProfileString("Options", "Number", "dflt"), "dflt");
  EXPECT_FALSE(GetProfileBinary("Options", "Number", &bytes));
  EXPECT_EQ(GetProfileString("Options", "Missing"), "");  // null default
  // A text that another program stored with a NUL inside ends there, as every user of it sees it.
  {
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options"), ERROR_SUCCESS);
    // The view is 13 bytes long with a NUL at byte 6, so the stored text holds both paths, but a
    // read ends after the first.
    ASSERT_EQ(key.SetValue("Cut", REG_SZ, std::string_view("/a.bvl\0/b.bvl", 13)), ERROR_SUCCESS);
  }
  EXPECT_EQ(GetProfileString("Options", "Cut"), "/a.bvl");
  // A null entry or a null section also gives the default.
  EXPECT_EQ(GetProfileInt("Options", nullptr, 42), 42u);
  EXPECT_EQ(GetProfileInt(nullptr, "Number", 42), 42u);

  // Reading a section that is not there must not make it: the first-run test looks for a key.
  EXPECT_EQ(GetProfileInt("Settings", "Anything", 3), 3u);
  EXPECT_FALSE(GetProfileBinary("Settings", "Anything", &bytes));
  EXPECT_FALSE(KeyExists("Software\\Corvanta\\Brenvo\\Settings"));

  // Without a registry key there is no profile at all.
  SetRegistryKey(nullptr);
  EXPECT_EQ(GetAppProfileKeyPath(), "");
  EXPECT_EQ(GetProfileInt("Options", "Number", 42), 42u);
  EXPECT_FALSE(WriteProfileInt("Options", "Number", 6));
  EXPECT_FALSE(WriteProfileString("Options", "Text", "6"));
  SetRegistryKey("Corvanta");
  // Restoring the name brings back the 5 written before, so the refused write of 6 changed
  // nothing.
  EXPECT_EQ(GetProfileInt("Options", "Number", 42), 5u);
}

TEST_F(AppProfileTest, NullEntryDeletesTheSectionAndNullValueDeletesTheEntry) {
  ASSERT_TRUE(WriteProfileString("URL History", "URL1", "a"));
  ASSERT_TRUE(WriteProfileString("URL History", "URL2", "b"));
  ASSERT_TRUE(WriteProfileString("URL History\\Below", "Entry", "c"));
  ASSERT_TRUE(WriteProfileString("URL History Other", "URL1", "keep"));

  EXPECT_TRUE(WriteProfileString("URL History", "URL1", nullptr));
  EXPECT_EQ(GetProfileString("URL History", "URL1", "gone"), "gone");
  EXPECT_EQ(GetProfileString("URL History", "URL2"), "b");
  EXPECT_FALSE(WriteProfileString("URL History", "URL1", nullptr));  // nothing left to delete

  // A null entry removes the section with its subkeys, while the section whose name only starts
  // the same way is kept.
  EXPECT_TRUE(WriteProfileString("URL History", nullptr, nullptr));
  EXPECT_FALSE(KeyExists("Software\\Corvanta\\Brenvo\\URL History"));
  EXPECT_FALSE(KeyExists("Software\\Corvanta\\Brenvo\\URL History\\Below"));
  EXPECT_EQ(GetProfileString("URL History Other", "URL1"), "keep");
  EXPECT_FALSE(WriteProfileString("URL History", nullptr, nullptr));
}

// Copies every slot up to GetSize, empty ones included, so the expected lists below show empty
// slots as empty strings.
std::vector<std::string> Entries(const RecentFileList& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.GetSize(); ++i) entries.push_back(list[i]);
  return entries;
}

TEST_F(AppProfileTest, RecentListMovesEqualEntriesToTheTopAndKeepsFour) {
  struct Case {
    const char* name;
    std::vector<std::string> added;
    std::vector<std::string> expected;
  };
  // Paths are made full and then compared without case, so /l/./x/../a.bvl becomes /l/a.bvl and
  // /L/A.BVL matches /l/a.bvl. The match moves to the top under its new spelling, and in a full
  // list it takes no slot from the others, so nothing drops off.
  const Case cases[] = {
      {"newest first", {"/l/a.bvl", "/l/b.bvl"}, {"/l/b.bvl", "/l/a.bvl", "", ""}},
      {"oldest drops off",
       {"/l/1.bvl", "/l/2.bvl", "/l/3.bvl", "/l/4.bvl", "/l/5.bvl"},
       {"/l/5.bvl", "/l/4.bvl", "/l/3.bvl", "/l/2.bvl"}},
      {"equal without case moves up, new spelling kept",
       {"/l/a.bvl", "/l/b.bvl", "/l/c.bvl", "/L/A.BVL"},
       {"/L/A.BVL", "/l/c.bvl", "/l/b.bvl", ""}},
      {"top entry again changes nothing",
       {"/l/a.bvl", "/l/b.bvl", "/l/b.bvl"},
       {"/l/b.bvl", "/l/a.bvl", "", ""}},
      {"a match in the last slot of a full list",
       {"/l/1.bvl", "/l/2.bvl", "/l/3.bvl", "/l/4.bvl", "/l/1.BVL"},
       {"/l/1.BVL", "/l/4.bvl", "/l/3.bvl", "/l/2.bvl"}},
      {"paths are made full", {"/l/./x/../a.bvl", "/l//b.bvl"}, {"/l/b.bvl", "/l/a.bvl", "", ""}},
      {"empty path ignored", {"/l/a.bvl", ""}, {"/l/a.bvl", "", "", ""}},
  };
  for (const Case& c : cases) {
    RecentFileList list("Recent File List", "File", 4);
    for (const std::string& path : c.added) list.Add(path);
    EXPECT_EQ(Entries(list), c.expected) << c.name;
  }

  RecentFileList relative("Recent File List", "File", 4);
  // A relative path is made full against the working directory; indexes outside the list read as
  // empty text.
  relative.Add("lib.bvl");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(relative[0], std::string(cwd) + "/lib.bvl");
  EXPECT_EQ(relative[4], "");
  EXPECT_EQ(relative[-1], "");
}

TEST_F(AppProfileTest, RecentListRemoveShiftsTheRestUp) {
  RecentFileList list("Recent File List", "File", 4);
  for (const char* path : {"/l/4.bvl", "/l/3.bvl", "/l/2.bvl", "/l/1.bvl"}) list.Add(path);
  // From 1, 2, 3, 4, removing slot 1 drops 2 and moves 3 and 4 up, leaving the last slot empty;
  // indexes out of range and the already empty slot 3 change nothing.
  list.Remove(1);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/l/1.bvl", "/l/3.bvl", "/l/4.bvl", ""}));
  list.Remove(7);
  list.Remove(-1);
  list.Remove(3);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/l/1.bvl", "/l/3.bvl", "/l/4.bvl", ""}));
  list.Remove(0);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/l/3.bvl", "/l/4.bvl", "", ""}));
}

TEST_F(AppProfileTest, RecentListIsReadAtStartAndWrittenAnew) {
  // A profile left by an earlier run, with a gap and an entry beyond the list's size.
  ASSERT_TRUE(WriteProfileString("Recent File List", "File1", "/l/one.bvl"));
  ASSERT_TRUE(WriteProfileString("Recent File List", "File3", "/l/three.bvl"));
  ASSERT_TRUE(WriteProfileString("Recent File List", "File5", "/l/five.bvl"));

  // File1 to File4 fill slots 0 to 3, with the gap kept as an empty slot; File5 lies beyond the
  // size of 4 and is not read.
  LoadStdProfileSettings(4);
  RecentFileList* list = GetRecentFileList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Entries(*list), (std::vector<std::string>{"/l/one.bvl", "", "/l/three.bvl", ""}));

  // THREE matches three in slot 2 and moves it to the top, giving THREE, one, empty, empty;
  // removing slot 1 then leaves only THREE.
  list->Add("/l/THREE.bvl");
  list->Remove(1);
  SaveStdProfileSettings();

  EXPECT_EQ(GetProfileString("Recent File List", "File1"), "/l/THREE.bvl");
  EXPECT_EQ(GetProfileString("Recent File List", "File2", "none"), "none");
  EXPECT_EQ(GetProfileString("Recent File List", "File5", "none"), "none");
  RegKey section;
  ASSERT_EQ(section.Open(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Recent File List"),
            ERROR_SUCCESS);
  std::uint32_t values = 0;
  ASSERT_EQ(section.QueryInfo(nullptr, &values), ERROR_SUCCESS);
  // The save writes only filled slots and removes the rest, File5 included, so exactly one value
  // is left in the section.
  EXPECT_EQ(values, 1u);

  // The next start reads what the last one wrote.
  LoadStdProfileSettings(4);
  EXPECT_EQ(Entries(*GetRecentFileList()), (std::vector<std::string>{"/l/THREE.bvl", "", "", ""}));
}

// Two instances of the program run at once, each with the recent list it read at its start. The
// other instance is a real second process that opens Libraries and ends first.
TEST_F(AppProfileTest, TwoInstancesLoseNoRecentLibrary) {
  ASSERT_TRUE(WriteProfileString("Recent File List", "File1", "/l/old.bvl"));
  ASSERT_TRUE(WriteProfileString("Recent File List", "File2", "/l/gone.bvl"));
  LoadStdProfileSettings(4);
  RecentFileList* list = GetRecentFileList();
  ASSERT_NE(list, nullptr);

  // The other instance adds its Library to the stored list while this one still holds the list it
  // read at its start.
  brenvo_test::ToolRun other = brenvo_test::RunTool("brenvo-recent-add", {"/l/theirs.bvl"});
  ASSERT_EQ(other.status, 0) << other.output;

  // This instance opens a Library and drops one that was not found, then ends.
  list->Add("/l/mine.bvl");
  // After the add, the list holds mine, old and gone, so slot 2 is gone.
  list->Remove(2);  // "/l/gone.bvl"
  ASSERT_TRUE(SaveStdProfileSettings());

  // The save merges the two: this instance's addition comes first, then the one stored by the
  // other, then the older entry, and gone stays removed; the list in memory matches what a reload
  // reads.
  const std::vector<std::string> expected{"/l/mine.bvl", "/l/theirs.bvl", "/l/old.bvl", ""};
  EXPECT_EQ(Entries(*GetRecentFileList()), expected);
  LoadStdProfileSettings(4);
  EXPECT_EQ(Entries(*GetRecentFileList()), expected);

  // A save with nothing new keeps what another instance stored since.
  other = brenvo_test::RunTool("brenvo-recent-add", {"/l/later.bvl"});
  ASSERT_EQ(other.status, 0) << other.output;
  ASSERT_TRUE(SaveStdProfileSettings());
  EXPECT_EQ(GetProfileString("Recent File List", "File1"), "/l/later.bvl");
  EXPECT_EQ(GetProfileString("Recent File List", "File2"), "/l/mine.bvl");
}

// The store's transaction keeps every write made inside it together: without a commit none of
// them is kept, and a write inside it that fails undoes only itself.
TEST_F(AppProfileTest, SettingsTransactionKeepsItsWritesTogether) {
  {
    // begun reports whether this object opened the transaction; the inner one is made while the
    // outer is open and does not begin.
    SettingsTransaction transaction;
    ASSERT_TRUE(transaction.begun());
    ASSERT_TRUE(WriteProfileString("Section", "A", "1"));
    EXPECT_EQ(GetProfileString("Section", "A"), "1");  // seen inside the transaction
    SettingsTransaction inner;
    EXPECT_FALSE(inner.begun());
  }
  EXPECT_EQ(GetProfileString("Section", "A", "none"), "none");

  SettingsTransaction transaction;
  ASSERT_TRUE(transaction.begun());
  ASSERT_TRUE(WriteProfileString("Section", "A", "1"));
  EXPECT_FALSE(WriteProfileString("Missing", nullptr, nullptr));  // nothing to delete
  ASSERT_TRUE(WriteProfileString("Section", "B", "2"));
  ASSERT_TRUE(transaction.Commit());
  EXPECT_EQ(GetProfileString("Section", "A"), "1");
  EXPECT_EQ(GetProfileString("Section", "B"), "2");
}

TEST(CommandLineTest, WholeTextAndSwitches) {
  struct Case {
    std::vector<const char*> args;
    const char* text;
    bool splash;
    bool embedded;
    bool automated;
  };
  // Arguments after the program name are joined with single spaces. A quote pair around the whole
  // text is removed, but a lone opening quote stays. Embedding and Automation switches, with '/'
  // or '-' and in any case, are taken out of the text and turn the splash off; near names such as
  // /Embeddings or Embedding stay text.
  const Case cases[] = {
      {{"brenvo"}, "", true, false, false},
      {{"brenvo", "/home/u/My Library.BVL"}, "/home/u/My Library.BVL", true, false, false},
      {{"brenvo", "/home/u/My", "Library.bvl"}, "/home/u/My Library.bvl", true, false, false},
      {{"brenvo", "\"/home/u/q.bvl\""}, "/home/u/q.bvl", true, false, false},
      {{"brenvo", "\"only opening"}, "\"only opening", true, false, false},
      {{"brenvo", "\""}, "\"", true, false, false},
      {{"brenvo", "https://example.org/"}, "https://example.org/", true, false, false},
      // A switch only says how the program was started: it is no part of the text to open.
      {{"brenvo", "/Embedding"}, "", false, true, false},
      {{"brenvo", "-embedding"}, "", false, true, false},
      {{"brenvo", "-AUTOMATION"}, "", false, false, true},
      {{"brenvo", "-Embedding", "/home/u/My", "Library.bvl"}, "/home/u/My Library.bvl", false,
       true, false},
      {{"brenvo", "https://example.org/", "/Automation"}, "https://example.org/", false, false,
       true},
      {{"brenvo", "/Embeddings"}, "/Embeddings", true, false, false},
      {{"brenvo", "Embedding"}, "Embedding", true, false, false},
  };
  for (const Case& c : cases) {
    CommandLineInfo info = ParseCommandLine(static_cast<int>(c.args.size()), c.args.data());
    const std::string label = c.args.size() > 1 ? c.args[1] : "(none)";
    EXPECT_EQ(info.text, c.text) << label;
    EXPECT_EQ(info.show_splash, c.splash) << label;
    EXPECT_EQ(info.run_embedded, c.embedded) << label;
    EXPECT_EQ(info.run_automated, c.automated) << label;
  }
}

}  // namespace
