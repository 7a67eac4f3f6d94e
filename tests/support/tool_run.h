#pragma once

#include <string>
#include <vector>

typedef struct _GSubprocessLauncher GSubprocessLauncher;

namespace brenvo_test {

// The exit status, standard output and standard error of a command-line tool of the build.
struct ToolRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// The folder of the build's test tools: $BRENVO_TEST_BINARY_DIR/tests while CTest runs the
// suites, else the folder of the running test program.
std::string ToolFolder();

// The program of this build, beside that folder.
std::string ProgramPath();

// A launcher for the program of this build, in a process of its own: its standard output is
// dropped and its standard error goes to the file `log`, so that a full pipe can never stop it.
// Under the sanitizers the leak check is off: the tests that start the program check what it
// does, not the leaks of a program closed in the middle of its engine's work (the leak checker's
// scan of a process that loaded the engine at run time also fails with this compiler's runtime).
// Memory errors are still reported. The caller unrefs the launcher.
GSubprocessLauncher* NewProgramLauncher(const std::string& log);

// The whole of a file, or an empty text when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Runs the tool `name` of that folder with `arguments` (an argument vector, no shell) and
// waits for it. A tool that cannot be started fails the current test and gives status -1.
ToolRun RunTool(const std::string& name, std::vector<std::string> arguments);

// The user id a test gives files and folders to when they must belong to an unprivileged user.
inline constexpr unsigned kUnprivilegedUser = 65534;  // "nobody"

// Runs the tool as RunTool does, without the privileges of the superuser when the tests run as
// the superuser (as user and group kUnprivilegedUser then), so that file permissions hold for
// it as they hold for a user's program.
ToolRun RunToolWithoutPrivileges(const std::string& name, std::vector<std::string> arguments);

}  // namespace brenvo_test
