#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The positions of one element inside the document text. The first four fields are byte
// offsets into the text. For an empty element (a start tag closed by "/>") the end-tag left is
// the '/' before the closing '>' and the end-tag right equals the start-tag right. While the
// element's content is being parsed, the end-tag left serves as the scan cursor.
struct XmlElementPos {
  std::int32_t start_left = 0;   // the '<' of the start tag
  std::int32_t start_right = 0;  // the '>' of the start tag
  std::int32_t end_left = 0;     // the '<' of the end tag (or the '/' of an empty element)
  std::int32_t end_right = 0;    // the '>' of the end tag
  std::int32_t parent = 0;
  std::int32_t first_child = 0;   // 0 = none
  std::int32_t next_sibling = 0;  // 0 = none
};

// One XML text and an index of the positions of its elements, built by one pass over the text.
// A cursor (parent, current element, current child) is moved with find, enter and leave, and
// attributes and element data are read through it. Edits splice the text and shift the stored
// positions; the text is never rebuilt from the index.
//
// The reader is deliberately loose (it reads what older Library writers produced) but bounded:
// nesting deeper than kMaxDepth levels or more than kMaxElements elements fail the parse, and
// an attribute scan never leaves the start tag it belongs to.
class CXmlDocument {
 public:
  static constexpr int kMaxDepth = 256;
  static constexpr int kMaxElements = 4000000;

  CXmlDocument() = default;
  virtual ~CXmlDocument() = default;

  // Stores the text and builds the index; true when a root element was parsed. A null text is
  // taken as empty. The cursor is reset to the document level.
  bool Parse(const char* text);
  bool Parse(std::string_view text);

  bool HasRoot() const;

  // Moves the current element to the next matching sibling (null or empty matches any).
  bool FindElement(const char* name = nullptr);
  // Moves the current child to the next matching child of the current element.
  bool FindChildElement(const char* name = nullptr);
  bool EnterElement();
  bool LeaveElement();

  // The value of the named attribute of the current element, entities decoded; empty when
  // absent.
  std::string GetAttribute(const char* name) const;
  bool SetAttribute(int element, const char* name, std::string_view value);

  std::string GetChildData() const;
  std::string GetElementData(int element) const;

  bool AddElement(const char* name, std::string_view value, bool as_child);

  std::string GetText() const { return m_strText; }
  const std::string& GetError() const { return m_strError; }

  static std::string EscapeText(std::string_view text, bool attribute);
  // Decodes the five predefined entity references in the text range [begin, end).
  std::string UnescapeText(std::size_t begin, std::size_t end) const;

  // The cursor, as indices into the element index (0 = none).
  int GetCurrentParent() const { return m_nParent; }
  int GetCurrentElement() const { return m_nElement; }
  int GetCurrentChild() const { return m_nChild; }
  // The name of an element (the first token after its '<'); empty for index 0 or out of range.
  std::string GetElementName(int element) const;
  // The record of an element, or null for an index outside the parsed elements.
  const XmlElementPos* GetElementPos(int element) const;
  // Number of element records in use, the document record included.
  int GetElementCount() const { return m_nNextFree; }

 private:
  struct Token {
    std::size_t begin = 0;  // first character of the token (inside the quotes for a string)
    std::size_t end = 0;    // one past its last character
    std::size_t next = 0;   // where scanning continues
    bool quoted = false;
    bool found = false;
    std::string_view View(const std::string& text) const {
      return std::string_view(text).substr(begin, end - begin);
    }
    bool Is(const std::string& text, char c) const {
      return found && !quoted && end == begin + 1 && text[begin] == c;
    }
  };

  Token NextToken(std::size_t pos, std::size_t limit) const;
  int TakeIndex();
  int ParseElement(int parent, int depth);
  int Fail(int index, const char* message, std::string_view name);
  bool SkipConstruct(std::size_t lt, std::size_t* after) const;
  int FindSibling(int parent, int after, const char* name) const;
  bool ElementNameMatches(int element, const char* name) const;
  // Finds the quoted value of an attribute of an element: [begin, end) between the quotes.
  bool FindAttribute(int element, const char* name, std::size_t* begin, std::size_t* end) const;
  void Shift(std::size_t from, std::int64_t delta);
  bool IsValid(int element) const { return element > 0 && element < m_nNextFree; }
  void Reset();

  std::string m_strText;
  std::string m_strError;
  std::vector<XmlElementPos> m_index;
  int m_nParent = 0;
  int m_nElement = 0;
  int m_nChild = 0;
  int m_nNextFree = 1;
  int m_nNodeType = 0;
};
