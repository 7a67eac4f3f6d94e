/*
 * Tests that load a Library from XML text and read the resulting tree back: Cabinets, their
 * Drawers and the Sections inside them. Each test feeds text through Load or LoadFromText, then
 * checks names, attributes, uids and links through Outline, Cabinet and Section, and checks the
 * shared link manager links_. A load replaces the tree and links of the load before it. The
 * fixture installs the link manager before it builds the Library and removes it after deleting the
 * Library. The sink subclasses re-enter the Library from inside a progress step, to show that the
 * load notices and stops.
 */
#include "library/library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/book.h"
#include "library/chapter.h"
#include "library/link.h"
#include "library/page.h"
#include "library_fixture.h"
#include "recording_sink.h"
#include "platform/progress_sink.h"
#include "support/test_profile.h"

namespace {

// A Library under a desktop root, with the link manager the Sections take their links from.
class LibraryTest : public library_test::LibraryFixture {
 protected:
  // The size is the whole string, so embedded NULs and any bytes after them reach LoadFromText.
  // The fixed path lets tests check that GetPath keeps it.
  bool Load(const std::string& bytes, CQV_ProgressSink* sink = nullptr) {
    return library_->LoadFromText(bytes.data(), bytes.size(), sink, "/home/u/My Lib.bvl");
  }
  CQVO_BaseObject* Cabinet(int i) const { return library_->GetChildAt(i); }
  // The dynamic_cast result is not checked, so only call this for an existing Cabinet that is a
  // Book. The arguments are the Drawer index, then the Section index within that Drawer.
  CQVO_Page* Section(int c, int d, int s) const {
    return dynamic_cast<CQVO_Book*>(Cabinet(c))->GetSection(d, s);
  }

