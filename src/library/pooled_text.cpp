#include "library/pooled_text.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "library/object_pool.h"

namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kLargestSlot = 256;
constexpr std::size_t kClasses = kLargestSlot / kStep;

// The pool of the size class 1 .. kClasses (slots of class * 16 bytes), made on first use and
// kept for the process, so that texts that outlive static destruction can still go.
CQV_ObjectPool* g_pools[kClasses + 1] = {};

CQV_ObjectPool& PoolOfClass(std::size_t sizeClass) {
  CQV_ObjectPool*& pool = g_pools[sizeClass];
  if (!pool) pool = new CQV_ObjectPool(sizeClass * kStep);
  return *pool;
}

// The size class of a text, or 0 when it comes from the heap.
std::size_t ClassOf(std::size_t size) {
  if (!CQV_ObjectPool::kEnabled || size > kLargestSlot) return 0;
  return (size + kStep - 1) / kStep;
}

char* Allocate(std::size_t size) {
  const std::size_t sizeClass = ClassOf(size);
  void* storage = nullptr;
  if (sizeClass) {
    storage = PoolOfClass(sizeClass).Allocate();
  } else if (!AllocationProbeFails()) {
    storage = std::malloc(size);
  }
  if (!storage) throw std::bad_alloc();
  return static_cast<char*>(storage);
}

void Free(char* data, std::size_t size) noexcept {
  if (!data) return;
  if (const std::size_t sizeClass = ClassOf(size)) {
    PoolOfClass(sizeClass).Free(data);
  } else {
    std::free(data);
  }
}

}  // namespace

std::size_t CQV_PooledText::StorageSize(std::size_t size) {
  const std::size_t sizeClass = ClassOf(size);
  return sizeClass ? sizeClass * kStep : size;
}

std::size_t CQV_PooledText::PooledBytes() {
  std::size_t bytes = 0;
  for (const CQV_ObjectPool* pool : g_pools) {
    if (pool) bytes += pool->LiveCount() * pool->SlotSize();
  }
  return bytes;
}

CQV_PooledText& CQV_PooledText::operator=(CQV_PooledText&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void CQV_PooledText::Assign(std::string_view text) {
  if (text.empty()) {
    Release();
    return;
  }
  if (data_ && ClassOf(text.size()) != 0 && ClassOf(text.size()) == ClassOf(size_)) {
    // The same slot holds the new text; memmove, since it may be a part of the old one.
    std::memmove(data_, text.data(), text.size());
    size_ = text.size();
    return;
  }
  char* data = Allocate(text.size());
  std::memcpy(data, text.data(), text.size());
  Release();
  data_ = data;
  size_ = text.size();
}

void CQV_PooledText::Release() noexcept {
  Free(data_, size_);
  data_ = nullptr;
  size_ = 0;
}
