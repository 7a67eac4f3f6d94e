/*
 * Builds a flat index of element positions from an XML text in one recursive pass, then moves a
 * three-level cursor over it and edits the text in place. A Parse overload stores, takes over or
 * borrows the text; ParseStored sizes the index from the count of '<' bytes, and ParseElement
 * fills one XmlElementPos per element, with NextToken, SkipConstruct and Fail as helpers. Record 0
 * stands for the document, and its first_child is the root. Navigation changes only m_nParent,
 * m_nElement, m_nChild and m_nNodeType. Edits first call OwnText, then splice m_strText, point
 * m_text at it again and call Shift to move the stored offsets.
 */
#include "library/xml_document.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Asks for large pages for the whole large pages inside a big buffer: touching fresh memory
// page by page is most of the cost of indexing a large text. Advice only.
void AdviseLargePages(void* data, std::size_t size) {
  // kLargePage is 2 MiB; first rounds the start up to a boundary and last rounds the end down. For
  // begin 0x1F0000 and size 0x500000, first is 0x200000 and last is 0x600000, so 4 MiB are
  // advised. The result of madvise is ignored.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// The number of times `byte` occurs in the text, counted eight bytes at a time: a byte of
// `word ^ pattern` is zero exactly where the text holds `byte`, and the test below sets the high
// bit of exactly those bytes, without carries from one byte into the next.
std::size_t CountByte(std::string_view text, char byte) {
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(byte);
  std::size_t count = 0;
  std::size_t pos = 0;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    const std::uint64_t x = word ^ pattern;
    // Per lane, a zero byte of x gives ~(0x7F | 0 | 0x7F) = 0x80, while 0x01 gives 0x7F+0x01 =
    // 0x80, and with the OR that is 0xFF, so ~ is 0. The sum (x & 0x7F) + 0x7F never exceeds 0xFE,
    // so no lane carries. Byte order does not matter because only a count is taken.
    const std::uint64_t zero = ~(((x & kLow) + kLow) | x | kLow);
    // One bit per matching byte, moved to the bottom of its byte; the multiplication adds the
    // eight bytes up in the top one.
    count += static_cast<std::size_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);
  }
  // The last size % 8 bytes are counted one at a time.
  for (; pos < text.size(); ++pos) count += text[pos] == byte ? 1 : 0;
  return count;
}

// Only these four ASCII blanks are skipped. Other whitespace bytes are part of a token.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters that end a name token, as a table: names are scanned character by character.
constexpr std::array<bool, 256> MakeDelimiterTable() {
  // Quotes are absent: NextToken treats a quote only at the start of a token, so a quote inside a
  // name stays part of that name.
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '<', '>', '=', '\\', '/', '?', '!'})
    table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kDelimiters = MakeDelimiterTable();

// The cast to unsigned char keeps bytes of 0x80 and above at indices 128 to 255 instead of
// negative ones.
bool IsDelimiter(char c) { return kDelimiters[static_cast<unsigned char>(c)]; }

// A name matches a token when it equals it, or when it begins with the token and goes on with a
// blank, '=', '/' or '['.
bool NameMatches(std::string_view name, std::string_view token) {
  // Most names differ from the token in their first character; that is tested before the
  // whole token is compared.
  if (name.size() < token.size()) return false;
  // Callers pass the searched-for name first and the token read from the text second. So "item[2]"
  // matches the token "item", because '[' follows, but "items" does not match it.
  if (!token.empty() && name.front() != token.front()) return false;
  if (name.substr(0, token.size()) != token) return false;
  if (name.size() == token.size()) return true;
  const char next = name[token.size()];
  return next == ' ' || next == '=' || next == '/' || next == '[';
}

// Only the first "%s" is replaced. A message without one comes back unchanged and the name is
// dropped.
std::string Format(const char* message, std::string_view name) {
  std::string out;
  const char* mark = std::strstr(message, "%s");
  if (!mark) return message;
  out.append(message, static_cast<std::size_t>(mark - message));
  out.append(name);
  out.append(mark + 2);
  return out;
}

}  // namespace

// Delegates to assignment, which overwrites every member.
CXmlDocument::CXmlDocument(const CXmlDocument& other) { *this = other; }