  // Names of the tree, one line per object, indented by level.
  std::string Outline() const {
    std::string out;
    for (const CQVO_BaseObject* cabinet : library_->GetChildren()) {
      out += cabinet->GetName() + "\n";
      for (const CQVO_BaseObject* drawer : cabinet->GetChildren()) {
        out += " " + drawer->GetName() + "\n";
        for (const CQVO_BaseObject* section : drawer->GetChildren()) {
          const CQVO_Link* link = static_cast<const CQVO_Page*>(section)->GetLink();
          out += "  " + section->GetName() + " " + (link ? link->GetAddress() : "-") + "\n";
        }
      }
    }
    return out;
  }
};

// The first BOOK carries every attribute, including malformed colors. The second BOOK has none, so
// it shows the defaults. The four PAGEs cover a full LINK, SCRIPT before PAGEURL, no LINK at all,
// and an empty PAGEURL.
const char kSample[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<LIBRARY>\r\n"
    " <BOOK name=\"News\" object_uid=\"0123456789ABCDEF0123456789ABCDEF\" caption=\"The News\""
    " tooltip=\"Daily\" clr_fg=\"FF0000\" clr_bg=\"zz\" clr_bgsel=\"0xff\" clr_fgsel=\"-1\""
    " clr_flyby=\"  a0b0c0junk\" image_pos=\"TOP\">\r\n"
    "  <CHAPTER name=\"World\">\r\n"
    "   <PAGE name=\"Front\"><LINK><PAGEURL>http://news.test/</PAGEURL>"
    "<SCRIPT>javascript:go()</SCRIPT><FRAMES>a\r\nb</FRAMES></LINK></PAGE>\r\n"
    "   <PAGE name=\"Swapped\"><LINK><SCRIPT>javascript:x()</SCRIPT>"
    "<PAGEURL>http://swap.test/</PAGEURL></LINK></PAGE>\r\n"
    "   <PAGE name=\"Bare\"/>\r\n"
    "   <PAGE name=\"Empty\"><LINK><PAGEURL></PAGEURL></LINK></PAGE>\r\n"
    "  </CHAPTER>\r\n"
    " </BOOK>\r\n"
    " <BOOK/>\r\n"
    "</LIBRARY>\r\n";

TEST_F(LibraryTest, ReadsTheTreeAttributesAndLinks) {
  ASSERT_TRUE(Load(kSample));
  // The attribute-less BOOK takes the default name "Cabinet". Bare and Empty both resolve to
  // about:blank.
  EXPECT_EQ(Outline(),
            "News\n World\n  Front http://news.test/\n  Swapped http://swap.test/\n"
            "  Bare about:blank\n  Empty about:blank\nCabinet\n");
  EXPECT_EQ(library_->GetPath(), "/home/u/My Lib.bvl");

  const CQVO_BaseObject* news = Cabinet(0);
  EXPECT_EQ(news->GetTypeCode(), QVO_TYPE_CABINET);
  EXPECT_EQ(news->GetCaption(), "The News");
  EXPECT_EQ(news->GetTooltip(), "Daily");
  EXPECT_EQ(news->GetUid().ToString(), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(news->GetColor(QVO_COLOR_TEXT), 0xFF0000u);  // blue, in COLORREF order
  // "zz" has no hex digit, "0xff" takes the prefix, "-1" becomes all ones, and leading spaces and
  // trailing junk are skipped; the last test in this file checks the same cases directly.
  EXPECT_EQ(news->GetColor(QVO_COLOR_BACKGROUND), kQvoColorNotSet);
  EXPECT_EQ(news->GetColor(QVO_COLOR_SELECTED_BACKGROUND), 0xFFu);
  EXPECT_EQ(news->GetColor(QVO_COLOR_SELECTED_TEXT), 0xFFFFFFFFu);
  EXPECT_EQ(news->GetColor(QVO_COLOR_FLYBY_TEXT), 0xA0B0C0u);
  EXPECT_EQ(news->GetImagePos(), QVO_IMAGE_TOP);

  const CQVO_Link* front = Section(0, 0, 0)->GetLink();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->GetScript(), "javascript:go()");
  EXPECT_EQ(front->GetFrames(), "a\r\nb");
  // SCRIPT before PAGEURL: the script is searched after the address and so is not found.
  EXPECT_EQ(Section(0, 0, 1)->GetLink()->GetScript(), "");
  EXPECT_EQ(Section(0, 0, 2)->GetLink()->GetFrames(), "");
  // Both blank pages share one link.
  EXPECT_EQ(Section(0, 0, 2)->GetLink(), Section(0, 0, 3)->GetLink());

  // Nothing carries over from one element to the next through the reused templates.
  const CQVO_BaseObject* world = news->GetChildAt(0);
  // The Drawer read right after News gets default caption, tooltip, color and image position, not
  // News's values.
  EXPECT_EQ(world->GetCaption(), "Drawer");
  EXPECT_EQ(world->GetTooltip(), "Drawer");
  EXPECT_EQ(world->GetColor(QVO_COLOR_TEXT), kQvoColorNotSet);
  EXPECT_EQ(world->GetImagePos(), QVO_IMAGE_NONE);
  const CQVO_BaseObject* plain = Cabinet(1);
  EXPECT_EQ(plain->GetCaption(), "Cabinet");
  EXPECT_EQ(plain->GetTooltip(), "Cabinet");
  // With no object_uid, a Cabinet still gets a generated uid that is nonzero and differs from the
  // one read.
  EXPECT_FALSE(plain->GetUid().IsZero());
  EXPECT_NE(plain->GetUid(), news->GetUid());
  EXPECT_EQ(Section(0, 0, 0)->GetCaption(), "Section");
}

TEST_F(LibraryTest, UidsAreKeptOnlyWhenExactlyThirtyTwoHexDigitsAndNotZero) {
  const std::string valid = "FFFFFFECFFFFFFFFFFFFFFFFFFFFFFFF";
  // In order: valid, 31 digits, 33 digits, all zeros, a non-hex first digit, and empty. Only the
  // first should be kept.
  const std::string uids[] = {
      valid, valid.substr(1), valid + "F", std::string(32, '0'), "G" + valid.substr(1), ""};
  std::string xml = "<LIBRARY><BOOK><CHAPTER>";
  for (const std::string& uid : uids) xml += "<PAGE object_uid=\"" + uid + "\"/>";
  xml += "<PAGE object_uid=\"" + valid + "\"/></CHAPTER></BOOK></LIBRARY>";
  ASSERT_TRUE(Load(xml));
  const CQVO_BaseObject* drawer = Cabinet(0)->GetChildAt(0);
  // Six uids from the list plus the final repeat of the valid one.
  ASSERT_EQ(drawer->GetChildCount(), 7);
  EXPECT_EQ(drawer->GetChildAt(0)->GetUid().ToString(), valid);
  // Each rejected uid is replaced by a generated one, which must be neither zero nor the valid
  // value.
  for (int i = 1; i < 6; ++i) {
    const ObjectUid& id = drawer->GetChildAt(i)->GetUid();
    EXPECT_FALSE(id.IsZero()) << i;
    EXPECT_NE(id.ToString(), valid) << i;
  }
  // The same uid twice gives two Sections with that uid.
  EXPECT_EQ(drawer->GetChildAt(6)->GetUid().ToString(), valid);
}

TEST_F(LibraryTest, EqualNamesAreMadeUniqueAndCaptionsFollow) {
  ASSERT_TRUE(
      Load("<LIBRARY><BOOK name=\"X\" caption=\"Own\"/><BOOK name=\"x\" caption=\"Own\"/>"
           "<BOOK name=\"X\"/></LIBRARY>"));
  // Names compare without case, so "x" clashes with "X". Each clash gets the next number, which
  // gives "(1)" and then "(2)".
  EXPECT_EQ(Outline(), "X\nx(1)\nX(2)\n");
  EXPECT_EQ(Cabinet(0)->GetCaption(), "Own");
  // The clash is resolved after the attributes were read, and the follow flags are still set.
  EXPECT_EQ(Cabinet(1)->GetCaption(), "x(1)");
  EXPECT_EQ(Cabinet(1)->GetTooltip(), "x(1)");
}

TEST_F(LibraryTest, ElementsBeyondTheLimitsArePassedOverWithTheirContent) {
  std::string xml = "<LIBRARY>";
  // Every Cabinet has the same name, so the loop fills the Library to its limit. The extra BOOK
  // and its CHAPTER must then be skipped.
  for (int i = 0; i < CQVO_Library::kMaxCabinets; ++i) xml += "<BOOK name=\"c\"/>";
  xml += "<BOOK name=\"extra\"><CHAPTER name=\"lost\"/></BOOK></LIBRARY>";
  ASSERT_TRUE(Load(xml));
  EXPECT_EQ(library_->GetChildCount(), CQVO_Library::kMaxCabinets);
  EXPECT_EQ(library_->FindChildByName("extra"), nullptr);
  // Duplicate numbering follows the position, so the Cabinet at index 1023 is "c(1023)".
  EXPECT_EQ(Cabinet(1023)->GetName(), "c(1023)");
  EXPECT_FALSE(CQVO_Library::CanAddChild(library_));

  std::string drawers = "<LIBRARY><BOOK>";
  // Thirty-one Drawers each hold a linked Section; the test expects only the first thirty to be
  // kept.
  for (int i = 0; i < 31; ++i) {
    const std::string n = std::to_string(i);
    drawers += "<CHAPTER name=\"d" + n + "\"><PAGE><LINK><PAGEURL>http://d" + n +
               "/</PAGEURL></LINK></PAGE></CHAPTER>";
  }
  drawers += "</BOOK><BOOK><CHAPTER>";
  // Thirty-one Sections in one Drawer, of which thirty are expected to be kept.
  for (int i = 0; i < 31; ++i) drawers += "<PAGE name=\"s" + std::to_string(i) + "\"/>";
  drawers += "</CHAPTER></BOOK></LIBRARY>";
  ASSERT_TRUE(Load(drawers));
  ASSERT_EQ(library_->GetChildCount(), 2);
  EXPECT_EQ(Cabinet(0)->GetChildCount(), 30);
  EXPECT_EQ(Cabinet(0)->GetChildAt(29)->GetName(), "d29");
  EXPECT_EQ(Cabinet(1)->GetChildAt(0)->GetChildCount(), 30);
  EXPECT_EQ(Section(1, 0, 29)->GetName(), "s29");
  // The Section inside the refused Drawer made no link: 30 addresses and the blank page.
  EXPECT_EQ(links_.GetAddressLinks().size(), 31u);
  EXPECT_EQ(links_.FindAddressLink("http://d30/"), nullptr);
}

TEST_F(LibraryTest, TextsThatDoNotParseOrHaveAnotherRootGiveNoCabinets) {
  // In order: empty text, non-XML, an unclosed BOOK, a wrong root, and an unterminated root. Each
  // one is loaded after kSample, to show that the earlier tree and links are dropped while the
  // call still returns true and the path is kept.
  const std::string texts[] = {"", "not xml", "<LIBRARY><BOOK></LIBRARY>", "<OTHER><BOOK/></OTHER>",
                               "<LIBRARY>" + std::string(300, 'x')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(Load(kSample));
    EXPECT_TRUE(Load(text));
    EXPECT_EQ(library_->GetChildCount(), 0);
    EXPECT_EQ(library_->GetPath(), "/home/u/My Lib.bvl");
    EXPECT_TRUE(links_.GetAddressLinks().empty());
  }
  // Null data is the one case here where the load reports failure.
  EXPECT_FALSE(library_->LoadFromText(nullptr, 10, nullptr, "x"));
}

TEST_F(LibraryTest, NoImageIsTakenFromTheXml) {
  ASSERT_TRUE(
      Load("<LIBRARY><BOOK tooltip=\"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\" "
           "image=\"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\"/></LIBRARY>"));
  // A 32-hex-digit image attribute, beside a tooltip with the same value, still leaves the Cabinet
  // without an image.
  EXPECT_FALSE(Cabinet(0)->HasImage());
}

TEST_F(LibraryTest, EightBitTextIsUtf8WhenValidElseWindows1252) {
  // Not valid UTF-8, so the whole text is Windows-1252: 0xE9 is é, 0xC9 É and 0x80 the euro.
  ASSERT_TRUE(
      Load("<LIBRARY><BOOK name=\"Caf\xE9 \x80\"/><BOOK name=\"caf\xC9 \x80\"/></LIBRARY>"));
  // The names differ only in case, so the second is numbered.
  EXPECT_EQ(Outline(), "Caf\xC3\xA9 \xE2\x82\xAC\ncaf\xC3\x89 \xE2\x82\xAC(1)\n");
  // Text that is already valid UTF-8 passes through unchanged, and the case-blind name comparison
  // also covers the accented pair.
  ASSERT_TRUE(Load("<LIBRARY><BOOK name=\"Caf\xC3\xA9\"/><BOOK name=\"CAF\xC3\x89\"/></LIBRARY>"));
  EXPECT_EQ(Outline(), "Caf\xC3\xA9\nCAF\xC3\x89(1)\n");
}

TEST_F(LibraryTest, TheTextEndsAtItsFirstNulOrItsSize) {
  const std::string text = std::string("<LIBRARY><BOOK name=\"A\"/></LIBRARY>") + '\0' + "junk";
  // The size covers the NUL and "junk", but parsing ends at the NUL.
  ASSERT_TRUE(library_->LoadFromText(text.data(), text.size(), nullptr, "p"));
  EXPECT_EQ(Outline(), "A\n");
  // A size that cuts the text short leaves it unparsable: no Cabinets, and no read beyond.
  auto cut = std::make_unique<char[]>(20);
  std::memcpy(cut.get(), text.data(), 20);
  ASSERT_TRUE(library_->LoadFromText(cut.get(), 20, nullptr, "p"));
  EXPECT_EQ(library_->GetChildCount(), 0);
}

TEST_F(LibraryTest, Utf16TextGivesTheSameTreeAsItsEightBitForm) {
  const std::string utf8 =
      "<LIBRARY><BOOK name=\"Caf\xC3\xA9\"><CHAPTER name=\"\xF0\x9F\x98\x80\">"
      "<PAGE><LINK><PAGEURL>http://u.test/</PAGEURL></LINK></PAGE>"
      "</CHAPTER></BOOK></LIBRARY>";
  ASSERT_TRUE(Load(utf8));
  const std::string expected = Outline();
  // The same text as UTF-16LE, by hand: BMP characters as one unit, the emoji as a pair.
  std::string utf16 = "\xFF\xFE";
  // Appends one 16-bit unit, low byte first.
  auto unit = [&](unsigned u) {
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      unit(c);
      i += 1;
    } else if (c == 0xC3) {
      // Only two-byte sequences with lead byte C3 occur here, which covers U+00C0 to U+00FF. For
      // example, C3 A9 gives 0xC0 | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9.
      unit(0xC0 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      i += 2;
    } else {  // the one four-byte character, U+1F600
      // For U+1F600, 0x1F600 - 0x10000 = 0xF600. The high unit is 0xD800 + (0xF600 >> 10) =
      // 0xD83D, and the low unit is 0xDC00 + (0xF600 & 0x3FF) = 0xDE00.
      unit(0xD83D);
      unit(0xDE00);
      i += 4;
    }
  }
  // A zero unit ends the text, so the tail and the odd byte after it must not change the tree.
  std::string with_tail = utf16 + std::string("\0\0", 2) + "<junk";
  with_tail += '\x41';  // an odd final byte
  ASSERT_TRUE(Load(with_tail));
  EXPECT_EQ(Outline(), expected);
  // An odd final byte without a NUL unit is dropped too.
  ASSERT_TRUE(Load(utf16 + "\x41"));
  EXPECT_EQ(Outline(), expected);
}

TEST_F(LibraryTest, TheEmptyLibrary) {
  ASSERT_TRUE(Load(kSample));
  // Replaces the loaded tree with a single Cabinet, Drawer and Section, clears the path, and
  // leaves only the blank-page link.
  ASSERT_TRUE(library_->LoadEmptyLibrary(nullptr));
  EXPECT_EQ(Outline(), "Empty\n Default\n  Home about:blank\n");
  EXPECT_EQ(library_->GetPath(), "");
  EXPECT_EQ(Cabinet(0)->GetTooltip(), "Empty Library");
  EXPECT_EQ(Cabinet(0)->GetChildAt(0)->GetTooltip(), "Default Chapter");
  EXPECT_EQ(Section(0, 0, 0)->GetTooltip(), "Home Page");
  EXPECT_FALSE(Section(0, 0, 0)->GetUid().IsZero());
  EXPECT_EQ(links_.GetAddressLinks().size(), 1u);
}

TEST_F(LibraryTest, AttachingToTheRootAddsTheDefaultCabinetOnce) {
  CQVO_BaseObject desktop;
  // Built without a root, so it has no children until AttachToRoot adds the default Private
  // Cabinet.
  auto fresh = std::make_unique<CQVO_Library>();
  EXPECT_EQ(fresh->GetName(), "Library");
  EXPECT_EQ(fresh->GetTypeCode(), QVO_TYPE_LIBRARY);
  ASSERT_TRUE(fresh->AttachToRoot(&desktop));
  EXPECT_EQ(fresh->GetParentObject(), &desktop);
  ASSERT_EQ(fresh->GetChildCount(), 1);
  const CQVO_BaseObject* cabinet = fresh->GetChildAt(0);
  EXPECT_EQ(cabinet->GetName(), "Private");
  EXPECT_EQ(cabinet->GetCaption(), "Private");
  EXPECT_EQ(cabinet->GetTooltip(), "My Private Cabinet");
  ASSERT_EQ(cabinet->GetChildCount(), 1);
  EXPECT_EQ(cabinet->GetChildAt(0)->GetName(), "System");
  EXPECT_EQ(cabinet->GetChildAt(0)->GetTooltip(), "System");
  ASSERT_EQ(cabinet->GetChildAt(0)->GetChildCount(), 1);
  const auto* section = static_cast<const CQVO_Page*>(cabinet->GetChildAt(0)->GetChildAt(0));
  // The default Section has an empty name and no link, unlike the blank Section of
  // LoadEmptyLibrary.
  EXPECT_EQ(section->GetName(), "");
  EXPECT_EQ(section->GetLink(), nullptr);
  // The default Cabinet already exists, so this call reports success without adding another.
  EXPECT_TRUE(fresh->EnsureDefaultCabinet());
  EXPECT_EQ(fresh->GetChildCount(), 1);
  // Attaching to a null root still reports success.
  EXPECT_TRUE(CQVO_Library().AttachToRoot(nullptr));
}

TEST_F(LibraryTest, ProgressIsReportedWhileLoadingAndUnloading) {
  RecordingSink sink;
  ASSERT_TRUE(Load(kSample, &sink));
  EXPECT_EQ(sink.title, "Creating Library Objects...");
  // 2 Cabinets, 1 Drawer and 4 Sections.
  EXPECT_EQ(sink.high, 7);
  EXPECT_EQ(sink.max_pos, 7);
  ASSERT_EQ(sink.formats.size(), 2u);
  EXPECT_EQ(sink.formats[0], "Created %d objects from 7");
  EXPECT_EQ(sink.formats[1], "");
  EXPECT_EQ(sink.count_step, 10);
  EXPECT_EQ(sink.bar_resets, (std::vector<bool>{true, false}));
  EXPECT_EQ(sink.status, (std::vector<std::string>{"Populating library"}));

  RecordingSink unload;
  // Unloading reports one step per Cabinet, here 2, and also clears the path and every address
  // link.
  library_->UnloadAll(&unload);
  EXPECT_EQ(library_->GetChildCount(), 0);
  EXPECT_EQ(library_->GetPath(), "");
  EXPECT_EQ(unload.high, 2);
  EXPECT_EQ(unload.max_pos, 2);
  EXPECT_EQ(unload.status, (std::vector<std::string>{"Unloading Libraries", ""}));
  EXPECT_TRUE(links_.GetAddressLinks().empty());
}

// A progress sink whose step at `at` empties the Library, as a command let through by the
// progress display could.
class UnloadingSink : public RecordingSink {
 public:
  UnloadingSink(CQVO_Library* library, int at) : library_(library), at_(at) {}
  // Returns true, so the load cannot learn of the unload from this return value and must detect
  // the emptied Library itself.
  bool SetPos(int p) override {
    RecordingSink::SetPos(p);
    if (p == at_) library_->UnloadAll(nullptr);
    return true;
  }

 private:
  CQVO_Library* library_;
  int at_;
};

TEST_F(LibraryTest, ALoadStopsWhenAProgressStepEmptiesTheLibrary) {
  // Steps: 1 the first Cabinet, 2 its Drawer, 3 and 4 its Sections, 5 the second Cabinet.
  for (int at : {1, 2, 3}) {
    SCOPED_TRACE(at);
    UnloadingSink sink(library_, at);
    ASSERT_TRUE(Load(kSample, &sink));
    EXPECT_EQ(library_->GetChildCount(), 0);
    EXPECT_EQ(sink.max_pos, at);
    EXPECT_TRUE(links_.GetAddressLinks().empty());
  }
}

// A progress sink whose every step loads another Library into the one being loaded, as a load
// started by a command let through by the progress display would. It notes the tree it finds
// at each step before replacing it.
class ReplacingSink : public RecordingSink {
 public:
  ReplacingSink(CQVO_Library* library, std::string replacement,
                std::function<std::string()> outline)
      : library_(library), replacement_(std::move(replacement)), outline_(std::move(outline)) {}
  // Records the tree as it stands before each replacement, so the test can see whether the
  // interrupted load kept adding to the new tree.
  bool SetPos(int p) override {
    RecordingSink::SetPos(p);
    found.push_back(outline_());
    library_->LoadXml(replacement_, nullptr);
    return true;
  }

  std::vector<std::string> found;

 private:
  CQVO_Library* library_;
  std::string replacement_;
  std::function<std::string()> outline_;
};

TEST_F(LibraryTest, ALoadStopsWhenAProgressStepReplacesTheLibrary) {
  // The replacement has the shape of the Library being loaded, so that its Cabinet and Drawer
  // are made in the memory the ones being filled gave back.
  const std::string replacement =
      "<LIBRARY><BOOK name=\"New\"><CHAPTER name=\"NewDrawer\">"
      "<PAGE name=\"NewSection\"><LINK><PAGEURL>http://new.test/</PAGEURL></LINK></PAGE>"
      "</CHAPTER></BOOK></LIBRARY>";
  // Loaded once up front, so the test knows exactly what the replaced tree should look like.
  ASSERT_TRUE(library_->LoadXml(replacement, nullptr));
  const std::string replaced = Outline();

  ReplacingSink sink(library_, replacement, [this] { return Outline(); });
  ASSERT_TRUE(Load(kSample, &sink));
  EXPECT_EQ(Outline(), replaced);
  // The first step replaced the Library; the load went no further.
  EXPECT_EQ(sink.max_pos, 1);
  ASSERT_FALSE(sink.found.empty());
  // found[0] is the partial kSample tree, seen before the first replacement. Any later entry must
  // be the replacement tree unchanged.
  for (std::size_t step = 1; step < sink.found.size(); ++step) {
    EXPECT_EQ(sink.found[step], replaced) << "the interrupted load added to the new tree";
  }
  // Only the replacement's address is left, because the links from kSample went with the replaced
  // tree.
  EXPECT_EQ(links_.GetAddressLinks().size(), 1u);
}

TEST_F(LibraryTest, CabinetViewersAndSectionLookup) {
  ASSERT_TRUE(
      Load("<LIBRARY><BOOK><CHAPTER><PAGE name=\"a\"/><PAGE name=\"b\"/></CHAPTER>"
           "<CHAPTER/><CHAPTER><PAGE name=\"c\"/></CHAPTER></BOOK></LIBRARY>"));
  auto* cabinet = dynamic_cast<CQVO_Book*>(Cabinet(0));
  ASSERT_NE(cabinet, nullptr);
  int drawer = -1, section = -1;
  EXPECT_TRUE(cabinet->FindSectionByIndex(0, 2, &drawer, &section));
  EXPECT_EQ(drawer, 2);
  EXPECT_EQ(section, 0);
  EXPECT_TRUE(cabinet->FindSectionByIndex(5, 6, &drawer, &section));
  EXPECT_EQ(drawer, 0);
  EXPECT_EQ(section, 1);
  EXPECT_FALSE(cabinet->FindSectionByIndex(0, 3, &drawer, &section));
  EXPECT_EQ(cabinet->GetSection(2, 0)->GetName(), "c");
  // The middle CHAPTER is empty, so asking for its first Section gives null.
  EXPECT_EQ(cabinet->GetSection(1, 0), nullptr);
  EXPECT_EQ(cabinet->GetSection(0, 0)->GetCabinet(), cabinet);

  int view_a = 0, view_b = 0;
  // AddViewer returns the count after adding. RemoveViewer returns the count that remains, or -1
  // for a viewer that is not registered.
  EXPECT_EQ(cabinet->AddViewer(&view_a), 1);
  EXPECT_EQ(cabinet->AddViewer(&view_b), 2);
  EXPECT_EQ(cabinet->RemoveViewer(&view_a), 1);
  EXPECT_EQ(cabinet->RemoveViewer(&view_a), -1);
}

TEST(ColorAndImagePosAttributes, ReadAsTheFormatSays) {
  struct Case {
    const char* text;
    std::uint32_t color;
  } const colors[] = {{"FF0000", 0xFF0000u},
                      {"ff", 0xFFu},
                      {"0x1A", 0x1Au},
                      {" 10 ", 0x10u},
                      {"12zz", 0x12u},
                      {"FFFFFFFF", 0xFFFFFFFFu},
                      {"100000000", kQvoColorNotSet},
                      {"-1", 0xFFFFFFFFu},
                      {"", kQvoColorNotSet},
                      {"zz", kQvoColorNotSet},
                      {"0x", 0u}};
  // Hex with an optional 0x prefix and surrounding spaces, read up to the first non-hex character.
  // A value beyond 32 bits, or one with no digits, gives kQvoColorNotSet, but a bare "0x" gives 0
  // and "-1" gives all ones.
  for (const Case& c : colors) EXPECT_EQ(ParseColorAttribute(c.text), c.color) << c.text;
  // Matching ignores case. An unknown or empty value gives QVO_IMAGE_NONE.
  EXPECT_EQ(ParseImagePos("left"), QVO_IMAGE_LEFT);
  EXPECT_EQ(ParseImagePos("RIGHT"), QVO_IMAGE_RIGHT);
  EXPECT_EQ(ParseImagePos("Bottom"), QVO_IMAGE_BOTTOM);
  EXPECT_EQ(ParseImagePos("centre"), QVO_IMAGE_NONE);
  EXPECT_EQ(ParseImagePos(""), QVO_IMAGE_NONE);
}

}  // namespace
