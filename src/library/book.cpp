/*
 * Implements the Cabinet, whose children are Drawers (CQVO_Chapter) that each hold Sections
 * (CQVO_Page). A new Drawer is cloned from a template through InsertCloneOf, but only after
 * CQVO_Library::CanAddChild agrees. Section lookups walk the Drawers in child order, so a
 * Section's flat number depends on that order. EnsureContent and SetDefaultNames set up and name a
 * default Cabinet. The viewer list only records views by pointer.
 */
#include "library/book.h"

#include <algorithm>
#include <memory>

#include "library/chapter.h"
#include "library/library.h"
#include "library/page.h"
#include "platform/string_table.h"

namespace {
constexpr unsigned kSystem = 44003;      // "System"
constexpr unsigned kPrivate = 44004;     // "Private"
constexpr unsigned kPrivateTip = 44005;  // "My Private Cabinet"
}  // namespace

CQVO_Book::CQVO_Book(CQVO_BaseObject* parent) : CQVO_BaseObject(parent) {
  SetTypeCode(QVO_TYPE_CABINET);
}

// Runs while the object is still a Book, deleting the Drawers and their Sections; a child its
// maker owns is only let go.
CQVO_Book::~CQVO_Book() { DeleteChildren(); }

// Passing true makes a deep clone: the Drawers are cloned, and with them their Sections.
CQVO_BaseObject* CQVO_Book::Clone() const { return CloneAs<CQVO_Book>(true); }

int CQVO_Book::GetTreeImage(bool /*selected*/) const { return 3; }

CQVO_Chapter* CQVO_Book::AddDrawer(InsertPos position, const CQVO_BaseObject* templ,
                                   unsigned /*flags*/) {
  // When the Library refuses, nothing is cloned and nothing is inserted.
  if (!CQVO_Library::CanAddChild(this)) return nullptr;
  return dynamic_cast<CQVO_Chapter*>(InsertCloneOf(position, templ));
}

int CQVO_Book::AddViewer(const void* view) {
  // The same view can be registered twice, and each registration is counted.
  m_viewers.push_back(view);
  return static_cast<int>(m_viewers.size());
}

int CQVO_Book::RemoveViewer(const void* view) {
  // Only the first match is removed, so a view registered twice must be removed twice.
  const auto it = std::find(m_viewers.begin(), m_viewers.end(), view);
  if (it == m_viewers.end()) return -1;
  m_viewers.erase(it);
  return static_cast<int>(m_viewers.size());
}

bool CQVO_Book::FindSectionByIndex(int start, int target, int* drawer_index,
                                   int* section_index) const {
  // For example, with start 0, Drawers of 2 and 3 Sections and target 3, the first Drawer covers 0
  // to 1 and the second 2 to 4, giving Drawer 1, Section 1. A target below start or past the end
  // returns false and leaves the outputs untouched.
  int count = start;
  const auto& drawers = GetChildren();
  for (std::size_t d = 0; d < drawers.size(); ++d) {
    const int sections = drawers[d]->GetChildCount();
    if (target >= count && target < count + sections) {
      if (drawer_index) *drawer_index = static_cast<int>(d);
      if (section_index) *section_index = target - count;
      return true;
    }
    count += sections;
  }
  return false;
}

CQVO_Page* CQVO_Book::GetSection(int drawer_index, int section_index) const {
  const CQVO_BaseObject* drawer = GetChildAt(drawer_index);
  return drawer ? dynamic_cast<CQVO_Page*>(drawer->GetChildAt(section_index)) : nullptr;
}

bool CQVO_Book::EnsureContent() {
  // Any child at all counts as content, even a Drawer with no Sections.
  if (HasChildren()) return true;
  auto drawer = std::make_unique<CQVO_Chapter>();
  auto section = std::make_unique<CQVO_Page>();
  if (!drawer->AddChild(section.get(), false, false)) return false;
  // Each object is released from its unique_ptr only once its new parent has accepted it. If the
  // Drawer is refused, its unique_ptr deletes it, and the Section it now owns goes with it.
  section.release();
  if (!AddChild(drawer.get(), false, false)) return false;
  drawer.release();
  return true;
}

bool CQVO_Book::SetDefaultNames() {
  // With no Drawers, only the Cabinet itself is named.
  if (CQVO_BaseObject* drawer = GetChildAt(0)) {
    const std::string system = LoadString(kSystem);
    drawer->Rename(system, false);
    drawer->SetCaption(system);
    drawer->SetTooltip(system);
  }
  const std::string name = LoadString(kPrivate);
  Rename(name, false);
  SetCaption(name);
  SetTooltip(LoadString(kPrivateTip));
  return true;
}
