// A time limit for each test of a process that runs many (a shard of a suite): a test that hangs
// ends the process within minutes and names itself, as CTest's own limit does for a process that
// runs one test.
#pragma once

#include <gtest/gtest.h>

namespace brenvo_test {

// Installs the time limit when the environment asks for one: BRENVO_TEST_TIME_LIMIT holds the
// seconds a test may take, and BRENVO_TEST_LONG_LIMITS the longer limits of some tests, as
// "Suite.Test=seconds" separated by commas. Without BRENVO_TEST_TIME_LIMIT (a test program run
// by hand, under a debugger) no limit applies.
void InstallTestTimeLimit(::testing::TestEventListeners& listeners);

}  // namespace brenvo_test
