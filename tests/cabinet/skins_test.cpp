// The skin manager and its default skin.

#include "cabinet/skins.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdint>
#include <cstring>

namespace {

// A value of a skin record and the value the built-in default appearance gives it.
struct SkinValue {
  // Names the row in the failure message, so a mismatch in the table below says which setting is
  // wrong.
  const char* field;
  // Every kind of setting (colour, count, flag, or the 0/1 result of SameFont) is widened to a
  // 64-bit integer, so that one table can hold them all.
  std::int64_t actual;
  std::int64_t expected;
};

// Rows that expect kNotSet check that the skin leaves that colour to the control instead of fixing
// one.
constexpr std::int64_t kNotSet = 0xFFFFFFFF;        // -1: the control's default colour
constexpr std::int64_t kSelectedColour = 0xC09E7D;  // red 125, green 158, blue 192
constexpr std::int64_t kWhite = 0xFFFFFF;
constexpr std::int64_t kSkinBlue = 0xFF0000;  // COLORREF order: 0x00BBGGRR

// Compares every byte of the two records, including face-name bytes after the terminator and any
// padding, so fonts equal field by field but not byte by byte count as different.
bool SameFont(const LOGFONT& a, const LOGFONT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Skins, DefaultSkinCarriesTheBuiltInAppearance) {
  CQVO_BaseObject root;
  auto manager = std::make_unique<CQVO_SkinManager>();
  // Creating the default skin with a root object must add exactly one child to the root and
  // exactly one skin to the manager; a second or missing add fails the two counts that follow.
  ASSERT_TRUE(manager->CreateDefaultSkin(&root));
  ASSERT_EQ(root.GetChildCount(), 1);
  ASSERT_EQ(manager->GetChildCount(), 1);
  // A zero id matches no skin here, so only the fallback flag (true) makes FindSkin hand back the
  // first and only skin.
  CQVO_Skin* skin = manager->FindSkin(ObjectUid{}, true);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetName(), "Corvanta Skin");
  EXPECT_EQ(skin->GetCaption(), "Corvanta Skin");
  EXPECT_EQ(skin->GetTypeCode(), 25);
  EXPECT_FALSE(skin->GetUid().IsZero()) << "the clone gets a new id";

  // What the skin does not set keeps the values of a newly made control.
  CCtrlTab2DSettings fresh;
  // The expected values for settings the skin does not touch come from a newly constructed
  // control, so the test follows the control's own defaults instead of copying their numbers.
  CCtrlTab2DEx().GetSettings(fresh);
  LOGFONT fresh_tab_font{};
  CCtrlTabEx().GetTabFont(fresh_tab_font);

