#pragma once

// The one place where the program starts programs of the desktop on its user's behalf: the
// program the desktop names for a folder, a file or an address (a "mailto:" address for the mail
// hand-off among them). Nothing else in the program starts a process, and nothing is started
// through a shell.
//
// A program started here never gets this process's standard input, output or error (all three
// are /dev/null): what it prints is not the user's business on this program's terminal, and a
// program that outlives this one must not hold a pipe that someone reads this program's output
// from.

#include <string>

// Opens `uri` (an address, or a file: address of a file or a folder) with the program the
// desktop names for it, as the desktop's own launcher (GIO) chooses it: by the address's scheme,
// else by the content type of what it names (a folder is "inode/directory"). The program is
// started at once and not waited for. False, with the desktop's reason in `error` (may be null),
// when the desktop names no program for it or the program could not be started. Call on the
// user-interface thread.
bool OpenWithDesktop(const std::string& uri, std::string* error = nullptr);
