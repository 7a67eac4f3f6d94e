#pragma once

#include <string>
#include <vector>

namespace brenvo_test {

// Whether this process holds a POSIX record lock (as SQLite takes them) on the file at `path`,
// as the kernel lists it in /proc/locks. A database connection in write-ahead-log mode holds
// one on its database file for as long as it is open; without it, another process takes the
// database for its own alone and checkpoints and deletes the log under the connection.
bool ProcessHoldsLockOn(const std::string& path);

// The full paths of the files beside `path` that a store moved aside as damaged: `path` with
// ".damaged-" and a date added (their journals, "-wal" and "-journal", left out).
std::vector<std::string> DamagedFilesBeside(const std::string& path);

}  // namespace brenvo_test
