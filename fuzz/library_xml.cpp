// Builds a Library from arbitrary bytes taken as the text of a Library file (8-bit or UTF-16),
// with links, then unloads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>

#include "library/book.h"
#include "library/library.h"
#include "library/link.h"
#include "library/page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CQVO_LinkManager links;
  SetLinkManager(&links);
  {
    CQVO_BaseObject root;
    auto library = std::make_unique<CQVO_Library>(&root);
    library->LoadFromText(reinterpret_cast<const char*>(data), size, nullptr, "/fuzz.bvl");
    if (library->GetChildCount() > CQVO_Library::kMaxCabinets) std::abort();
    // Every link a Section shows is listed, and every listed link is shown by a Section.
    std::set<const CQVO_Link*> shown;
    for (const CQVO_BaseObject* cabinet : library->GetChildren()) {
      if (cabinet->GetChildCount() > CQVO_Library::kMaxDrawers) std::abort();
      for (const CQVO_BaseObject* drawer : cabinet->GetChildren()) {
        if (drawer->GetChildCount() > CQVO_Library::kMaxSections) std::abort();
        for (const CQVO_BaseObject* section : drawer->GetChildren()) {
          const auto* page = dynamic_cast<const CQVO_Page*>(section);
          if (!page || !page->GetLink() || page->GetLink()->GetReferrerCount() < 1) std::abort();
          if (!page->GetLink()->HasReferrer(page->GetReferrer())) std::abort();
          shown.insert(page->GetLink());
          page->GetTitle();
        }
      }
    }
    if (shown.size() != links.GetAddressLinks().size() + links.GetFileLinks().size()) std::abort();
    library->UnloadAll(nullptr);
    if (!links.GetAddressLinks().empty() || !links.GetFileLinks().empty()) std::abort();
    library->LoadEmptyLibrary(nullptr);
    if (library->GetChildCount() != 1) std::abort();
  }
  SetLinkManager(nullptr);
  return 0;
}
