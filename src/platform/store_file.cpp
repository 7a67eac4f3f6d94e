#include "platform/store_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file_io.h"

namespace {

constexpr int kBusyTimeoutMs = 5000;

struct Notices {
  std::mutex mutex;
  std::vector<std::string> texts;
};

Notices& TheNotices() {
  // Never destroyed, so that a store opened while the program ends still finds it.
  static Notices* notices = new Notices;
  return *notices;
}

void AddNotice(std::string text) {
  Notices& notices = TheNotices();
  std::lock_guard<std::mutex> lock(notices.mutex);
  notices.texts.push_back(std::move(text));
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Opens a database with SQLite. A file that SQLite creates gets the mode 0644 less the
// process's umask, and the stores hold what the user did and where they went, so a new file is
// created under a umask that keeps it to the user; SQLite gives its journals the mode of the
// database file. The file is not made beforehand by hand, because closing that descriptor would
// drop the locks of the process's connections already open on it. The umask belongs to the
// whole process: the stores take turns to change it, and a file that another thread happens to
// create meanwhile is only made more private.
int OpenDatabase(const std::string& path, int flags, sqlite3** db) {
  if (Exists(path)) return sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  static std::mutex mask_mutex;
  std::lock_guard<std::mutex> lock(mask_mutex);
  const mode_t old_mask = ::umask(077);
  const int rc = sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  ::umask(old_mask);
  return rc;
}

// Makes the folder of a store file; false, with what is wrong in `problem`, when it cannot be
// made or the store cannot write in it (SQLite makes its journals beside the file).
bool PrepareFolder(const std::string& folder, std::string* problem) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    const int error = errno;
    struct stat info;
    *problem = ::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) ? "it is not a folder"
                                                                             : g_strerror(error);
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    *problem = g_strerror(errno);
    return false;
  }
  return true;
}

enum class Attempt { kOpen, kDamaged, kUnusable };

