#include "library/library.h"

#include <glib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "library/book.h"
#include "library/chapter.h"
#include "library/link.h"
#include "library/page.h"
#include "library/xml_document.h"
#include "platform/progress_sink.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace {

constexpr unsigned kLibraryName = 49800;      // "Library"
constexpr unsigned kCabinetName = 44019;      // "Cabinet"
constexpr unsigned kDrawerName = 44020;       // "Drawer"
constexpr unsigned kSectionName = 44021;      // "Section"
constexpr unsigned kPopulating = 44053;       // "Populating library"
constexpr unsigned kCreatingObjects = 44054;  // "Creating Library Objects..."
constexpr unsigned kCreatedCount = 44055;     // "Created %s objects from %d"
constexpr unsigned kUnloading = 44115;        // "Unloading Libraries"
constexpr int kCountStep = 10;

constexpr char kBlankPage[] = "about:blank";
constexpr const char* kLevels[] = {"BOOK", "CHAPTER", "PAGE"};

// Counts the BOOK, CHAPTER and PAGE elements below the current element (LIBRARY), for the
// progress range. It walks the element index only and leaves the cursor where it is.
int CountObjects(const CXmlDocument& document) {
  int total = 0;
  auto count = [&](auto&& self, int parent, int level) -> void {
    if (level >= 3) return;
    const XmlElementPos* pos = document.GetElementPos(parent);
    for (int child = pos ? pos->first_child : 0; child != 0;
         child = document.GetElementPos(child)->next_sibling) {
      if (document.GetElementName(child) != kLevels[level]) continue;
      ++total;
      self(self, child, level + 1);
    }
  };
  count(count, document.GetCurrentElement(), 0);
  return total;
}

// Whether 8-bit text is valid UTF-8. Runs of ASCII, which make up nearly all of a Library, are
// passed over eight bytes at a time; each run of bytes above 0x7F between them must be whole
// UTF-8 characters on its own, since no byte of a multi-byte character is ASCII.
bool IsUtf8Text(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    while (pos + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + pos, sizeof word);
      if (word & 0x8080808080808080ull) break;
      pos += 8;
    }
    while (pos < size && static_cast<unsigned char>(data[pos]) < 0x80) ++pos;
    if (pos >= size) break;
    const std::size_t run = pos;
    while (pos < size && static_cast<unsigned char>(data[pos]) >= 0x80) ++pos;
    if (!IsValidUtf8(text.substr(run, pos - run))) return false;
  }
  return true;
}

// The number of child elements of the current element, at most `limit`: the most children its
// object can be given room for in advance.
std::size_t CountChildElements(const CXmlDocument& document, std::size_t limit) {
  std::size_t count = 0;
  const XmlElementPos* pos = document.GetElementPos(document.GetCurrentElement());
  for (int child = pos ? pos->first_child : 0; child != 0 && count < limit;
       child = document.GetElementPos(child)->next_sibling) {
    ++count;
  }
  return count;
}

// The most Sections the Library below the current element (LIBRARY) can get: the PAGE elements
// of its first 1024 BOOK elements' first 30 CHAPTER elements, at most 30 each.
std::size_t CountSectionRoom(const CXmlDocument& document) {
  std::size_t total = 0;
  auto children = [&](int parent, const char* name, std::size_t limit, auto&& each) {
    std::size_t count = 0;
    const XmlElementPos* pos = document.GetElementPos(parent);
    for (int child = pos ? pos->first_child : 0; child != 0 && count < limit;
         child = document.GetElementPos(child)->next_sibling) {
      if (document.GetElementName(child) != name) continue;
      ++count;
      each(child);
    }
  };
  children(document.GetCurrentElement(), "BOOK", CQVO_Library::kMaxCabinets, [&](int book) {
    children(book, "CHAPTER", CQVO_Library::kMaxDrawers, [&](int chapter) {
      children(chapter, "PAGE", CQVO_Library::kMaxSections, [&](int) { ++total; });
    });
  });
  return total;
}

}  // namespace

void ParseLibraryText(CXmlDocument& document, const char* text, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    std::size_t units = (size - 2) / 2;
    for (std::size_t i = 0; i < units; ++i) {
      if (bytes[2 + 2 * i] == 0 && bytes[3 + 2 * i] == 0) {
        units = i;
        break;
      }
    }
    document.Parse(Utf16LeToUtf8(std::string_view(text + 2, units * 2)));
    return;
  }
  const void* nul = std::memchr(text, 0, size);
  const std::size_t length =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : size;
  const std::string_view view(text, length);
  if (IsUtf8Text(view)) {
    document.ParseBorrowed(view);
  } else {
    document.Parse(Windows1252ToUtf8(view));
  }
}

