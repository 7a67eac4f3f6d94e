// Reading a Library text without copies: several attributes in one scan, element data as views,
// texts read where they stand, and the 8-bit text check that chooses between UTF-8 and
// Windows-1252.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "library/library.h"
#include "library/link.h"
#include "library/page.h"
#include "library/xml_document.h"
#include "library_fixture.h"
#include "platform/text_codec.h"

namespace {

// Start tags whose attributes are hard to read: the one-scan reader must give what the
// one-name reader gives for every name.
const char* const kTags[] = {
    "<a x=\"1\" y='2' z=\"3\"/>",
    "<a x=\"1\" x=\"2\"/>",
    "<a x=1 x=\"2\"/>",
    "<a x y=\"2\"/>",
    "<a y=\"x\" x=\"v\"/>",
    "<a x / \"v\" y=\"w\"/>",
    "<a y=\"1\" / x=\"2\"/>",
    "<a y=\"1\" ? x=\"2\"/>",
    "<a x[ = \"b\" x=\"c\"/>",
    "<a x=\"&lt;&amp;&gt;&apos;&quot;\" y=\"&amp\"/>",
    "<a x=\"p>q\" y=\"2\">z</a>",
    "<a x=\"unclosed/>",
    "<a =\"1\" x=\"2\"/>",
    "<a x=\"\" y=\"\"/>",
    "<a\r\n\tx\r\n=\r\n'1'\ty\t=\t\"2\"></a>",
    "<a>",
};

// Asked of every tag below: besides x, y and z, the empty name, a name ending in '[', the
// upper-case X, the element's own name and '='. The expected answer for each is whatever
// GetAttribute gives.
const char* const kNames[] = {"x", "y", "z", "", "x[", "X", "a", "="};

TEST(XmlDocumentRawAttributes, OneScanGivesWhatEachNameGivesAlone) {
  std::vector<std::string_view> names(std::begin(kNames), std::end(kNames));
  // More names than the scan keeps track of at once take the other path.
  std::vector<std::string> many;
  // Even i gives x0, x2 and so on, and odd i gives y, so y is asked 35 times; x is added last at
  // index 70, for 71 names in all.
  for (int i = 0; i < 70; ++i) many.push_back(i % 2 ? "y" : "x" + std::to_string(i));
  many.push_back("x");
  for (const char* tag : kTags) {
    SCOPED_TRACE(tag);
    std::string text = tag;
    // Tags with neither an end tag nor /> get </a> so they parse, so <a> becomes <a></a>; the
    // unclosed-quote tag already holds /> and is left as it is.
    if (text.find("</a>") == std::string::npos && text.find("/>") == std::string::npos) {
      text += "</a>";
    }
    CXmlDocument doc;
    ASSERT_TRUE(doc.Parse(text));
    ASSERT_TRUE(doc.FindElement("a"));
    std::vector<std::string_view> values(names.size());
    // Values come back as undecoded views, one per name in the same order; Unescaped decodes one
    // into storage where needed, so both paths are compared as decoded text.
    doc.GetRawAttributes(names.data(), names.size(), values.data());
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(kNames[i]);
      std::string storage;
      EXPECT_EQ(CXmlDocument::Unescaped(values[i], storage),
                doc.GetAttribute(std::string(names[i]).c_str()));
    }
    std::vector<std::string_view> many_names(many.begin(), many.end());
    std::vector<std::string_view> many_values(many.size());
    doc.GetRawAttributes(many_names.data(), many_names.size(), many_values.data());
    for (std::size_t i = 0; i < many.size(); ++i) {
      std::string storage;
      EXPECT_EQ(CXmlDocument::Unescaped(many_values[i], storage), doc.GetAttribute(many[i].c_str()))
          << many[i];
    }
  }
}

TEST(XmlDocumentRawAttributes, NothingWithoutACurrentElement) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<a x=\"1\"/>"));
  const std::string_view name = "x";
  std::string_view value = "stale";
  // Without a current element every value is cleared, so stale must not survive.
  doc.GetRawAttributes(&name, 1, &value);
  EXPECT_TRUE(value.empty());
}

