#pragma once

// Skins: named appearances of the workspace, each holding the two-row tab control's record and
// the Page-Tab bar's record. The one skin manager hangs below the desktop root and holds the
// built-in default skin.

#include "cabinet/ctrl_tab_2d.h"
#include "cabinet/ctrl_tab_ex.h"
#include "library/base_object.h"

class CQVO_Skin : public CQVO_BaseObject {
 public:
  // A skin with the built-in default appearance, appended to `parent` when one is given.
  explicit CQVO_Skin(CQVO_BaseObject* parent = nullptr);

  void CopyFrom(const CQVO_BaseObject& other) override;
  // A skin without parent with the same records; it gets a new uid when this one has none.
  // Null when memory runs out.
  CQVO_BaseObject* Clone() const override;

  CCtrlTab2DSettings m_tab2DSettings;
  CtrlTabExSettings m_pageTabSettings;

  // The built-in default records.
  static CCtrlTab2DSettings DefaultTab2DSettings();
  static CtrlTabExSettings DefaultPageTabSettings();
};

// The skins. It hangs in the object tree under the desktop root, which only lists it: its maker
// owns it.
class CQVO_SkinManager : public CQVO_BaseObject {
 public:
  explicit CQVO_SkinManager(CQVO_BaseObject* parent = nullptr);

  // Hangs the manager below `root` (when given) and adds the default skin "Corvanta Skin".
  bool CreateDefaultSkin(CQVO_BaseObject* root);
  // With a zero uid and `first`, the first skin (null when there is none); otherwise the skin
  // with that uid.
  CQVO_Skin* FindSkin(const ObjectUid& uid, bool first) const;
};
