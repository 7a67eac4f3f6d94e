/*
 * Gives skins their built-in appearance and lets them be copied and cloned, and sets up the skin
 * manager that holds them. A skin's two records start from the static defaults in its constructor;
 * CopyFrom copies them along with the base object, and Clone relies on that copy. The manager
 * hangs itself below a root and then adds one default skin, made as a named template whose clone
 * is inserted. FindSkin either takes the manager's first child or looks a child up by uid.
 */
#include "cabinet/skins.h"

#include <memory>
#include <new>

#include "platform/string_table.h"

namespace {

constexpr unsigned kIdsDefaultSkinName = 44002;
// The reserved image id of skins: the first word -8, every other byte 0xFF.
constexpr int kSkinImageKind = -8;
constexpr COLORREF kSkinSelectedColour = 0xC09E7D;  // red 125, green 158, blue 192

}  // namespace

// Fields this function does not set keep the values that a freshly made two-row control reports
// through GetSettings.
CCtrlTab2DSettings CQVO_Skin::DefaultTab2DSettings() {
  // The settings of a newly made two-row control, then the skin's own values.
  CCtrlTab2DSettings s;
  CCtrlTab2DEx fresh;
  fresh.GetSettings(s);
  s.nFrameMarginH = 2;
  s.nFrameMarginV = 2;
  s.nFrameColorMode = 1;
  s.clrFrame = kDefaultColor;
  s.nFrameOption = 0;
  s.clrDrawerRowBk = kDefaultColor;
  s.clrDrawerTabBk = kDefaultColor;
  s.clrDrawerText = kDefaultColor;
  s.clrDrawerSelTabBk = kSkinSelectedColour;
  s.clrDrawerSelText = 0xFFFFFF;
  s.clrDrawerFlyby = 0xFF0000;
  s.nDrawerMargin = 5;
  s.bDrawerBold = 1;
  s.bDrawerUnderline = 1;
  s.nDrawerImageMode = 0;
  s.nDrawerImagePosition = 1;
  s.clrSectionRowBk = kDefaultColor;
  s.clrSectionTabBk = kDefaultColor;
  s.clrSectionText = 0;
  s.clrSectionSelTabBk = kSkinSelectedColour;
  s.clrSectionSelText = 0xFFFFFF;
  s.clrSectionFlyby = 0xFF0000;
  s.nSectionMargin = 5;
  s.bSectionBold = 1;
  s.bSectionUnderline = 1;
  s.nSectionImageMode = 0;
  s.nSectionImagePosition = 1;
  return s;
}

// Unlike the two-row record, this one starts from the record type's own values; only the font is
// asked of a freshly made Page-Tab control.
CtrlTabExSettings CQVO_Skin::DefaultPageTabSettings() {
  CtrlTabExSettings s;
  s.nStyle = 4;
  s.nLocation = 1;
  s.nMargin = 5;
  s.clrBackground = kDefaultColor;
  s.clrGradient = kDefaultColor;
  s.clrTab = kDefaultColor;
  s.clrSelectedTab = kSkinSelectedColour;
  s.clrText = 0;
  s.clrSelectedText = 0xFFFFFF;
  s.clrFlyby = 0xFF0000;
  s.bBoldSelected = 1;
  s.bUnderlineFlyby = 1;
  s.bGradientBackground = 0;
  s.bGradientTabs = 1;
  CCtrlTabEx fresh;
  fresh.GetTabFont(s.lfFont);
  s.nImageMode = 0;
  s.nImagePosition = 1;
  s.nTextAlign = TA_CENTER;
  s.nMaxLabelLength = -1;
  return s;
}

// Both records are filled from the static defaults before the body runs, so a new skin never has
// unset records.
CQVO_Skin::CQVO_Skin(CQVO_BaseObject* parent)
    : CQVO_BaseObject(parent),
      m_tab2DSettings(DefaultTab2DSettings()),
      m_pageTabSettings(DefaultPageTabSettings()) {
  SetTypeCode(QVO_TYPE_SKIN);
}

// The base part is always copied; the two records are copied only when `other` really is a skin,
// so copying from another kind of object leaves them unchanged.
void CQVO_Skin::CopyFrom(const CQVO_BaseObject& other) {
  CQVO_BaseObject::CopyFrom(other);
  if (const auto* skin = dynamic_cast<const CQVO_Skin*>(&other)) {
    m_tab2DSettings = skin->m_tab2DSettings;
    m_pageTabSettings = skin->m_pageTabSettings;
  }
}

CQVO_BaseObject* CQVO_Skin::Clone() const {
  try {
    // Any std::bad_alloc thrown while cloning becomes a null result rather than leaving this
    // method.
    return CloneAs<CQVO_Skin>(false);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CQVO_SkinManager::CQVO_SkinManager(CQVO_BaseObject* parent) : CQVO_BaseObject(parent) {
  // The manager is marked as owned by the code that made it, so the tree below the root only lists
  // it.
  SetOwnedByMaker();
  SetTypeCode(QVO_TYPE_BASE);
}

bool CQVO_SkinManager::CreateDefaultSkin(CQVO_BaseObject* root) {
  // When a root is given and inserting into it fails, false is returned before any skin is made;
  // with a null root only the skin is added.
  if (root && !root->InsertChild(this, InsertPos::Tail())) return false;
  try {
    // The template lives only in this scope; what ends up in the manager is its clone, and the
    // template is freed on return.
    auto templ = std::make_unique<CQVO_Skin>();
    std::string name = LoadString(kIdsDefaultSkinName);
    templ->Rename(name, false);
    templ->SetCaption(name);
    templ->SetImage(ObjectUid::Make(kSkinImageKind));
    return InsertCloneOf(InsertPos::Tail(), templ.get()) != nullptr;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

CQVO_Skin* CQVO_SkinManager::FindSkin(const ObjectUid& uid, bool first) const {
  if (uid.IsZero() && first) {
    if (GetChildCount() == 0) return nullptr;
    // Null also when the first child is not a skin, since dynamic_cast then yields null.
    return dynamic_cast<CQVO_Skin*>(GetChildAt(0));
  }
  // A child with that uid that is not a skin also gives null.
  return dynamic_cast<CQVO_Skin*>(FindChildByUid(uid));
}