TEST(XmlDocumentDataView, GivesWhatElementDataGivesAndCopiesOnlyToDecode) {
  struct Case {
    const char* text;
    bool decoded;
  };
  // The returned view points into storage only when decoding was asked for: the &#65; & &amp row
  // is copied even though nothing in it changes, and text mixed with a CDATA section is copied
  // too, while a lone CDATA section is returned in place.
  const Case cases[] = {
      {"<r><c>plain</c></r>", false},
      {"<r><c>a&amp;b</c></r>", true},
      {"<r><c>&#65; & &amp</c></r>", true},
      {"<r><c> <![CDATA[a&lt;<b>]]></c></r>", false},
      {"<r><c>x<![CDATA[&amp;]]></c></r>", true},
      {"<r><c>t<d/></c></r>", false},
      {"<r><c/></r>", false},
      {"<r><c></c></r>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CXmlDocument doc;
    ASSERT_TRUE(doc.Parse(c.text));
    ASSERT_TRUE(doc.FindChildElement("c"));
    std::string storage;
    const std::string_view view = doc.GetElementDataView(doc.GetCurrentChild(), storage);
    EXPECT_EQ(view, doc.GetChildData());
    EXPECT_EQ(!view.empty() && view.data() == storage.data(), c.decoded);
  }
  CXmlDocument doc;
  std::string storage = "stale";
  // With nothing parsed, index 5 names no element and the view is empty.
  EXPECT_TRUE(doc.GetElementDataView(5, storage).empty());
}

TEST(XmlDocumentBorrowed, ReadsTheCallersTextAndCopiesItBeforeAnEdit) {
  std::string text = "<r><c x=\"1\">data</c></r>";
  const std::string original = text;
  CXmlDocument doc;
  // ParseBorrowed keeps no copy, so text must outlive every read; the data view below points into
  // it.
  ASSERT_TRUE(doc.ParseBorrowed(text));
  ASSERT_TRUE(doc.FindChildElement("c"));
  std::string storage;
  const std::string_view data = doc.GetElementDataView(doc.GetCurrentChild(), storage);
  EXPECT_EQ(data, "data");
  // Read where it stands, not copied.
  EXPECT_GE(data.data(), text.data());
  EXPECT_LT(data.data(), text.data() + text.size());

  // A copy owns its text: it survives the caller's text changing.
  CXmlDocument copy = doc;
  ASSERT_TRUE(doc.EnterElement());
  // The first edit copies the text into doc before changing it, so the caller's string stays as it
  // was.
  ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), "x", "two"));
  EXPECT_EQ(text, original);
  EXPECT_EQ(doc.GetText(), "<r><c x=\"two\">data</c></r>");
  EXPECT_EQ(doc.GetAttribute("x"), "two");
  ASSERT_TRUE(doc.AddElement("d", "v", false));
  EXPECT_EQ(text, original);

  // The caller's text is overwritten in place with its size kept, which would show through any
  // document still reading it.
  text.assign(text.size(), '#');
  EXPECT_EQ(copy.GetText(), original);
  EXPECT_EQ(copy.GetChildData(), "data");
  CXmlDocument assigned;
  assigned = copy;
  // Reparsing the source after the assignment must leave the assigned document untouched.
  copy.Parse("<other/>");
  EXPECT_EQ(assigned.GetText(), original);
  EXPECT_EQ(assigned.GetChildData(), "data");

  // Parsing again replaces a borrowed text with an owned one and back.
  const std::string again = "<q/>";
  // The temporary dies at the end of the statement, so Parse must keep its own copy for GetText to
  // read.
  ASSERT_TRUE(doc.Parse(std::string("<p/>")));
  EXPECT_EQ(doc.GetText(), "<p/>");
  ASSERT_TRUE(doc.ParseBorrowed(again));
  EXPECT_EQ(doc.GetText(), again);
}

