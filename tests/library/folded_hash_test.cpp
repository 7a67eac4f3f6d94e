// The hash of case-folded texts that names and links are indexed by: texts that fold alike must
// hash alike, whatever their length and wherever their capitals stand in the words the hash
// reads at a time.

#include "library/folded_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::uint64_t Hash(std::string_view text) { return folded_hash::Add(12345, text); }

TEST(FoldedHashTest, EveryAsciiCharacterHashesAsItsLowerCaseAnywhere) {
  for (std::size_t length = 1; length <= 17; ++length) {
    for (int c = 1; c < 0x80; ++c) {
      for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
        std::string text(length, 'q');
        text[at] = static_cast<char>(c);
        std::string lower = text;
        if (c >= 'A' && c <= 'Z') lower[at] = static_cast<char>(c + 32);
        ASSERT_EQ(Hash(text), Hash(lower)) << "character " << c << " at " << at << " of " << length;
        // The characters around the capitals are left as they are.
        if (c != 'Q' && c != 'q') {
          ASSERT_NE(Hash(text), Hash(std::string(length, 'q')))
              << "character " << c << " at " << at << " of " << length;
        }
      }
    }
  }
}

TEST(FoldedHashTest, TextsThatFoldAlikeHashAlikeAndLengthsCount) {
  struct Case {
    const char* what;
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"ASCII case", "HTTP://WWW.Example.COM/Path", "http://www.example.com/path", true},
      {"Kelvin sign folds to k", "\xE2\x84\xAA", "K", true},
      {"accented capitals", "\xC3\x89T\xC3\x89 and more", "\xC3\xA9t\xC3\xA9 AND MORE", true},
      {"a NUL at the end", std::string("ab"), std::string("ab\0", 3), false},
      {"one more word", "12345678", "123456781", false},
      {"empty against a blank", "", " ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hash(c.a) == Hash(c.b), c.same) << c.what;
  }
  // Where one text ends and the next begins counts.
  EXPECT_NE(folded_hash::Add(Hash("ab"), "c"), folded_hash::Add(Hash("a"), "bc"));
}

}  // namespace
