#pragma once

// The one place where the program starts programs of the desktop on its user's behalf: the
// program the desktop names for a folder, a file or an address, and the desktop's own tools (the
// mail hand-off). Nothing else in the program starts a process.
//
// A program started here never gets this process's standard output or error (both go to
// /dev/null): what it prints is not the user's business on this program's terminal, and a
// program that outlives this one must not hold a pipe that someone reads this program's output
// from.

#include <functional>
#include <string>
#include <vector>

// Opens `uri` (an address, or a file: address of a file or a folder) with the program the
// desktop names for it, as the desktop's own launcher (GIO) chooses it: by the address's scheme,
// else by the content type of what it names (a folder is "inode/directory"). The program is
// started at once and not waited for. False, with the desktop's reason in `error` (may be null),
// when the desktop names no program for it or the program could not be started. Call on the
// user-interface thread.
bool OpenWithDesktop(const std::string& uri, std::string* error = nullptr);

// Called on the user-interface thread when a tool has ended: true when it exited with status 0,
// false when it failed, was killed or could not be started.
using DesktopToolFinished = std::function<void(bool succeeded)>;

// Runs a tool of the desktop: `argv[0]` found on PATH, with the other values as its arguments,
// each as it is (never read as shell text). Returns at once; `finished` (may be empty) is called
// later on the user-interface thread in every case, never from inside this call.
void RunDesktopTool(const std::vector<std::string>& argv, DesktopToolFinished finished);
