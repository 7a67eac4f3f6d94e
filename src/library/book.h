#pragma once

#include <vector>

#include "library/base_object.h"
#include "library/object_pool.h"

class CQVO_Chapter;
class CQVO_Page;

// A Cabinet (XML element "BOOK"): at most 30 Drawers, and the cabinet views that currently show
// it, registered by identity only: nothing is ever called through them.
class CQVO_Book : public CQVO_BaseObject, public CQV_Pooled<CQVO_Book> {
 public:
  explicit CQVO_Book(CQVO_BaseObject* parent = nullptr);
  ~CQVO_Book() override;

  CQVO_BaseObject* Clone() const override;
  int GetTreeImage(bool selected) const override;

  // A clone of the template inserted at the position; null when the Cabinet is full. The flags
  // are accepted for the callers' sake and have no effect.
  CQVO_Chapter* AddDrawer(InsertPos position, const CQVO_BaseObject* templ, unsigned flags = 0);

  // Registers a view showing this Cabinet; returns the new count.
  int AddViewer(const void* view);
  // Returns the remaining count, or -1 when the view is not registered.
  int RemoveViewer(const void* view);

  // Counts the Sections of all Drawers in order, starting at `start`, and answers where the
  // count equals `target`.
  bool FindSectionByIndex(int start, int target, int* drawer_index, int* section_index) const;
  CQVO_Page* GetSection(int drawer_index, int section_index) const;

  // Gives a Cabinet without Drawers one Drawer holding one Section.
  bool EnsureContent();
  // Names the first Drawer "System" and the Cabinet "Private" / "My Private Cabinet".
  bool SetDefaultNames();

 private:
  std::vector<const void*> m_viewers;
};
