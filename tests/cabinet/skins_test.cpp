// The skin manager and its default skin.

#include "cabinet/skins.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Skins, DefaultSkinCarriesTheBuiltInAppearance) {
  CQVO_BaseObject root;
  auto* manager = new CQVO_SkinManager();
  ASSERT_TRUE(manager->CreateDefaultSkin(&root));
  ASSERT_EQ(root.GetChildCount(), 1);
  ASSERT_EQ(manager->GetChildCount(), 1);
  CQVO_Skin* skin = manager->FindSkin(ObjectUid{}, true);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetName(), "Corvanta Skin");
  EXPECT_EQ(skin->GetCaption(), "Corvanta Skin");
  EXPECT_EQ(skin->GetTypeCode(), 25);
  EXPECT_FALSE(skin->GetUid().IsZero()) << "the clone gets a new id";

  const CCtrlTab2DSettings& s = skin->m_tab2DSettings;
  EXPECT_EQ(s.nFrameMarginH, 2);
  EXPECT_EQ(s.nFrameColorMode, 1);
  EXPECT_EQ(s.clrDrawerSelTabBk, RGB(125, 158, 192));
  EXPECT_EQ(s.clrSectionText, 0u);
  EXPECT_EQ(s.clrSectionFlyby, 0xFF0000u);
  EXPECT_EQ(s.nSectionMargin, 5);
  // What the skin does not set keeps the values of a new control.
  EXPECT_EQ(s.nDrawerStyle, 4);
  EXPECT_EQ(s.nSectionPosition, 1);
  EXPECT_EQ(s.bDrawerGradientTabs, 1);
  EXPECT_NE(s.lfDrawerFont.lfFaceName[0], 0);

  const CtrlTabExSettings& p = skin->m_pageTabSettings;
  EXPECT_EQ(p.nLocation, 1);
  EXPECT_EQ(p.nMargin, 5);
  EXPECT_EQ(p.clrSelectedTab, 0xC09E7Du);
  EXPECT_EQ(p.nTextAlign, TA_CENTER);
  EXPECT_NE(p.lfFont.lfFaceName[0], 0);
}

TEST(Skins, FindSkinByUidOrFirst) {
  CQVO_SkinManager manager;
  EXPECT_EQ(manager.FindSkin(ObjectUid{}, true), nullptr) << "empty manager";
  ASSERT_TRUE(manager.CreateDefaultSkin(nullptr));
  CQVO_Skin* skin = manager.FindSkin(ObjectUid{}, true);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(manager.FindSkin(ObjectUid{}, false), nullptr);
  EXPECT_EQ(manager.FindSkin(skin->GetUid(), false), skin);
  EXPECT_EQ(manager.FindSkin(ObjectUid::Make(ObjectUid::kNew), false), nullptr);
}

TEST(Skins, ClonesKeepRecordsAndIds) {
  CQVO_Skin skin;
  skin.m_tab2DSettings.nDrawerPosition = 3;
  skin.m_pageTabSettings.nMaxLabelLength = 12;
  SetFaceName(skin.m_pageTabSettings.lfFont, "Serif");
  std::unique_ptr<CQVO_BaseObject> fresh(skin.Clone());
  auto* clone = dynamic_cast<CQVO_Skin*>(fresh.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->m_tab2DSettings, skin.m_tab2DSettings);
  EXPECT_EQ(
      std::memcmp(&clone->m_pageTabSettings, &skin.m_pageTabSettings, sizeof(CtrlTabExSettings)),
      0);
  EXPECT_FALSE(clone->GetUid().IsZero()) << "a skin without id gives its clone a new one";

  std::unique_ptr<CQVO_BaseObject> again(clone->Clone());
  EXPECT_EQ(again->GetUid(), clone->GetUid()) << "an id is kept";
}

}  // namespace
