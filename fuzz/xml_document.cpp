// Parses arbitrary text as an XML document, walks it with the cursor, reads attributes and
// data, and edits it; every stored position must stay inside the text.
#include "library/xml_document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void CheckIndex(const CXmlDocument& doc) {
  const std::string text = doc.GetText();
  const auto size = static_cast<std::int64_t>(text.size());
  for (int i = 1; i < doc.GetElementCount(); ++i) {
    const XmlElementPos* pos = doc.GetElementPos(i);
    if (!pos) std::abort();
    for (std::int32_t offset : {pos->start_left, pos->start_right, pos->end_left, pos->end_right}) {
      if (offset < 0 || offset >= size) std::abort();
    }
    if (text[static_cast<std::size_t>(pos->start_left)] != '<') std::abort();
    if (text[static_cast<std::size_t>(pos->start_right)] != '>') std::abort();
    if (text[static_cast<std::size_t>(pos->end_right)] != '>') std::abort();
    if (pos->parent < 0 || pos->parent >= doc.GetElementCount()) std::abort();
  }
}

// Visits every element below the current one, reading what the Library reader reads.
void Walk(CXmlDocument& doc, int depth) {
  if (depth > 8) return;
  while (doc.FindElement(nullptr)) {
    doc.GetAttribute("name");
    doc.GetAttribute("object_uid");
    doc.GetElementData(doc.GetCurrentElement());
    while (doc.FindChildElement(nullptr)) doc.GetChildData();
    if (doc.EnterElement()) {
      Walk(doc, depth + 1);
      doc.LeaveElement();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CXmlDocument doc;
  const bool parsed = doc.Parse(text);
  if (parsed != doc.HasRoot()) std::abort();
  CheckIndex(doc);
  Walk(doc, 0);

  // Edits, then the index must still describe the text.
  CXmlDocument edited;
  edited.Parse(text);
  if (edited.FindElement(nullptr)) {
    const int root = edited.GetCurrentElement();
    edited.SetAttribute(root, "name", "a<b&\"c'");
    edited.SetAttribute(root, "fresh", "value");
    edited.AddElement("child", "x<y", true);
    edited.AddElement("empty", "", true);
    CheckIndex(edited);
    CXmlDocument reparsed;
    if (!reparsed.Parse(edited.GetText())) std::abort();
  }
  std::string range(text);
  CXmlDocument::EscapeText(range, true);
  return 0;
}
