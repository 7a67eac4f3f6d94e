/*
 * Checks CXmlDocument, which parses a text into an index of element positions and then reads and
 * edits that text through a cursor. Each test parses, moves the cursor with FindElement,
 * EnterElement, LeaveElement or FindChildElement, and reads names, attributes or data at the
 * current element or child. Failing parses are checked for their error text, the offset they
 * report and an index left empty. Editing tests compare the whole text after SetAttribute or
 * AddElement, and several then parse the result in a second document so the index kept through
 * edits is checked against a fresh one.
 */
#include "library/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The names of the children of the current element, in order, read through the cursor.
std::vector<std::string> ChildNames(CXmlDocument& doc) {
  // A null name matches any child, and each success moves the child cursor one sibling on, so the
  // loop ends at the first failure after the last child.
  std::vector<std::string> names;
  while (doc.FindChildElement(nullptr)) names.push_back(doc.GetElementName(doc.GetCurrentChild()));
  return names;
}

// Opens depth elements before closing any, so depth 2 gives <a><a></a></a> and the innermost a
// lies depth levels down; the parse table uses it to reach the nesting limit from both sides.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// One row of the parse table: label names the row in failure output, and ok is what both Parse and
// HasRoot must return.
struct ParseCase {
  const char* label;
  std::string text;
  bool ok;
  const char* error;  // expected error text when !ok
};