CXmlDocument& CXmlDocument::operator=(const CXmlDocument& other) {
  if (this == &other) return *this;
  // A copy owns its text, whether the original borrowed it or not.
  m_strText.assign(other.m_text);
  // m_text now views the copy's own string, so the copy stays valid after a borrowed source is
  // freed.
  m_text = m_strText;
  m_strError = other.m_strError;
  m_nErrorOffset = other.m_nErrorOffset;
  m_index = other.m_index;
  m_nParent = other.m_nParent;
  m_nElement = other.m_nElement;
  m_nChild = other.m_nChild;
  m_nNextFree = other.m_nNextFree;
  m_nNodeType = other.m_nNodeType;
  return *this;
}

// Index 0 is the document record, so the first free record is 1. A node type of 0 marks the
// document level and 1 marks a current element.
void CXmlDocument::Reset() {
  m_nParent = m_nElement = m_nChild = 0;
  m_nNextFree = 1;
  m_nNodeType = 0;
}

bool CXmlDocument::Parse(const char* text) {
  // A null pointer becomes an empty view, which ParseStored rejects without an error text.
  return Parse(text ? std::string_view(text) : std::string_view());
}

bool CXmlDocument::Parse(std::string_view text) {
  m_strText.assign(text);
  return ParseStored(m_strText);
}

bool CXmlDocument::Parse(std::string&& text) {
  m_strText = std::move(text);
  return ParseStored(m_strText);
}

bool CXmlDocument::ParseBorrowed(std::string_view text) {
  // Swapping with an empty string releases the old buffer, which clear would keep. m_text then
  // views the caller's text, so OwnText sees that it is not owned.
  std::string().swap(m_strText);
  return ParseStored(text);
}

void CXmlDocument::OwnText() {
  // The text is already owned exactly when m_text views all of m_strText.
  if (m_text.data() == m_strText.data() && m_text.size() == m_strText.size()) return;
  m_strText.assign(m_text);
  m_text = m_strText;
}

bool CXmlDocument::ParseStored(std::string_view text) {
  m_text = text;
  m_strError.clear();
  m_nErrorOffset = 0;
  Reset();
  // Positions are stored as 32-bit offsets.
  if (m_text.size() >= static_cast<std::size_t>(INT32_MAX)) {
    // A single default record keeps m_index[0] valid for HasRoot and the navigation methods.
    m_strError = "Document too large";
    m_index.assign(1, XmlElementPos{});
    return false;
  }
  // Every element starts at a '<', so their count bounds the index, which is reserved once
  // and filled as the elements are found: pages reserved but never used are never touched.
  const std::size_t tags = CountByte(m_text, '<');
  m_index.clear();
  // The two extra records are the document record and room for the record ParseElement takes just
  // before it refuses an element past kMaxElements.
  m_index.reserve(std::min(tags, static_cast<std::size_t>(kMaxElements)) + 2);
  AdviseLargePages(m_index.data(), m_index.capacity() * sizeof(XmlElementPos));
  m_index.emplace_back();
  // An empty text fails with an empty error text.
  if (m_text.empty()) return false;
  // Only the first top-level element is parsed. Anything after its end tag is not read. On success
  // the root is always index 1.
  const int root = ParseElement(0, 1);
  if (root > 0) {
    m_index[0].first_child = root;
    return true;
  }
  // A failure, or a text whose first tag is an end tag: no element is kept.
  if (root == 0 && m_strError.empty()) {
    m_strError = "Element tag not found";
    m_nErrorOffset = static_cast<std::size_t>(m_index[0].end_left);
  }
  m_index[0] = XmlElementPos{};
  m_nNextFree = 1;
  return false;
}

bool CXmlDocument::HasRoot() const {
  return m_nNextFree > 1 && !m_index.empty() && m_index[0].first_child != 0;
}

CXmlDocument::Token CXmlDocument::NextToken(std::size_t pos, std::size_t limit) const {
  Token token;
  limit = std::min(limit, m_text.size());
  while (pos < limit && IsBlank(m_text[pos])) ++pos;
  if (pos >= limit) {
    token.begin = token.end = token.next = limit;
    return token;
  }
  token.found = true;
  const char c = m_text[pos];
  if (c == '"' || c == '\'') {
    token.quoted = true;
    token.begin = pos + 1;
    // If the quote is not closed, the token runs to limit and next is limit. The guard keeps
    // memchr from being called at the end of the range.
    const void* quote = token.begin < limit
                            ? std::memchr(m_text.data() + token.begin, c, limit - token.begin)
                            : nullptr;
    const std::size_t close =
        quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - m_text.data()) : limit;
    token.end = close;
    token.next = close < limit ? close + 1 : limit;
    return token;
  }
  token.begin = pos;
  if (IsDelimiter(c)) {
    token.end = token.next = pos + 1;
    return token;
  }
  std::size_t end = pos;
  while (end < limit && !IsDelimiter(m_text[end])) ++end;
  token.end = token.next = end;
  return token;
}

