#pragma once

#include "library/base_object.h"
#include "library/object_pool.h"

class CQVO_Page;

// A Drawer (XML element "CHAPTER"): at most 30 Sections. Drawers come from a pool like
// Sections.
class CQVO_Chapter : public CQVO_BaseObject, public CQV_Pooled<CQVO_Chapter> {
 public:
  explicit CQVO_Chapter(CQVO_BaseObject* parent = nullptr);
  ~CQVO_Chapter() override;

  CQVO_BaseObject* Clone() const override;
  int GetTreeImage(bool selected) const override;

  // A clone of the template inserted at the position; null when the Drawer is full.
  CQVO_Page* AddSection(InsertPos position, const CQVO_BaseObject* templ, unsigned flags = 0);
};
