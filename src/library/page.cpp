/*
 * Implements a Section, the leaf object of the Library tree. The constructor sets its type code,
 * and the destructor drops its registration on its link. SetLink exchanges the link through the
 * desktop's link manager. GetCabinet climbs two parents to reach a Book.
 */
#include "library/page.h"

#include <memory>
#include <new>

#include "library/book.h"
#include "library/link.h"
#include "platform/string_table.h"

namespace {
constexpr unsigned kTitleWord = 44007;  // "Section"
}  // namespace

CQVO_Page::CQVO_Page(CQVO_BaseObject* parent) : CQVO_BaseObject(parent) {
  SetTypeCode(QVO_TYPE_SECTION);
}

CQVO_Page::~CQVO_Page() {
  // m_pLink is cleared before the call, so the Section never points at a link after its
  // registration is dropped.
  if (m_pLink) {
    CQVO_Link* link = m_pLink;
    m_pLink = nullptr;
    link->ReleaseReferrer(GetReferrer());
  }
}

CQVO_BaseObject* CQVO_Page::Clone() const { return CloneAs<CQVO_Page>(false); }

int CQVO_Page::GetTreeImage(bool /*selected*/) const { return 5; }

std::string CQVO_Page::GetTitle() const {
  return FormatText("%s: %s", LoadString(kTitleWord), GetName());
}

bool CQVO_Page::SetLink(std::string_view address, std::string_view script,
                        std::string_view frames) {
  return SetLink(address, script, frames, CQVO_LinkLookup{});
}

bool CQVO_Page::SetLink(std::string_view address, std::string_view script, std::string_view frames,
                        const CQVO_LinkLookup& lookup) {
  if (address.empty()) return false;
  bool matches = false;
  try {
    // If comparing throws bad_alloc, matches stays false, and the manager is asked anyway.
    matches = m_pLink && m_pLink->Matches(address, script, frames);
  } catch (const std::bad_alloc&) {
    // Comparing texts that are not ASCII folds them first; without memory for that, the link
    // manager decides.
  }
  if (matches) return false;
  CQVO_LinkManager* manager = GetLinkManager();
  if (!manager) return false;
  // The old link and the referrer go to AcquireLink. m_pLink takes whatever it returns, even null.
  m_pLink = manager->AcquireLink(address, m_pLink, GetReferrer(), script, frames, lookup);
  return m_pLink != nullptr;
}

CQVO_Book* CQVO_Page::GetCabinet() const {
  // The parent is the Drawer. The Drawer's parent becomes null through dynamic_cast when it is
  // missing or not a CQVO_Book.
  const CQVO_BaseObject* drawer = GetParentObject();
  return drawer ? dynamic_cast<CQVO_Book*>(drawer->GetParentObject()) : nullptr;
}