int CXmlDocument::TakeIndex() {
  // A record given back by Fail or by an end tag is reused. Otherwise one is appended.
  if (static_cast<std::size_t>(m_nNextFree) >= m_index.size()) m_index.emplace_back();
  return m_nNextFree++;
}

int CXmlDocument::Fail(int index, std::size_t at, const char* message, std::string_view name) {
  m_strError = Format(message, name);
  m_nErrorOffset = std::min(at, m_text.size());
  // Only the most recently taken record can be given back, so a failure deep in the tree releases
  // only the innermost one.
  if (index == m_nNextFree - 1) --m_nNextFree;
  return -1;
}

bool CXmlDocument::SkipConstruct(std::size_t mark, std::size_t* after) const {
  // `mark` is the '!' or '?' that follows the '<'.
  const std::string_view text = m_text;
  // "<!" or "<?" at the very end of the text cannot be skipped, and the caller reports "Invalid
  // Node".
  if (mark + 1 >= text.size()) return false;
  auto find = [&](const char* what, std::size_t from) -> bool {
    const std::size_t at = text.find(what, from);
    if (at == std::string_view::npos) return false;
    *after = at + std::strlen(what);
    return true;
  };
  if (text[mark] == '?') return find("?>", mark + 1);
  if (text[mark + 1] == '[') return find("]]>", mark + 2);
  if (text[mark + 1] == '-') return find("-->", mark + 1);
  // A declaration such as DOCTYPE: it ends at the first '>' outside quotes and brackets.
  int depth = 0;
  // Quoted strings are jumped over whole, so a '>' or ']' inside them is not counted. A quote that
  // is never closed makes the construct fail.
  for (std::size_t pos = mark + 1; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"' || c == '\'') {
      const std::size_t close = text.find(c, pos + 1);
      if (close == std::string_view::npos) return false;
      pos = close;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth > 0) --depth;
    } else if (c == '>' && depth == 0) {
      *after = pos + 1;
      return true;
    }
  }
  return false;
}