std::uint32_t ParseColorAttribute(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' ||
                               text[pos] == '\r' || text[pos] == '\v' || text[pos] == '\f')) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // "0x" is a prefix only when a digit follows it; otherwise the '0' is the number.
  if (pos + 2 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
      g_ascii_isxdigit(text[pos + 2])) {
    pos += 2;
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    value = value << 4 | static_cast<std::uint64_t>(digit);
    ++digits;
    if (value > 0xFFFFFFFFull) return kQvoColorNotSet;
  }
  if (digits == 0) return kQvoColorNotSet;
  auto result = static_cast<std::uint32_t>(value);
  if (negative) result = 0u - result;
  return result;
}

int ParseImagePos(std::string_view text) {
  static constexpr struct {
    const char* word;
    int pos;
  } kPositions[] = {{"left", QVO_IMAGE_LEFT},
                    {"right", QVO_IMAGE_RIGHT},
                    {"top", QVO_IMAGE_TOP},
                    {"bottom", QVO_IMAGE_BOTTOM}};
  for (const auto& entry : kPositions) {
    if (EqualsNoCase(text, entry.word)) return entry.pos;
  }
  return QVO_IMAGE_NONE;
}

CQVO_Library::CQVO_Library(CQVO_BaseObject* parent) : CQVO_BaseObject(parent) {
  SetOwnedByMaker();
  SetTypeCode(QVO_TYPE_LIBRARY);
  Rename(LoadString(kLibraryName), false);
}

CQVO_Library::~CQVO_Library() { DeleteChildren(); }

int CQVO_Library::GetTreeImage(bool /*selected*/) const { return 2; }

bool CQVO_Library::AttachToRoot(CQVO_BaseObject* root) {
  if (!root) return true;
  if (GetParentObject() != root && !root->InsertChild(this, InsertPos::Tail())) return false;
  return EnsureDefaultCabinet();
}

bool CQVO_Library::EnsureDefaultCabinet() {
  if (HasChildren()) return true;
  try {
    CQVO_Book cabinet;
    if (!cabinet.EnsureContent()) return false;
    cabinet.SetDefaultNames();
    return AddCabinet(InsertPos::Tail(), &cabinet) != nullptr;
  } catch (const std::bad_alloc&) {
    // What was made goes with the template; the Library stays without Cabinets.
    return false;
  }
}

bool CQVO_Library::CanAddChild(const CQVO_BaseObject* object) {
  if (!object) return false;
  int limit = 0;
  switch (object->GetTypeCode()) {
    case QVO_TYPE_LIBRARY:
      limit = kMaxCabinets;
      break;
    case QVO_TYPE_CABINET:
      limit = kMaxDrawers;
      break;
    case QVO_TYPE_DRAWER:
      limit = kMaxSections;
      break;
    default:
      limit = 0;
  }
  return object->GetChildCount() < limit;
}

CQVO_Book* CQVO_Library::AddCabinet(InsertPos position, const CQVO_BaseObject* templ,
                                    unsigned /*flags*/) {
  if (!CanAddChild(this)) return nullptr;
  return dynamic_cast<CQVO_Book*>(InsertCloneOf(position, templ));
}

void CQVO_Library::ReadObjectAttributes(const CXmlDocument& document, CQVO_BaseObject* object,
                                        const std::string& default_name) {
  if (!object) return;
  // The attributes read, in one scan of the start tag.
  enum {
    kName,
    kUid,
    kCaption,
    kTooltip,
    kBackground,
    kSelectedBackground,
    kText,
    kSelectedText,
    kFlybyText,
    kImagePos,
    kCount
  };
  static constexpr std::string_view kNames[kCount] = {
      "name",      "object_uid", "caption",   "tooltip",   "clr_bg",
      "clr_bgsel", "clr_fg",     "clr_fgsel", "clr_flyby", "image_pos"};
  static constexpr int kColorKinds[] = {QVO_COLOR_BACKGROUND, QVO_COLOR_SELECTED_BACKGROUND,
                                        QVO_COLOR_TEXT, QVO_COLOR_SELECTED_TEXT,
                                        QVO_COLOR_FLYBY_TEXT};
  std::string_view raw[kCount];
  document.GetRawAttributes(kNames, kCount, raw);
  // Most values hold no entity reference and are used where they stand.
  std::string storage;
  auto value = [&](int which) { return CXmlDocument::Unescaped(raw[which], storage); };

  const std::string_view name = value(kName);
  object->Rename(name.empty() ? std::string_view(default_name) : name, false);

  ObjectUid uid;
  if (!uid.FromString(value(kUid)) || uid.IsZero()) uid.Init(ObjectUid::kNew);
  object->SetUid(uid);

  const std::string_view caption = value(kCaption);
  object->SetCaption(caption.empty() ? std::string_view(default_name) : caption);
  const std::string_view tooltip = value(kTooltip);
  object->SetTooltip(tooltip.empty() ? std::string_view(default_name) : tooltip);

  for (int color = 0; color < 5; ++color) {
    object->SetColor(kColorKinds[color], ParseColorAttribute(value(kBackground + color)));
  }

  // Library files carry no image ids: an object read from one never shows an image, whatever
  // its attributes say.
  object->SetImage(ObjectUid{});
  object->SetImagePos(ParseImagePos(value(kImagePos)));
}

