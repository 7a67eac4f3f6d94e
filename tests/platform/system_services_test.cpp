#include "platform/system_services.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <set>
#include <string>

#include "engine/version_info.h"
#include "platform/file_io.h"

namespace {

TEST(SystemVersion, ReleaseMasksFollowTheReleaseTable) {
  const OsVersionInfo win95{4, 0, 950, VER_PLATFORM_WIN32_WINDOWS};
  const OsVersionInfo win98{4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS};
  const OsVersionInfo me{4, 90, 3000, VER_PLATFORM_WIN32_WINDOWS};
  const OsVersionInfo nt351{3, 51, 1057, VER_PLATFORM_WIN32_NT};
  const OsVersionInfo nt4{4, 0, 1381, VER_PLATFORM_WIN32_NT};
  const OsVersionInfo w2000{5, 0, 2195, VER_PLATFORM_WIN32_NT};
  const OsVersionInfo xp{5, 1, 2600, VER_PLATFORM_WIN32_NT};
  const OsVersionInfo server2003{5, 2, 3790, VER_PLATFORM_WIN32_NT};
  const OsVersionInfo vista{6, 0, 6000, VER_PLATFORM_WIN32_NT};
  const OsVersionInfo systems[] = {win95, win98, me, nt351, nt4, w2000, xp, server2003, vista};
  const char* names[] = {"95", "98", "Me", "NT3.51", "NT4", "2000", "XP", "2003", "Vista"};
  // For each mask, which of the systems above match, in the same order.
  struct Case {
    unsigned mask;
    std::string matches;
  } cases[] = {
      {0x01, "100000000"}, {0x02, "010000000"}, {0x04, "000110000"}, {0x08, "000010000"},
      {0x10, "000001000"}, {0x20, "001000000"}, {0x40, "000000100"}, {0x23, "111000000"},
      {0x30, "001001000"}, {0x50, "000001100"}, {0x58, "000011100"}, {0x5C, "000111100"},
      {0x70, "001001100"}, {0x7B, "111011100"}, {0x03, "000000000"}, {0x00, "000000000"},
      {0x7F, "000000000"}, {0x80, "000000000"}, {0x60, "000000000"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(MatchesWindowsVersion(c.mask, systems[i]), c.matches[i] == '1')
          << "mask 0x" << std::hex << c.mask << " on " << names[i];
    }
  }
}

TEST(SystemVersion, ThisSystemAnswersAsXpWithBrowserSix) {
  OsVersionInfo info;
  ASSERT_TRUE(GetVersionEx(info));
  EXPECT_EQ(info.platform_id, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.major, 5u);
  EXPECT_EQ(info.minor, 1u);
  EXPECT_TRUE(IsWindowsVersion(0x50));
  EXPECT_TRUE(IsWindowsVersion(WINVER_XP));
  EXPECT_FALSE(IsWindowsVersion(WINVER_2000));
  EXPECT_FALSE(IsWindowsVersion(0x03));
  EXPECT_TRUE(IsWindows2000OrLater());

  EXPECT_EQ(GetDllVersion("shdocvw.dll"), 0x00060000u);
  EXPECT_EQ(GetDllVersion("SHDOCVW.DLL"), 0x00060000u);
  EXPECT_EQ(GetDllVersion("comctl32.dll"), 0u);
  EXPECT_EQ(GetDllVersion(nullptr), 0u);
  // Callers take "above 0x50031" as version 5.5 or later.
  EXPECT_EQ(GetIEVersion(), 0x00060000u);
  EXPECT_GT(GetIEVersion(), 0x50031u);
}

TEST(SystemRandomIds, AreVersionFourAndDiffer) {
  std::set<std::array<std::uint8_t, 16>> seen;
  for (int i = 0; i < 64; ++i) {
    std::array<std::uint8_t, 16> id{};
    ASSERT_TRUE(CoCreateGuid(id));
    EXPECT_EQ(id[6] & 0xF0, 0x40);
    EXPECT_EQ(id[8] & 0xC0, 0x80);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(FileVersionInfo, ReadsTheProgramsOwnRecordOnly) {
  CFileVersionInfo info;
  std::string module = GetModulePath();
  ASSERT_TRUE(info.Read(module.c_str()));
  EXPECT_EQ(info.translation(), 0x040904b0u);

  std::string webkit = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                       std::to_string(webkit_get_minor_version()) + "." +
                       std::to_string(webkit_get_micro_version());
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"CompanyName", "Corvanta"}, {"ProductName", "Brenvo"},      {"productname", "Brenvo"},
      {"FileVersion", "0.1.0"},    {"ProductVersion", "0.10.000"}, {"Comments", webkit},
      {"NoSuchValue", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(info.GetValue(c.name), c.value) << c.name;
    EXPECT_EQ(info.GetValue(c.name, 0x040904b0), c.value) << c.name;
  }
  // The About box shows the first four and the last three characters as version and build.
  std::string product = info.GetValue("ProductVersion");
  EXPECT_EQ(product.substr(0, 4), "0.10");
  EXPECT_EQ(product.substr(product.size() - 3), "000");
  EXPECT_EQ(info.GetValue("ProductName", 0x04070000), "");

  info.Free();
  EXPECT_EQ(info.translation(), 0u);
  EXPECT_EQ(info.GetValue("ProductName"), "");

  // Another file, or none, has no record; a failed read leaves nothing behind.
  ASSERT_TRUE(info.Read(module.c_str()));
  EXPECT_FALSE(info.Read("/bin/sh"));
  EXPECT_EQ(info.GetValue("ProductName"), "");
  EXPECT_FALSE(info.Read("/no/such/file"));
  EXPECT_FALSE(info.Read(nullptr));
}

}  // namespace