  // Short references keep each table row on one line; the table reads the skin's records directly,
  // not copies.
  const CCtrlTab2DSettings& s = skin->m_tab2DSettings;
  const CtrlTabExSettings& p = skin->m_pageTabSettings;
  // Font rows compare a bool against true, which converts to 1, so a font mismatch shows as 0
  // against 1.
  const SkinValue values[] = {
      // The two rows of Drawer and Section tabs.
      {"frame margin, horizontal", s.nFrameMarginH, 2},
      {"frame margin, vertical", s.nFrameMarginV, 2},
      {"frame colour mode", s.nFrameColorMode, 1},
      {"frame colour", s.clrFrame, kNotSet},
      {"frame option", s.nFrameOption, 0},
      {"Drawer row background", s.clrDrawerRowBk, kNotSet},
      {"Drawer tab background", s.clrDrawerTabBk, kNotSet},
      {"Drawer text colour", s.clrDrawerText, kNotSet},
      {"Drawer selected-tab background", s.clrDrawerSelTabBk, kSelectedColour},
      {"Drawer selected text colour", s.clrDrawerSelText, kWhite},
      {"Drawer fly-by text colour", s.clrDrawerFlyby, kSkinBlue},
      {"Drawer margin", s.nDrawerMargin, 5},
      {"Drawer bold selected tab", s.bDrawerBold, 1},
      {"Drawer underlined fly-by tab", s.bDrawerUnderline, 1},
      {"Drawer image mode", s.nDrawerImageMode, 0},
      {"Drawer image position", s.nDrawerImagePosition, 1},
      {"Section row background", s.clrSectionRowBk, kNotSet},
      {"Section tab background", s.clrSectionTabBk, kNotSet},
      {"Section text colour", s.clrSectionText, 0},
      {"Section selected-tab background", s.clrSectionSelTabBk, kSelectedColour},
      {"Section selected text colour", s.clrSectionSelText, kWhite},
      {"Section fly-by text colour", s.clrSectionFlyby, kSkinBlue},
      {"Section margin", s.nSectionMargin, 5},
      {"Section bold selected tab", s.bSectionBold, 1},
      {"Section underlined fly-by tab", s.bSectionUnderline, 1},
      {"Section image mode", s.nSectionImageMode, 0},
      {"Section image position", s.nSectionImagePosition, 1},
      {"Drawer gradient background", s.bDrawerGradientBk, fresh.bDrawerGradientBk},
      {"Drawer gradient tabs", s.bDrawerGradientTabs, fresh.bDrawerGradientTabs},
      {"Drawer style", s.nDrawerStyle, fresh.nDrawerStyle},
      {"Drawer position", s.nDrawerPosition, fresh.nDrawerPosition},
      {"Drawer visible", s.bDrawerVisible, fresh.bDrawerVisible},
      {"Drawer font", SameFont(s.lfDrawerFont, fresh.lfDrawerFont), true},
      {"Section gradient background", s.bSectionGradientBk, fresh.bSectionGradientBk},
      {"Section gradient tabs", s.bSectionGradientTabs, fresh.bSectionGradientTabs},
      {"Section style", s.nSectionStyle, fresh.nSectionStyle},
      {"Section position", s.nSectionPosition, fresh.nSectionPosition},
      {"Section visible", s.bSectionVisible, fresh.bSectionVisible},
      {"Section font", SameFont(s.lfSectionFont, fresh.lfSectionFont), true},
      // The Page-Tab bar.
      {"nStyle", p.nStyle, 4},
      {"nLocation (top)", p.nLocation, 1},
      {"nMargin", p.nMargin, 5},
      {"clrBackground", p.clrBackground, kNotSet},
      {"clrGradient", p.clrGradient, kNotSet},
      {"clrTab", p.clrTab, kNotSet},
      {"clrSelectedTab", p.clrSelectedTab, kSelectedColour},
      {"clrText", p.clrText, 0},
      {"clrSelectedText", p.clrSelectedText, kWhite},
      {"clrFlyby", p.clrFlyby, kSkinBlue},
      {"bBoldSelected", p.bBoldSelected, 1},
      {"bUnderlineFlyby", p.bUnderlineFlyby, 1},
      {"bGradientBackground", p.bGradientBackground, 0},
      {"bGradientTabs", p.bGradientTabs, 1},
      {"lfFont", SameFont(p.lfFont, fresh_tab_font), true},
      {"nImageMode", p.nImageMode, 0},
      {"nImagePosition", p.nImagePosition, 1},
      {"nTextAlign", p.nTextAlign, TA_CENTER},
      {"nMaxLabelLength", p.nMaxLabelLength, -1},
  };
  // EXPECT rather than ASSERT lets every failing row be reported in one run, each labelled by its
  // field.
  for (const SkinValue& value : values) {
    EXPECT_EQ(value.actual, value.expected) << value.field;
  }
  // The fonts are real fonts, not empty records that happen to be equal.
  EXPECT_NE(s.lfDrawerFont.lfFaceName[0], 0);
  EXPECT_NE(p.lfFont.lfFaceName[0], 0);
}

// FindSkin returns the skin whose id matches; when none matches it returns the first skin only if
// the flag is true, and null otherwise or when the manager is empty.
TEST(Skins, FindSkinByUidOrFirst) {
  CQVO_SkinManager manager;
  EXPECT_EQ(manager.FindSkin(ObjectUid{}, true), nullptr) << "empty manager";
  // A null root is accepted: the default skin is still made and held by the manager.
  ASSERT_TRUE(manager.CreateDefaultSkin(nullptr));
  CQVO_Skin* skin = manager.FindSkin(ObjectUid{}, true);
  ASSERT_NE(skin, nullptr);
  // The default skin has a new, nonzero id, so a zero id with no fallback finds nothing.
  EXPECT_EQ(manager.FindSkin(ObjectUid{}, false), nullptr);
  EXPECT_EQ(manager.FindSkin(skin->GetUid(), false), skin);
  // An id made with ObjectUid::kNew matches no stored skin, so the lookup without fallback gives
  // null.
  EXPECT_EQ(manager.FindSkin(ObjectUid::Make(ObjectUid::kNew), false), nullptr);
}

TEST(Skins, ClonesKeepRecordsAndIds) {
  CQVO_Skin skin;
  // Non-default values in both records and the font make an equal clone prove copying, not two
  // records that both happen to start out equal.
  skin.m_tab2DSettings.nDrawerPosition = 3;
  skin.m_pageTabSettings.nMaxLabelLength = 12;
  SetFaceName(skin.m_pageTabSettings.lfFont, "Serif");
  // Clone returns a base-class pointer that the caller owns; dynamic_cast checks that the new
  // object really is a skin.
  std::unique_ptr<CQVO_BaseObject> fresh(skin.Clone());
  auto* clone = dynamic_cast<CQVO_Skin*>(fresh.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->m_tab2DSettings, skin.m_tab2DSettings);
  EXPECT_EQ(
      std::memcmp(&clone->m_pageTabSettings, &skin.m_pageTabSettings, sizeof(CtrlTabExSettings)),
      0);
  EXPECT_FALSE(clone->GetUid().IsZero()) << "a skin without id gives its clone a new one";

  std::unique_ptr<CQVO_BaseObject> again(clone->Clone());
  // Cloning an object that already has a nonzero id keeps that id, so a clone of a clone shares
  // it.
  EXPECT_EQ(again->GetUid(), clone->GetUid()) << "an id is kept";
}

}  // namespace
