#pragma once

#include <string>
#include <vector>

namespace brenvo_test {

// The exit status and standard output of a command-line tool of the build.
struct ToolRun {
  int status = -1;
  std::string output;
};

// The folder of the build's test tools: $BRENVO_TEST_BINARY_DIR/tests while CTest runs the
// suites, else the folder of the running test program.
std::string ToolFolder();

// Runs the tool `name` of that folder with `arguments` (an argument vector, no shell) and
// waits for it. A tool that cannot be started fails the current test and gives status -1.
ToolRun RunTool(const std::string& name, std::vector<std::string> arguments);

}  // namespace brenvo_test
