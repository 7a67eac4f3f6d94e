#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/text_codec.h"

namespace {

// Closes a descriptor without disturbing errno, so the caller's failure code survives.
void CloseKeepingErrno(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::size_t max_size,
                   std::vector<std::uint8_t>& contents) {
  return ReadWholeFileAt(AT_FDCWD, path, max_size, contents);
}

bool ReadWholeFileAt(int folder_fd, const std::string& name, std::size_t max_size,
                     std::vector<std::uint8_t>& contents) {
  contents.clear();
  // Opened without blocking, so that a named pipe in the file's place cannot stall the open;
  // only a regular file is read, in blocking mode again.
  int fd = openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    CloseKeepingErrno(fd);
    return false;
  }
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_size) {
    close(fd);
    errno = EFBIG;
    return false;
  }
  // The file may change while it is read: read until the end, but never past the cap.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
  std::size_t filled = 0;
  for (;;) {
    if (filled == data.size()) {
      if (data.size() >= max_size) {
        // Check for growth beyond the cap with a one-byte probe.
        std::uint8_t probe;
        ssize_t got = read(fd, &probe, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          CloseKeepingErrno(fd);
          return false;
        }
        if (got > 0) {
          close(fd);
          errno = EFBIG;
          return false;
        }
        break;
      }
      data.resize(std::min(max_size, std::max<std::size_t>(data.size() * 2, 4096)));
    }
    ssize_t got = read(fd, data.data() + filled, data.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      CloseKeepingErrno(fd);
      return false;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  close(fd);
  data.resize(filled);
  contents = std::move(data);
  return true;
}

std::string PathFolderPart(std::string_view path) {
  // GLib names the current folder "." for a bare name; here a bare name has no folder part.
  if (path.find('/') == std::string_view::npos) return {};
  gchar* folder = g_path_get_dirname(std::string(path).c_str());
  std::string part = folder;
  g_free(folder);
  return part;
}

std::string PathNamePart(std::string_view path) {
  // GLib takes the last folder's name from a path that ends in '/', and "." from an empty
  // one; here both name no item.
  if (path.empty() || path.back() == '/') return {};
  gchar* name = g_path_get_basename(std::string(path).c_str());
  std::string part = name;
  g_free(name);
  return part;
}

std::string PathExtensionPart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < start) return {};
  return std::string(path.substr(dot));
}

std::string PathWithoutExtension(std::string_view path) {
  std::size_t extension = PathExtensionPart(path).size();
  return std::string(path.substr(0, path.size() - extension));
}

std::string GetModulePath() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t got = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (got < 0) return {};
    // A result that fills the buffer may have been cut: try again with more room.
    if (static_cast<std::size_t>(got) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(got));
    }
    if (buffer.size() >= (1u << 20)) {
      errno = ENAMETOOLONG;
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return (home && home[0] == '/') ? home : g_get_home_dir();
}

std::string UserFolder(UserFolderKind kind) {
  const char* variable = "XDG_DATA_HOME";
  const char* below_home = ".local/share";
  switch (kind) {
    case UserFolderKind::kData:
      break;
    case UserFolderKind::kConfig:
      variable = "XDG_CONFIG_HOME";
      below_home = ".config";
      break;
    case UserFolderKind::kCache:
      variable = "XDG_CACHE_HOME";
      below_home = ".cache";
      break;
  }
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  std::string base = HomeFolder();
  if (base.empty() || base.back() != '/') base += '/';
  return base + below_home;
}

std::string GetTempDirectory() {
  // The environment is read at every call rather than through GLib's cached answer, so that a
  // changed TMPDIR takes effect.
  const char* env = std::getenv("TMPDIR");
  std::string base = (env && env[0] == '/') ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/") base.clear();
  uid_t uid = getuid();
  std::string folder = base + "/brenvo-" + std::to_string(uid);

  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Whether just made or already there, check what the name holds now through a descriptor
  // opened without following a link, so nobody can swap the folder between check and use.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // O_NOFOLLOW on a link gives ELOOP; a file in its place gives ENOTDIR.
    return {};
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) {
    close(fd);
    errno = ENOTDIR;
    return {};
  }
  if (st.st_uid != uid) {
    close(fd);
    errno = EACCES;
    return {};
  }
  if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    CloseKeepingErrno(fd);
    return {};
  }
  close(fd);
  return folder;
}

int CreateFileExclusive(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

std::string MakeFileNameFromTitle(std::string_view title) {
  // NUL bytes go first: the UTF-8 repair would turn them into replacement characters.
  std::string bytes(title);
  std::erase(bytes, '\0');
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string name;
  name.reserve(title.size());
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c == '/' || g_unichar_iscntrl(c)) continue;
    name.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
  }
  g_free(valid);
  name.resize(CutUtf8(name, 200).size());
  if (name == "." || name == "..") return {};
  return name;
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  // Never waits: a name that turns out to be a pipe is refused as no folder.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool listed = ListOpenFolder(fd, entries);
  CloseKeepingErrno(fd);
  return listed;
}

bool ListOpenFolder(int folder_fd, std::vector<FolderEntry>& entries, std::size_t max_entries,
                    bool* more) {
  entries.clear();
  if (more) *more = false;
  // A descriptor of its own, so that the caller's stays open and the reading starts at the
  // folder's beginning, wherever an earlier reading left the caller's.
  const int fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    CloseKeepingErrno(fd);
    return false;
  }
  struct Keyed {
    std::string key;
    FolderEntry entry;
  };
  std::vector<Keyed> keyed;
  errno = 0;
  while (const dirent* item = readdir(dir)) {
    const bool self_or_parent = std::strcmp(item->d_name, ".") == 0 ||
                                std::strcmp(item->d_name, "..") == 0;
    if (!self_or_parent) {
      if (keyed.size() >= max_entries) {
        if (more) *more = true;
        break;
      }
      FolderEntry entry;
      entry.name = item->d_name;
      // The kind the listing gives, asked of the file system only where the listing does not
      // say, and for what a symbolic link leads to.
      unsigned char kind = item->d_type;
      struct stat st;
      if (kind == DT_UNKNOWN && fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        kind = IFTODT(st.st_mode);
      }
      entry.is_link = kind == DT_LNK;
      if (entry.is_link && fstatat(fd, item->d_name, &st, 0) == 0) kind = IFTODT(st.st_mode);
      entry.is_folder = kind == DT_DIR;
      entry.is_file = kind == DT_REG;
      keyed.push_back({CaseFold(entry.name), std::move(entry)});
    }
    errno = 0;
  }
  // A failed read of the folder shows only in errno, as readdir leaves it.
  const int read_error = errno;
  closedir(dir);  // closes fd too
  if (read_error != 0) {
    errno = read_error;
    return false;
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : a.entry.name < b.entry.name;
  });
  entries.reserve(keyed.size());
  for (Keyed& k : keyed) entries.push_back(std::move(k.entry));
  return true;
}

bool CreateDirectoryPath(const char* path) {
  if (!path || !*path) {
    errno = EINVAL;
    return false;
  }
  // A path the system cannot take whole is refused before any of its folders is made, so that a
  // failure leaves nothing behind.
  if (std::strlen(path) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  // GLib sets errno when a folder cannot be made, ENOTDIR where a part of the path is a file.
  return g_mkdir_with_parents(path, 0777) == 0;
}

std::string GetSystemErrorText(unsigned code) {
  if (code == 0) code = static_cast<unsigned>(errno);
  if (code == 0) return {};
  std::string text = g_strerror(static_cast<int>(code));
  // The system's texts here are bare phrases; callers expect a sentence with its closing full
  // stop, which some of them strip before building their own message.
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}
