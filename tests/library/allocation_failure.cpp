// The failing allocations of allocation_failure.h. The global operator new and delete of the
// library test program are replaced here: they take memory from malloc as the standard ones do,
// and fail when the thread that armed a failure reaches the chosen allocation. The Library's
// own storage asks the same question through its allocation probe.

#include "allocation_failure.h"

#include <cstdlib>
#include <new>

#include "library/object_pool.h"

namespace allocation_failure {
namespace {

constinit thread_local bool t_armed = false;
constinit thread_local bool t_failed = false;
constinit thread_local Mode t_mode = Mode::kOnce;
// The allocations still to succeed before the one that fails.
constinit thread_local long t_left = 0;

bool ShouldFail() {
  if (!t_armed) return false;
  if (t_left > 0) {
    --t_left;
    return false;
  }
  t_failed = true;
  if (t_mode == Mode::kOnce) t_armed = false;
  return true;
}

}  // namespace

void Arm(long n, Mode mode) {
  t_left = n;
  t_mode = mode;
  t_failed = false;
  t_armed = true;
  SetAllocationProbe(&ShouldFail);
}

bool Disarm() {
  t_armed = false;
  SetAllocationProbe(nullptr);
  return t_failed;
}

}  // namespace allocation_failure

namespace {

void* Allocate(std::size_t size) noexcept {
  if (allocation_failure::ShouldFail()) return nullptr;
  return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* data = Allocate(size)) return data;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* data) noexcept { std::free(data); }
void operator delete[](void* data) noexcept { std::free(data); }
void operator delete(void* data, std::size_t) noexcept { std::free(data); }
void operator delete[](void* data, std::size_t) noexcept { std::free(data); }
void operator delete(void* data, const std::nothrow_t&) noexcept { std::free(data); }
void operator delete[](void* data, const std::nothrow_t&) noexcept { std::free(data); }