bool CQVO_Library::LoadFromText(const char* text, std::size_t size, CQV_ProgressSink* sink,
                                std::string_view path) {
  if (!text) return false;
  ParseAndBuild([&](CXmlDocument& document) { ParseLibraryText(document, text, size); }, sink);
  try {
    m_strPath = path;
  } catch (const std::bad_alloc&) {
    // The Library then counts as not loaded from a file, as after any unload.
  }
  return true;
}

bool CQVO_Library::LoadXml(std::string_view text, CQV_ProgressSink* sink) {
  ParseAndBuild([&](CXmlDocument& document) { document.Parse(text); }, sink);
  return true;
}

void CQVO_Library::ParseAndBuild(const std::function<void(CXmlDocument&)>& parse,
                                 CQV_ProgressSink* sink) {
  if (sink) sink->SetTitleText(kCreatingObjects);
  CXmlDocument document;
  bool parsed = true;
  try {
    parse(document);
  } catch (const std::bad_alloc&) {
    parsed = false;
  }
  if (parsed) {
    BuildFromDocument(document, sink);
  } else {
    // A text that cannot be parsed for want of memory loads like one that does not parse.
    CXmlDocument empty;
    BuildFromDocument(empty, sink);
  }
}

void CQVO_Library::BuildFromDocument(CXmlDocument& document, CQV_ProgressSink* sink) {
  UnloadAll(nullptr);
  try {
    BuildTree(document, sink);
  } catch (const std::bad_alloc&) {
    // An object that cannot be made for want of memory is passed over where it is added (see
    // InsertCloneOf and AcquireLink); running out anywhere else stops the load. Each step
    // leaves the tree whole, so the Library keeps what was built so far.
  }
  if (sink) {
    sink->SetCountFormat(std::string(), kCountStep);
    sink->ResetBar(false);
  }
}