int CXmlDocument::ParseElement(int parent, int depth) {
  // Returns the new element's index, 0 when it met the parent's end tag, or -1 after Fail. The
  // scan starts at the parent's end_left, which serves as the parent's cursor. Character data
  // between tags is passed over by find and never examined.
  const int index = TakeIndex();
  m_index[index] = XmlElementPos{};
  m_index[index].parent = parent;
  std::size_t cursor = static_cast<std::size_t>(m_index[parent].end_left);
  const std::size_t size = m_text.size();
  Token token;
  std::size_t lt = 0;
  for (;;) {
    lt = m_text.find('<', cursor);
    if (lt == std::string_view::npos) {
      // The text ends inside an element: its end tag is missing, and the fault is named at its
      // start tag, where the writer of the text has to look.
      if (parent != 0) {
        // For a nested element the offset is its parent's start tag and not the end of the text.
        const std::size_t open = static_cast<std::size_t>(m_index[parent].start_left);
        return Fail(index, open, "End tag of %s element not found", GetElementName(parent));
      }
      return Fail(index, size, "Element tag not found", {});
    }
    // Recording the '<' here lets the parent resume from it when this turns out to be the parent's
    // end tag.
    m_index[parent].end_left = static_cast<std::int32_t>(lt);
    token = NextToken(lt + 1, size);
    if (!token.found) return Fail(index, lt, "Abrupt end within tag", {});
    if (token.quoted) return Fail(index, lt, "Tag starts with quote", {});
    if (token.Is(m_text, '!') || token.Is(m_text, '?')) {
      std::size_t after = 0;
      if (!SkipConstruct(token.begin, &after)) return Fail(index, lt, "Invalid Node", {});
      cursor = after;
      continue;
    }
    break;
  }
  if (token.Is(m_text, '/')) {
    // The parent's end tag: the index goes back, and the parent's cursor rests on this '<'.
    --m_nNextFree;
    // The record taken above is the newest one, so the decrement frees exactly that record.
    return 0;
  }
  const std::string_view name = token.View(m_text);
  if (depth > kMaxDepth) return Fail(index, lt, "Element %s is nested too deeply", name);
  if (index > kMaxElements) return Fail(index, lt, "Too many elements at element %s", name);

  // The tag ends at the first '>' after the name, and quotes are not taken into account.
  const std::size_t right = m_text.find('>', token.end);
  if (right == std::string_view::npos) return Fail(index, lt, "End of tag not found", {});
  XmlElementPos& pos = m_index[index];
  pos.start_left = static_cast<std::int32_t>(lt);
  pos.start_right = static_cast<std::int32_t>(right);
  // For "<a/>" at 0: start_left 0, start_right 3, end_left 2, end_right 3. This gives the
  // start_right == end_left + 1 test that marks an empty element everywhere else.
  if (m_text[right - 1] == '/' && right - 1 > token.begin) {
    pos.end_left = static_cast<std::int32_t>(right - 1);
    pos.end_right = static_cast<std::int32_t>(right);
    return index;
  }
  pos.end_left = static_cast<std::int32_t>(right + 1);

  // Children are linked in text order. After each child, the cursor moves just past that child's
  // end '>'.
  int previous = 0;
  for (;;) {
    const int child = ParseElement(index, depth + 1);
    if (child < 0) return -1;  // the error text is already set; Parse drops the whole index
    if (child == 0) break;
    if (previous == 0) {
      m_index[index].first_child = child;
    } else {
      m_index[previous].next_sibling = child;
    }
    previous = child;
    // This is the cursor for the next child.
    m_index[index].end_left = m_index[child].end_right + 1;
  }

  // The end tag's name must equal the start tag's name byte for byte. This is stricter than
  // NameMatches.
  const std::string name_copy(name);
  // The child call that returned 0 left end_left on the '<' of this element's end tag, so the
  // search finds that '<' directly.
  const std::size_t end_lt = m_text.find('<', static_cast<std::size_t>(m_index[index].end_left));
  if (end_lt == std::string_view::npos) {
    return Fail(index, lt, "End tag of %s element not found", name_copy);
  }
  Token slash = NextToken(end_lt + 1, size);
  if (!slash.Is(m_text, '/'))
    return Fail(index, end_lt, "Expecting end tag of element %s", name_copy);
  Token end_name = NextToken(slash.next, size);
  if (!end_name.found || end_name.quoted || end_name.View(m_text) != name_copy) {
    return Fail(index, end_lt, "End tag does not correspond to %s", name_copy);
  }
  // Any tokens between the end name and '>' are passed over. A quoted '>' does not end the tag.
  Token rest = NextToken(end_name.next, size);
  while (rest.found && !rest.Is(m_text, '>')) rest = NextToken(rest.next, size);
  if (!rest.found) return Fail(index, end_lt, "End tag not completed for element %s", name_copy);
  // For a non-empty element, end_right ends up at the '>' of its end tag.
  m_index[index].end_left = static_cast<std::int32_t>(end_lt);
  m_index[index].end_right = static_cast<std::int32_t>(rest.begin);
  return index;
}

bool CXmlDocument::ElementNameMatches(int element, const char* name) const {
  if (!name || !*name) return true;
  const Token token =
      NextToken(static_cast<std::size_t>(m_index[element].start_left) + 1, m_text.size());
  if (!token.found) return false;
  return NameMatches(name, token.View(m_text));
}

std::string CXmlDocument::GetElementName(int element) const {
  if (!IsValid(element)) return {};
  const Token token = NextToken(static_cast<std::size_t>(m_index[element].start_left) + 1,
                                static_cast<std::size_t>(m_index[element].start_right));
  return token.found ? std::string(token.View(m_text)) : std::string();
}

const XmlElementPos* CXmlDocument::GetElementPos(int element) const {
  return IsValid(element) ? &m_index[element] : nullptr;
}

int CXmlDocument::FindSibling(int parent, int after, const char* name) const {
  // With after at 0, the search starts at the parent's first child. Otherwise it continues after
  // `after`, and parent is not read. The result is 0 when nothing matches.
  int candidate = after ? m_index[after].next_sibling : m_index[parent].first_child;
  while (candidate != 0 && !ElementNameMatches(candidate, name)) {
    candidate = m_index[candidate].next_sibling;
  }
  return candidate;
}

bool CXmlDocument::FindElement(const char* name) {
  if (!HasRoot()) return false;
  const int found = FindSibling(m_nParent, m_nElement, name);
  if (found == 0) return false;
  m_nParent = m_index[found].parent;
  m_nElement = found;
  m_nChild = 0;
  m_nNodeType = 1;
  return true;
}

