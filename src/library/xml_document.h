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
  // A copy has its own text, even of a document that reads a borrowed one.
  CXmlDocument(const CXmlDocument& other);
  CXmlDocument& operator=(const CXmlDocument& other);
  virtual ~CXmlDocument() = default;

  // Stores the text and builds the index; true when a root element was parsed. A null text is
  // taken as empty. The cursor is reset to the document level.
  bool Parse(const char* text);
  bool Parse(std::string_view text);
  // The same, taking over the text without a copy.
  bool Parse(std::string&& text);
  // The same, reading the text where it is: the caller keeps it unchanged and alive until the
  // document is parsed again or destroyed. The first edit copies it into the document.
  bool ParseBorrowed(std::string_view text);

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
  // Reads several attributes of the current element in one scan of its start tag: values[i]
  // is what GetAttribute(names[i]) gives, except that entity references are left in place
  // (see Unescaped). The views point into the document text.
  void GetRawAttributes(const std::string_view* names, std::size_t count,
                        std::string_view* values) const;
  bool SetAttribute(int element, const char* name, std::string_view value);

  std::string GetChildData() const;
  std::string GetElementData(int element) const;
  // GetElementData without a copy where the text needs no decoding: a view into the document
  // text, or into `storage` when entity references were decoded.
  std::string_view GetElementDataView(int element, std::string& storage) const;

  bool AddElement(const char* name, std::string_view value, bool as_child);

  std::string GetText() const { return std::string(m_text); }
  const std::string& GetError() const { return m_strError; }
  // Where the last failed parse found its fault: the byte offset in the text of the tag that is
  // wrong, or of the start tag of an element that is never closed. 0 after a parse that worked.
  std::size_t GetErrorOffset() const { return m_nErrorOffset; }

  static std::string EscapeText(std::string_view text, bool attribute);
  // Decodes the five predefined entity references in the text range [begin, end).
  std::string UnescapeText(std::size_t begin, std::size_t end) const;
  // The same for a text of its own.
  static std::string UnescapeView(std::string_view text);
  // The text itself when it holds no entity reference, else its decoded form, kept in
  // `storage`.
  static std::string_view Unescaped(std::string_view raw, std::string& storage);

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
    std::string_view View(std::string_view text) const { return text.substr(begin, end - begin); }
    bool Is(std::string_view text, char c) const {
      return found && !quoted && end == begin + 1 && text[begin] == c;
    }
  };

  bool ParseStored(std::string_view text);
  // Makes the document's own copy of a borrowed text before it is edited.
  void OwnText();
  Token NextToken(std::size_t pos, std::size_t limit) const;
  int TakeIndex();
  int ParseElement(int parent, int depth);
  int Fail(int index, std::size_t at, const char* message, std::string_view name);
  bool SkipConstruct(std::size_t lt, std::size_t* after) const;
  int FindSibling(int parent, int after, const char* name) const;
  bool ElementNameMatches(int element, const char* name) const;
  // Finds the quoted value of an attribute of an element: [begin, end) between the quotes.
  bool FindAttribute(int element, const char* name, std::size_t* begin, std::size_t* end) const;
  void Shift(std::size_t from, std::int64_t delta);
  bool IsValid(int element) const { return element > 0 && element < m_nNextFree; }
  void Reset();

  // The text read: m_strText, or a borrowed text.
  std::string_view m_text;
  std::string m_strText;
  std::string m_strError;
  std::size_t m_nErrorOffset = 0;
  std::vector<XmlElementPos> m_index;
  int m_nParent = 0;
  int m_nElement = 0;
  int m_nChild = 0;
  int m_nNextFree = 1;
  int m_nNodeType = 0;
};