Attempt TryOpen(const std::string& path, const StoreFileKind& kind, bool whole, sqlite3** out,
                std::string* problem) {
  *out = nullptr;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      *problem = "it is not a file";
      return Attempt::kUnusable;
    }
    // SQLite would open a file it may not write read-only, and every write would then fail.
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
      *problem = g_strerror(errno);
      return Attempt::kUnusable;
    }
  }
  sqlite3* db = nullptr;
  const int rc =
      OpenDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kind.open_flags, &db);
  if (rc != SQLITE_OK || sqlite3_db_readonly(db, "main") == 1) {
    *problem = rc != SQLITE_OK ? sqlite3_errstr(rc) : "it is read-only";
    kind.close(db);
    return Attempt::kUnusable;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // A header that names a newer way of writing the file than this engine knows opens it for
  // reading only, which shows once the header has been read: every write would then fail, and
  // nothing the user changed would be kept. The file itself may be written (as checked above),
  // so such a header is damage, or another program's file.
  sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (sqlite3_db_readonly(db, "main") == 1) {
    *problem = "its header allows reading only";
    kind.close(db);
    return Attempt::kDamaged;
  }
  const StoreContents contents = kind.prepare(db, whole);
  if (contents != StoreContents::kUsable) {
    const int code = sqlite3_errcode(db);
    *problem = code != SQLITE_OK ? sqlite3_errstr(code) : "it could not be read";
    kind.close(db);
    return contents == StoreContents::kDamaged ? Attempt::kDamaged : Attempt::kUnusable;
  }
  // The write-ahead log lets readers go on while another instance writes. If the mode cannot
  // be set now (the file is busy), the store still works with the rollback journal.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // With the log, a commit that does not wait for the disk is still kept when the program
  // crashes, and the file stays whole when the system stops at once (a power cut): then at
  // worst the last writes are not kept.
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  // The log is copied into the file once it holds this many pages, and is then cut back to
  // this size, so that it never grows far beyond what the file itself holds.
  sqlite3_exec(db, "PRAGMA wal_autocheckpoint=64", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA journal_size_limit=262144", nullptr, nullptr, nullptr);
  *out = db;
  return Attempt::kOpen;
}

// Moves a damaged file aside, with the journal files that belong to it (a journal must never
// be applied to the new file). Returns the new name, or an empty text when the move failed.
std::string MoveAside(const std::string& path) {
  GDateTime* now = g_date_time_new_now_local();
  gchar* stamp = g_date_time_format(now, "%Y%m%d-%H%M%S");
  std::string base = path + ".damaged-" + (stamp ? stamp : "0");
  g_free(stamp);
  g_date_time_unref(now);
  std::string target = base;
  for (int n = 2; Exists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
  if (Exists(target) || std::rename(path.c_str(), target.c_str()) != 0) return {};
  for (const char* suffix : {"-wal", "-journal"}) {
    std::string journal = path + suffix;
    if (Exists(journal)) std::rename(journal.c_str(), (target + suffix).c_str());
  }
  ::unlink((path + "-shm").c_str());
  return target;
}

std::string CannotBeUsed(const char* what, const char* thing, const std::string& path,
                         const std::string& problem) {
  return std::string("The ") + what + " " + thing + " \"" + path + "\" cannot be used: " +
         problem + ".";
}

// Runs with the folder locked: looks at the file again, since another instance that found the
// same damage a moment earlier has already started a new file, which must not be moved away as
// well; moves a file still damaged aside and starts a new one.
sqlite3* RecoverLocked(const std::string& path, const StoreFileKind& kind) {
  sqlite3* db = nullptr;
  std::string problem;
  const Attempt attempt = TryOpen(path, kind, true, &db, &problem);
  if (attempt == Attempt::kOpen) return db;
  if (attempt == Attempt::kUnusable) {
    AddNotice(CannotBeUsed(kind.what, "file", path, problem) + " " + kind.loss);
    return nullptr;
  }
  const std::string moved = MoveAside(path);
  if (moved.empty()) {
    AddNotice(std::string("The ") + kind.what + " file \"" + path +
              "\" is damaged or is not a Brenvo " + kind.what +
              " file, and it could not be moved aside. " + kind.loss);
    return nullptr;
  }
  std::string notice = std::string("The ") + kind.what + " file \"" + path +
                       "\" was damaged or was not a Brenvo " + kind.what +
                       " file. It has been kept as \"" + moved + "\", and " + kind.fresh_start +
                       ".";
  if (TryOpen(path, kind, true, &db, &problem) != Attempt::kOpen) {
    notice += std::string(" The new ") + kind.what + " file cannot be used either: " + problem +
              ". " + kind.loss;
  }
  AddNotice(std::move(notice));
  return db;
}

}  // namespace

bool IsDamageCode(int code) {
  const int primary = code & 0xFF;
  // A header that names a file format the engine does not know, for one, fails every statement
  // with a plain error: such a file would otherwise be left in place at every start, and the
  // user without the store for good. A record of the schema whose length is damaged into more
  // than the engine will ever allocate is reported as a lack of memory; the store files are
  // small, so a real lack of it is unlikely here, and a file taken for damaged is kept, never
  // removed.
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
         primary == SQLITE_NOMEM;
}

sqlite3* OpenStoreFile(const std::string& path, const StoreFileKind& kind, StoreOpening opening) {
  const bool own = opening == StoreOpening::kOwn;
  const std::string folder = PathFolderPart(path);
  std::string problem;
  if (!PrepareFolder(folder, &problem)) {
    if (own) AddNotice(CannotBeUsed(kind.what, "folder", folder, problem) + " " + kind.loss);
    return nullptr;
  }
  sqlite3* db = nullptr;
  const Attempt attempt = TryOpen(path, kind, own, &db, &problem);
  if (attempt == Attempt::kOpen || !own) return db;
  if (attempt == Attempt::kUnusable) {
    AddNotice(CannotBeUsed(kind.what, "file", path, problem) + " " + kind.loss);
    return nullptr;
  }
  // The lock on the folder keeps two instances that find the same damage from both moving
  // files aside. It is a lock of the folder, not of the database, so closing it leaves the
  // database's own locks alone.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    while (::flock(folder_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  db = RecoverLocked(path, kind);
  if (folder_fd >= 0) ::close(folder_fd);  // closing releases the lock
  return db;
}

std::string TakeStoreFileNotices() {
  Notices& notices = TheNotices();
  std::lock_guard<std::mutex> lock(notices.mutex);
  std::string joined;
  for (const std::string& text : notices.texts) {
    if (!joined.empty()) joined += "\n\n";
    joined += text;
  }
  notices.texts.clear();
  return joined;
}
