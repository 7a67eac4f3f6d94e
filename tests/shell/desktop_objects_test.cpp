// The desktop's lookup services: reserved image ids by object type and Cabinets by id; the
// options record it hands to the cabinet layer; and the objects it owns that also hang in its
// object tree, each deleted once whatever goes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "app_test_fixture.h"
#include "cabinet/skins.h"
#include "cabinet/web_options.h"
#include "library/book.h"
#include "library/library.h"
#include "library/link.h"
#include "shell/desktop.h"

namespace {

class TypedObject : public CQVO_BaseObject {
 public:
  explicit TypedObject(int type) : type_(type) {}
  int GetTypeCode() const override { return type_; }

 private:
  int type_;
};

TEST(DesktopObjects, DefaultImageIdsByType) {
  const std::pair<int, int> cases[] = {{19, -1}, {11, -2}, {9, -3}, {1, -5}, {2, -6},
                                       {29, -7}, {25, -8}, {0, 0},  {6, 0},  {8, 0}};
  for (const auto& [type, kind] : cases) {
    TypedObject object(type);
    const ObjectUid id = CQVO_Desktop::GetDefaultImageId(&object);
    EXPECT_TRUE(id.IsKind(kind)) << "type " << type << " gives " << id.ToString();
  }
  EXPECT_TRUE(CQVO_Desktop::GetDefaultImageId(nullptr).IsZero());
}

TEST(DesktopObjects, CabinetsByUid) {
  CQVO_Desktop desktop;
  EXPECT_EQ(desktop.FindCabinetByUid(ObjectUid{}, true), nullptr);  // no Library yet
  ASSERT_TRUE(desktop.CreateDesktopObjects(nullptr));
  ASSERT_NE(desktop.GetLibrary(), nullptr);
  desktop.GetLibrary()->LoadXml(
      "<LIBRARY><BOOK name=\"One\" object_uid=\"0000000100000002000000030000000A\"/>"
      "<BOOK name=\"Two\" object_uid=\"0000000100000002000000030000000B\"/></LIBRARY>",
      nullptr);
  CQVO_Book* first = desktop.FindCabinetByUid(ObjectUid{}, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), "One");
  EXPECT_EQ(desktop.FindCabinetByUid(ObjectUid{}, false), nullptr);
  ObjectUid two;
  ASSERT_TRUE(two.FromString("0000000100000002000000030000000B"));
  ASSERT_NE(desktop.FindCabinetByUid(two, true), nullptr);
  EXPECT_EQ(desktop.FindCabinetByUid(two, true)->GetName(), "Two");
  // Deleting the objects twice, as a failed start-up and the destructor both do, is safe.
  desktop.DeleteObjects();
  desktop.DeleteObjects();
  EXPECT_EQ(desktop.FindCabinetByUid(two, true), nullptr);
}

// The Library, the link manager and the skin manager are the desktop's own: its tree only lists
// them. Whichever of the root and the three goes first, each is deleted once, by its owner, and
// one that outlives the root is let go by it (the sanitizer build sees a second deletion or a
// use after one).
TEST(DesktopObjects, TheTreeOnlyListsTheObjectsItsMakerOwns) {
  std::array<int, 4> order = {0, 1, 2, 3};  // 0 the root, 1 the Library, 2 links, 3 skins
  do {
    auto root = std::make_unique<CQVO_BaseObject>();
    auto links = std::make_unique<CQVO_LinkManager>();
    ASSERT_TRUE(links->AttachToParent(root.get()));
    SetLinkManager(links.get());
    auto library = std::make_unique<CQVO_Library>(nullptr);
    ASSERT_TRUE(library->AttachToRoot(root.get()));
    auto skins = std::make_unique<CQVO_SkinManager>();
    ASSERT_TRUE(skins->CreateDefaultSkin(root.get()));
    // A Section of the Library holds a link of the manager.
    library->LoadXml(
        "<LIBRARY><BOOK name=\"C\"><CHAPTER name=\"D\"><PAGE name=\"S\"><LINK>"
        "<PAGEURL>https://example.com/</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>",
        nullptr);
    ASSERT_EQ(root->GetChildCount(), 3);
    for (const CQVO_BaseObject* child : root->GetChildren()) EXPECT_FALSE(child->IsOwnedByParent());
    EXPECT_TRUE(library->GetChildAt(0)->IsOwnedByParent());
    for (int which : order) {
      switch (which) {
        case 0: {
          root.reset();
          for (CQVO_BaseObject* kept : {static_cast<CQVO_BaseObject*>(library.get()),
                                        static_cast<CQVO_BaseObject*>(links.get()),
                                        static_cast<CQVO_BaseObject*>(skins.get())}) {
            if (kept) {
              EXPECT_EQ(kept->GetParentObject(), nullptr);
            }
          }
          break;
        }
        case 1:
          library.reset();
          break;
        case 2:
          links.reset();
          SetLinkManager(nullptr);
          break;
        case 3:
          skins.reset();
          break;
      }
      if (root) {
        const int left = (library ? 1 : 0) + (links ? 1 : 0) + (skins ? 1 : 0);
        EXPECT_EQ(root->GetChildCount(), left);
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// The desktop deletes its objects in its one order whether the start made all of them or the
// desktop goes without having made them, and whether they were deleted before it goes, once or
// twice.
TEST(DesktopObjects, TheDesktopDeletesItsObjectsOnceHoweverItGoes) {
  for (int deletions = 0; deletions <= 2; ++deletions) {
    for (bool made : {false, true}) {
      auto desktop = std::make_unique<CQVO_Desktop>();
      if (made) {
        ASSERT_TRUE(desktop->CreateDesktopObjects(nullptr));
        ASSERT_NE(desktop->GetLibrary(), nullptr);
        EXPECT_EQ(desktop->GetLibrary()->GetParentObject(), desktop.get());
        EXPECT_FALSE(desktop->GetLibrary()->IsOwnedByParent());
      }
      for (int i = 0; i < deletions; ++i) {
        desktop->DeleteObjects();
        EXPECT_EQ(desktop->GetLibrary(), nullptr);
        EXPECT_EQ(desktop->GetChildCount(), 0);
      }
      desktop.reset();
    }
  }
}

class DesktopOptionsTest : public brenvo_test::AppTest {};

// The options that the Page-Tabs, the tab bars and the close lists read are the running
// desktop's own, from its start until it goes.
TEST_F(DesktopOptionsTest, TheCabinetLayerReadsTheRunningDesktopsOptions) {
  EXPECT_EQ(GetWebOptions(), nullptr);
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  CQVO_Desktop& desktop = *app_->GetDesktop();
  ASSERT_NE(desktop.GetOptions(), nullptr);
  EXPECT_EQ(GetWebOptions(), desktop.GetOptions());
  EXPECT_EQ(desktop.GetOptions()->globalPageQueue.GetLimit(), 100);
  TearDown();
  EXPECT_EQ(GetWebOptions(), nullptr);
}

}  // namespace
