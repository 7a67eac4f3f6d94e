/*
 * Checks two system services. Random ids come back as distinct version-4 UUIDs. The program's own
 * version record is read from its module file, with value lookup by name and translation, and Free
 * or a failed Read clears the record.
 */
#include "platform/system_services.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <set>
#include <string>

#include "engine/version_info.h"
#include "platform/file_io.h"

namespace {

TEST(SystemRandomIds, AreVersionFourAndDiffer) {
  std::set<std::array<std::uint8_t, 16>> seen;
  for (int i = 0; i < 64; ++i) {
    std::array<std::uint8_t, 16> id{};
    ASSERT_TRUE(CoCreateGuid(id));
    // The high nibble of byte 6 is the UUID version (4), and the top two bits of byte 8 are the
    // variant (binary 10).
    EXPECT_EQ(id[6] & 0xF0, 0x40);
    EXPECT_EQ(id[8] & 0xC0, 0x80);
    seen.insert(id);
  }
  // Inserting all 64 ids into a set and finding 64 entries proves no two were equal.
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
    // Value names match regardless of case, and passing the record's own translation explicitly
    // gives the same value as the default.
    EXPECT_EQ(info.GetValue(c.name), c.value) << c.name;
    EXPECT_EQ(info.GetValue(c.name, 0x040904b0), c.value) << c.name;
  }
  // The About box shows the first four and the last three characters as version and build.
  std::string product = info.GetValue("ProductVersion");
  EXPECT_EQ(product.substr(0, 4), "0.10");
  EXPECT_EQ(product.substr(product.size() - 3), "000");
  // Asking under a translation that the record does not have finds nothing.
  EXPECT_EQ(info.GetValue("ProductName", 0x04070000), "");

  info.Free();
  EXPECT_EQ(info.translation(), 0u);
  EXPECT_EQ(info.GetValue("ProductName"), "");

  // Another file, or none, has no record; a failed read leaves nothing behind.
  ASSERT_TRUE(info.Read(module.c_str()));
  // The read fails on a file without this record and clears the record loaded just before.
  EXPECT_FALSE(info.Read("/bin/sh"));
  EXPECT_EQ(info.GetValue("ProductName"), "");
  EXPECT_FALSE(info.Read("/no/such/file"));
  EXPECT_FALSE(info.Read(nullptr));
}

}  // namespace
