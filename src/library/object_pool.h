#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// A test hook for running out of memory. When a probe is set, every allocation of the
// Library's own storage (pool slots, pooled texts and zeroed arrays) asks it first and fails, as
// if no memory were left, when it answers true; tests use it to make a chosen allocation fail.
// The program never sets a probe, and without one each allocation pays a single test of a null
// pointer.
using CQV_AllocationProbe = bool (*)();
void SetAllocationProbe(CQV_AllocationProbe probe) noexcept;
// Whether the probe makes the allocation about to be made fail.
bool AllocationProbeFails() noexcept;

// A pool of equal-sized slots for the objects a Library holds by the hundred thousand (Sections
// and their links). Slots are cut from large aligned blocks that, from a pool's second block
// on, ask the kernel for large pages: a large Library touches tens of megabytes of fresh memory
// while it is built, and doing that a small page at a time, with one heap allocation per object, is
// most of the cost of building it. The memory of a block goes back to the system as soon as its
// last object is freed (one empty block keeps its address range for the next use), so unloading a
// Library gives its memory back.
//
// The objects of the Library tree are made and deleted on the main thread only, so the pool
// takes no lock.
class CQV_ObjectPool {
 public:
  // The size and alignment of every block; a slot is found in its block by rounding its address
  // down to this size.
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;
  // The alignment of every slot: enough for the classes pooled, which hold pointers and
  // integers of at most 8 bytes. A finer step than the heap's 16 bytes keeps slots close to the
  // size of their objects.
  static constexpr std::size_t kSlotAlignment = 8;

  explicit CQV_ObjectPool(std::size_t slotSize);
  CQV_ObjectPool(const CQV_ObjectPool&) = delete;
  CQV_ObjectPool& operator=(const CQV_ObjectPool&) = delete;
  ~CQV_ObjectPool();

  std::size_t SlotSize() const { return slotSize_; }
  // A slot of SlotSize() bytes, or null when no block could be had.
  void* Allocate() noexcept;
  // Gives back a slot that Allocate of this pool handed out.
  void Free(void* slot) noexcept;

  // The number of slots in use and the number of blocks held, for tests.
  std::size_t LiveCount() const { return live_; }
  std::size_t BlockCount() const { return blocks_; }

  // Whether objects are pooled at all. Under the address sanitizer they are not, so that the
  // sanitizer sees every object on its own.
  static constexpr bool kEnabled =
#if defined(__SANITIZE_ADDRESS__)
      false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
      false;
#else
      true;
#endif
#else
      true;
#endif

 private:
  struct Block;
  struct FreeSlot {
    FreeSlot* next;
  };

  Block* NewBlock() noexcept;
  void ReleaseBlock(Block* block) noexcept;
  void LinkAvailable(Block* block) noexcept;
  void UnlinkAvailable(Block* block) noexcept;

  std::size_t slotSize_;
  std::size_t slotsPerBlock_;
  // Blocks that have a free slot, the one allocated from first at the head.
  Block* available_ = nullptr;
  // An empty block whose memory was given back, kept so that making and deleting one object
  // does not map and unmap a block each time.
  Block* spare_ = nullptr;
  std::size_t live_ = 0;
  std::size_t blocks_ = 0;
};

// The storage of CQV_ZeroedArray: `*mapping` is set for a mapped array (null for a heap one).
void* AllocateZeroed(std::size_t bytes, void** mapping);
void FreeZeroed(void* data, std::size_t bytes, void* mapping) noexcept;

// A zero-filled array of `count` objects of T, for large tables that are filled at random
// places: big arrays are mapped on their own and ask for large pages, and their pages are zero
// without being written first, so making one costs nothing until it is used. T must be valid
// when all its bytes are zero.
template <class T>
class CQV_ZeroedArray {
 public:
  CQV_ZeroedArray() = default;
  // Throws std::bad_alloc.
  explicit CQV_ZeroedArray(std::size_t count) : count_(count) {
    if (count == 0) return;
    data_ = static_cast<T*>(AllocateZeroed(count * sizeof(T), &mapping_));
  }
  CQV_ZeroedArray(CQV_ZeroedArray&& other) noexcept { Swap(other); }
  CQV_ZeroedArray& operator=(CQV_ZeroedArray&& other) noexcept {
    CQV_ZeroedArray(std::move(other)).Swap(*this);
    return *this;
  }
  ~CQV_ZeroedArray() {
    if (data_) FreeZeroed(data_, count_ * sizeof(T), mapping_);
  }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  void Swap(CQV_ZeroedArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(mapping_, other.mapping_);
  }

 private:
  T* data_ = nullptr;
  std::size_t count_ = 0;
  void* mapping_ = nullptr;
};

// The class-specific allocation of a pooled class T, which derives from CQV_Pooled<T>: objects
// of exactly sizeof(T) bytes come from T's pool, anything else (a derived class) from the heap.
// The pool is never destroyed, so objects that outlive static destruction can still go.
template <class T>
class CQV_Pooled {
 public:
  static void* operator new(std::size_t size) {
    if (void* object = operator new(size, std::nothrow)) return object;
    throw std::bad_alloc();
  }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    static_assert(alignof(T) <= CQV_ObjectPool::kSlotAlignment, "pool slots are not aligned for T");
    if (!CQV_ObjectPool::kEnabled || size != sizeof(T)) return ::operator new(size, std::nothrow);
    return Pool().Allocate();
  }
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* object, std::size_t size) noexcept {
    if (!object) return;
    if (!CQV_ObjectPool::kEnabled || size != sizeof(T)) {
      ::operator delete(object);
      return;
    }
    Pool().Free(object);
  }
  static void operator delete(void*, void*) noexcept {}

  static CQV_ObjectPool& Pool() noexcept {
    // Made in static storage, so that making it needs no memory (it is first made inside the
    // allocation that must not throw), and never destroyed.
    alignas(CQV_ObjectPool) static unsigned char storage[sizeof(CQV_ObjectPool)];
    static CQV_ObjectPool* const pool = ::new (storage) CQV_ObjectPool(sizeof(T));
    return *pool;
  }
};