bool CXmlDocument::FindChildElement(const char* name) {
  if (!HasRoot()) return false;
  // At the document level, the root (any name) becomes the current element first.
  if (m_nElement == 0 && !FindElement(nullptr)) return false;
  const int found = FindSibling(m_nElement, m_nChild, name);
  if (found == 0) return false;
  m_nChild = found;
  // These are recomputed from the child's record. Both stay on the element whose children were
  // searched.
  m_nElement = m_index[found].parent;
  m_nParent = m_index[m_nElement].parent;
  m_nNodeType = m_nElement != 0 ? 1 : 0;
  return true;
}

bool CXmlDocument::EnterElement() {
  if (m_nElement == 0 || m_nNodeType != 1) return false;
  m_nParent = m_nElement;
  // With no current child, the current element becomes 0 and the node type 0. A following
  // FindElement then starts at the first child of the element just entered.
  m_nElement = m_nChild;
  m_nChild = 0;
  m_nNodeType = m_nElement != 0 ? 1 : 0;
  return true;
}

bool CXmlDocument::LeaveElement() {
  if (m_nParent == 0) return false;
  // The element left becomes the current child, so FindChildElement continues after it.
  m_nChild = m_nElement;
  m_nElement = m_nParent;
  m_nParent = m_index[m_nParent].parent;
  m_nNodeType = 1;
  return true;
}

bool CXmlDocument::FindAttribute(int element, const char* name, std::size_t* begin,
                                 std::size_t* end) const {
  if (!IsValid(element) || !name || !*name) return false;
  // The scan never goes beyond the start tag's '>' (or the '/' before it in an empty element):
  // attributes belong to their own tag only, and a value whose quote is not closed ends there.
  const XmlElementPos& pos = m_index[element];
  // An element is empty when its start '>' directly follows the '/' stored as end_left.
  const bool empty = pos.start_right == pos.end_left + 1;
  const std::size_t limit = static_cast<std::size_t>(empty ? pos.end_left : pos.start_right);
  Token token = NextToken(static_cast<std::size_t>(pos.start_left) + 1, limit);
  if (!token.found) return false;
  // The first token is the element name and is skipped.
  token = NextToken(token.next, limit);
  while (token.found) {
    // A '/' or '?' token inside the tag ends the search. The '>' lies at or past limit and is
    // never reached as a token.
    if (token.Is(m_text, '/') || token.Is(m_text, '>') || token.Is(m_text, '?')) {
      return false;
    }
    if (!token.quoted && NameMatches(name, token.View(m_text))) {
      // The value is the second token after the name, whatever the first one is. If it is not
      // quoted, the scan goes on with the later tokens.
      const Token equals = NextToken(token.next, limit);
      const Token value = equals.found ? NextToken(equals.next, limit) : equals;
      if (value.found && value.quoted) {
        *begin = value.begin;
        *end = value.end;
        return true;
      }
    }
    token = NextToken(token.next, limit);
  }
  return false;
}

std::string CXmlDocument::GetAttribute(const char* name) const {
  if (m_nElement == 0 || m_nNodeType != 1) return {};
  std::size_t begin = 0, end = 0;
  if (!FindAttribute(m_nElement, name, &begin, &end)) return {};
  return UnescapeText(begin, end);
}