TEST(XmlDocumentParse, AcceptsAndRefusesAsTheGrammarSays) {
  // The DOCTYPE row holds ]> inside a quoted entity value, so it passes only if that quoted ]>
  // does not end the DOCTYPE; the two deepest rows show that 256 levels pass and 257 fail.
  const ParseCase cases[] = {
      {"empty child and data child", "<a><b/><c>x</c></a>", true, ""},
      {"declaration, comment, doctype before root",
       "<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<!DOCTYPE a [<!ENTITY e \"]>\">]>\r\n<a/>",
       true, ""},
      {"comment and text between children", "<a>text<!-- c --><b/>more<?pi x?><c/></a>", true, ""},
      {"cdata content skipped by the parser", "<a><![CDATA[<b></c>]]></a>", true, ""},
      {"end tag with further tokens", "<a><b></b x=\"1\" ></a>", true, ""},
      {"trailing text after the root is not examined", "<a/><<<<", true, ""},
      {"nothing at all", "", false, ""},
      {"no tag", "just text", false, "Element tag not found"},
      {"start tag without anything after it", "<a>", false, "End tag of a element not found"},
      {"text ends after '<'", "<", false, "Abrupt end within tag"},
      {"tag starts with a quote", "<\"a\"/>", false, "Tag starts with quote"},
      {"unterminated comment", "<!-- never closed <a/>", false, "Invalid Node"},
      {"unterminated declaration", "<?xml version", false, "Invalid Node"},
      {"text ends right after '<!'", "<!", false, "Invalid Node"},
      {"start tag without '>'", "<a x=\"1\"", false, "End of tag not found"},
      {"wrong end tag", "<a></b>", false, "End tag does not correspond to a"},
      {"end tag name compared with case", "<a></A>", false, "End tag does not correspond to a"},
      {"end tag never closed", "<a></a", false, "End tag not completed for element a"},
      {"first tag is an end tag", "</a><b/>", false, "Element tag not found"},
      {"256 levels deep", Nested(256), true, ""},
      {"257 levels deep", Nested(257), false, "Element a is nested too deeply"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.label);
    CXmlDocument doc;
    // HasRoot agrees with the parse result in every row, so a failed Parse leaves no root behind.
    EXPECT_EQ(doc.Parse(c.text), c.ok);
    EXPECT_EQ(doc.HasRoot(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(doc.GetError(), c.error);
      // A failed document holds no elements, so every read comes back empty.
      EXPECT_FALSE(doc.FindElement(nullptr));
      EXPECT_FALSE(doc.FindChildElement(nullptr));
      EXPECT_EQ(doc.GetAttribute("x"), "");
      // The count runs one above the elements held: in the limit test kMaxElements elements give
      // kMaxElements + 1, so 1 here means no element at all.
      EXPECT_EQ(doc.GetElementCount(), 1);
    }
  }
}

// Offsets count bytes from the start of the text. In the first row a is open at 0, but the
// innermost open element, b, starts at 5; in the third row the mismatched </c> starts at 7; with
// words no tag exists and the offset is 5, the text's length. A successful parse reports 0.
TEST(XmlDocumentParse, AFailureIsPlacedAtTheTagToMend) {
  const struct {
    const char* text;
    std::size_t at;
  } cases[] = {
      // An element the text ends in is named at its start tag, the innermost one first.
      {"<a>\n <b x='1'>\n text", 5}, {"<a>\n <b/>\n", 0}, {"<a>\n<b></c>\n</a>", 7},
      {"<a>\n<b x='1'\n", 4},        {"</a>", 0},         {"words", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CXmlDocument doc;
    EXPECT_FALSE(doc.Parse(c.text));
    EXPECT_EQ(doc.GetErrorOffset(), c.at);
  }
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<a/>"));
  EXPECT_EQ(doc.GetErrorOffset(), 0u);
}

// The cast picks the const char* overload; a null pointer parses like the empty text, which fails,
// and GetText stays empty.
TEST(XmlDocumentParse, NullTextIsEmpty) {
  CXmlDocument doc;
  EXPECT_FALSE(doc.Parse(static_cast<const char*>(nullptr)));
  EXPECT_EQ(doc.GetText(), "");
}

// Positions are byte offsets into the parsed text and each right edge is inclusive, as the substr
// of c from start_left through end_right shows: 8 through 15 of this 20-byte text.
TEST(XmlDocumentParse, IndexRecordsThePositionsOfEachElement) {
  const std::string text = "<a><b/>\n<c>x</c></a>";
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse(text));
  ASSERT_TRUE(doc.FindElement("a"));
  const int a = doc.GetCurrentElement();
  ASSERT_TRUE(doc.FindChildElement("b"));
  const XmlElementPos* b = doc.GetElementPos(doc.GetCurrentChild());
  ASSERT_NE(b, nullptr);
  // An empty element: end-tag left is its '/', end-tag right its '>'.
  EXPECT_EQ(b->start_left, 3);
  EXPECT_EQ(b->start_right, 6);
  EXPECT_EQ(b->end_left, 5);
  EXPECT_EQ(b->end_right, 6);
  EXPECT_EQ(b->parent, a);
  ASSERT_TRUE(doc.FindChildElement("c"));
  const XmlElementPos* c = doc.GetElementPos(doc.GetCurrentChild());
  EXPECT_EQ(text.substr(c->start_left, c->end_right - c->start_left + 1), "<c>x</c>");
  const XmlElementPos* pa = doc.GetElementPos(a);
  // For an element with content, end_left is the '<' of its end tag, here byte 16.
  EXPECT_EQ(text.substr(pa->end_left), "</a>");
}

TEST(XmlDocumentParse, TooManyElementsFailButTheLimitItselfParses) {
  // Each "<b/>" is one element; the root counts too.
  auto build = [](int children) {
    std::string text = "<a>";
    // Four bytes per child plus seven for <a> and </a>, so the appends never reallocate.
    text.reserve(static_cast<std::size_t>(children) * 4 + 8);
    for (int i = 0; i < children; ++i) text += "<b/>";
    return text + "</a>";
  };
  CXmlDocument doc;
  // kMaxElements - 1 children plus the root make exactly kMaxElements elements, which parses; one
  // child more fails, and the error names b, the element that crossed the limit.
  EXPECT_TRUE(doc.Parse(build(CXmlDocument::kMaxElements - 1)));
  EXPECT_EQ(doc.GetElementCount(), CXmlDocument::kMaxElements + 1);
  EXPECT_FALSE(doc.Parse(build(CXmlDocument::kMaxElements)));
  EXPECT_EQ(doc.GetError(), "Too many elements at element b");
}

// FindElement searches the siblings at the cursor's level, starting after the current one;
// EnterElement makes the current element's children that level, and LeaveElement returns to its
// parent. A second document keeps this walk apart from the cursor that ChildNames moved in the
// first.
TEST(XmlDocumentNavigation, FindEnterLeaveWalkTheTree) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<r><x id='1'><y/></x><z/><x id='2'/></r>"));
  ASSERT_TRUE(doc.FindElement("r"));
  EXPECT_EQ(ChildNames(doc), (std::vector<std::string>{"x", "z", "x"}));

  CXmlDocument walk;
  ASSERT_TRUE(walk.Parse("<r><x id='1'><y/></x><z/><x id='2'/></r>"));
  EXPECT_FALSE(walk.FindElement("nothere"));
  ASSERT_TRUE(walk.FindElement("r"));
  ASSERT_TRUE(walk.EnterElement());
  ASSERT_TRUE(walk.FindElement("x"));
  EXPECT_EQ(walk.GetAttribute("id"), "1");
  ASSERT_TRUE(walk.FindElement("x"));  // the next x, after the first
  EXPECT_EQ(walk.GetAttribute("id"), "2");
  EXPECT_FALSE(walk.FindElement("x"));
  EXPECT_EQ(walk.GetAttribute("id"), "2");  // a failed find moves nothing
  ASSERT_TRUE(walk.LeaveElement());
  EXPECT_EQ(walk.GetElementName(walk.GetCurrentElement()), "r");
  EXPECT_FALSE(walk.LeaveElement());  // r is the root: no parent
}

