/*
 * Implements the Drawer, whose children are Sections (CQVO_Page). Cloning a Drawer clones its
 * whole subtree. Adding a Section follows the same steps as a Cabinet adding a Drawer: the Library
 * must allow it before the template is cloned.
 */
#include "library/chapter.h"

#include <memory>

#include "library/library.h"
#include "library/page.h"
#include "platform/string_table.h"

CQVO_Chapter::CQVO_Chapter(CQVO_BaseObject* parent) : CQVO_BaseObject(parent) {
  SetTypeCode(QVO_TYPE_DRAWER);
}

CQVO_Chapter::~CQVO_Chapter() { DeleteChildren(); }

CQVO_BaseObject* CQVO_Chapter::Clone() const { return CloneAs<CQVO_Chapter>(true); }

int CQVO_Chapter::GetTreeImage(bool /*selected*/) const { return 4; }

CQVO_Page* CQVO_Chapter::AddSection(InsertPos position, const CQVO_BaseObject* templ,
                                    unsigned /*flags*/) {
  if (!CQVO_Library::CanAddChild(this)) return nullptr;
  return dynamic_cast<CQVO_Page*>(InsertCloneOf(position, templ));
}
