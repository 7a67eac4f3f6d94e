#pragma once

// Makes a chosen allocation of the code under test fail, as if memory had run out: the global
// operator new of the test program throws std::bad_alloc (its nothrow form returns null), and
// the Library's own storage (pool slots, pooled texts and zeroed arrays) fails through its
// allocation probe. Only allocations of the thread that armed the failure count, so whatever
// other threads of the test program do is never touched.
//
// A test runs an operation once for every allocation it makes, failing that one, and checks
// each time that nothing escaped and that what the operation changed is still whole; the sweep
// ends with the first run that made no allocation fail:
//
//   for (long n = 0;; ++n) {
//     const bool failed = allocation_failure::Run(n, mode, [&] { ...operation... });
//     ...checks...
//     if (!failed) break;
//   }

namespace allocation_failure {

enum class Mode {
  // Only allocation number n fails; later ones succeed again.
  kOnce,
  // Allocation number n and every one after it fail, as when memory stays exhausted.
  kFromThenOn,
};

// Counts the allocations of this thread from 0 and makes number `n` fail as the mode says.
void Arm(long n, Mode mode = Mode::kOnce);
// Stops failing allocations; true when at least one was made to fail since Arm.
bool Disarm();

// Runs the operation with allocation number `n` failing; true when an allocation was made to
// fail. An exception that escapes the operation is passed on with the failures stopped.
template <class Operation>
bool Run(long n, Mode mode, Operation&& operation) {
  Arm(n, mode);
  try {
    operation();
  } catch (...) {
    Disarm();
    throw;
  }
  return Disarm();
}

}  // namespace allocation_failure
