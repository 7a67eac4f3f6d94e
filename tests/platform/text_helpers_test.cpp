// The file-URI helpers that every conversion between "file:" addresses and local paths uses.

#include "platform/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileUriTest, LocalPathsOfFileAddresses) {
  const struct {
    const char* uri;
    const char* path;  // Empty: not a local path.
  } cases[] = {
      {"file:///tmp/a%20b.html", "/tmp/a b.html"},
      {"file:///tmp/%D0%B6.html", "/tmp/\xD0\xB6.html"},
      {"file:///tmp/100%25", "/tmp/100%"},
      {"FILE:///tmp/x.html", "/tmp/x.html"},
      {"File:///tmp/x.html", "/tmp/x.html"},
      {"file://localhost/tmp/x.html", "/tmp/x.html"},
      {"file://LocalHost/tmp/x.html", "/tmp/x.html"},
      {"file://otherhost/tmp/x.html", ""},
      {"file:///tmp/x.html#part", ""},
      {"file:///tmp/%zz", ""},
      {"file:relative/x.html", ""},
      {"file:", ""},
      {"http://example.com/tmp/x.html", ""},
      {"/tmp/x.html", ""},
      {"files:///tmp/x.html", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocalPathOfFileUri(c.uri), c.path) << c.uri;
  }
  EXPECT_TRUE(IsFileUri("fIlE:x"));
  EXPECT_FALSE(IsFileUri("file"));
  EXPECT_FALSE(IsFileUri("http://file:/"));
}

TEST(FileUriTest, FileAddressesOfLocalPathsGoBothWays) {
  const struct {
    const char* path;
    const char* uri;  // Empty: no address.
  } cases[] = {
      {"/tmp/a b.html", "file:///tmp/a%20b.html"},
      {"/tmp/100%", "file:///tmp/100%25"},
      {"/tmp/a#b?c", "file:///tmp/a%23b%3Fc"},
      {"/tmp/\xD0\xB6.html", "file:///tmp/%D0%B6.html"},
      {"/", "file:///"},
      {"relative/x.html", ""},
      {"~/x.html", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string uri = FileUriOfLocalPath(c.path);
    EXPECT_EQ(uri, c.uri) << c.path;
    if (!uri.empty()) {
      EXPECT_EQ(LocalPathOfFileUri(uri), c.path) << c.path;
    }
  }
}

}  // namespace