void CXmlDocument::GetRawAttributes(const std::string_view* names, std::size_t count,
                                    std::string_view* values) const {
  for (std::size_t i = 0; i < count; ++i) values[i] = {};
  if (m_nElement == 0 || m_nNodeType != 1 || !IsValid(m_nElement)) return;
  // The done array has a fixed size, so larger requests fall back to one FindAttribute per name.
  constexpr std::size_t kMaxNames = 64;
  if (count > kMaxNames) {
    // More names than the scan keeps track of: each is looked for on its own.
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name(names[i]);
      std::size_t begin = 0, end = 0;
      if (FindAttribute(m_nElement, name.c_str(), &begin, &end)) {
        values[i] = m_text.substr(begin, end - begin);
      }
    }
    return;
  }
  // The scan visits the same tokens as FindAttribute does for any one name, and stops at the
  // same places, so each name gets the value that FindAttribute would find for it.
  bool done[kMaxNames] = {};
  // open counts the names still unresolved, so the scan can stop once all are found.
  std::size_t open = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // An empty name is never found.
    done[i] = names[i].empty();
    if (!done[i]) ++open;
  }
  const XmlElementPos& pos = m_index[m_nElement];
  const bool empty = pos.start_right == pos.end_left + 1;
  const std::size_t limit = static_cast<std::size_t>(empty ? pos.end_left : pos.start_right);
  Token token = NextToken(static_cast<std::size_t>(pos.start_left) + 1, limit);
  if (!token.found) return;
  token = NextToken(token.next, limit);
  // When an attribute appears twice in a tag, its first occurrence wins, because the name is
  // marked done.
  while (token.found && open > 0) {
    if (token.Is(m_text, '/') || token.Is(m_text, '>') || token.Is(m_text, '?')) return;
    if (!token.quoted) {
      const std::string_view text = token.View(m_text);
      Token value;
      bool valueRead = false;
      // One token can satisfy several requested names, such as duplicates or names with a '['
      // suffix. Its value is read once, on first need.
      for (std::size_t i = 0; i < count; ++i) {
        if (done[i] || !NameMatches(names[i], text)) continue;
        if (!valueRead) {
          const Token equals = NextToken(token.next, limit);
          value = equals.found ? NextToken(equals.next, limit) : equals;
          valueRead = true;
        }
        // With no quoted value the names stay open and later tokens are still tried, as
        // FindAttribute would try them.
        if (!value.found || !value.quoted) break;
        values[i] = value.View(m_text);
        done[i] = true;
        --open;
      }
    }
    token = NextToken(token.next, limit);
  }
}

void CXmlDocument::Shift(std::size_t from, std::int64_t delta) {
  if (delta == 0) return;
  const auto at = static_cast<std::int64_t>(from);
  for (int i = 0; i < m_nNextFree; ++i) {
    XmlElementPos& pos = m_index[i];
    // Offsets at or after from move by delta, and parent and sibling links are untouched.
    // Inserting 5 bytes at 10 moves a field at 10 to 15 and leaves one at 9 as it is.
    for (std::int32_t* field : {&pos.start_left, &pos.start_right, &pos.end_left, &pos.end_right}) {
      if (*field >= at) *field = static_cast<std::int32_t>(*field + delta);
    }
  }
}

bool CXmlDocument::SetAttribute(int element, const char* name, std::string_view value) {
  if (!IsValid(element) || m_nNodeType != 1 || !name || !*name) return false;
  // Owning the text must come first: the splice below edits m_strText, which a borrowed text does
  // not live in.
  OwnText();
  // Quotes are escaped as well, so the value cannot close the surrounding quotes.
  const std::string escaped = EscapeText(value, true);
  std::size_t begin = 0, end = 0;
  if (FindAttribute(element, name, &begin, &end)) {
    std::string replacement = escaped;
    // A value whose quote was never closed gets its closing quote, so the tag stays whole.
    const char quote = m_text[begin - 1];
    // A value without a closing quote ended at limit, the '>' or '/', so the quote is added before
    // it.
    if (end >= m_text.size() || m_text[end] != quote) replacement += quote;
    m_strText.replace(begin, end - begin, replacement);
    m_text = m_strText;
    // Offsets from the old end of the value move by the change in length. For "ab" replaced by
    // "xyz" the closing quote and '>' move by +1, and start_left stays.
    Shift(end,
          static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(end - begin));
    return true;
  }
  const XmlElementPos& pos = m_index[element];
  const bool empty = pos.start_right == pos.end_left + 1;
  // A new attribute goes before the '>' or before the '/' of an empty element. Shift also moves
  // the byte at `at`, so the empty-element test still holds.
  const std::size_t at = static_cast<std::size_t>(empty ? pos.end_left : pos.start_right);
  std::string insert = " ";
  insert += name;
  insert += "=\"";
  insert += escaped;
  insert += '"';
  m_strText.insert(at, insert);
  m_text = m_strText;
  Shift(at, static_cast<std::int64_t>(insert.size()));
  return true;
}

std::string CXmlDocument::GetChildData() const { return GetElementData(m_nChild); }

std::string CXmlDocument::GetElementData(int element) const {
  std::string storage;
  const std::string_view data = GetElementDataView(element, storage);
  if (data.data() == storage.data()) return storage;
  return std::string(data);
}

