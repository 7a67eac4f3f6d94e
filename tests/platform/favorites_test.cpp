#include "platform/favorites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string WriteShortcut(const std::string& name, const std::string& contents) {
  std::string path = std::string(std::getenv("HOME")) + "/" + name;
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

TEST(ReadInternetShortcutUrl, ReadsTheUrlOfItsSectionLikeTheProfileFunctions) {
  struct Case {
    const char* contents;
    const char* expected;
  };
  const Case cases[] = {
      {"[InternetShortcut]\r\nURL=http://a.example/\r\n", "http://a.example/"},
      {"[InternetShortcut]\nURL=http://lf.example/", "http://lf.example/"},
      {"\xEF\xBB\xBF[internetshortcut]\n url = http://bom.example/ \n", "http://bom.example/"},
      {"[Other]\nURL=http://wrong/\n[InternetShortcut]\nIconIndex=1\nURL=http://right/\nURL=x\n",
       "http://right/"},
      {"[Other]\nURL=http://wrong/\n", ""},
      {"URL=http://outside-any-section/\n", ""},
      {"[InternetShortcut]\nURLX=http://not-the-key/\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadInternetShortcutUrl(WriteShortcut("a.url", c.contents)), c.expected)
        << c.contents;
  }
}

TEST(ReadInternetShortcutUrl, CutsLongValuesAndRefusesWhatItCannotRead) {
  std::string long_url = "http://x/" + std::string(5000, 'a');
  EXPECT_EQ(ReadInternetShortcutUrl(WriteShortcut("long.url", "[InternetShortcut]\nURL=" + long_url)),
            long_url.substr(0, 2047));
  EXPECT_EQ(ReadInternetShortcutUrl(std::string(std::getenv("HOME")) + "/missing.url"), "");
  EXPECT_EQ(ReadInternetShortcutUrl(std::getenv("HOME")), "");
}

}  // namespace
