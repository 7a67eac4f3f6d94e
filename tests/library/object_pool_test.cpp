// The slot pool that Sections and links are taken from: slots never overlap, are reused once
// freed, and the blocks go back to the system when their objects go, whatever the order.

#include "library/object_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "library/link.h"
#include "library/page.h"

namespace {

// Enough slots of this size for several blocks.
constexpr std::size_t kSlotSize = 200;
constexpr std::size_t kSlots = 3 * CQV_ObjectPool::kBlockSize / kSlotSize;

enum class FreeOrder { kForward, kBackward, kShuffled };

TEST(ObjectPoolTest, SlotsAreDistinctAlignedAndBlocksGoBackInAnyOrder) {
  for (const FreeOrder order : {FreeOrder::kForward, FreeOrder::kBackward, FreeOrder::kShuffled}) {
    SCOPED_TRACE(static_cast<int>(order));
    CQV_ObjectPool pool(kSlotSize);
    ASSERT_GE(pool.SlotSize(), kSlotSize);
    std::vector<unsigned char*> slots;
    for (std::size_t i = 0; i < kSlots; ++i) {
      auto* slot = static_cast<unsigned char*>(pool.Allocate());
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % alignof(std::max_align_t), 0u);
      // Every byte of the slot is the object's: a slot that overlapped another or the head of
      // its block would spoil what was written before.
      std::memset(slot, static_cast<int>(i & 0xFF), kSlotSize);
      slots.push_back(slot);
    }
    EXPECT_EQ(pool.LiveCount(), kSlots);
    EXPECT_GE(pool.BlockCount(), 3u);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const auto expected = static_cast<unsigned char>(i & 0xFF);
      ASSERT_TRUE(std::all_of(slots[i], slots[i] + kSlotSize,
                              [&](unsigned char c) { return c == expected; }))
          << "slot " << i;
    }
    if (order == FreeOrder::kBackward) std::reverse(slots.begin(), slots.end());
    if (order == FreeOrder::kShuffled) std::shuffle(slots.begin(), slots.end(), std::mt19937(7));
    for (unsigned char* slot : slots) pool.Free(slot);
    EXPECT_EQ(pool.LiveCount(), 0u);
    // One empty block is kept for the next use; the others are unmapped.
    EXPECT_LE(pool.BlockCount(), 1u);
  }
}

TEST(ObjectPoolTest, FreedSlotsAreReusedBeforeNewBlocksAreTaken) {
  CQV_ObjectPool pool(kSlotSize);
  std::vector<void*> slots;
  for (std::size_t i = 0; i < kSlots; ++i) slots.push_back(pool.Allocate());
  const std::size_t blocks = pool.BlockCount();
  // Free every other slot, then take as many again: they fit in the holes.
  std::set<void*> freed;
  for (std::size_t i = 0; i < slots.size(); i += 2) {
    pool.Free(slots[i]);
    freed.insert(slots[i]);
  }
  for (std::size_t i = 0; i < slots.size(); i += 2) {
    void* slot = pool.Allocate();
    EXPECT_EQ(freed.erase(slot), 1u) << "a slot that was not free was handed out";
    slots[i] = slot;
  }
  EXPECT_EQ(pool.BlockCount(), blocks);
  for (void* slot : slots) pool.Free(slot);
  EXPECT_EQ(pool.LiveCount(), 0u);
}

// A class derived from a pooled class is larger, so it must come from the ordinary heap and go
// back there when it is deleted through its base.
class Base : public CQV_Pooled<Base> {
 public:
  virtual ~Base() = default;
  std::uint64_t value = 1;
};
class Larger : public Base {
 public:
  std::uint64_t more[8] = {};
};

TEST(ObjectPoolTest, PooledClassesTakeOnlyTheirOwnSizeFromThePool) {
  if (!CQV_ObjectPool::kEnabled) GTEST_SKIP() << "objects are not pooled in this build";
  const std::size_t before = Base::Pool().LiveCount();
  std::unique_ptr<Base> base(new Base);
  EXPECT_EQ(Base::Pool().LiveCount(), before + 1);
  std::unique_ptr<Base> larger(new Larger);
  EXPECT_EQ(Base::Pool().LiveCount(), before + 1);
  Base* quiet = new (std::nothrow) Base;
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(Base::Pool().LiveCount(), before + 2);
  delete quiet;
  larger.reset();
  base.reset();
  EXPECT_EQ(Base::Pool().LiveCount(), before);
}

TEST(ObjectPoolTest, SectionsAndTheirLinksLeaveNothingInThePoolsWhenDeleted) {
  if (!CQV_ObjectPool::kEnabled) GTEST_SKIP() << "objects are not pooled in this build";
  CQVO_LinkManager manager;
  SetLinkManager(&manager);
  const std::size_t pages = CQVO_Page::Pool().LiveCount();
  const std::size_t links = CQVO_Link::Pool().LiveCount();
  {
    CQVO_BaseObject drawer;
    for (int i = 0; i < 1000; ++i) {
      auto* section = new CQVO_Page(&drawer);
      // Every third address is shared by two Sections.
      section->SetLink("http://example.com/" + std::to_string(i - i % 3 / 2));
    }
    EXPECT_EQ(CQVO_Page::Pool().LiveCount(), pages + 1000);
    EXPECT_GT(CQVO_Link::Pool().LiveCount(), links);
    // Deleted through the tree's base class, as unloading does.
  }
  EXPECT_EQ(CQVO_Page::Pool().LiveCount(), pages);
  EXPECT_EQ(CQVO_Link::Pool().LiveCount(), links);
  SetLinkManager(nullptr);
}

}  // namespace
