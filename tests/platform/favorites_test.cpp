#include "platform/favorites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/text_helpers.h"
#include "platform/web_browser.h"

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

}  // namespace
