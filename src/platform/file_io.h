#pragma once

// Files, folders and paths. Paths are UTF-8 text with '/' separators and are never cut to a
// fixed length. Every function that fails sets errno (the thread's last error), so that
// GetSystemErrorText(0) can describe the failure afterwards. Safe on any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the whole of a regular file into `contents`. Fails when the file cannot be opened, is
// not a regular file (errno EINVAL, or EISDIR for a folder), holds more than `max_size` bytes
// (EFBIG, checked before anything is allocated), or a read fails. On failure `contents` is
// empty.
bool ReadWholeFile(const std::string& path, std::size_t max_size,
                   std::vector<std::uint8_t>& contents);
// The same for the file `name` of the open folder `folder_fd` (AT_FDCWD: `name` is a path), so
// that a reader of many files of one folder spares the look-up of the whole path for each.
bool ReadWholeFileAt(int folder_fd, const std::string& name, std::size_t max_size,
                     std::vector<std::uint8_t>& contents);

// The folder part of a path: everything before its last '/' (without the separators that end
// it), "/" for an item of the root, and an empty text when the path holds no '/'.
std::string PathFolderPart(std::string_view path);
// The name part: everything after the last '/' (the whole path when it holds none).
std::string PathNamePart(std::string_view path);
// The extension of the name part: the text from its last '.', the dot included; empty when the
// name holds no '.'.
std::string PathExtensionPart(std::string_view path);
// The path without the extension of its name part.
std::string PathWithoutExtension(std::string_view path);

// The user's home folder: $HOME when it names an absolute folder, else the one the system's
// user database gives.
std::string HomeFolder();

// The per-user base folders of the XDG base-directory rules.
enum class UserFolderKind {
  kData,    // $XDG_DATA_HOME, else ~/.local/share
  kConfig,  // $XDG_CONFIG_HOME, else ~/.config
  kCache,   // $XDG_CACHE_HOME, else ~/.cache
};
// The per-user base folder of that kind: the variable's value when it names an absolute folder,
// else its usual place below the home folder. The environment is read at every call rather
// than through GLib's cached answer, so that the program's files always follow the environment
// it runs in now (the tests point these variables at scratch folders). Nothing is created.
std::string UserFolder(UserFolderKind kind);

// The full path of the running program, read whole however long it is; empty on failure.
std::string GetModulePath();

// The program's private temporary folder: "brenvo-<uid>" under the system temporary folder
// ($TMPDIR when it names an absolute folder, else /tmp), created with mode 0700 on first use.
// A folder of that name that is a symbolic link, not a folder, or owned by another user is
// refused; one of ours with other permissions is set back to 0700. Empty on failure.
std::string GetTempDirectory();

// Creates a new file that must not exist yet, without following a symbolic link in its last
// component, with mode 0600, open for writing. Returns the file descriptor (close-on-exec), or
// -1 when the name exists or the file cannot be created.
int CreateFileExclusive(const std::string& path);

// Turns a page title into a file name: '/', NUL and control characters are dropped, invalid
// UTF-8 becomes U+FFFD, and the result is cut to at most 200 bytes without splitting a
// character. Returns an empty text when nothing usable is left ("", "." or "..").
std::string MakeFileNameFromTitle(std::string_view title);

// One entry of a folder: its name as the folder holds it (any bytes but '/' and NUL) and what it
// is. A symbolic link counts as what it leads to, and says that it is one.
struct FolderEntry {
  std::string name;
  bool is_folder = false;  // a folder, or a symbolic link to one
  bool is_file = false;    // a regular file, or a symbolic link to one
  bool is_link = false;    // a symbolic link, whatever it leads to (or nothing)
};

// The entries of a folder ("." and ".." left out), sorted by name without regard to case (names
// that fold alike in byte order; a name that is not UTF-8 folds as CaseFold reads it). This is
// the program's one folder lister. False, with errno set, when the folder cannot be opened or
// read; `entries` is then empty.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);
// The same for the folder open as `folder_fd`, which stays open and is read from its start. At
// most `max_entries` entries are read, the first the folder gives; `*more` (when given) tells
// whether it holds more.
bool ListOpenFolder(int folder_fd, std::vector<FolderEntry>& entries,
                    std::size_t max_entries = SIZE_MAX, bool* more = nullptr);

// Creates every missing folder of a path. False for a null or empty path, for a path of
// PATH_MAX (4096) bytes or more, which the system cannot take (nothing is created then), or when
// a folder cannot be created (for instance because a part of the path is a file); true when all
// the folders exist afterwards, including when they all existed before.
bool CreateDirectoryPath(const char* path);

// The system's text for an error code (an errno value). Code 0 stands for the thread's last
// error; when that is 0 too the text is empty. The text is a sentence closed by a full stop,
// without a line break.
std::string GetSystemErrorText(unsigned code);
