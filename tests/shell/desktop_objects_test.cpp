// The desktop's lookup services: reserved image ids by object type and Cabinets by id; and the
// options record it hands to the cabinet layer.
#include <gtest/gtest.h>

#include "app_test_fixture.h"
#include "cabinet/web_options.h"
#include "library/book.h"
#include "library/library.h"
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

class DesktopOptionsTest : public brenvo_test::AppTest {};

// The options that the Page-Tabs, the tab bars and the close lists read are the running
// desktop's own, from its start until it goes.
TEST_F(DesktopOptionsTest, TheCabinetLayerReadsTheRunningDesktopsOptions) {
  EXPECT_EQ(GetWebOptions(), nullptr);
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  CQVO_Desktop& desktop = *app_->m_pDesktop;
  ASSERT_NE(desktop.GetOptions(), nullptr);
  EXPECT_EQ(GetWebOptions(), desktop.GetOptions());
  EXPECT_EQ(desktop.GetOptions()->globalPageQueue.GetLimit(), 100);
  TearDown();
  EXPECT_EQ(GetWebOptions(), nullptr);
}

}  // namespace
