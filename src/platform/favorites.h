#pragma once

// The user's Favorites folder.

#include <cstddef>
#include <string>
#include <string_view>

// Sets `folder` to the "Favorites" value of HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders" with its references to
// environment variables ($NAME, ${NAME} and %NAME%) expanded. The value and its expansion may
// each take at most 260 bytes, a terminating NUL counted. `folder` is left unchanged when the
// value cannot be read as text or does not fit.
void GetFavoritesFolder(std::string& folder);

// The program's own Favorites folder, $XDG_DATA_HOME/brenvo/Favorites ($HOME/.local/share when
// the variable is unset or not absolute), created with its missing parents on first use. The
// path is returned even when it could not be created.
std::string DefaultFavoritesFolder();

// The Favorites folder in use: the one GetFavoritesFolder names, else the program's own
// (DefaultFavoritesFolder). The folder the setting names is neither made nor checked here.
std::string FavoritesFolderInUse();

// Lets the user organize the Favorites: the folder in use (FavoritesFolderInUse) is made when it
// is missing and opened with the program the desktop names for folders (its file manager), where
// the shortcuts are files to move, rename and delete; the program is not waited for. When the folder cannot be made, or
// nothing can open it, the user is told so in the application's message box (error icon) with
// the folder's path and the reason, and the answer is false.
bool OrganizeFavorites();

// The address an Internet shortcut file (".url") points at: the value "URL" of its section
// "InternetShortcut", read the way the old private-profile functions did (section and key names
// compared without case, the first match wins, blanks around names, '=' and values trimmed,
// lines ending in CRLF or LF, a UTF-8 byte-order mark allowed, ';' lines taken as comments). The
// value is cut to 2047 bytes. Empty when the file cannot be read, is larger than 1 MiB, or has
// no such value. This is the program's one reader of the format: the command line, dropped
// files and the Favorites all go through it.
// A reader of shortcuts from elsewhere may allow fewer bytes with `max_bytes`.
inline constexpr std::size_t kMaxInternetShortcutBytes = 1024 * 1024;
std::string ReadInternetShortcutUrl(const std::string& path,
                                    std::size_t max_bytes = kMaxInternetShortcutBytes);
// The same for the shortcut file `name` of the open folder `folder_fd`.
std::string ReadInternetShortcutUrlAt(int folder_fd, const std::string& name);
// The same reading of a shortcut file's bytes.
std::string ParseInternetShortcutUrl(std::string_view bytes);

// Writes an Internet shortcut to `url` into `folder` and returns the path of the new file, or
// empty when nothing was written. The file name is `name` made safe for a file name (see
// MakeFileNameFromTitle; "Favorite" when nothing is left of it) followed by ".url"; when that
// name is taken, " (2)", " (3)" and so on up to " (99)" go before the extension, so an existing
// shortcut is never replaced. The file is created exclusively, without following a symbolic
// link, and removed again when it cannot be written whole. An address that holds a line break or
// a NUL byte, or that is empty, is refused, since it would add lines of its own to the file.
std::string WriteInternetShortcut(const std::string& folder, std::string_view name,
                                  std::string_view url);
