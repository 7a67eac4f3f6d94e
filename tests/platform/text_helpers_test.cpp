// The file-URI helpers that every conversion between "file:" addresses and local paths uses,
// and the one trimming of blanks that every reader of names, lines and values uses.

#include "platform/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case gives the text, the set of blanks to cut, and the expected results of TrimStart,
// TrimEnd and Trim, in that order. The "blanks only" case shows that kAsciiBlanks holds space,
// tab, newline, vertical tab, form feed and carriage return. The NUL case is built with the s
// literal so that the string keeps its embedded NULs. In "a set of its own" the set lacks \v, so
// the \v at each end stops any cut.
TEST(TrimTest, CutsOnlyTheNamedBlanksAtEachEnd) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string text;
    std::string_view blanks;
    std::string start, end, both;
  } cases[] = {
      {"empty", "", kAsciiBlanks, "", "", ""},
      {"blanks only", " \t\n\v\f\r", kAsciiBlanks, "", "", ""},
      {"no blanks", "a b", kAsciiBlanks, "a b", "a b", "a b"},
      {"inner blanks stay", "\v a \t b\f", kAsciiBlanks, "a \t b\f", "\v a \t b",
       "a \t b"},
      {"a NUL is no blank", "\0x\0"s, kAsciiBlanks, "\0x\0"s, "\0x\0"s, "\0x\0"s},
      {"a set of its own", "\v\r x \r\v", " \r", "\v\r x \r\v", "\v\r x \r\v",
       "\v\r x \r\v"},
      {"a set of its own, cut", "\r x \r\v", "\r\v ", "x \r\v", "\r x", "x"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the case's name to every failure reported inside the loop.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TrimStart(c.text, c.blanks), c.start);
    EXPECT_EQ(TrimEnd(c.text, c.blanks), c.end);
    EXPECT_EQ(Trim(c.text, c.blanks), c.both);
  }
}

// Trim returns a view into the caller's string, so the result must not outlive that string.
TEST(TrimTest, TheResultViewsTheTextsOwnBytes) {
  const std::string text = "  name\t";
  const std::string_view trimmed = Trim(text);
  EXPECT_EQ(trimmed, "name");
  // The two leading spaces are skipped by moving the view's start, not by copying: the result
  // begins two bytes into the text.
  EXPECT_EQ(trimmed.data(), text.data() + 2);
  // Nothing left is still a place in the text, never a null view.
  const std::string blanks = "   ";
  // When every byte is a blank, TrimStart's empty view sits at the text's end (offset 3) and
  // TrimEnd's sits at its start.
  EXPECT_EQ(TrimStart(blanks).data(), blanks.data() + 3);
  EXPECT_EQ(TrimEnd(blanks).data(), blanks.data());
}

// An empty expected path means LocalPathOfFileUri must return empty. The scheme and the host
// "localhost" match in any case; another host, a fragment, a bad escape such as %zz, and a
// relative or empty path are all refused.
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
  // IsFileUri looks only at the leading scheme: "file" without a colon fails, and a "file:" later
  // in the text does not count.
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
    // The round trip runs only when an address was made. The escaped %, # and ? must decode back
    // to the same path bytes.
    if (!uri.empty()) {
      EXPECT_EQ(LocalPathOfFileUri(uri), c.path) << c.path;
    }
  }
}

}  // namespace
