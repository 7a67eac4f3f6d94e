#pragma once

#include <string>

namespace brenvo_test {

// Some parts of a test need a process of their own. GIO reads the desktop's lists of default
// programs and its folders of desktop entries from the folders the process had when it first
// looked, which in a test program that runs many tests (each with a profile of its own) are not
// the current test's. A test that checks what the program reads from them runs that part again
// in a new process of the same test program, where the test's profile is the process's own
// from the start.

// In a process started by RunPartInItsOwnProcess: the part it runs. Else empty.
std::string OwnProcessPart();

// Runs the current test again in a new process of this test program, in which OwnProcessPart()
// gives `part` and the current test's profile is the process's profile from the start, and
// waits for it. The part's failures fail the current test, with what the part wrote.
void RunPartInItsOwnProcess(const std::string& part);

}  // namespace brenvo_test
