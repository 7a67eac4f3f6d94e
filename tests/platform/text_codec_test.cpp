#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

struct ByteCase {
  std::string bytes;
  std::string utf8;
};

TEST(Windows1252, TableBytes) {
  const ByteCase cases[] = {
      {"A", "A"},
      {"\x80", "\u20AC"},    // euro sign
      {"\x81", "\xC2\x81"},  // undefined: its own control character
      {"\x8D", "\xC2\x8D"},  // undefined
      {"\x8F", "\xC2\x8F"},  // undefined
      {"\x90", "\xC2\x90"},  // undefined
      {"\x9D", "\xC2\x9D"},  // undefined
      {"\x8A", "\u0160"},    // S with caron
      {"\x93", "\u201C"},    // left double quotation mark
      {"\x9F", "\u0178"},    // Y with diaeresis, last of the high controls
      {"\xA0", "\u00A0"},    // no-break space, first of the Latin-1 half
      {"\xE9t\xE9", "\u00E9t\u00E9"},
      {"\xFF", "\u00FF"},
      {"a\0b"s, "a\0b"s},
  };
  for (const ByteCase& c : cases) {
    EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
  }
}

TEST(Windows1252, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Windows1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  const auto back = Utf8ToWindows1252(utf8);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Windows1252, CharactersWithoutAByteAreRefused) {
  // U+0080 and U+009F are C1 controls whose bytes the code page gives to other characters.
  for (const std::string& text :
       {"\u0080"s, "\u009F"s, "\u0100"s, "\u4E2D"s, "ok \U0001F600"s, "\xC3"s /* cut short */}) {
    EXPECT_FALSE(Utf8ToWindows1252(text).has_value()) << testing::PrintToString(text);
  }
}

// What counts as UTF-8 at the edges of the encoding: zero bytes are characters, and so are the
// noncharacters and the last code point; anything longer or beyond is not.
TEST(Utf8, ValidityAtTheEdges) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {""s, true},
      {"\0"s, true},
      {"a\0\0b\0"s, true},
      {"\0\xC3\xA9\0\xE2\x82\xAC"s, true},
      {"\0\xC3"s, false},                // a character cut short after a zero byte
      {"\xC3\0\xA9"s, false},           // a zero byte inside a character
      {"\x7F\xC2\x80"s, true},          // the last one-byte and the first two-byte character
      {"\xEF\xBF\xBE\xEF\xBF\xBF"s, true},  // U+FFFE and U+FFFF
      {"\xF4\x8F\xBF\xBF"s, true},        // U+10FFFF
      {"\xF4\x90\x80\x80"s, false},       // U+110000
      {"\xED\x9F\xBF"s, true},            // U+D7FF, just below the surrogates
      {"\xED\xA0\x80"s, false},           // U+D800
      {"\xEE\x80\x80"s, true},            // U+E000, just above them
      {"\xE0\x9F\xBF"s, false},           // overlong three-byte form
      {"\xF8\x88\x80\x80\x80"s, false},  // five-byte form
      {"\x80"s, false},
      {"\xFE\xFF"s, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    // Text that is not UTF-8 has no Windows-1252 form either.
    if (!c.valid) {
      EXPECT_FALSE(Utf8ToWindows1252(c.bytes)) << testing::PrintToString(c.bytes);
    }
  }
  EXPECT_EQ(Utf8ToWindows1252("a\0\xE2\x82\xAC\0"s), "a\0\x80\0"s);
}

