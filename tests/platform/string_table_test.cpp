/*
 * Checks the text layer that turns numeric ids into resource strings and formats them. LoadString
 * gives an id's text. TextOrId holds either an id or literal text. LoadCommandField picks one
 * field of a command's string. FormatText fills a printf-like template, and one overload first
 * loads its template by id. The remaining tests cover converting the ampersand mnemonic convention
 * to GTK's underscore convention, and decoding only "%20" in URLs, which is checked against a
 * plain reference for every short text over a small alphabet.
 */
#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/text_helpers.h"
#include "res/command_ids.h"
#include "res/string_ids.h"

namespace {

TEST(LoadString, TextsAndMissingIds) {
  EXPECT_EQ(LoadString(IDS_LIBRARY_CANNOT_LOAD),
            "Library file\"%s\" can not be loaded due to error:\n%s.");
  EXPECT_EQ(LoadString(IDS_APP_TITLE), "Brenvo");
  // Id 0 and an id with no entry both give an empty text rather than failing.
  EXPECT_EQ(LoadString(0), "");
  EXPECT_EQ(LoadString(44006), "");
  // An id above 16 bits is not cut down to its low 16 bits, so 0x10000 + IDS_APP_TITLE does not
  // reach the title.
  EXPECT_EQ(LoadString(0x10000 + IDS_APP_TITLE), "");
}

// A number counts as an id only if it is non-zero and below 0x10000. A larger number is neither
// loaded nor shown as digits, so its Text is empty. A string of digits such as "43801" stays text.
TEST(TextOrId, NumbersBelow0x10000AreLoadedOthersAreText) {
  EXPECT_TRUE(TextOrId(IDS_OK).IsId());
  EXPECT_EQ(TextOrId(IDS_OK).Text(), "OK");
  EXPECT_EQ(TextOrId(static_cast<int>(IDS_OK)).Text(), "OK");
  EXPECT_EQ(TextOrId("43801").Text(), "43801");
  EXPECT_EQ(TextOrId(std::string("plain")).Text(), "plain");
  EXPECT_EQ(TextOrId(std::string_view("view")).Text(), "view");
  EXPECT_EQ(TextOrId(static_cast<const char*>(nullptr)).Text(), "");
  EXPECT_FALSE(TextOrId(0u).IsId());
  EXPECT_FALSE(TextOrId(0x10000u).IsId());
  EXPECT_EQ(TextOrId(0x10000u + IDS_OK).Text(), "");
  EXPECT_EQ(TextOrId(0xFFFFu).Text(), "");  // an id without a text
}

TEST(ExtractSubString, FieldsCountedFromZero) {
  struct Case {
    const char* text;
    int index;
    bool found;
    const char* field;
  };
  // Fields are split at '\n' by default. An index one past the last field fails. A trailing
  // separator gives a final empty field. An empty text still has one empty field at index 0.
  const Case cases[] = {
      {"a\nb\nc", 0, true, "a"}, {"a\nb\nc", 2, true, "c"}, {"a\nb\nc", 3, false, ""},
      {"a\n\nc", 1, true, ""},   {"a\nb\n", 2, true, ""},   {"", 0, true, ""},
      {"", 1, false, ""},        {"abc", 0, true, "abc"},   {"a\nb", -1, false, ""},
  };
  for (const Case& c : cases) {
    // Starting from "stale" shows that a failed or empty extraction also overwrites the output
    // field.
    std::string field = "stale";
    EXPECT_EQ(ExtractSubString(field, c.text, c.index), c.found) << c.text << " #" << c.index;
    EXPECT_EQ(field, c.field) << testing::PrintToString(c.text) << " #" << c.index;
  }
  std::string field;
  // The optional fourth argument replaces '\n' as the separator.
  EXPECT_TRUE(ExtractSubString(field, "x|y|z", 1, '|'));
  EXPECT_EQ(field, "y");
}

TEST(LoadCommandField, FieldsOfCommandStrings) {
  EXPECT_EQ(LoadCommandField(ID_APP_EXIT, CommandField::kSideBarLabel), "Exit Brenvo");
  EXPECT_EQ(LoadCommandField(ID_GO, CommandField::kTooltip), "Go to \"%s\"");
  EXPECT_EQ(LoadCommandField(ID_LIST_SELECT_ALL, CommandField::kTooltip), "Select All (Num +)");
  EXPECT_EQ(LoadCommandField(ID_WEB_REFRESH, CommandField::kSideBarLabel), "Refresh Web Page");
  EXPECT_FALSE(LoadCommandField(ID_WEB_REFRESH, CommandField::kPrompt).empty());
  EXPECT_FALSE(LoadCommandField(ID_WEB_REFRESH, CommandField::kShortLabel).empty());
  EXPECT_EQ(LoadCommandField(ID_ADDRESS_COMBO, CommandField::kTooltip), "Address");
  // A field that the command's string lacks comes back empty.
  EXPECT_EQ(LoadCommandField(ID_ADDRESS_COMBO, CommandField::kSideBarLabel), "");
  EXPECT_EQ(LoadCommandField(ID_FAVORITE_FIRST, CommandField::kPrompt), "");
}

TEST(FormatText, Conversions) {
  struct Case {
    const char* expected;
    std::string actual;
  };
  // Worked widths: "%5d" with 12 pads to "   12", while 123456 overflows the width whole. A
  // negative int32 under %08X prints its 32-bit pattern. "%u" of -1 wraps to 4294967295, yet "%d"
  // of 4000000000u keeps the true value. A '%' not followed by a known conversion, as in "%d%
  // done", stays literal.
  const Case cases[] = {
      {"Brenvo - Lib - Cab", FormatText("Brenvo - %s - %s", "Lib", std::string("Cab"))},
      {"   12 KBytes of 300 KBytes read", FormatText("%5d KBytes of %d KBytes read", 12, 300)},
      {"123456 KBytes", FormatText("%5d KBytes", 123456)},  // a width never cuts
      {"0x80090016", FormatText("0x%08X", 0x80090016u)},
      {"0x0000ABCD", FormatText("0x%08X", 0xABCD)},
      {"0x0000abcd", FormatText("0x%08x", 0xABCD)},
      {"0x80090016", FormatText("0x%08X", static_cast<std::int32_t>(0x80090016u))},
      {"4294967295", FormatText("%u", -1)},
      {"-0042", FormatText("%05d", -42)},
      {"42   |", FormatText("%-5d|", 42)},
      {"  abc|abc  |", FormatText("%5s|%-5s|", "abc", "abc")},
      {"  abc", FormatText("%05s", "abc")},  // zeros fill numbers only
      {"-9223372036854775808", FormatText("%d", INT64_MIN)},
      {"18446744073709551615", FormatText("%lu", UINT64_MAX)},
      {"4000000000", FormatText("%d", 4000000000u)},  // the value, not a reinterpretation
      {"7 items", FormatText("%ld items", 7L)},
      {"100%", FormatText("%d%%", 100)},
      {"%", FormatText("%")},
      {"50% done", FormatText("%d% done", 50)},
      {"", FormatText("")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// A specification it does not know is copied literally and consumes no argument. So in "%f and %s"
// the single argument reaches %s.
TEST(FormatText, UnknownSpecificationsStayLiteral) {
  EXPECT_EQ(FormatText("%f and %s", "x"), "%f and x");
  EXPECT_EQ(FormatText("%n%p%c", 1, 2, 3), "%n%p%c");
  EXPECT_EQ(FormatText("%.3s|%s", "abcdef"), "%.3s|abcdef");
  EXPECT_EQ(FormatText("%99999d|%d", 5), "%99999d|5");  // no width that large
  EXPECT_EQ(FormatText("%l", 5), "%l");
  EXPECT_EQ(FormatText("ends with %0", 5), "ends with %0");
}

// Placeholders beyond the last argument stay as written, and surplus arguments are ignored.
TEST(FormatText, MissingArgumentsAreLeftLiteral) {
  EXPECT_EQ(FormatText("Library file\"%s\" can not be loaded due to error:\n%s.", "a.bvl"),
            "Library file\"a.bvl\" can not be loaded due to error:\n%s.");
  EXPECT_EQ(FormatText("There are %d open dialog boxes and %d windows"),
            "There are %d open dialog boxes and %d windows");
  EXPECT_EQ(FormatText("%08X"), "%08X");
  EXPECT_EQ(FormatText("no placeholders", 1, "extra"), "no placeholders");
}

// A number given for %s prints in decimal, and a string given for %d prints unchanged. The width
// still applies, but the zero flag does not, so "[%04d]" with "ab" gives "[  ab]".
TEST(FormatText, ArgumentsOfTheOtherKindAreShownAsTheyAre) {
  EXPECT_EQ(FormatText("%s objects", 17), "17 objects");
  EXPECT_EQ(FormatText("%d objects", "seventeen"), "seventeen objects");
  EXPECT_EQ(FormatText("[%04d]", "ab"), "[  ab]");
  EXPECT_EQ(FormatText("%X", "text"), "text");
}

// Substituted text is copied, not parsed again, so a '%' inside an argument is never treated as a
// placeholder.
TEST(FormatText, InsertedTextsAreNotScannedAgain) {
  EXPECT_EQ(FormatText("Remove Page-Tab:\n\"\"%s\"\" ?", "%d%s%n%%"),
            "Remove Page-Tab:\n\"\"%d%s%n%%\"\" ?");
  EXPECT_EQ(FormatText("%s|%d", "%d", 5), "%d|5");
}

TEST(FormatText, FormatByStringId) {
  EXPECT_EQ(FormatText(IDS_FRAME_TITLE_FORMAT, "Home", "Work"), "Brenvo - Home - Work");
  // Comparing the hex value's position with the placeholder's position shows that the text before
  // "0x%08X" is left unchanged.
  EXPECT_EQ(FormatText(IDS_ENCRYPTION_FAILED, 0x80090016u).find("0x80090016"),
            LoadString(IDS_ENCRYPTION_FAILED).find("0x%08X"));
  EXPECT_EQ(FormatText(IDS_REMOVE_PAGETAB_QUESTION, "News"), "Remove Page-Tab:\n\"News\" ?");
}

TEST(ConvertMnemonic, AmpersandConventionToGtk) {
  struct Case {
    const char* label;
    const char* gtk;
  };
  // '&' marks the next character as the mnemonic and becomes '_', "&&" becomes a literal '&', a
  // literal '_' is doubled, and a trailing '&' is kept. In "&&&Save", the first pair yields '&'
  // and the third '&' marks S.
  const Case cases[] = {
      {"A&ddress:", "A_ddress:"},
      {"&File", "_File"},
      {"Tom && Jerry", "Tom & Jerry"},
      {"&&&Save", "&_Save"},
      {"snake_case", "snake__case"},
      {"&Open_it", "_Open__it"},
      {"&_x", "__x"},
      {"trailing&", "trailing&"},
      {"Open with &Brenvo", "Open with _Brenvo"},
      {"&\xC3\xA9t\xC3\xA9", "_\xC3\xA9t\xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertMnemonic(c.label), c.gtk) << c.label;
}

TEST(EscapeMenuAmpersands, EveryAmpersandDoubled) {
  EXPECT_EQ(EscapeMenuAmpersands("Rock & Roll"), "Rock && Roll");
  EXPECT_EQ(EscapeMenuAmpersands("&&"), "&&&&");
  EXPECT_EQ(EscapeMenuAmpersands("plain"), "plain");
  // An escaped name shown through the mnemonic converter reads as it was written.
  EXPECT_EQ(ConvertMnemonic(EscapeMenuAmpersands("A&B_C")), "A&B__C");
}

// The replacement as literally described: replace the first "%20" and search again from the
// start, as long as one is left.
std::string DecodeUrlSpacesByRepeatedSearch(std::string text) {
  // Replacing three characters with a blank can never join neighbours into a new "%20". Repeating
  // the search from the start must therefore equal a single left-to-right pass, which the
  // exhaustive test relies on.
  for (std::size_t pos; (pos = text.find("%20")) != std::string::npos;) {
    text = text.substr(0, pos) + " " + text.substr(pos + 3);
  }
  return text;
}

// Only the exact sequence "%20" is decoded. Other escapes such as "%41" or "%2520" pass through,
// and "%%2020" matches at index 1, giving "% 20".
TEST(DecodeUrlSpaces, OnlyPercentTwentyBecomesABlank) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a%20b", "a b"},
      {"%20%20", "  "},
      {"%2%200", "%2 0"},
      {"%%2020", "% 20"},
      {"%2520", "%2520"},
      {"%41%2F%20x", "%41%2F x"},
      {"no escapes", "no escapes"},
      {"%2", "%2"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    DecodeUrlSpaces(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(DecodeUrlSpaces, SameResultAsRepeatedSearchFromTheStart) {
  // Every text of up to seven characters over the characters that matter.
  const char alphabet[] = {'%', '2', '0', 'a'};
  for (int length = 0; length <= 7; ++length) {
    // Texts of length L number 4^L, so lengths 0 through 7 give 21845 texts in all.
    int total = 1;
    for (int i = 0; i < length; ++i) total *= 4;
    for (int n = 0; n < total; ++n) {
      std::string text;
      // n is read as base-4 digits, least significant first, each digit choosing a character. For
      // example, n = 6 with length 2 gives digits 2 then 1, which is "02".
      for (int i = 0, v = n; i < length; ++i, v /= 4) text += alphabet[v % 4];
      std::string decoded = text;
      DecodeUrlSpaces(decoded);
      ASSERT_EQ(decoded, DecodeUrlSpacesByRepeatedSearch(text)) << text;
    }
  }
}

}  // namespace