TEST(XmlDocumentNavigation, NameMatchingIsExactOrAPrefixFollowedByADelimiter) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<r><PAGE/><PAGEURL/></r>"));
  ASSERT_TRUE(doc.FindElement("r"));
  // The sibling PAGE is passed over: it is only a prefix of the query, and the query goes on with
  // U, not a delimiter.
  ASSERT_TRUE(doc.FindChildElement("PAGEURL"));
  EXPECT_EQ(doc.GetElementName(doc.GetCurrentChild()), "PAGEURL");
  CXmlDocument lower;
  ASSERT_TRUE(lower.Parse("<r><page/></r>"));
  ASSERT_TRUE(lower.FindElement("r"));
  EXPECT_FALSE(lower.FindChildElement("PAGE"));
  // A name that continues with a blank, '=', '/' or '[' still matches its first token.
  CXmlDocument prefix;
  ASSERT_TRUE(prefix.Parse("<r><a/></r>"));
  ASSERT_TRUE(prefix.FindElement("r"));
  EXPECT_TRUE(prefix.FindChildElement("a[1]"));
}

// One row of the attribute table: the start tag to parse, the attribute name asked for, and the
// decoded value expected, empty when nothing is found.
struct AttributeCase {
  const char* label;
  const char* text;
  const char* name;
  const char* value;
};

TEST(XmlDocumentAttributes, ReadAsTheTokenRulesSay) {
  const AttributeCase cases[] = {
      {"double quotes", "<a x=\"1\"/>", "x", "1"},
      {"single quotes", "<a x='v w'/>", "x", "v w"},
      {"blanks around '='", "<a  x \t=\n \"v\" />", "x", "v"},
      {"second attribute", "<a x=\"1\" y=\"2\"/>", "y", "2"},
      {"entities decoded", "<a x=\"&lt;&amp;&gt;&apos;&quot;\"/>", "x", "<&>'\""},
      {"unquoted value is never found", "<a x=1/>", "x", ""},
      {"absent", "<a x=\"1\"/>", "z", ""},
      {"names are case-sensitive", "<a X=\"1\"/>", "x", ""},
      // The '>' inside the value ends the start tag; the scan stays inside the tag, so the
      // value is cut there instead of running on into the content.
      {"'>' inside a quoted value", "<a x=\"p>q\" y=\"2\">z</a>", "x", "p"},
      {"nothing after the cut value is read", "<a x=\"p>q\" y=\"2\">z</a>", "y", ""},
      // Read past its '>', this tag would seem to hold the attribute y of the element after it.
      {"scan stays in its tag", "<r><a x=\"1>\"<b y=\"3\"/></a></r>", "y", ""},
      {"value cut at the tag's end", "<r><a x=\"1>\"<b y=\"3\"/></a></r>", "x", "1"},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.label);
    CXmlDocument doc;
    ASSERT_TRUE(doc.Parse(c.text));
    ASSERT_TRUE(doc.FindElement(nullptr));
    // Texts starting with <r> carry the attribute on the child a, so the cursor goes down into r
    // and onto a first; rfind at position 0 is a starts-with test.
    if (std::string(c.text).rfind("<r>", 0) == 0) {
      ASSERT_TRUE(doc.EnterElement());
      ASSERT_TRUE(doc.FindElement("a"));
    }
    EXPECT_EQ(doc.GetAttribute(c.name), c.value);
  }
}

