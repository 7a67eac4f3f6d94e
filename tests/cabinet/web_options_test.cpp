#include "cabinet/web_options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutInt(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A record built by hand from the stored layout, one value per position 1 to 26.
Bytes HandBuilt(const std::vector<int32_t>& values) {
  Bytes b = {1};
  for (int32_t v : values) PutInt(b, v);
  return b;
}

const std::vector<int32_t> kDefaultsInStoredOrder = {
    1, 0, 0, 1, 10, 16, 1,           // reserved A .. reserved B
    1, 1, 1, 1, 1,  1,  1, 1, 1, 1,  // ten new-tab switches
    1, 1, 1,                         // confirmations
    0,                               // close Page-Tabs on hide
    1,                               // show icons in tabs
    0, 0, 0, 0};                     // mouse shortcuts

// Every position holds a value that differs from its default and from its neighbours, so a
// value read into the wrong member shows.
const std::vector<int32_t> kDistinct = {-7, 1, 1, 0, 33, 200, 9, 0, 1, 0, 0, 1, 0,
                                        1,  0, 0, 1, 0,  0,   0, 1, 0, 1, 2, 3, 5};

std::vector<int32_t> Members(const CQV_WebOptions& o) {
  std::vector<int32_t> v = {o.reservedSwitchA,     o.insertNextToCurrent, o.switchToNewTab,
                            o.showSiteIconsInTabs, o.maxPageTabs,         o.tabTextLength,
                            o.reservedSwitchB};
  for (int s : o.newTabSwitches) v.push_back(s);
  v.insert(v.end(), {o.confirmClosePageTab, o.confirmCloseAllPageTabs, o.confirmDisablePageTabs,
                     o.closePageTabsOnHide, o.showIconsInTabs, o.ctrlLeftClick, o.leftDoubleClick,
                     o.ctrlRightClick, o.middleClick});
  return v;
}

TEST(WebOptions, DefaultRecordMatchesTheHandBuiltBytes) {
  CQV_WebOptions o;
  ArchiveWriter w;
  o.Serialize(w);
  const Bytes expected = HandBuilt(kDefaultsInStoredOrder);
  ASSERT_EQ(expected.size(), static_cast<size_t>(CQV_WebOptions::kArchiveSize));
  EXPECT_EQ(w.bytes(), expected);
}

TEST(WebOptions, HandBuiltRecordReadsIntoTheRightMembersAndWritesBackIdentical) {
  const Bytes fixture = HandBuilt(kDistinct);
  CQV_WebOptions o;
  ArchiveReader r(fixture);
  o.Serialize(r);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(Members(o), kDistinct);
  // The icon switch and the close-on-hide switch travel late, apart from the other switches.
  EXPECT_EQ(o.closePageTabsOnHide, 1);
  EXPECT_EQ(o.showIconsInTabs, 0);
  EXPECT_EQ(o.showSiteIconsInTabs, 0);

  ArchiveWriter w;
  o.Serialize(w);
  EXPECT_EQ(w.bytes(), fixture);
}

TEST(WebOptions, LeadingZeroKeepsEveryMemberAndReadsNothingMore) {
  CQV_WebOptions o;
  o.maxPageTabs = 20;
  o.middleClick = 4;
  const Bytes b = {0, 0xFF, 0xFF};
  ArchiveReader r(b);
  o.Serialize(r);
  EXPECT_EQ(r.position(), 1u);
  EXPECT_EQ(o.maxPageTabs, 20);
  EXPECT_EQ(o.middleClick, 4);
  EXPECT_EQ(o.tabTextLength, 16);
}

TEST(WebOptions, RecordCutAnywhereKeepsWhatWasReadAndDefaultsTheRest) {
  const Bytes full = HandBuilt(kDistinct);
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    CQV_WebOptions o;
    ArchiveReader r(full.data(), cut);
    EXPECT_THROW(o.Serialize(r), ArchiveShortReadError);
    const size_t whole = cut == 0 ? 0 : (cut - 1) / 4;  // values read completely
    const auto got = Members(o);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], i < whole ? kDistinct[i] : kDefaultsInStoredOrder[i]) << "value " << i;
    }
  }
}

struct RangeCase {
  int position;  // 0-based in stored order
  int32_t stored;
  int32_t expected;
};

TEST(WebOptions, ValuesOutsideTheirRangeGoBackToTheirDefaults) {
  const RangeCase cases[] = {
      {4, 1, 10},  {4, 65, 10}, {4, -1, 10},  {4, INT_MIN, 10},  {4, 2, 2},
      {4, 64, 64}, {5, 5, 16},  {5, 256, 16}, {5, 6, 6},         {5, 255, 255},
      {22, 6, 0},  {22, -1, 0}, {25, 5, 5},   {25, 99, 0},       {1, 2, 0},
      {3, -1, 1},  {7, 7, 1},   {21, 2, 1},   {0, 12345, 12345}, {6, INT_MIN, INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " stored " << c.stored);
    auto values = kDistinct;
    values[c.position] = c.stored;
    const Bytes b = HandBuilt(values);
    CQV_WebOptions o;
    ArchiveReader r(b);
    o.Serialize(r);
    const auto got = Members(o);
    EXPECT_EQ(got[c.position], c.expected);
    for (size_t i = 0; i < got.size(); ++i) {
      if (static_cast<int>(i) != c.position) {
        EXPECT_EQ(got[i], kDistinct[i]) << "value " << i;
      }
    }
  }
}

// The desktop's own options, and the global record the cabinet layer reads, are tested with the
// running program (DesktopOptionsTest.TheCabinetLayerReadsTheRunningDesktopsOptions).
TEST(WebOptions, InitStartsTheGlobalPageQueueAtOneHundred) {
  CQV_WebOptions o;
  EXPECT_EQ(o.globalPageQueue.GetLimit(), 0);
  EXPECT_TRUE(o.Init());
  EXPECT_EQ(o.globalPageQueue.GetLimit(), 100);
}

}  // namespace
