#pragma once

#include <string>
#include <string_view>

#include "library/base_object.h"
#include "library/object_pool.h"

class CQVO_Book;
class CQVO_Link;
struct CQVO_LinkLookup;

// A Section (XML element "PAGE"): no children, and one link shared with every Section of the
// same address, script and frames texts. The Section is registered on its link as a referrer
// and drops that registration when it gets another link or goes.
class CQVO_Page : public CQVO_BaseObject, public CQV_Pooled<CQVO_Page> {
 public:
  explicit CQVO_Page(CQVO_BaseObject* parent = nullptr);
  ~CQVO_Page() override;

  // Copies texts, colours, image and uid; the link is not copied.
  CQVO_BaseObject* Clone() const override;
  int GetTreeImage(bool selected) const override;
  // "Section: <name>".
  std::string GetTitle() const override;

  // Points the Section at (address, script, frames) through the desktop's link manager.
  // False for an empty address, when the live link already matches, or when no link could be
  // had.
  bool SetLink(std::string_view address, std::string_view script = {},
               std::string_view frames = {});
  // The same with the texts hashed ahead by the link manager's PrepareLookup.
  bool SetLink(std::string_view address, std::string_view script, std::string_view frames,
               const CQVO_LinkLookup& lookup);
  CQVO_Link* GetLink() const { return m_pLink; }
  // The pointer by which the Section is registered on its link.
  const void* GetReferrer() const { return this; }
  // The parent of its Drawer.
  CQVO_Book* GetCabinet() const;

 private:
  CQVO_Link* m_pLink = nullptr;
};