std::string_view CXmlDocument::GetElementDataView(int element, std::string& storage) const {
  if (!IsValid(element)) return {};
  const XmlElementPos& pos = m_index[element];
  if (pos.first_child != 0 || pos.start_right == pos.end_left + 1) return {};
  // The content lies strictly between the start '>' and the end '<'.
  const std::size_t begin = static_cast<std::size_t>(pos.start_right) + 1;
  const std::size_t end = std::min(static_cast<std::size_t>(pos.end_left), m_text.size());
  if (begin >= end) return {};
  std::size_t first = begin;
  while (first < end && IsBlank(m_text[first])) ++first;
  static constexpr std::string_view kCdataOpen = "<![CDATA[";
  // The parser skips CDATA, so an element that holds only a CDATA section has no child record. The
  // 12 bytes are the 9-byte opener plus "]]>". The inside is returned raw, and anything after the
  // first "]]>" is dropped.
  if (end - first >= 12 && m_text.substr(first, kCdataOpen.size()) == kCdataOpen) {
    const std::size_t data = first + kCdataOpen.size();
    const std::size_t close = m_text.find("]]>", data);
    if (close != std::string_view::npos && close + 3 <= end) {
      return m_text.substr(data, close - data);
    }
  }
  // Without a CDATA section, the whole content is decoded, leading blanks included.
  return Unescaped(m_text.substr(begin, end - begin), storage);
}

