/*
 * Tests the item id list routines and the shell path functions built on them. The byte checks
 * build each expected list by hand in the stored layout (per item, a two-byte little-endian count
 * that includes itself, then the name bytes, and finally two zero bytes) and compare raw bytes
 * after size, copy, split, concat, equality and validation of outside bytes. The fixture tests
 * then turn a real tree under HOME into lists and check display names, attributes and parent
 * binding. The last tests cover special folder locations from the XDG variables and the user shell
 * folder registry value, and short path expansion. The tests expect HOME and the XDG variables to
 * name writable places where the folders they make do not yet exist.
 */
#include "platform/shell_namespace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies every byte that ItemIdListBytes reports for the list, so results can be compared with a
// Layout vector using EXPECT_EQ.
Bytes ToBytes(const ItemIdList* list) {
  auto span = ItemIdListBytes(list);
  return Bytes(span.begin(), span.end());
}

// A list in the stored layout, built by hand from its components.
Bytes Layout(std::initializer_list<std::string> parts) {
  Bytes bytes;
  for (const std::string& part : parts) {
    // The count covers its own two bytes plus the name, so "home" gives 6, stored as 6 then 0; the
    // list of "home" alone is 6 + 2 = 8 bytes.
    std::size_t count = part.size() + 2;
    bytes.push_back(static_cast<std::uint8_t>(count & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(count >> 8));
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  // The zero count ends the list; Layout({}) is just these two bytes, the empty list of size 2.
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The returned handle owns the parsed list; it is null when ItemIdListFromBytes refuses the bytes.
UniqueItemIdList FromLayout(const Bytes& bytes) {
  return UniqueItemIdList(ItemIdListFromBytes(bytes.data(), bytes.size()));
}

TEST(ItemIdListBytes, SizeCopyAndSplitFollowTheLayout) {
  struct Case {
    Bytes list;
    std::size_t size;
    Bytes parent;  // empty: no parent list
    Bytes last;
  } cases[] = {
      {Layout({}), 2, {}, Layout({})},
      {Layout({"home"}), 8, {}, Layout({"home"})},
      {Layout({"home", "u", "lib.bvl"}), 2 + 6 + 3 + 9, Layout({"home", "u"}), Layout({"lib.bvl"})},
  };
  for (const Case& c : cases) {
    UniqueItemIdList list = FromLayout(c.list);
    ASSERT_TRUE(list);
    // Sizes include the terminator: home, u, lib.bvl give 6 + 3 + 9 + 2 = 20.
    EXPECT_EQ(GetItemIdListSize(list.get()), c.size);
    UniqueItemIdList copy(CopyItemIdList(list.get()));
    EXPECT_EQ(ToBytes(copy.get()), c.list);

    ItemIdList* parent = nullptr;
    ItemIdList* last = nullptr;
    // A list of one item, or none, has no parent list, so the parent comes back null; the last
    // item is returned as a list of its own.
    ASSERT_TRUE(SplitItemIdList(list.get(), &parent, &last));
    // Both outputs are new allocations, owned here so they are freed even if a check fails.
    UniqueItemIdList own_parent(parent), own_last(last);
    if (c.parent.empty()) {
      EXPECT_EQ(parent, nullptr);
    } else {
      EXPECT_EQ(ToBytes(parent), c.parent);
    }
    EXPECT_EQ(ToBytes(last), c.last);

    // Each output alone works; none at all is refused.
    ASSERT_TRUE(SplitItemIdList(list.get(), nullptr, &last));
    // With only the last output asked for, split still succeeds and gives the same item.
    EXPECT_EQ(ToBytes(last), c.last);
    // This result is not wrapped in a handle, so it is freed by hand before the next call.
    FreeItemIdList(last);
    EXPECT_FALSE(SplitItemIdList(list.get(), nullptr, nullptr));
  }
  // Null is treated as no list: size zero, copy null, and freeing null does nothing.
  EXPECT_EQ(GetItemIdListSize(nullptr), 0u);
  EXPECT_EQ(CopyItemIdList(nullptr), nullptr);
  FreeItemIdList(nullptr);
}

TEST(ItemIdListBytes, ConcatJoinsItemsAndTreatsNullAsEmpty) {
  UniqueItemIdList empty = FromLayout(Layout({}));
  UniqueItemIdList ab = FromLayout(Layout({"a", "b"}));
  UniqueItemIdList c = FromLayout(Layout({"c"}));

  UniqueItemIdList joined(ConcatItemIdLists(ab.get(), c.get()));
  EXPECT_EQ(ToBytes(joined.get()), Layout({"a", "b", "c"}));
  // An empty list or null on either side adds no items; only the real items are joined, under one
  // terminator.
  UniqueItemIdList from_empty(ConcatItemIdLists(empty.get(), ab.get()));
  EXPECT_EQ(ToBytes(from_empty.get()), Layout({"a", "b"}));
  UniqueItemIdList from_null(ConcatItemIdLists(nullptr, ab.get()));
  EXPECT_EQ(ToBytes(from_null.get()), Layout({"a", "b"}));
  UniqueItemIdList to_empty(ConcatItemIdLists(ab.get(), empty.get()));
  EXPECT_EQ(ToBytes(to_empty.get()), Layout({"a", "b"}));
}

TEST(ItemIdListBytes, EqualityComparesWholeLists) {
  UniqueItemIdList ab = FromLayout(Layout({"a", "b"}));
  UniqueItemIdList ab2 = FromLayout(Layout({"a", "b"}));
  UniqueItemIdList a_b_upper = FromLayout(Layout({"a", "B"}));
  UniqueItemIdList abc = FromLayout(Layout({"a", "b", "c"}));
  UniqueItemIdList joined = FromLayout(Layout({"ab"}));
  EXPECT_TRUE(IsEqualItemIdList(ab.get(), ab2.get()));
  EXPECT_FALSE(IsEqualItemIdList(ab.get(), a_b_upper.get()));
  EXPECT_FALSE(IsEqualItemIdList(ab.get(), abc.get()));
  EXPECT_FALSE(IsEqualItemIdList(abc.get(), ab.get()));
  // One item "ab" differs from the items "a" and "b"; equality compares the item structure, not
  // the joined names.
  EXPECT_FALSE(IsEqualItemIdList(ab.get(), joined.get()));
  EXPECT_FALSE(IsEqualItemIdList(ab.get(), nullptr));
  // Two null lists count as equal, while null against a real list does not.
  EXPECT_TRUE(IsEqualItemIdList(nullptr, nullptr));
}

TEST(ItemIdListBytes, OutsideBytesAreCheckedBeforeUse) {
  Bytes good = Layout({"tmp", "x"});
  Bytes with_trailing = good;
  with_trailing.push_back(0x55);
  struct Case {
    const char* what;
    Bytes bytes;
    bool accepted;
  } cases[] = {
      {"well formed", good, true},
      {"bytes after the terminator", with_trailing, true},
      {"empty list", {0, 0}, true},
      {"nothing", {}, false},
      {"one byte", {0}, false},
      {"count past the end", {9, 0, 'a', 'b', 0, 0}, false},
      {"count of two (an item without a name)", {2, 0, 0, 0}, false},
      {"count of one", {1, 0, 0, 0}, false},
      {"missing terminator", {3, 0, 'a'}, false},
      {"half a terminator", {3, 0, 'a', 0}, false},
      {"slash inside an item", {5, 0, 'a', '/', 'b', 0, 0}, false},
      {"NUL inside an item", {5, 0, 'a', 0, 'b', 0, 0}, false},
      {"dot-dot item", {4, 0, '.', '.', 0, 0}, false},
      {"dot item", {3, 0, '.', 0, 0}, false},
  };
  for (const Case& c : cases) {
    UniqueItemIdList list(ItemIdListFromBytes(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(list != nullptr, c.accepted) << c.what;
    if (list) {
      // An accepted list keeps only the bytes up to its terminator, so the trailing 0x55 is
      // dropped from the copy.
      Bytes expected(c.bytes.begin(), c.bytes.begin() + GetItemIdListSize(list.get()));
      EXPECT_EQ(ToBytes(list.get()), expected) << c.what;
    }
  }
  // A null buffer is refused whatever length is given.
  EXPECT_EQ(ItemIdListFromBytes(nullptr, 4), nullptr);
}

// A fixture with a small tree: <home>/tree/{file.htm, sub/, link -> sub}.
class ShellPathTest : public ::testing::Test {
 protected:
  // Each mkdir and symlink must succeed, so the tree must not exist yet when the test starts; the
  // subfolder name holds a space to check escaping and decoding.
  void SetUp() override {
    home_ = std::getenv("HOME");
    tree_ = home_ + "/tree";
    ASSERT_EQ(mkdir(tree_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((tree_ + "/sub dir").c_str(), 0700), 0);
    std::ofstream(tree_ + "/file.htm") << "<p>x</p>";
    ASSERT_EQ(symlink((tree_ + "/sub dir").c_str(), (tree_ + "/link").c_str()), 0);
  }

  // A failed conversion becomes the string "<null>", so refusals sit in the same case table as
  // full paths.
  static std::string ParsingName(const char* path) {
    UniqueItemIdList list(PathToItemIdList(path));
    if (!list) return "<null>";
    return GetItemIdListDisplayNameString(list.get(), SHGDN_FORPARSING);
  }

  std::string home_, tree_;
};

TEST_F(ShellPathTest, PathsAndFileUrisBecomeOneItemPerComponent) {
  UniqueItemIdList list(PathToItemIdList((tree_ + "/file.htm").c_str()));
  ASSERT_TRUE(list);
  std::vector<std::string> parts;
  // The leading slash is dropped and the rest is split on '/', giving one item per component with
  // no empty item for the root.
  std::string rest = tree_.substr(1) + "/file.htm";
  for (std::size_t pos = 0; pos <= rest.size();) {
    std::size_t slash = rest.find('/', pos);
    if (slash == std::string::npos) slash = rest.size();
    parts.push_back(rest.substr(pos, slash - pos));
    pos = slash + 1;
  }
  Bytes expected;
  for (const std::string& part : parts) {
    // Only the low count byte is set, which holds because each component here is shorter than 254
    // bytes.
    expected.push_back(static_cast<std::uint8_t>(part.size() + 2));
    expected.push_back(0);
    expected.insert(expected.end(), part.begin(), part.end());
  }
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(ToBytes(list.get()), expected);

  struct Case {
    std::string input;
    std::string parsing_name;
  } cases[] = {
      {tree_ + "/file.htm", tree_ + "/file.htm"},
      {tree_ + "//./sub dir/../file.htm", tree_ + "/file.htm"},
      {tree_ + "/sub dir/", tree_ + "/sub dir"},
      {"file://" + tree_ + "/sub%20dir", tree_ + "/sub dir"},
      {"file://localhost" + tree_ + "/file.htm", tree_ + "/file.htm"},
      {"/", "/"},
      {"file://otherhost" + tree_ + "/file.htm", "<null>"},
      {"http://example.com/", "<null>"},
      {"relative/file.htm", "<null>"},
      {"", "<null>"},
      {tree_ + "/missing.htm", "<null>"},
  };
  // Dots and repeated slashes are resolved, a trailing slash is dropped, %20 is decoded and
  // localhost is allowed; other hosts, other schemes, relative or empty input and missing files
  // give no list.
  for (const Case& c : cases) {
    EXPECT_EQ(ParsingName(c.input.c_str()), c.parsing_name) << c.input;
  }
  EXPECT_EQ(PathToItemIdList(nullptr), nullptr);
}

TEST_F(ShellPathTest, DisplayNamesAndAttributesOfTheLastItem) {
  struct Case {
    std::string path;
    std::string in_folder_name;
    unsigned attributes;
  } cases[] = {
      {tree_ + "/file.htm", "file.htm", SFGAO_FILESYSTEM},
      {tree_ + "/sub dir", "sub dir", SFGAO_FILESYSTEM | SFGAO_FOLDER},
      {tree_ + "/link", "link", SFGAO_FILESYSTEM | SFGAO_LINK},
      {"/", "/", SFGAO_FILESYSTEM | SFGAO_FOLDER},
  };
  for (const Case& c : cases) {
    UniqueItemIdList list(PathToItemIdList(c.path.c_str()));
    ASSERT_TRUE(list) << c.path;
    // Normal and in-folder parsing names both give the last component alone; the root's name is
    // "/".
    EXPECT_EQ(GetItemIdListDisplayNameString(list.get(), SHGDN_NORMAL), c.in_folder_name);
    EXPECT_EQ(GetItemIdListDisplayNameString(list.get(), SHGDN_INFOLDER | SHGDN_FORPARSING),
              c.in_folder_name);
    // The link reports SFGAO_LINK and not SFGAO_FOLDER although its target is a folder, so
    // attributes describe the link itself.
    EXPECT_EQ(GetPathAttributes(list.get()), c.attributes) << c.path;
    // Only the asked-for bits are returned, here whether the item is a folder.
    EXPECT_EQ(GetItemIdListAttributes(list.get(), SFGAO_FOLDER), c.attributes & SFGAO_FOLDER);
  }

  // A list outlives its file; the name stays, the attributes go.
  UniqueItemIdList list(PathToItemIdList((tree_ + "/file.htm").c_str()));
  // The file is removed after the list is made: the name comes from the stored bytes, the
  // attributes from the file system.
  ASSERT_EQ(unlink((tree_ + "/file.htm").c_str()), 0);
  EXPECT_EQ(GetItemIdListDisplayNameString(list.get(), SHGDN_FORPARSING), tree_ + "/file.htm");
  EXPECT_EQ(GetPathAttributes(list.get()), 0u);
  EXPECT_EQ(GetPathAttributes(nullptr), 0u);
  EXPECT_EQ(GetItemIdListDisplayNameString(nullptr, SHGDN_FORPARSING), "");
}

TEST_F(ShellPathTest, BindParentFolderGivesTheDesktopForATopLevelItem) {
  // /tmp is a single item, so its parent is the desktop.
  UniqueItemIdList top(PathToItemIdList("/tmp"));
  ASSERT_TRUE(top);
  std::shared_ptr<ShellFolder> folder;
  ItemIdList* last = nullptr;
  ASSERT_TRUE(BindParentFolder(top.get(), &folder, &last));
  UniqueItemIdList own_last(last);
  // The desktop is the same shared object that ShellDesktopFolder returns.
  EXPECT_EQ(folder, ShellDesktopFolder());
  EXPECT_EQ(ToBytes(last), Layout({"tmp"}));

  UniqueItemIdList deep(PathToItemIdList((tree_ + "/sub dir").c_str()));
  ASSERT_TRUE(BindParentFolder(deep.get(), &folder, &last));
  UniqueItemIdList own_deep_last(last);
  EXPECT_EQ(folder->path(), tree_);
  EXPECT_EQ(ToBytes(last), Layout({"sub dir"}));
  std::string text;
  // The folder and its single item together give the full parsing path.
  ASSERT_TRUE(StrRetToText(folder.get(), last, SHGDN_FORPARSING, text));
  EXPECT_EQ(text, tree_ + "/sub dir");
  // The desktop answers when no folder is given, and refuses an item of two components.
  ASSERT_TRUE(StrRetToText(nullptr, own_last.get(), SHGDN_FORPARSING, text));
  EXPECT_EQ(text, "/tmp");
  UniqueItemIdList two = FromLayout(Layout({"a", "b"}));
  // The desktop takes only single-item lists.
  EXPECT_FALSE(StrRetToText(nullptr, two.get(), SHGDN_FORPARSING, text));
}

TEST(ShellSpecialFolders, FollowTheUserFoldersAndAreCreatedOnFirstUse) {
  // These variables must be set, since each result below is built from their values.
  std::string data = std::getenv("XDG_DATA_HOME");
  std::string config = std::getenv("XDG_CONFIG_HOME");
  std::string cache = std::getenv("XDG_CACHE_HOME");
  struct Case {
    int csidl;
    std::string path;
  } cases[] = {
      {CSIDL_FAVORITES, data + "/brenvo/Favorites"},
      {CSIDL_APPDATA, config},
      {CSIDL_INTERNET_CACHE, cache + "/brenvo"},
  };
  // Each location exists as a folder once asked for, so a location is created on first use.
  for (const Case& c : cases) {
    UniqueItemIdList list(SHGetSpecialFolderLocation(c.csidl));
    ASSERT_TRUE(list) << c.csidl;
    EXPECT_EQ(GetItemIdListDisplayNameString(list.get(), SHGDN_FORPARSING), c.path);
    EXPECT_TRUE(GetPathAttributes(list.get()) & SFGAO_FOLDER) << c.path;
  }
  // This location is not supported: no list and an empty path.
  EXPECT_EQ(SHGetSpecialFolderLocation(CSIDL_HISTORY), nullptr);
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_HISTORY), "");

  // The variables are read at each call, with the fallback below home.
  unsetenv("XDG_CACHE_HOME");
  // With the variable unset, the path falls back to HOME/.cache/brenvo; the variable is restored
  // afterwards for later tests.
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_INTERNET_CACHE),
            std::string(std::getenv("HOME")) + "/.cache/brenvo");
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
}

TEST(ShellSpecialFolders, FavoritesFollowTheUserShellFolderSetting) {
  std::string chosen = std::string(std::getenv("HOME")) + "/My Favorites";
  // The folder is made first, since a setting that names a missing folder gives no list.
  ASSERT_EQ(mkdir(chosen.c_str(), 0700), 0);
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  // The size counts the terminating NUL of the string.
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key, "Favorites", REG_SZ, chosen.c_str(),
                            static_cast<std::uint32_t>(chosen.size() + 1)));
  UniqueItemIdList list(SHGetSpecialFolderLocation(CSIDL_FAVORITES));
  EXPECT_EQ(GetItemIdListDisplayNameString(list.get(), SHGDN_FORPARSING), chosen);

  // A setting that names a missing folder gives no list; the folder is not made.
  std::string missing = chosen + "/gone";
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key, "Favorites", REG_SZ, missing.c_str(),
                            static_cast<std::uint32_t>(missing.size() + 1)));
  // Null shows the missing folder was neither used nor made.
  EXPECT_EQ(SHGetSpecialFolderLocation(CSIDL_FAVORITES), nullptr);
}

// A path has no short form to expand on this system: an existing path with a '~' comes back as
// its long form, which is the path itself, and every other path comes back as given. A leading
// '~' is not the home folder.
TEST(ShellShortPath, ComesBackAsGiven) {
  const std::string home = std::getenv("HOME");
  const std::string folder = home + "/PROGRA~1";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::ofstream(folder + "/NOTES~1.TXT") << "x";
  const std::string cases[] = {
      folder,
      folder + "/NOTES~1.TXT",
      home + "/GONE~1/x",
      home + "/plain",
      "~/PROGRA~1",
      "~",
      "",
  };
  // Existing, missing and plain paths, a leading '~' and the empty string all come back unchanged.
  for (const std::string& path : cases) EXPECT_EQ(ExpandShortPath(path.c_str()), path);
  // Null input gives an empty string.
  EXPECT_EQ(ExpandShortPath(nullptr), "");
}

}  // namespace