void CQVO_Library::BuildTree(CXmlDocument& document, CQV_ProgressSink* sink) {
  // The parse result is not needed: a text that does not parse has no elements and yields a
  // Library without Cabinets.
  CQVO_Book cabinet_template;
  CQVO_Chapter drawer_template;
  CQVO_Page section_template;
  const std::string cabinet_name = LoadString(kCabinetName);
  const std::string drawer_name = LoadString(kDrawerName);
  const std::string section_name = LoadString(kSectionName);
  // The generation of the tree this load builds; see still_in_tree below.
  const std::uint64_t generation = m_nGeneration;

  if (document.FindElement("LIBRARY")) {
    // Every Section may need a link of its own: the link index makes room for them all at once.
    if (CQVO_LinkManager* links = GetLinkManager()) {
      links->ReserveAddressLinks(CountSectionRoom(document));
    }
    int position = 0;
    auto advance = [&]() {
      if (sink) sink->SetPos(++position);
    };
    if (sink) {
      const int total = CountObjects(document);
      sink->ResetBar(true);
      sink->SetRange(0, total);
      sink->SetStatusText(kPopulating);
      sink->SetCountFormat(FormatText(kCreatedCount, "%d", total), kCountStep);
    }

    // Progress steps may let waiting events through. Should one of them empty or replace the
    // Library, the Cabinet and Drawer being filled are gone, so each step checks that the tree
    // is still the one this load builds and the load stops when it is not. Addresses alone do
    // not tell: the objects of a new tree are made in the memory the old one gave back, so a
    // new Cabinet can stand where the old one stood. Every unload starts a new generation of
    // the tree; the addresses still tell when a Cabinet or Drawer was deleted on its own.
    CQVO_Book* cabinet = nullptr;
    CQVO_Chapter* drawer = nullptr;
    auto still_in_tree = [&]() {
      return m_nGeneration == generation && (!cabinet || IndexOfChild(cabinet) >= 0) &&
             (!drawer || cabinet->IndexOfChild(drawer) >= 0);
    };
    bool stopped = false;
    document.EnterElement();
    while (!stopped && document.FindElement("BOOK")) {
      ReadObjectAttributes(document, &cabinet_template, cabinet_name);
      cabinet = AddCabinet(InsertPos::Tail(), &cabinet_template);
      drawer = nullptr;
      advance();
      if (!still_in_tree()) break;
      if (!cabinet) continue;  // a refused Cabinet is passed over with its content
      cabinet->ReserveChildren(CountChildElements(document, kMaxDrawers));

      document.EnterElement();
      while (!stopped && document.FindElement("CHAPTER")) {
        ReadObjectAttributes(document, &drawer_template, drawer_name);
        drawer = cabinet->AddDrawer(InsertPos::Tail(), &drawer_template);
        advance();
        if (!still_in_tree()) {
          stopped = true;
          break;
        }
        if (!drawer) continue;
        drawer->ReserveChildren(CountChildElements(document, kMaxSections));

        document.EnterElement();
        while (document.FindElement("PAGE")) {
          document.EnterElement();
          // The texts are views into the document where they need no decoding.
          std::string address_storage, script_storage, frames_storage;
          std::string_view address, script, frames;
          if (document.FindElement("LINK")) {
            if (document.FindChildElement("PAGEURL")) {
              address = document.GetElementDataView(document.GetCurrentChild(), address_storage);
            }
            if (document.FindChildElement("SCRIPT")) {
              script = document.GetElementDataView(document.GetCurrentChild(), script_storage);
            }
            if (document.FindChildElement("FRAMES")) {
              frames = document.GetElementDataView(document.GetCurrentChild(), frames_storage);
            }
          }
          if (address.empty()) address = kBlankPage;
          document.LeaveElement();
          // The link's place in the index is fetched while the Section is made.
          CQVO_LinkLookup lookup;
          if (const CQVO_LinkManager* links = GetLinkManager()) {
            lookup = links->PrepareLookup(address, script, frames);
          }
          ReadObjectAttributes(document, &section_template, section_name);
          if (CQVO_Page* section = drawer->AddSection(InsertPos::Tail(), &section_template)) {
            section->SetLink(address, script, frames, lookup);
          }
          advance();
          if (!still_in_tree()) {
            stopped = true;
            break;
          }
        }
        document.LeaveElement();
      }
      document.LeaveElement();
    }
  }
}

bool CQVO_Library::LoadEmptyLibrary(CQV_ProgressSink* sink) {
  std::string text;
  try {
    text = EmptyLibraryText();
  } catch (const std::bad_alloc&) {
    // Without memory for its text the empty Library has no Cabinets.
    UnloadAll(nullptr);
    return false;
  }
  LoadXml(text, sink);
  return true;
}

std::string CQVO_Library::EmptyLibraryText() {
  CXmlDocument document;
  document.Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
  document.AddElement("LIBRARY", {}, false);

  struct Level {
    const char* element;
    const char* name;
    const char* caption;
    const char* tooltip;
  };
  static constexpr Level kLevels[] = {{"BOOK", "Empty", "Empty", "Empty Library"},
                                      {"CHAPTER", "Default", "Default", "Default Chapter"},
                                      {"PAGE", "Home", "Home", "Home Page"}};
  for (const Level& level : kLevels) {
    document.AddElement(level.element, {}, true);
    const int element = document.GetCurrentChild();
    document.SetAttribute(element, "name", level.name);
    document.SetAttribute(element, "caption", level.caption);
    document.SetAttribute(element, "tooltip", level.tooltip);
    // The element just added becomes the current one, so the next level goes inside it.
    document.EnterElement();
  }
  document.AddElement("LINK", {}, true);
  document.EnterElement();
  document.AddElement("PAGEURL", kBlankPage, true);
  return document.GetText();
}

void CQVO_Library::UnloadAll(CQV_ProgressSink* sink) {
  // A load under way, interrupted by a progress step that unloads, must not go on filling what
  // comes next.
  ++m_nGeneration;
  const int count = GetChildCount();
  if (count > 0) {
    if (sink) {
      sink->SetRange(0, count);
      sink->SetStatusText(kUnloading);
    }
    int position = 0;
    while (HasChildren()) {
      CQVO_BaseObject* cabinet = GetChildAt(GetChildCount() - 1);
      RemoveChild(cabinet);
      delete cabinet;
      if (sink) sink->SetPos(++position);
    }
    if (sink) sink->SetStatusText(std::string());
  }
  m_strPath.clear();
}
