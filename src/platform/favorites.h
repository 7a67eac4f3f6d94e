#pragma once

// The user's Favorites folder.

#include <string>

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