// Parse sets no current element, so the attribute of a is out of reach until FindElement picks it.
TEST(XmlDocumentAttributes, NoAttributeWithoutACurrentElement) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<a x=\"1\"/>"));
  EXPECT_EQ(doc.GetAttribute("x"), "");
}

struct DataCase {
  const char* label;
  const char* text;
  const char* data;
};

TEST(XmlDocumentData, ElementDataDecodesOrKeepsCdata) {
  // Only the five named entities are decoded, so numeric references and a lone '&' come back as
  // written; a CDATA section after blanks comes back raw without its markers, and text mixed with
  // a child element gives no data.
  const DataCase cases[] = {
      {"plain", "<r><c>x</c></r>", "x"},
      {"white space kept", "<r><c> x y </c></r>", " x y "},
      {"five entities", "<r><c>&lt;&amp;&gt;&apos;&quot;</c></r>", "<&>'\""},
      {"numeric reference and lone '&' stay", "<r><c>&#65; & &amp</c></r>", "&#65; & &amp"},
      {"cdata returned raw after blanks", "<r><c>\r\n  <![CDATA[a&lt;<b>]]></c></r>", "a&lt;<b>"},
      {"element with children has no data", "<r><c>t<d/></c></r>", ""},
      {"empty element has no data", "<r><c/></r>", ""},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.label);
    CXmlDocument doc;
    ASSERT_TRUE(doc.Parse(c.text));
    // Right after Parse, FindChildElement reaches c below the root r without a FindElement first.
    ASSERT_TRUE(doc.FindChildElement("c"));
    EXPECT_EQ(doc.GetChildData(), c.data);
  }
}

TEST(XmlDocumentData, RootWithChildrenHasNoDataButItsChildDoes) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<a><b/><c>x</c></a>"));
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetElementData(doc.GetCurrentElement()), "");
  ASSERT_TRUE(doc.FindChildElement("c"));
  EXPECT_EQ(doc.GetChildData(), "x");
}

TEST(XmlDocumentEscaping, EscapeAndUnescapeRoundTrip) {
  EXPECT_EQ(CXmlDocument::EscapeText("a<b&c>d'e\"f", false), "a&lt;b&amp;c&gt;d'e\"f");
  // With true, EscapeText also escapes both quote marks, so the result fits inside a double-quoted
  // attribute; the round trip through Parse and GetAttribute returns the input, the non-ASCII
  // bytes included.
  EXPECT_EQ(CXmlDocument::EscapeText("a<b&c>d'e\"f", true), "a&lt;b&amp;c&gt;d&apos;e&quot;f");
  CXmlDocument doc;
  const std::string escaped = CXmlDocument::EscapeText("<é&'\">", true);
  ASSERT_TRUE(doc.Parse("<a v=\"" + escaped + "\"/>"));
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetAttribute("v"), "<é&'\">");
}

TEST(XmlDocumentEditing, SetAttributeAddsOrReplacesAndKeepsTheIndexInStep) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<r><a x=\"1\"/><b>t</b></r>"));
  ASSERT_TRUE(doc.FindChildElement("a"));
  const int a = doc.GetCurrentChild();
  // The replaced value is escaped on the way in, and the new attribute y goes after x and before
  // the /> of the empty element, as the expected text shows.
  ASSERT_TRUE(doc.SetAttribute(a, "x", "long & longer"));
  ASSERT_TRUE(doc.SetAttribute(a, "y", "2"));
  EXPECT_EQ(doc.GetText(), "<r><a x=\"long &amp; longer\" y=\"2\"/><b>t</b></r>");
  EXPECT_FALSE(doc.SetAttribute(0, "x", "1"));
  // The positions after the edit still hold: the next element and the root's end are found.
  ASSERT_TRUE(doc.FindChildElement("b"));
  EXPECT_EQ(doc.GetChildData(), "t");
  // This edit lengthens b's start tag by nine bytes; reading t again afterwards shows that b's
  // content positions moved with it.
  ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentChild(), "z", "<"));
  EXPECT_EQ(doc.GetChildData(), "t");
  CXmlDocument check;
  // A fresh parse must read back the decoded values, which checks the escaping SetAttribute wrote
  // from end to end.
  ASSERT_TRUE(check.Parse(doc.GetText()));
  ASSERT_TRUE(check.FindElement("r"));
  ASSERT_TRUE(check.EnterElement());
  ASSERT_TRUE(check.FindElement("a"));
  EXPECT_EQ(check.GetAttribute("x"), "long & longer");
  ASSERT_TRUE(check.FindElement("b"));
  EXPECT_EQ(check.GetAttribute("z"), "<");
}

