/*
 * Starts the build's program and its command-line tools for tests. ProgramProcess spawns the
 * program with a launcher from NewProgramLauncher, and learns of its end through an asynchronous
 * wait whose callback sets a shared flag. That flag changes only while the default main context
 * runs, which WaitForEnd and Stop do through WaitUntil. Destroying the object kills the process
 * and waits for it. RunTool and RunToolWithoutPrivileges run a tool synchronously and collect its
 * status and output. When the tests run as the superuser, the second runs a copy of the tool, in a
 * folder anyone may enter, as kUnprivilegedUser.
 */
#include "support/tool_run.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace brenvo_test {

std::string ToolFolder() {
  if (const char* binary_dir = std::getenv("BRENVO_TEST_BINARY_DIR")) {
    return std::string(binary_dir) + "/tests";
  }
  char self[PATH_MAX];
  // readlink does not add a terminator, so the length builds the string; the folder drops the last
  // part, so "/b/tests/suite" gives "/b/tests". On failure it gives ".".
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return ".";
  std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

std::string ProgramPath() { return ToolFolder() + "/../brenvo"; }

GSubprocessLauncher* NewProgramLauncher(const std::string& log) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE);
  if (const char* options = g_getenv("ASAN_OPTIONS")) {
    // The leak check is appended to the options already set; when ASAN_OPTIONS is unset, nothing
    // is set here.
    g_subprocess_launcher_setenv(launcher, "ASAN_OPTIONS",
                                 (std::string(options) + ":detect_leaks=0").c_str(), TRUE);
  }
  g_subprocess_launcher_set_stderr_file_path(launcher, log.c_str());
  return launcher;
}

ProgramProcess::ProgramProcess(GSubprocessLauncher* launcher,
                               const std::vector<std::string>& arguments) {
  const std::string program = ProgramPath();
  // argv points into `program` and `arguments`, which outlive the spawn call below.
  std::vector<const char*> argv{program.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  if (!process_) {
    error_ = error ? error->message : "the process did not start";
    g_clear_error(&error);
    *ended_ = true;
    return;
  }
  if (const char* id = g_subprocess_get_identifier(process_))
    pid_ = static_cast<int>(g_ascii_strtoll(id, nullptr, 10));
  // The callback gets its own heap copy of the shared flag and deletes it, so the flag outlives
  // this object when the object goes before the process ends.
  g_subprocess_wait_async(
      process_, nullptr,
      [](GObject*, GAsyncResult*, gpointer data) {
        auto* ended = static_cast<std::shared_ptr<bool>*>(data);
        **ended = true;
        delete ended;
      },
      new std::shared_ptr<bool>(ended_));
}

ProgramProcess::~ProgramProcess() {
  if (!process_) return;
  Stop();
  g_object_unref(process_);
}

int ProgramProcess::ExitStatus() const {
  // Gives -1 when the process did not start, still runs, or was ended by a signal.
  if (!process_ || !ended() || !g_subprocess_get_if_exited(process_)) return -1;
  return g_subprocess_get_exit_status(process_);
}

bool ProgramProcess::Stop() {
  if (!process_) return true;
  if (!ended()) g_subprocess_force_exit(process_);
  return WaitForEnd();
}

std::string ReadWholeFile(const std::string& path) {
  gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return {};
  std::string whole(text, length);
  g_free(text);
  return whole;
}

namespace {

// Runs in the child before the tool starts.
void DropPrivileges(gpointer) {
  // Groups are set before the user id, since after setuid the process may no longer change them. A
  // failure exits with 127 before the tool runs, so the run reports status 127.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedUser) != 0 ||
      ::setuid(kUnprivilegedUser) != 0) {
    _exit(127);
  }
}

ToolRun Run(std::string tool, std::vector<std::string> arguments, GSpawnChildSetupFunc setup) {
  // argv points into the by-value copies `tool` and `arguments`, which live until g_spawn_sync
  // returns.
  std::vector<char*> argv{tool.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ToolRun run;
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint wait = 0;
  GError* error = nullptr;
  // Without a search of PATH, `tool` must be a path; a null environment passes this process's own
  // environment on to the tool.
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, setup, nullptr, &out, &err,
                    &wait, &error)) {
    ADD_FAILURE() << "cannot run " << tool << ": " << (error ? error->message : "");
    g_clear_error(&error);
    return run;
  }
  run.output = out ? out : "";
  run.errors = err ? err : "";
  g_free(out);
  g_free(err);
  // A tool ended by a signal gives -1, as one that could not start does.
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return run;
}

}  // namespace

ToolRun RunTool(const std::string& name, std::vector<std::string> arguments) {
  return Run(ToolFolder() + "/" + name, std::move(arguments), nullptr);
}

ToolRun RunToolWithoutPrivileges(const std::string& name, std::vector<std::string> arguments) {
  if (::geteuid() != 0) return RunTool(name, std::move(arguments));
  // The build may lie in a folder that only the superuser may enter: the tool runs from a copy
  // in a folder of its own that anyone may enter.
  namespace fs = std::filesystem;
  gchar* made = g_dir_make_tmp("brenvo-tool-XXXXXX", nullptr);
  if (!made) {
    ADD_FAILURE() << "no folder for a copy of " << name;
    return {};
  }
  const fs::path folder(made);
  g_free(made);
  std::error_code error;
  // g_dir_make_tmp makes the folder for its owner only; read and search rights for everyone let
  // kUnprivilegedUser reach the copy.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec,
                  error);
  const fs::path copy = folder / name;
  fs::copy_file(ToolFolder() + "/" + name, copy, error);
  ToolRun run;
  if (error) {
    ADD_FAILURE() << "cannot copy " << name << ": " << error.message();
  } else {
    run = Run(copy.string(), std::move(arguments), DropPrivileges);
  }
  // The copy is removed whether the run succeeded or not, and an error here is ignored.
  fs::remove_all(folder, error);
  return run;
}

}  // namespace brenvo_test