// A Library under a root, with a link manager, to compare two ways of loading one text.
class LibraryTextTest : public library_test::LibraryFixture {
 protected:
  // Every text of the tree that a load sets, one line per object.
  std::string Dump() const {
    std::string out;
    // Each object gives name|caption|tooltip after depth spaces; pages then add
    // |address|script|frames from their link, one line per object.
    auto line = [&](const CQVO_BaseObject* object, int depth) {
      out += std::string(depth, ' ') + object->GetName() + "|" + object->GetCaption() + "|" +
             object->GetTooltip();
    };
    for (const CQVO_BaseObject* cabinet : library_->GetChildren()) {
      line(cabinet, 0);
      out += "\n";
      for (const CQVO_BaseObject* drawer : cabinet->GetChildren()) {
        line(drawer, 1);
        out += "\n";
        for (const CQVO_BaseObject* section : drawer->GetChildren()) {
          line(section, 2);
          // Third-level objects are read as pages; the texts in these tests put only PAGE elements
          // there.
          const CQVO_Link* link = static_cast<const CQVO_Page*>(section)->GetLink();
          out +=
              "|" + link->GetAddress() + "|" + link->GetScript() + "|" + link->GetFrames() + "\n";
        }
      }
    }
    return out;
  }
};

TEST_F(LibraryTextTest, EightBitTextLoadsAsItsUtf8FormWhereverTheCharactersFall) {
  // Valid and invalid sequences, each tried at every offset from the start of an 8-byte word.
  const char* const sequences[] = {
      "\xC3\xA9",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\xC3\xA9\xE2\x82\xAC",
      "\xC0\xAF",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xE2\x82",
      "\x80",
      "\xC3\xA9\xA9",
      "\xF0\x9F\x98",
      "\xEF\xBF\xBF",
      "\xE0\x9F\xBF",
      "\xF5\x80\x80\x80",
      "\xC3",
  };
  // Each text is loaded twice: once converted with LibraryTextToUtf8 and given to LoadXml, then as
  // raw bytes to LoadFromText, and the two dumps must match. pad runs from 0 to 8, so the sequence
  // starts at every offset of an 8-byte word, and it appears in an attribute, a page name and a
  // URL text.
  for (const char* sequence : sequences) {
    for (int pad = 0; pad < 9; ++pad) {
      SCOPED_TRACE(testing::Message()
                   << "sequence " << testing::PrintToString(sequence) << " after " << pad);
      const std::string head = "<LIBRARY><BOOK name=\"" + std::string(pad, 'p');
      const std::string text = head + sequence + "\"><CHAPTER><PAGE name=\"" + sequence +
                               "\"><LINK><PAGEURL>http://" + sequence +
                               "/</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>";
      ASSERT_TRUE(library_->LoadXml(LibraryTextToUtf8(text), nullptr));
      const std::string expected = Dump();
      ASSERT_TRUE(library_->LoadFromText(text.data(), text.size(), nullptr, "p"));
      EXPECT_EQ(Dump(), expected);
    }
  }
}

TEST_F(LibraryTextTest, EntityReferencesAreDecodedInAttributesAndLinkTexts) {
  const std::string text =
      "<LIBRARY><BOOK name=\"Tom &amp; Jerry\" caption=\"&lt;b&gt;\" tooltip=\"&quot;q&apos;\">"
      "<CHAPTER name=\"  &amp;  \"><PAGE name=\"s\"><LINK>"
      "<PAGEURL>http://h/?a=1&amp;b=2</PAGEURL><SCRIPT>f(&quot;x&quot;)</SCRIPT>"
      "<FRAMES><![CDATA[a&amp;b]]></FRAMES></LINK></PAGE></CHAPTER></BOOK></LIBRARY>";
  ASSERT_TRUE(library_->LoadFromText(text.data(), text.size(), nullptr, "p"));
  // The drawer line is its one-space indent and the name &: the blanks around the entity are gone,
  // and caption and tooltip fall back to Drawer. The CDATA frames text keeps &amp; as written.
  EXPECT_EQ(Dump(),
            "Tom & Jerry|<b>|\"q'\n"
            " &|Drawer|Drawer\n"
            "  s|Section|Section|http://h/?a=1&b=2|f(\"x\")|a&amp;b\n");
}

}  // namespace
