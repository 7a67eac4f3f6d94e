#include "platform/favorites.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/registry.h"
#include "platform/text_helpers.h"
#include "platform/web_browser.h"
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

// Organize Favorites makes the folder the setting names and opens it in the desktop's file
// manager, which is not waited for.
TEST(OrganizeFavorites, OpensTheFolderTheSettingNamesInTheFileManager) {
  const std::string home = std::getenv("HOME");
  const std::string data = std::getenv("XDG_DATA_HOME");
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  // The desktop's lists of programs are the profile's alone; its file manager writes what it
  // was given.
  const std::string received = home + "/opened.txt";
  const std::string manager = home + "/file-manager";
  std::ofstream(manager) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << received << ".part'\n"
                         << "mv '" << received << ".part' '" << received << "'\n";
  ASSERT_EQ(chmod(manager.c_str(), 0755), 0);
  ASSERT_EQ(g_mkdir_with_parents((data + "/applications").c_str(), 0700), 0);
  std::ofstream(data + "/applications/files.desktop")
      << "[Desktop Entry]\nType=Application\nName=Files\nExec=" << manager
      << " %f\nMimeType=inode/directory;\n";
  std::ofstream(config + "/mimeapps.list") << "[Default Applications]\ninode/directory=files.desktop\n";
  const char* saved[] = {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
  std::string previous[2];
  bool had[2];
  for (int i = 0; i < 2; ++i) {
    const char* value = std::getenv(saved[i]);
    had[i] = value != nullptr;
    if (value) previous[i] = value;
    setenv(saved[i], (home + "/none").c_str(), 1);
  }

  const std::string folder = home + "/My Favorites/Links";
  const std::string setting = "$HOME/My Favorites/Links";
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                            "Favorites", REG_EXPAND_SZ, setting.c_str(),
                            static_cast<std::uint32_t>(setting.size() + 1)));
  EXPECT_TRUE(OrganizeFavorites());
  EXPECT_TRUE(g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR));
  EXPECT_TRUE(brenvo_test::WaitUntil(
      [&] { return g_file_test(received.c_str(), G_FILE_TEST_EXISTS); }));
  std::ifstream in(received);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, folder);
  for (int i = 0; i < 2; ++i) {
    if (had[i]) {
      setenv(saved[i], previous[i].c_str(), 1);
    } else {
      unsetenv(saved[i]);
    }
  }
}

}  // namespace
