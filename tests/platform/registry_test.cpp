/*
 * Tests the registry-style helpers over the settings store: reading values by exact name with a
 * caller-given buffer size, reading DWORDs and strings with type checks, writing values, building
 * the application's registry path, and finding the favorites folder. Each test starts with the
 * settings store closed and no registry key set, then creates the Options key through options_,
 * and undoes both in TearDown so no state leaks between tests. Table-driven cases write a value
 * through RegKey or the write helpers and then compare what the read helpers return, including the
 * type and size they report.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app_services.h"
#include "platform/favorites.h"
#include "platform/settings_store.h"

namespace {

constexpr const char* kOptions = "Software\\Corvanta\\Brenvo\\Options";

class RegistryHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseSettingsStore();
    SetRegistryKey(nullptr);
    ASSERT_EQ(options_.Create(HKEY_CURRENT_USER, kOptions), ERROR_SUCCESS);
  }
  void TearDown() override {
    SetRegistryKey(nullptr);
    CloseSettingsStore();
  }

  RegKey options_;
};

TEST_F(RegistryHelpersTest, ReadValueMatchesTheNameExactlyAndNeedsRoomForTheData) {
  ASSERT_EQ(options_.SetString("Start Page", "about:blank"), ERROR_SUCCESS);  // 11 + NUL
  ASSERT_EQ(options_.SetValue("Desktop", REG_BINARY, std::string("\x01\x00\x02", 3)),
            ERROR_SUCCESS);
  ASSERT_EQ(options_.SetDword("Zoom", 3), ERROR_SUCCESS);
  // A null name writes the key's default value.
  ASSERT_EQ(options_.SetString(nullptr, "default"), ERROR_SUCCESS);  // 7 + NUL

  struct Case {
    const char* name;
    std::uint32_t length;
    bool found;
    std::uint32_t type;
    std::uint32_t size;
  };
  // Each length is the buffer size passed in; a value is found only if its whole stored size fits,
  // and then length comes back as that size.
  const Case cases[] = {
      {"Start Page", 12, true, REG_SZ, 12},
      {"Start Page", 260, true, REG_SZ, 12},
      {"Start Page", 11, false, REG_NONE, 0},   // the text fits, its terminator does not
      {"start page", 260, false, REG_NONE, 0},  // exact names only
      {"START PAGE", 260, false, REG_NONE, 0},
      {"Desktop", 3, true, REG_BINARY, 3},
      {"Desktop", 2, false, REG_NONE, 0},
      {"Zoom", 4, true, REG_DWORD, 4},
      {"Zoom", 3, false, REG_NONE, 0},
      {nullptr, 8, true, REG_SZ, 8},
      {"", 8, true, REG_SZ, 8},
      {nullptr, 7, false, REG_NONE, 0},
      {"Missing", 260, false, REG_NONE, 0},
  };
  for (const Case& c : cases) {
    const std::string label =
        (c.name ? c.name : "(default)") + std::string(" in ") + std::to_string(c.length);
    // 99 is no type the cases expect, so each case shows the call always writes a type, REG_NONE
    // when it fails.
    std::uint32_t type = 99;
    std::string data;
    std::uint32_t length = c.length;
    EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, kOptions, c.name, &type, &data, &length), c.found)
        << label;
    EXPECT_EQ(type, c.type) << label;
    if (c.found) {
      // The size is checked only on success; a failed read may leave length in any state.
      EXPECT_EQ(length, c.size) << label;
    }
  }

  std::uint32_t type = 99;
  std::uint32_t length = 260;
  std::string data;
  // A missing key also gives false and sets the type to REG_NONE.
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, "Software\\Nowhere", "Zoom", &type, &data, &length));
  EXPECT_EQ(type, REG_NONE);
  ASSERT_TRUE(RegReadValue(HKEY_CURRENT_USER, kOptions, "Desktop", &type, &data, &length));
  EXPECT_EQ(data, std::string("\x01\x00\x02", 3));
}

TEST_F(RegistryHelpersTest, ReadValueCannotReachANameLongerThanTheNameBuffer) {
  // 259 characters plus a terminator fill a 260-byte name buffer; 260 characters do not, so the
  // second read returns the default 0 even though the value exists.
  const std::string fits(259, 'n');
  const std::string too_long(260, 'n');
  ASSERT_EQ(options_.SetDword(fits.c_str(), 1), ERROR_SUCCESS);
  ASSERT_EQ(options_.SetDword(too_long.c_str(), 2), ERROR_SUCCESS);
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kOptions, fits.c_str(), 0), 1u);
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kOptions, too_long.c_str(), 0), 0u);
}

TEST_F(RegistryHelpersTest, ReadDwordGivesTheDefaultForAnythingButAStoredDword) {
  ASSERT_EQ(options_.SetDword("Open Last Library", 0), ERROR_SUCCESS);
  ASSERT_EQ(options_.SetString("Text One", "1"), ERROR_SUCCESS);
  ASSERT_EQ(options_.SetValue("Four Bytes", REG_BINARY, std::string("\x05\0\0\0", 4)),
            ERROR_SUCCESS);
  ASSERT_EQ(options_.SetValue("Short Dword", REG_DWORD, std::string("\x05", 1)), ERROR_SUCCESS);
  // A value with the top bit set checks that all 32 bits come back unsigned and unchanged.
  ASSERT_EQ(options_.SetDword("Big", 0xFEDCBA98u), ERROR_SUCCESS);

  struct Case {
    const char* key;
    const char* name;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {kOptions, "Open Last Library", 0},   // a stored 0 is not the default
      {kOptions, "open last library", 77},  // differs only in case
      {kOptions, "Text One", 77},           // stored as text
      {kOptions, "Four Bytes", 77},         // right size, wrong type
      {kOptions, "Short Dword", 77},        // right type, too short
      {kOptions, "Missing", 77},           {"Software\\Corvanta\\Missing", "Open Last Library", 77},
      {kOptions, "Big", 0xFEDCBA98u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, c.key, c.name, 77), c.expected) << c.name;
  }
}

TEST_F(RegistryHelpersTest, ReadStringTakesBothTextTypesUnexpanded) {
  ASSERT_EQ(options_.SetValue("Plain", REG_SZ, "about:blank"), ERROR_SUCCESS);
  ASSERT_EQ(options_.SetValue("Expand", REG_EXPAND_SZ, "%HOME%\\x"), ERROR_SUCCESS);
  ASSERT_EQ(options_.SetDword("Number", 1), ERROR_SUCCESS);
  std::string text = "unchanged";
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, kOptions, "Plain", &text, 260));
  EXPECT_EQ(text, "about:blank");
  // REG_EXPAND_SZ text is returned as stored, with %HOME% left unexpanded.
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, kOptions, "Expand", &text, 260));
  EXPECT_EQ(text, "%HOME%\\x");
  text = "unchanged";
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, kOptions, "Number", &text, 260));
  // A capacity of 11 cannot hold "about:blank" with its terminator, so the read fails and, like
  // the failed read of a DWORD, leaves text as it was.
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, kOptions, "Plain", &text, 11));
  EXPECT_EQ(text, "unchanged");
}

TEST_F(RegistryHelpersTest, WritesCreateTheKeyAndRefuseNullData) {
  const char* path = "Software\\Corvanta\\Brenvo\\Fresh\\Deeper";
  // Null data is refused before anything is written, so the key is never created, as the failed
  // Open shows.
  EXPECT_FALSE(RegWriteValue(HKEY_CURRENT_USER, path, "Nothing", REG_BINARY, nullptr, 0));
  RegKey key;
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, path), ERROR_FILE_NOT_FOUND);

  // A write creates every missing key on the path, here two levels below the existing key.
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, path, "Count", 0x01020304u));
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, path, "Count", 0), 0x01020304u);
  // Text written with its terminator, as callers that count the NUL do, reads back as the text.
  const char text[] = "https://duckduckgo.com/";
  // sizeof text counts the terminator, and the read with the same capacity still gives the text
  // without it.
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, path, "Search Page", REG_SZ, text, sizeof text));
  std::string read;
  ASSERT_TRUE(RegReadString(HKEY_CURRENT_USER, path, "Search Page", &read, sizeof text));
  EXPECT_EQ(read, "https://duckduckgo.com/");
  ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, "Software\\Machine", nullptr, REG_SZ, "m", 1));
  EXPECT_TRUE(RegReadString(HKEY_LOCAL_MACHINE, "Software\\Machine", nullptr, &read, 2));
  // The two roots are separate: a value written under the machine root is not found under the user
  // root.
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "Software\\Machine", nullptr, &read, 2));
}

TEST_F(RegistryHelpersTest, AppRegistryPath) {
  struct Case {
    const char* registry_key;
    const char* section;
    const char* key;
    const char* expected;
  };
  // A null or empty key builds the path from the registry key and section with a trailing
  // backslash; any other key is returned unchanged; with no registry key set, that level is left
  // out.
  const Case cases[] = {
      {"Corvanta", "WEB Popup Window", nullptr, "SOFTWARE\\Corvanta\\Brenvo\\WEB Popup Window\\"},
      {"Corvanta", "WEB Popup Window", "", "SOFTWARE\\Corvanta\\Brenvo\\WEB Popup Window\\"},
      {"Corvanta", "Settings", "Software\\Own\\Key", "Software\\Own\\Key"},
      {nullptr, "Settings", nullptr, "SOFTWARE\\Brenvo\\Settings\\"},
  };
  for (const Case& c : cases) {
    // SetRegistryKey changes shared state that later cases and TearDown rely on, so each case sets
    // it afresh.
    SetRegistryKey(c.registry_key);
    EXPECT_EQ(GetAppRegistryPath(c.section, c.key), c.expected);
  }
  // The path opens the profile section that the profile functions write.
  SetRegistryKey("Corvanta");
  // WriteProfileInt stores the number as a DWORD under the user root at the same path
  // GetAppRegistryPath builds.
  ASSERT_TRUE(WriteProfileInt("WEB Popup Window", "Major", 1006));
  EXPECT_EQ(
      RegReadDword(HKEY_CURRENT_USER, GetAppRegistryPath("WEB Popup Window", nullptr), "Major", 0),
      1006u);
}

constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

TEST_F(RegistryHelpersTest, FavoritesFolderExpandsEnvironmentReferences) {
  ASSERT_EQ(setenv("BRENVO_TEST_FAV", "/srv/fav", 1), 0);
  unsetenv("BRENVO_TEST_UNSET");
  struct Case {
    std::uint32_t type;
    std::string stored;
    std::string expected;
  };
  // A folder value read into a 260-byte buffer needs room for its terminator, so 259 characters is
  // the longest that fits.
  const std::string long_value(259, 'a');  // with its NUL the value takes 260 bytes
  // A stored text ends at its first NUL: what follows names no other folder.
  auto with_nul = [](const std::string& text, const std::string& after) {
    return text + '\0' + after;
  };
  const Case cases[] = {
      {REG_EXPAND_SZ, "$BRENVO_TEST_FAV/Favorites", "/srv/fav/Favorites"},
      {REG_EXPAND_SZ, "${BRENVO_TEST_FAV}x/Favorites", "/srv/favx/Favorites"},
      {REG_EXPAND_SZ, "%BRENVO_TEST_FAV%/Favorites", "/srv/fav/Favorites"},
      {REG_SZ, "/plain/Favorites", "/plain/Favorites"},
      // References to unset variables stay as written; so does a lone sign.
      {REG_EXPAND_SZ, "%BRENVO_TEST_UNSET%/$BRENVO_TEST_UNSET/${BRENVO_TEST_UNSET}/100%/$",
       "%BRENVO_TEST_UNSET%/$BRENVO_TEST_UNSET/${BRENVO_TEST_UNSET}/100%/$"},
      {REG_EXPAND_SZ, "50%%BRENVO_TEST_FAV%", "50%/srv/fav"},
      {REG_EXPAND_SZ, "%BRENVO_TEST_UNSET%$BRENVO_TEST_FAV", "%BRENVO_TEST_UNSET%/srv/fav"},
      {REG_SZ, long_value, long_value},
      {REG_EXPAND_SZ, with_nul("$BRENVO_TEST_FAV/Links", "/elsewhere"), "/srv/fav/Links"},
      {REG_SZ, with_nul("/plain", "%BRENVO_TEST_FAV%"), "/plain"},
      // Too long to read, or too long once expanded: the caller's folder stays.
      {REG_SZ, long_value + "a", "caller's"},
      {REG_EXPAND_SZ, std::string(250, 'a') + "$BRENVO_TEST_FAV", "caller's"},
      {REG_DWORD, std::string("\x01\0\0\0", 4), "caller's"},
  };
  for (const Case& c : cases) {
    // The size written is the string's size, so embedded terminators are stored with the text.
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, kShellFolders, "Favorites", c.type,
                              c.stored.data(), static_cast<std::uint32_t>(c.stored.size())));
    std::string folder = "caller's";
    GetFavoritesFolder(folder);
    EXPECT_EQ(folder, c.expected) << c.stored;
  }
  // With the key deleted, there is no value to read and the caller's folder stays.
  ASSERT_EQ(SHDeleteKey(HKEY_CURRENT_USER, kShellFolders), ERROR_SUCCESS);
  std::string folder = "caller's";
  GetFavoritesFolder(folder);
  EXPECT_EQ(folder, "caller's");
  // Unsetting the variable keeps it from reaching later tests in the same process.
  unsetenv("BRENVO_TEST_FAV");
}

TEST_F(RegistryHelpersTest, DefaultFavoritesFolderIsCreatedInTheDataFolder) {
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  const std::string expected = std::string(data) + "/brenvo/Favorites";
  // The folder must not exist beforehand, so the directory check afterwards shows
  // DefaultFavoritesFolder created it.
  ASSERT_FALSE(std::filesystem::exists(expected));
  EXPECT_EQ(DefaultFavoritesFolder(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
}

}  // namespace
