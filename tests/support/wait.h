#pragma once

#include <chrono>
#include <functional>

namespace brenvo_test {

// Iterates the default main context until `done` returns true or the deadline passes, and
// returns the last answer of `done`. Tests wait with this, never with fixed sleeps.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Lets the main context handle what is pending now, without waiting for more.
void DrainEvents();

}  // namespace brenvo_test