TEST(LibraryText, ValidUtf8IsKeptElseWindows1252) {
  const ByteCase cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                    // valid UTF-8 stays
      {"caf\xE9", "caf\xC3\xA9"},                        // a lone Latin-1 byte is Windows-1252
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // overlong form is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // an encoded surrogate is not either
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},              // a character cut short
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
  };
  for (const ByteCase& c : cases) {
    EXPECT_EQ(LibraryTextToUtf8(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
  }
}

// A cut never splits a character: it steps back to the start of the one that would be split.
TEST(CutUtf8, StopsOnACharacterBoundary) {
  struct Case {
    std::string_view text;
    std::size_t max_bytes;
    std::string_view cut;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"a\xC3\xA9", 2, "a"},           // e-acute would be split after its first byte
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", 3, ""},
      {"abc", 0, ""},
      {"\xA9" "abc", 0, ""},             // a text that starts inside a character
      {"\xA9\xA9\xA9\xA9", 2, ""},
      {"a\0\xC3\xA9"sv, 3, "a\0"sv},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 7, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(CutUtf8(c.text, c.max_bytes), c.cut) << c.max_bytes;
}

TEST(Utf16, EdgeCases) {
  const ByteCase cases[] = {
      {""s, ""},
      {"A\0"s, "A"},
      {"A\0B"s, "A"},                       // odd final byte dropped
      {"\xAC\x20"s, "\u20AC"},              // euro sign
      {"\x3D\xD8\x00\xDE"s, "\U0001F600"},  // surrogate pair
      {"\x3D\xD8"s, "\uFFFD"},              // high surrogate at the end
      {"\x3D\xD8"
       "A\0"s,
       "\uFFFD"
       "A"},  // high surrogate before a plain unit
      {"\x00\xDE"
       "A\0"s,
       "\uFFFD"
       "A"},                                              // low surrogate alone
      {"\x3D\xD8\x3D\xD8\x00\xDE"s, "\uFFFD\U0001F600"},  // second high surrogate pairs
      {"\0\0"s, "\0"s},
      {"\xFF\xFF"s, "\uFFFF"},
  };
  for (const ByteCase& c : cases) {
    const std::string out = Utf16LeToUtf8(c.bytes);
    EXPECT_EQ(out, c.utf8) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(IsValidUtf8(out));
  }
}

TEST(Utf16, ByteOrderMarkChoosesTheDecoder) {
  EXPECT_TRUE(HasUtf16LeBom("\xFF\xFE"));
  EXPECT_FALSE(HasUtf16LeBom("\xFE\xFF"));
  EXPECT_FALSE(HasUtf16LeBom("\xFF"));
  EXPECT_EQ(DecodeText("\xFF\xFE"
                       "H\0i\0"s),
            "Hi");
  EXPECT_EQ(DecodeText("\xFF\xFE"), "");
  EXPECT_EQ(DecodeText("Hi\xE9"), "Hi\u00E9");
  EXPECT_EQ(DecodeText("Hi\xC3\xA9"), "Hi\u00E9");
}

TEST(PasswordBytes, Windows1252WhenEveryCharacterHasAByteElseUtf8) {
  EXPECT_EQ(PasswordBytes("secret"), "secret");
  EXPECT_EQ(PasswordBytes("g\u00E9h\u20AC"), "g\xE9h\x80");
  EXPECT_EQ(PasswordBytes("\u00E9\u4E2D"), "\u00E9\u4E2D");  // one character lacks a byte
  EXPECT_EQ(PasswordBytes(""), "");
}

TEST(CaseFold, EqualityWithoutCase) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Brenvo", "BRENVO", true},
      {"http://Example.ORG/a", "http://example.org/a", true},
      {"\u00C9cole", "\u00E9COLE", true},
      {"Stra\u00DFe", "STRASSE", true},  // full folding: sharp s folds to "ss"
      {"\u0130", "i", false},            // dotted capital I folds to i + combining dot
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"a\0b"s, "A\0B"s, true},
      {"a\0b"s, "a"s, false},
      {"\xE9", "\u00C9", true},         // invalid UTF-8 is read as Windows-1252
      {"\xFF\xFE", "\xFE\xFF", false},  // distinct invalid texts stay distinct
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal)
        << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
  }
}

TEST(CaseFold, OrderingIgnoresCase) {
  std::vector<std::string> names = {"beta", "Alpha", "\xC3", "ALPHA2", "alpha1", "Gamma", ""};
  std::sort(names.begin(), names.end(), LessNoCaseOrder());
  EXPECT_EQ(names,
            (std::vector<std::string>{"", "Alpha", "alpha1", "ALPHA2", "beta", "Gamma", "\xC3"}));
  EXPECT_TRUE(LessNoCase("apple", "Banana"));
  EXPECT_FALSE(LessNoCase("Banana", "apple"));
  EXPECT_FALSE(LessNoCase("same", "SAME"));
  EXPECT_FALSE(LessNoCase("SAME", "same"));
  EXPECT_LT(CompareNoCase("a", "B"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
}

}  // namespace
