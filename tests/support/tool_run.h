#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/wait.h"

typedef struct _GSubprocessLauncher GSubprocessLauncher;
typedef struct _GSubprocess GSubprocess;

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
// does, not the leaks of a program closed by force or in the middle of its engine's work. CI
// checks the leaks of one whole run of the program, from its start to its Exit, on its own.
// Memory errors are still reported. The caller unrefs the launcher.
GSubprocessLauncher* NewProgramLauncher(const std::string& log);

// The program of this build started by `launcher` (see NewProgramLauncher) with `arguments`, in
// a process of its own, and watched until it ends: the end is seen while the main loop runs, as
// in a WaitUntil. A process still running when the object goes is ended by force.
class ProgramProcess {
 public:
  ProgramProcess(GSubprocessLauncher* launcher, const std::vector<std::string>& arguments);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // Whether the process started; when it did not, why.
  bool started() const { return process_ != nullptr; }
  const std::string& error() const { return error_; }
  // The process id (0 when it did not start).
  int pid() const { return pid_; }
  bool ended() const { return *ended_; }
  // Waits until the process has ended; false when it still runs at the deadline.
  bool WaitForEnd(std::chrono::milliseconds deadline = kWaitDeadline) {
    return WaitUntil([&] { return ended(); }, deadline);
  }
  // The status the process exited with; -1 while it runs, and when it did not exit of itself
  // (a signal ended it).
  int ExitStatus() const;
  // Ends the process by force when it still runs and waits for its end; false when it outlived
  // its kill.
  bool Stop();

 private:
  GSubprocess* process_ = nullptr;
  int pid_ = 0;
  std::string error_;
  // Shared with the wait for the end, which may outlive this object.
  std::shared_ptr<bool> ended_ = std::make_shared<bool>(false);
};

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