TEST(XmlDocumentEditing, SetAttributeClosesAValueWhoseQuoteWasNeverClosed) {
  // The value runs to the tag's end but never takes the '/' of the empty element with it.
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<r><a x=\"1/><b/></r>"));
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetAttribute("x"), "1");
  // The value read was 1, cut before the '/' of />; the rewrite puts a closed quoted value there
  // and keeps the />, so b is still reachable and the text parses again.
  ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), "x", "new"));
  EXPECT_EQ(doc.GetText(), "<r><a x=\"new\"/><b/></r>");
  ASSERT_TRUE(doc.FindElement("b"));
  CXmlDocument check;
  ASSERT_TRUE(check.Parse(doc.GetText()));
}

TEST(XmlDocumentEditing, AddElementToAnEmptyParentOpensIt) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<p/>"));
  ASSERT_TRUE(doc.FindElement("p"));
  // A <p/> parent is rewritten into start and end tags; each new child goes on its own CRLF-ended
  // line before the end tag with its data escaped, and empty data gives an empty-element tag.
  ASSERT_TRUE(doc.AddElement("x", "a<b", true));
  EXPECT_EQ(doc.GetText(), "<p>\r\n<x>a&lt;b</x>\r\n</p>");
  // The child cursor rests on the element just added, so its decoded data reads back.
  EXPECT_EQ(doc.GetChildData(), "a<b");
  ASSERT_TRUE(doc.AddElement("y", "", true));
  EXPECT_EQ(doc.GetText(), "<p>\r\n<x>a&lt;b</x>\r\n<y/>\r\n</p>");
  // The text is still well formed and the index agrees with a fresh parse.
  CXmlDocument check;
  ASSERT_TRUE(check.Parse(doc.GetText()));
  ASSERT_TRUE(check.FindElement("p"));
  EXPECT_EQ(ChildNames(check), (std::vector<std::string>{"x", "y"}));
}

TEST(XmlDocumentEditing, AddElementAtTheDocumentLevelAllowsOneRoot) {
  CXmlDocument doc;
  // A text with a declaration and no element fails to parse, yet its text is kept for AddElement
  // to append to.
  EXPECT_FALSE(doc.Parse("<?xml version=\"1.0\"?>\r\n"));
  ASSERT_TRUE(doc.AddElement("L", "", false));
  EXPECT_EQ(doc.GetText(), "<?xml version=\"1.0\"?>\r\n<L/>\r\n");
  EXPECT_TRUE(doc.HasRoot());
  EXPECT_FALSE(doc.AddElement("M", "", false));
  ASSERT_TRUE(doc.AddElement("B", "", true));
  // B was added as a child of L; after EnterElement, C lands inside B, as the nested expected text
  // shows.
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.AddElement("C", "v", true));
  EXPECT_EQ(doc.GetText(), "<?xml version=\"1.0\"?>\r\n<L>\r\n<B>\r\n<C>v</C>\r\n</B>\r\n</L>\r\n");
  // With no current element, adding a child is refused.
  CXmlDocument none;
  EXPECT_FALSE(none.AddElement("x", "", true));
}

TEST(XmlDocumentEditing, AddElementIntoAParentWithStartAndEndTagsTogether) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.Parse("<p></p>"));
  ASSERT_TRUE(doc.FindElement("p"));
  // Start and end tags with nothing between them are split apart, with CRLFs around the new child,
  // giving the same layout as for an empty-element parent.
  ASSERT_TRUE(doc.AddElement("x", "", true));
  EXPECT_EQ(doc.GetText(), "<p>\r\n<x/>\r\n</p>");
}

}  // namespace
