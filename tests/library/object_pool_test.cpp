// The slot pool that Sections and links are taken from: slots never overlap, are reused once
// freed, and the blocks go back to the system when their objects go, whatever the order.

#include "library/object_pool.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "library/link.h"
#include "library/page.h"
#include "library/pooled_text.h"

namespace {

// Enough slots of this size for several blocks.
constexpr std::size_t kSlotSize = 200;
constexpr std::size_t kSlots = 3 * CQV_ObjectPool::kBlockSize / kSlotSize;

enum class FreeOrder { kForward, kBackward, kShuffled };

// Whether the page of an address is mapped and in memory.
bool Resident(const void* address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
  unsigned char state = 0;
  return mincore(start, page, &state) == 0 && (state & 1) != 0;
}
TEST(ObjectPoolTest, SlotsAreDistinctAlignedAndBlocksGoBackInAnyOrder) {
  for (const FreeOrder order : {FreeOrder::kForward, FreeOrder::kBackward, FreeOrder::kShuffled}) {
    SCOPED_TRACE(static_cast<int>(order));
    CQV_ObjectPool pool(kSlotSize);
    ASSERT_GE(pool.SlotSize(), kSlotSize);
    std::vector<unsigned char*> slots;
    for (std::size_t i = 0; i < kSlots; ++i) {
      auto* slot = static_cast<unsigned char*>(pool.Allocate());
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % CQV_ObjectPool::kSlotAlignment, 0u);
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
    // One empty block is kept for the next use; the others are unmapped. The memory of all of
    // them goes back: no page that held a slot is left in memory.
    EXPECT_LE(pool.BlockCount(), 1u);
    for (std::size_t i = 0; i < slots.size(); i += 97) {
      ASSERT_FALSE(Resident(slots[i])) << "slot " << i;
    }
  }
}

TEST(ObjectPoolTest, AFewObjectsKeepOnlyTheirOwnPagesInMemory) {
  // Where the system gives large pages to all memory, a block is in memory as a whole anyway.
  std::string mode;
  if (std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
    char text[128] = {};
    if (std::fgets(text, sizeof text, file)) mode = text;
    std::fclose(file);
  }
  if (mode.find("[always]") != std::string::npos) GTEST_SKIP() << "large pages everywhere";
  CQV_ObjectPool pool(kSlotSize);
  auto* first = static_cast<unsigned char*>(pool.Allocate());
  ASSERT_NE(first, nullptr);
  std::memset(first, 1, kSlotSize);
  EXPECT_TRUE(Resident(first));
  // A small Library costs no more than its objects: the far end of the first block is not in
  // memory.
  EXPECT_FALSE(Resident(first + CQV_ObjectPool::kBlockSize - 4096));
  pool.Free(first);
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

// Texts of the sizes around the slot borders, the largest slot and beyond it (from the heap).
TEST(PooledTextTest, AssignmentsKeepTheTextAcrossSizesCopiesAndParts) {
  const std::size_t sizes[] = {0, 1, 15, 16, 17, 31, 32, 33, 255, 256, 257, 1000};
  auto textOf = [](std::size_t size, char first) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 23);
    return text;
  };
  for (std::size_t from : sizes) {
    for (std::size_t to : sizes) {
      SCOPED_TRACE(testing::Message() << from << " -> " << to);
      const std::string before = textOf(from, 'a');
      const std::string after = textOf(to, 'A');
      CQV_PooledText text(before);
      EXPECT_EQ(text.View(), before);
      EXPECT_EQ(text.empty(), from == 0);
      CQV_PooledText copy(text);
      text = after;
      EXPECT_EQ(text.View(), after);
      EXPECT_EQ(copy.View(), before) << "a copy shares storage with its original";
      CQV_PooledText moved(std::move(copy));
      EXPECT_EQ(moved.View(), before);
      moved = text;
      EXPECT_EQ(moved.View(), after);
      // A part of the text itself, as trimming a name gives.
      const std::string_view own = moved.View();
      const std::string tail(own.substr(own.size() / 3));
      moved = own.substr(own.size() / 3);
      EXPECT_EQ(moved.View(), tail);
    }
  }
}

TEST(PooledTextTest, TextsGiveTheirSlotsBack) {
  if (!CQV_ObjectPool::kEnabled) GTEST_SKIP() << "texts are not pooled in this build";
  // Slots of 32 bytes hold texts of 17 to 32 bytes.
  EXPECT_EQ(CQV_PooledText::StorageSize(17), 32u);
  EXPECT_EQ(CQV_PooledText::StorageSize(32), 32u);
  EXPECT_EQ(CQV_PooledText::StorageSize(300), 300u);
  CQVO_LinkManager manager;
  SetLinkManager(&manager);
  const std::size_t baseline = CQV_PooledText::PooledBytes();
  std::vector<CQV_PooledText> texts;
  for (int i = 0; i < 50000; ++i) {
    texts.emplace_back("a text of some length number " + std::to_string(i));
  }
  for (int i = 0; i < 50000; i += 997) {
    EXPECT_EQ(texts[static_cast<std::size_t>(i)].View(),
              "a text of some length number " + std::to_string(i));
  }
  EXPECT_GE(CQV_PooledText::PooledBytes(), baseline + 50000 * 32);
  {
    // Objects named and linked, then deleted, leave their texts' slots free: loading the same
    // Library again and again does not grow the process.
    CQVO_BaseObject drawer;
    for (int i = 0; i < 200; ++i) {
      auto* section = new CQVO_Page(&drawer);
      section->Rename("Section with a longer name " + std::to_string(i), false);
      section->SetLink("https://www.example.com/a/longer/address/" + std::to_string(i));
    }
  }
  SetLinkManager(nullptr);
  texts.clear();
  texts.shrink_to_fit();
  EXPECT_EQ(CQV_PooledText::PooledBytes(), baseline);
}

TEST(ZeroedArrayTest, SmallAndMappedArraysAreZeroWritableAndMovable) {
  struct Entry {
    void* pointer;
    std::uint32_t a;
    std::uint32_t b;
  };
  // Below, at and well beyond the size from which arrays are mapped on their own.
  const std::size_t counts[] = {1, 1000, CQV_ObjectPool::kBlockSize / sizeof(Entry),
                                3 * CQV_ObjectPool::kBlockSize / sizeof(Entry) + 5};
  for (std::size_t count : counts) {
    SCOPED_TRACE(count);
    CQV_ZeroedArray<Entry> array(count);
    ASSERT_EQ(array.size(), count);
    const std::size_t places[] = {0, count / 2, count - 1};
    for (std::size_t i : places) {
      EXPECT_EQ(array[i].pointer, nullptr);
      EXPECT_EQ(array[i].a | array[i].b, 0u);
    }
    for (std::size_t i : places) array[i].a = static_cast<std::uint32_t>(i + 1);
    CQV_ZeroedArray<Entry> moved(std::move(array));
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(moved[count - 1].a, count);
    moved = CQV_ZeroedArray<Entry>();
    EXPECT_TRUE(moved.empty());
  }
}

}  // namespace
