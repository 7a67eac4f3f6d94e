#include "platform/favorites.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/address_text.h"
#include "platform/registry.h"
#include "platform/text_helpers.h"
#include "support/dialog_driver.h"
#include "support/own_process.h"
#include "support/test_desktop.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

std::string WriteShortcut(const std::string& name, const std::string& contents) {
  std::string path = std::string(std::getenv("HOME")) + "/" + name;
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

// Every reader of shortcut files goes through the one reader: the file read directly, its bytes
// parsed, and a typed or command-line path of the file turned into the address to load.
TEST(ReadInternetShortcutUrl, ReadsTheUrlOfItsSectionLikeTheProfileFunctions) {
  struct Case {
    const char* what;
    const char* contents;
    const char* expected;
  };
  const Case cases[] = {
      {"CRLF", "[InternetShortcut]\r\nURL=http://a.example/\r\n", "http://a.example/"},
      {"LF, no final line end", "[InternetShortcut]\nURL=http://lf.example/", "http://lf.example/"},
      {"byte-order mark, case, blanks",
       "\xEF\xBB\xBF[internetshortcut]\n url = http://bom.example/ \n", "http://bom.example/"},
      {"byte-order mark and CRLF", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://bom2.example/\r\n",
       "http://bom2.example/"},
      {"blanks in the section name and tabs",
       "[ InternetShortcut ]\r\n\tUrl\t=\thttp://tab.example/\r\n", "http://tab.example/"},
      {"other section first, first match wins",
       "[Other]\nURL=http://wrong/\n[InternetShortcut]\nIconIndex=1\nURL=http://right/\nURL=x\n",
       "http://right/"},
      {"comment line", "[InternetShortcut]\n;URL=http://comment/\nURL=http://after/\n",
       "http://after/"},
      {"missing section", "[Other]\nURL=http://wrong/\n", ""},
      {"URL= outside any section", "URL=http://outside-any-section/\n[InternetShortcut]\n", ""},
      {"URL= after the section ended", "[InternetShortcut]\n[Other]\nURL=http://later/\n", ""},
      {"another key", "[InternetShortcut]\nURLX=http://not-the-key/\n", ""},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    std::string path = WriteShortcut("a.url", c.contents);
    EXPECT_EQ(ReadInternetShortcutUrl(path), c.expected) << c.what;
    EXPECT_EQ(ParseInternetShortcutUrl(c.contents), c.expected) << c.what;
    // Without a target the file is loaded as itself.
    EXPECT_EQ(MakeLoadableUri(path), *c.expected ? c.expected : FileUriOfLocalPath(path)) << c.what;
  }
}

TEST(ReadInternetShortcutUrl, CutsLongValuesAndRefusesWhatItCannotRead) {
  std::string long_url = "http://x/" + std::string(5000, 'a');
  EXPECT_EQ(
      ReadInternetShortcutUrl(WriteShortcut("long.url", "[InternetShortcut]\nURL=" + long_url)),
      long_url.substr(0, 2047));
  EXPECT_EQ(ReadInternetShortcutUrl(std::string(std::getenv("HOME")) + "/missing.url"), "");
  EXPECT_EQ(ReadInternetShortcutUrl(std::getenv("HOME")), "");
}

constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

void SetFavoritesSetting(const std::string& setting) {
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, kUserShellFolders, "Favorites", REG_EXPAND_SZ,
                            setting.c_str(), static_cast<std::uint32_t>(setting.size() + 1)));
}

// The folder in use is the one the setting names, whether or not it exists (it is not made),
// and the program's own, made on first use, while the setting names none.
TEST(FavoritesFolderInUse, FollowsTheUserShellFolderSetting) {
  const std::string home = std::getenv("HOME");
  const std::string own = std::string(std::getenv("XDG_DATA_HOME")) + "/brenvo/Favorites";
  EXPECT_EQ(FavoritesFolderInUse(), own);
  EXPECT_TRUE(g_file_test(own.c_str(), G_FILE_TEST_IS_DIR));
  ASSERT_NO_FATAL_FAILURE(SetFavoritesSetting("$HOME/Chosen"));
  EXPECT_EQ(FavoritesFolderInUse(), home + "/Chosen");
  EXPECT_FALSE(g_file_test((home + "/Chosen").c_str(), G_FILE_TEST_EXISTS));
}

// Organize Favorites makes the folder the setting names and hands it to the program the desktop
// names for folders (the test desktop's stand-in), which is not waited for.
TEST(OrganizeFavorites, OpensTheFolderTheSettingNamesWithTheDesktopsProgramForFolders) {
  const std::string folder = std::string(std::getenv("HOME")) + "/My Favorites/Links";
  ASSERT_NO_FATAL_FAILURE(SetFavoritesSetting("$HOME/My Favorites/Links"));
  EXPECT_TRUE(OrganizeFavorites());
  EXPECT_TRUE(g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR));
  std::vector<brenvo_test::DesktopLaunch> launches;
  ASSERT_TRUE(brenvo_test::WaitUntil([&] {
    for (auto& launch : brenvo_test::TakeDesktopLaunches()) launches.push_back(launch);
    return !launches.empty();
  })) << "the desktop's program for folders was not started";
  ASSERT_EQ(launches.size(), 1u);
  ASSERT_EQ(launches[0].args.size(), 1u);
  EXPECT_EQ(brenvo_test::LocalPathOfArgument(launches[0].args[0]), folder);
  // What the program prints goes nowhere, not to this program's terminal or pipe.
  EXPECT_EQ(launches[0].output, "/dev/null");
  EXPECT_EQ(launches[0].errors, "/dev/null");
}

// A folder that cannot be made, and a desktop where nothing opens folders, are each told to the
// user in the application's message box, with the folder and the reason; nothing is started.
TEST(OrganizeFavorites, TellsTheUserWhenTheFolderCannotBeOpened) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string home = std::getenv("HOME");
  const std::string part = brenvo_test::OwnProcessPart();
  auto expect_told = [&](const std::string& folder, const std::string& reason) {
    brenvo_test::DialogDriver dialogs;
    EXPECT_FALSE(OrganizeFavorites());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, brenvo_test::ShownMessage::kMessageBox);
    EXPECT_NE(dialogs.shown[0].text.find("\"" + folder + "\" could not be opened"),
              std::string::npos)
        << dialogs.shown[0].text;
    EXPECT_NE(dialogs.shown[0].text.find(reason), std::string::npos) << dialogs.shown[0].text;
    EXPECT_TRUE(brenvo_test::TakeDesktopLaunches().empty());
  };
  if (part.empty()) {
    // A file stands where a folder of the path should be.
    std::ofstream(home + "/file") << "x";
    ASSERT_NO_FATAL_FAILURE(SetFavoritesSetting(home + "/file/Favorites"));
    expect_told(home + "/file/Favorites", "Not a directory");
    // A new process on the test desktop without its stand-in: nothing there opens a folder.
    brenvo_test::DesktopWithoutStandIn without_stand_in;
    ASSERT_NO_FATAL_FAILURE(SetFavoritesSetting(home + "/Favorites"));
    brenvo_test::RunPartInItsOwnProcess("nothing opens folders");
    return;
  }
  expect_told(home + "/Favorites", "No application is registered");
  EXPECT_TRUE(g_file_test((home + "/Favorites").c_str(), G_FILE_TEST_IS_DIR));
}

}  // namespace
