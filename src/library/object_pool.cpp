#include "library/object_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

// The head of every block, in its first bytes. Slots follow it, are handed out from the front
// of the block's unused part first and, once freed, from the block's free list, so that the
// pages of a block are touched only as far as it has been used.
struct CQV_ObjectPool::Block {
  CQV_ObjectPool* pool;
  FreeSlot* freeList;
  // Slots handed out from the unused part so far.
  std::size_t used;
  std::size_t live;
  Block* prev;
  Block* next;
  bool available;
};

namespace {

std::size_t RoundUp(std::size_t value, std::size_t step) {
  return (value + step - 1) / step * step;
}

CQV_AllocationProbe g_allocationProbe = nullptr;
}  // namespace

void SetAllocationProbe(CQV_AllocationProbe probe) noexcept { g_allocationProbe = probe; }

bool AllocationProbeFails() noexcept { return g_allocationProbe && g_allocationProbe(); }

CQV_ObjectPool::CQV_ObjectPool(std::size_t slotSize)
    : slotSize_(RoundUp(std::max(slotSize, sizeof(FreeSlot)), CQV_ObjectPool::kSlotAlignment)),
      slotsPerBlock_((kBlockSize - RoundUp(sizeof(Block), CQV_ObjectPool::kSlotAlignment)) /
                     slotSize_) {}

CQV_ObjectPool::~CQV_ObjectPool() {
  // Blocks that still hold objects stay mapped: those objects are still in use somewhere.
  if (spare_) ::munmap(spare_, kBlockSize);
}

CQV_ObjectPool::Block* CQV_ObjectPool::NewBlock() noexcept {
  if (spare_) {
    // Its pages were given back when it was set aside; touching them again brings fresh ones.
    Block* block = spare_;
    spare_ = nullptr;
    block->pool = this;
    return block;
  }
  // Twice the size is mapped, so that an aligned block lies inside; the rest is unmapped.
  void* mapping =
      ::mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t aligned = (start + kBlockSize - 1) & ~(kBlockSize - 1);
  if (aligned > start) ::munmap(mapping, aligned - start);
  const std::uintptr_t tail = aligned + kBlockSize;
  if (start + 2 * kBlockSize > tail)
    ::munmap(reinterpret_cast<void*>(tail), start + 2 * kBlockSize - tail);
  // The first block of a pool takes small pages, which come into memory only as far as the
  // block is used, so that a small Library costs no more than its objects. Further blocks ask
  // for large pages (advice only: without them a block works the same).
  if (blocks_ > 0) ::madvise(reinterpret_cast<void*>(aligned), kBlockSize, MADV_HUGEPAGE);
  auto* block = reinterpret_cast<Block*>(aligned);
  block->pool = this;
  ++blocks_;
  return block;
}

void CQV_ObjectPool::ReleaseBlock(Block* block) noexcept {
  if (!spare_) {
    // The block keeps its address range for the next use, so that making and deleting one
    // object again and again does not map and unmap a block each time, but its memory goes
    // back to the system now.
    ::madvise(block, kBlockSize, MADV_DONTNEED);
    spare_ = block;
    return;
  }
  ::munmap(block, kBlockSize);
  --blocks_;
}

void CQV_ObjectPool::LinkAvailable(Block* block) noexcept {
  block->available = true;
  block->prev = nullptr;
  block->next = available_;
  if (available_) available_->prev = block;
  available_ = block;
}

void CQV_ObjectPool::UnlinkAvailable(Block* block) noexcept {
  block->available = false;
  if (block->prev) {
    block->prev->next = block->next;
  } else {
    available_ = block->next;
  }
  if (block->next) block->next->prev = block->prev;
  block->prev = block->next = nullptr;
}

void* CQV_ObjectPool::Allocate() noexcept {
  if (AllocationProbeFails()) return nullptr;
  Block* block = available_;
  if (!block) {
    block = NewBlock();
    if (!block) return nullptr;
    block->freeList = nullptr;
    block->used = 0;
    block->live = 0;
    LinkAvailable(block);
  }
  void* slot;
  if (block->freeList) {
    slot = block->freeList;
    block->freeList = block->freeList->next;
  } else {
    slot = reinterpret_cast<char*>(block) + RoundUp(sizeof(Block), CQV_ObjectPool::kSlotAlignment) +
           block->used * slotSize_;
    ++block->used;
  }
  ++block->live;
  ++live_;
  if (!block->freeList && block->used == slotsPerBlock_) UnlinkAvailable(block);
  return slot;
}

void CQV_ObjectPool::Free(void* slot) noexcept {
  if (!slot) return;
  auto* block =
      reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(slot) & ~(kBlockSize - 1));
  auto* freed = static_cast<FreeSlot*>(slot);
  freed->next = block->freeList;
  block->freeList = freed;
  --block->live;
  --live_;
  if (block->live == 0) {
    if (block->available) UnlinkAvailable(block);
    ReleaseBlock(block);
    return;
  }
  if (!block->available) LinkAvailable(block);
}

void* AllocateZeroed(std::size_t bytes, void** mapping) {
  *mapping = nullptr;
  if (AllocationProbeFails()) throw std::bad_alloc();
  constexpr std::size_t kLargePage = CQV_ObjectPool::kBlockSize;
  if (bytes < kLargePage) {
    void* data = std::calloc(1, bytes);
    if (!data) throw std::bad_alloc();
    return data;
  }
  // One large page more than needed, so that the array can start on a large-page border.
  const std::size_t length = bytes + kLargePage;
  void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(map);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  // Advice only: without large pages the array works the same.
  ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  *mapping = map;
  return reinterpret_cast<void*>(aligned);
}

void FreeZeroed(void* data, std::size_t bytes, void* mapping) noexcept {
  if (mapping) {
    ::munmap(mapping, bytes + CQV_ObjectPool::kBlockSize);
  } else {
    std::free(data);
  }
}
