/*
 * Checks the resource-string table: chosen ids must give exact texts, and a few more are checked
 * for a fragment only. The test also walks the table itself and checks that its ids rise strictly
 * and that each text is non-empty. Lookup must hand back each entry's own address, and ids absent
 * from the table must give null.
 */
#include "res/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// A failed lookup becomes "<missing>" rather than a null dereference, so it shows up as an
// ordinary text mismatch naming the id.
std::string TextOf(unsigned id) {
  const ResourceString* entry = FindResourceString(id);
  return entry ? std::string(entry->text) : std::string("<missing>");
}

struct Row {
  unsigned id;
  const char* text;
};

// Rows copied from the resource tables, chosen for what is easy to get wrong when the table
// is written out: line breaks, inner quotes (single and once conflicting), '&'
// mnemonics, printf-like placeholders, '|' filters and ids that share a text.
TEST(StringTableRows, TextsAreExact) {
  const Row rows[] = {
      {101, "Standard"},
      {128, "Brenvo\n\nPelrin\n\n\nBrenvo.Document\nBrenvo Document"},
      {714, "Brenvo Browser Window\n\nWEB_View\n\n\nWEB_View.Document\nWEB_View Document"},
      {16034, "Scroll Left"},
      {28000, "A&ddress:"},
      {32823, "Address\nAddress"},
      {43900, "Brenvo Warning"},
      {44010, "This Computer"},
      {44023, "This Computer"},
      {44039, "Remove Page-Tab:\n\"%s\" ?"},
      {44042,
       "HTML Files|*.htm;*.html|Text Files|*.txt|GIF Files|*.gif|JPEG Files|*.jpg;*.jpeg|AU "
       "Files|*.au|AIFF Files|*.aif;*.aiff|XBM Files|*.xbm|All Files|*.*||"},
      {44045, "Cancel \"Load Library\"?"},
      {44047, "%5d KBytes of %d KBytes read"},
      {44113,
       "Last loaded library \"%s\" not found at specified location!\n\nProgram starts without "
       "loading any library."},
      {44123,
       "Library file: \"%s\" can not be opened!\nError: %s.\nWould you like to remove this "
       "file from Recent Libraries list?"},
      {44158, "%s\n  Version:  %s,    Build:  %s\nfrom %s"},
      {44160,
       "Specified password is incorrect for this library. Please enter proper password or press "
       "\"Cancel\" button to abort load process!"},
      {44163, "Library file\"%s\" can not be loaded due to error:\n%s."},
      {44164,
       "Error by initializing encryption engine on this computer. For proper work of encryption "
       "engine you need full control to all subfolders and files in the directory:\n%s.\n\n"
       "Please change your permissions and start Brenvo again!"},
      {53100,
       "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
      {57344, "Brenvo"},
      {57645, "Close opened Sections in Drawer: \"%s\"?"},
      {57646, "Close Section: \"%s\" ?"},
      {61719, "Please enter a positive integer."},
  };
  for (const Row& row : rows) {
    // A std::string compared with a const char* compares contents; the streamed id names the
    // failing row.
    EXPECT_EQ(TextOf(row.id), row.text) << "string " << row.id;
  }
}

// Texts the tables name by id without giving a wording.
TEST(StringTableRows, TextsWrittenForIdsWithoutOne) {
  const Row rows[] = {
      {44027, "Sunday"},    {44028, "Monday"},   {44029, "Tuesday"},
      {44030, "Wednesday"}, {44031, "Thursday"}, {44032, "Friday"},
      {44033, "Saturday"},  {57345, "Ready"},    {16036, "Scroll Up"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TextOf(row.id), row.text) << "string " << row.id;
  }
  // The encryption failure names its code as eight hex digits; the web address is a link.
  EXPECT_NE(TextOf(44165).find("0x%08X"), std::string::npos);
  EXPECT_EQ(TextOf(44157).rfind("https://", 0), 0u);
}

TEST(StringTableLookup, SortedAndUniqueSoLookupFindsEveryEntry) {
  const auto table = ResourceStrings();
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(table.empty());
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) {
      // Strict less-than rejects duplicate ids as well as out-of-order ones: 44010 followed by
      // 44010 fails.
      EXPECT_LT(table[i - 1].id, table[i].id);
    }
    const ResourceString* found = FindResourceString(table[i].id);
    ASSERT_NE(found, nullptr) << table[i].id;
    // Comparing addresses, not texts, tells apart entries that share a text, such as 44010 and
    // 44023.
    EXPECT_EQ(found, &table[i]);
    EXPECT_FALSE(table[i].text.empty()) << table[i].id;
  }
}

TEST(StringTableLookup, UnknownIdsGiveNull) {
  // 44001 + 0x10000 is 109537, whose low 16 bits are 44001; 0xFFFFFFFFu is the largest 32-bit id.
  for (unsigned id : {0u, 1u, 100u, 102u, 44001u + 0x10000u, 44006u, 44117u, 65535u, 0xFFFFFFFFu}) {
    EXPECT_EQ(FindResourceString(id), nullptr) << id;
  }
}

}  // namespace