std::string CXmlDocument::EscapeText(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        if (attribute) {
          out += "&apos;";
        } else {
          out += c;
        }
        break;
      case '"':
        if (attribute) {
          out += "&quot;";
        } else {
          out += c;
        }
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string CXmlDocument::UnescapeText(std::size_t begin, std::size_t end) const {
  end = std::min(end, m_text.size());
  if (begin >= end) return std::string();
  return UnescapeView(m_text.substr(begin, end - begin));
}

std::string_view CXmlDocument::Unescaped(std::string_view raw, std::string& storage) {
  // Without an '&' the view is returned as it is and storage is left alone.
  if (raw.find('&') == std::string_view::npos) return raw;
  storage = UnescapeView(raw);
  return storage;
}

std::string CXmlDocument::UnescapeView(std::string_view text) {
  std::string out;
  if (text.empty()) return out;
  out.reserve(text.size());
  // Only these five named references are decoded. Numeric and unknown references are copied
  // unchanged.
  static constexpr struct {
    std::string_view reference;
    char character;
  } kEntities[] = {{"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
  const std::size_t begin = 0;
  const std::size_t end = text.size();
  // The text is decoded in a single pass: "&amp;lt;" becomes "&lt;" and not "<".
  for (std::size_t pos = begin; pos < end; ++pos) {
    const char c = text[pos];
    if (c == '&') {
      bool replaced = false;
      for (const auto& entity : kEntities) {
        // The check ensures the whole reference fits before the comparison. A cut-off "&am" at the
        // end is copied as it stands.
        if (end - pos - 1 >= entity.reference.size() &&
            text.substr(pos + 1, entity.reference.size()) == entity.reference) {
          out += entity.character;
          pos += entity.reference.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += c;
  }
  return out;
}

bool CXmlDocument::AddElement(const char* name, std::string_view value, bool as_child) {
  if (!name || !*name) return false;
  OwnText();
  // A document that was never parsed gets records before record 0 is used as the parent.
  // m_nNextFree stays at 1.
  if (m_index.empty()) m_index.assign(8, XmlElementPos{});
  int parent = 0;
  int after = 0;
  if (as_child) {
    if (m_nElement == 0) return false;
    parent = m_nElement;
    after = m_nChild;
  } else {
    // At the document level a second top-level element is refused. With no root present, the new
    // element becomes the root.
    if (m_nParent == 0 && HasRoot()) return false;
    parent = m_nParent;
    after = m_nElement;
  }
  // Without a sibling to follow, the new element goes after the parent's last child.
  int last_child = 0;
  // With no sibling given, the sibling list is walked to its end to find the last child.
  if (after == 0) {
    for (int child = m_index[parent].first_child; child != 0; child = m_index[child].next_sibling) {
      last_child = child;
    }
  }

  // Offsets are measured from the '<'. For "a" with value "x", "<a>x</a>" gives start_right 2,
  // end_left 4 and end_right 7. An empty value gives "<a/>" with end_left 2, and start_right and
  // end_right both 3.
  std::string element_text = "<";
  element_text += name;
  std::int32_t start_right_offset = 0, end_left_offset = 0, end_right_offset = 0;
  if (value.empty()) {
    element_text += "/>";
    end_left_offset = static_cast<std::int32_t>(element_text.size() - 2);
    start_right_offset = end_right_offset = end_left_offset + 1;
  } else {
    element_text += '>';
    start_right_offset = static_cast<std::int32_t>(element_text.size() - 1);
    element_text += EscapeText(value, false);
    end_left_offset = static_cast<std::int32_t>(element_text.size());
    element_text += "</";
    element_text += name;
    element_text += '>';
    end_right_offset = static_cast<std::int32_t>(element_text.size() - 1);
  }
  element_text += "\r\n";

  std::size_t at = 0;            // where the element's '<' lands
  std::string_view opened_name;  // set when an empty parent is opened
  std::string parent_name;
  const int predecessor = after ? after : last_child;
  if (predecessor != 0) {
    at = static_cast<std::size_t>(m_index[predecessor].end_right) + 1;
  } else if (parent != 0) {
    XmlElementPos& pos = m_index[parent];
    // For "<p/>" at 0 and a new "<a/>\r\n", the text becomes "<p>\r\n<a/>\r\n</p>" with the insert
    // 12 bytes long. The parent gets start_right 2, end_left 11 and end_right 14, and the new '<'
    // lands at 5.
    if (pos.start_right == pos.end_left + 1) {
      // Open the empty parent: its "/>" becomes ">" CR LF <new element> "</name>".
      parent_name = GetElementName(parent);
      const std::size_t slash = static_cast<std::size_t>(pos.end_left);
      std::string insert = ">\r\n";
      insert += element_text;
      insert += "</";
      insert += parent_name;
      // Shift runs before the parent's own fields are set, so the records after the '/' move by
      // the 11 added bytes, and the parent's fields are then overwritten.
      m_strText.replace(slash, 1, insert);
      m_text = m_strText;
      Shift(slash + 1, static_cast<std::int64_t>(insert.size()) - 1);
      pos.start_right = static_cast<std::int32_t>(slash);
      pos.end_left = static_cast<std::int32_t>(slash + insert.size() - 2 - parent_name.size());
      pos.end_right = static_cast<std::int32_t>(slash + insert.size());
      at = slash + 3;
      opened_name = parent_name;
    } else {
      // The new element goes just before the parent's end tag.
      at = static_cast<std::size_t>(pos.end_left);
      // In "<p></p>" the new element would sit directly after "<p>", so a line break goes in front
      // of it.
      if (pos.start_right + 1 == pos.end_left) {
        element_text.insert(0, "\r\n");
      }
    }
  } else {
    // With no parent and no sibling, this is a new root, appended at the end of the text.
    at = m_text.size();
  }
  if (opened_name.empty()) {
    std::size_t skip = at;
    while (skip < m_text.size() && IsBlank(m_text[skip])) ++skip;
    // The blanks are passed over only when they lead to a '<' or to the end of the text. Otherwise
    // the element goes straight after the predecessor.
    if (skip == m_text.size() || m_text[skip] == '<') at = skip;
    m_strText.insert(at, element_text);
    m_text = m_strText;
    Shift(at, static_cast<std::int64_t>(element_text.size()));
    // The '<' comes after the prepended CR LF.
    if (element_text.compare(0, 2, "\r\n") == 0) at += 2;
  }

  // The new record uses the text as it is after the splice, so its fields are the insertion point
  // plus the precomputed offsets.
  const int index = TakeIndex();
  XmlElementPos& pos = m_index[index];
  pos = XmlElementPos{};
  pos.parent = parent;
  pos.start_left = static_cast<std::int32_t>(at);
  pos.start_right = static_cast<std::int32_t>(at) + start_right_offset;
  pos.end_left = static_cast<std::int32_t>(at) + end_left_offset;
  pos.end_right = static_cast<std::int32_t>(at) + end_right_offset;
  // With no predecessor, the parent had no children, so the new element becomes its first child.
  // For the document record this sets the root.
  if (predecessor != 0) {
    pos.next_sibling = m_index[predecessor].next_sibling;
    m_index[predecessor].next_sibling = index;
  } else {
    m_index[parent].first_child = index;
  }

  // A child is added as the current child, and a sibling becomes the current element, with its
  // children not yet searched.
  if (as_child) {
    m_nChild = index;
  } else {
    m_nElement = index;
    m_nParent = parent;
    m_nChild = 0;
  }
  m_nNodeType = 1;
  return true;
}
