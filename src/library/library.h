#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "library/base_object.h"

class CQV_ProgressSink;
class CQVO_Book;
class CXmlDocument;

// The Library: the root of the tree Library > Cabinet > Drawer > Section, built from the XML
// text of a Library file. Every load replaces all Cabinets; the tree is never written back. Its
// maker owns it; a parent only lists it.
class CQVO_Library : public CQVO_BaseObject {
 public:
  static constexpr int kMaxCabinets = 1024;
  static constexpr int kMaxDrawers = 30;
  static constexpr int kMaxSections = 30;

  explicit CQVO_Library(CQVO_BaseObject* parent = nullptr);
  ~CQVO_Library() override;

  int GetTreeImage(bool selected) const override;

  // Appends the Library to the desktop root and gives it its default Cabinet; true at once
  // without a root.
  bool AttachToRoot(CQVO_BaseObject* root);
  // Only for a Library without Cabinets: adds "Private" > "System" > one unnamed Section. False,
  // with nothing added, when memory runs out.
  bool EnsureDefaultCabinet();

  // Builds the tree from the bytes of a Library text: 8-bit (UTF-8 when valid, else
  // Windows-1252) or UTF-16LE after the byte-order mark FF FE. The text ends at its first NUL
  // (a NUL unit for UTF-16) or after `size` bytes. False only for a null text.
  bool LoadFromText(const char* text, std::size_t size, CQV_ProgressSink* sink,
                    std::string_view path);
  // Builds the tree from UTF-8 XML text; a text that does not parse gives a Library without
  // Cabinets. Always true.
  bool LoadXml(std::string_view text, CQV_ProgressSink* sink);
  // Loads the built-in empty Library: "Empty" > "Default" > "Home" showing about:blank. False,
  // with no Cabinets, when memory runs out before its text is made.
  bool LoadEmptyLibrary(CQV_ProgressSink* sink);
  // Deletes every Cabinet and empties the path.
  void UnloadAll(CQV_ProgressSink* sink);

  // A clone of the template inserted at the position; null when the Library is full.
  CQVO_Book* AddCabinet(InsertPos position, const CQVO_BaseObject* templ, unsigned flags = 0);
  // Whether the object has room for one more child (Library 1024, Cabinet 30, Drawer 30).
  static bool CanAddChild(const CQVO_BaseObject* object);
  // Copies the attributes of the document's current element into the object.
  static void ReadObjectAttributes(const CXmlDocument& document, CQVO_BaseObject* object,
                                   const std::string& default_name);

  const std::string& GetPath() const { return m_strPath; }
  void SetPath(std::string_view path) { m_strPath = path; }

 private:
  // Parses a Library text with `parse` and replaces the Cabinets with its tree; a text that
  // cannot be parsed for want of memory gives the tree of an empty document.
  void ParseAndBuild(const std::function<void(CXmlDocument&)>& parse, CQV_ProgressSink* sink);
  // Replaces the Cabinets with the tree of a parsed Library text.
  void BuildFromDocument(CXmlDocument& document, CQV_ProgressSink* sink);
  // The XML text of the built-in empty Library. Throws std::bad_alloc.
  static std::string EmptyLibraryText();
  // Adds the tree of the document to the unloaded Library. Throws std::bad_alloc, leaving the
  // tree whole with what was added so far.
  void BuildTree(CXmlDocument& document, CQV_ProgressSink* sink);

  std::string m_strPath;
  // Counts the unloads, each of which starts a new tree.
  std::uint64_t m_nGeneration = 0;
};

// Parses the text of a Library as the loader reads it: the bytes up to the first NUL, as UTF-16LE
// after an FF FE mark, else as UTF-8 where they are valid UTF-8 and as Windows-1252 where not.
// Valid UTF-8 is read where it stands, so `text` must outlive the document.
void ParseLibraryText(CXmlDocument& document, const char* text, std::size_t size);

// Reads a COLORREF written as a hexadecimal number: optional blanks, an optional '-', an
// optional "0x", then hexadecimal digits up to the first other character. Not set
// (0xFFFFFFFF) when there are no digits or the value does not fit 32 bits.
std::uint32_t ParseColorAttribute(std::string_view text);
// "left" 1, "right" 2, "top" 3, "bottom" 4 in any case; 0 for anything else.
int ParseImagePos(std::string_view text);
