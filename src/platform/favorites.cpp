#include "platform/favorites.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/desktop_launch.h"
#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "platform/text_codec.h"
#include "platform/text_helpers.h"

namespace {

constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// The most bytes the folder name may take, its terminating NUL counted.
constexpr std::size_t kMaxPathBytes = 260;

bool IsNameStart(char c) { return g_ascii_isalpha(c) || c == '_'; }
bool IsNameChar(char c) { return g_ascii_isalnum(c) || c == '_'; }

// Appends the value of the variable `name` and returns true when it is set.
bool AppendVariable(std::string_view name, std::string& out) {
  if (name.empty()) return false;
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return false;
  out += value;
  return true;
}

// Expands $NAME, ${NAME} and %NAME%. A reference to a variable that is not set stays as it is
// written. Gives false as soon as the result grows beyond `limit` bytes.
bool ExpandEnvironmentReferences(std::string_view text, std::size_t limit, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    if (out.size() > limit) return false;
    char c = text[i];
    if (c == '%') {
      std::size_t close = text.find('%', i + 1);
      if (close != std::string_view::npos &&
          AppendVariable(text.substr(i + 1, close - i - 1), out)) {
        i = close + 1;
        continue;
      }
      // Not a reference: the sign stays, and the scan goes on after it.
      out += c;
      ++i;
      continue;
    }
    if (c == '$' && i + 1 < text.size()) {
      if (text[i + 1] == '{') {
        std::size_t close = text.find('}', i + 2);
        if (close != std::string_view::npos &&
            AppendVariable(text.substr(i + 2, close - i - 2), out)) {
          i = close + 1;
          continue;
        }
      } else if (IsNameStart(text[i + 1])) {
        std::size_t end = i + 2;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        if (AppendVariable(text.substr(i + 1, end - i - 1), out)) {
          i = end;
          continue;
        }
        out.append(text.substr(i, end - i));
        i = end;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out.size() <= limit;
}

}  // namespace

void GetFavoritesFolder(std::string& folder) {
  std::string stored;
  if (!RegReadString(HKEY_CURRENT_USER, kUserShellFolders, "Favorites", &stored,
                     static_cast<std::uint32_t>(kMaxPathBytes))) {
    return;
  }
  // The stored text ends at its first NUL, as a text of the system's own does: bytes after it
  // would otherwise ride along in a path that every call of the system cuts at the NUL.
  stored.resize(std::min(stored.size(), stored.find('\0')));
  std::string expanded;
  if (!ExpandEnvironmentReferences(stored, kMaxPathBytes - 1, expanded)) return;
  folder = std::move(expanded);
}

std::string FavoritesFolderInUse() {
  std::string folder = DefaultFavoritesFolder();
  GetFavoritesFolder(folder);
  return folder;
}

bool OrganizeFavorites() {
  const std::string folder = FavoritesFolderInUse();
  std::string reason;
  if (!CreateDirectoryPath(folder.c_str())) {
    reason = GetSystemErrorText(0);
  } else {
    // The file manager is not waited for: it may stay open as long as the user likes.
    const std::string uri = FileUriOfLocalPath(folder);
    if (uri.empty()) {
      reason = "The setting does not name a folder by its full path.";
    } else if (OpenWithDesktop(uri, &reason)) {
      return true;
    }
  }
  AfxMessageBox("The Favorites folder \"" + folder + "\" could not be opened.\n\n" + reason,
                MB_ICONERROR);
  return false;
}

std::string DefaultFavoritesFolder() {
  std::string folder = UserFolder(UserFolderKind::kData) + "/brenvo/Favorites";
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

namespace {

constexpr std::size_t kMaxShortcutUrlBytes = 2047;

// Blanks and tabs around a name or value; a line's end may also hold the CR of a CRLF.
std::string_view TrimBlanks(std::string_view text) {
  return TrimEnd(TrimStart(text, " \t"), " \t\r");
}

}  // namespace

namespace {

std::string ReadShortcut(int folder_fd, const std::string& name, std::size_t max_bytes) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFileAt(folder_fd, name, max_bytes, bytes)) return {};
  return ParseInternetShortcutUrl(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::string ReadInternetShortcutUrl(const std::string& path, std::size_t max_bytes) {
  return ReadShortcut(AT_FDCWD, path, max_bytes);
}

std::string ReadInternetShortcutUrlAt(int folder_fd, const std::string& name) {
  return ReadShortcut(folder_fd, name, kMaxInternetShortcutBytes);
}

std::string ParseInternetShortcutUrl(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  bool in_section = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = TrimBlanks(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      in_section = close != std::string_view::npos &&
                   EqualsNoCase(TrimBlanks(line.substr(1, close - 1)), "InternetShortcut");
      continue;
    }
    if (!in_section) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualsNoCase(TrimBlanks(line.substr(0, equals)), "URL")) continue;
    std::string_view value = TrimBlanks(line.substr(equals + 1));
    return std::string(value.substr(0, kMaxShortcutUrlBytes));
  }
  return {};
}

std::string WriteInternetShortcut(const std::string& folder, std::string_view name,
                                  std::string_view url) {
  if (folder.empty() || url.empty() ||
      url.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return {};
  }
  std::string base = MakeFileNameFromTitle(name);
  if (base.empty()) base = "Favorite";
  std::string text = "[InternetShortcut]\r\nURL=";
  text.append(url);
  text += "\r\n";
  std::string prefix = folder;
  if (prefix.back() != '/') prefix += '/';
  for (int number = 1; number < 100; ++number) {
    std::string path = prefix + base;
    if (number > 1) path += " (" + std::to_string(number) + ")";
    path += ".url";
    int fd = CreateFileExclusive(path);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
      ssize_t written = write(fd, text.data() + done, text.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(written);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (!ok) {
      unlink(path.c_str());
      return {};
    }
    return path;
  }
  return {};
}
