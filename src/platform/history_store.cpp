/*
 * Keeps the visit history in one SQLite file and answers queries on it through SqliteStatement.
 * The constructor opens the file with OpenStoreFile and kHistoryFile, which carries PrepareHistory
 * and CloseHistory. db_ stays null when the open fails. Each operation prepares one statement,
 * binds its values with addresses and titles cut to kMaxTextBytes, and steps it. TheHistoryStore
 * keeps one store for the current path, opens it again when the path changes, and drops expired
 * entries at each opening.
 */
#include "platform/history_store.h"

#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "platform/file_io.h"
#include "platform/sqlite_statement.h"
#include "platform/text_codec.h"

namespace {

// The column order must match the SELECT lists in Enumerate and Lookup. visit_count is read as a
// 64-bit value and narrowed to int.
void ReadEntry(const SqliteStatement& row, HistoryEntry* entry) {
  row.ReadColumnText(0, &entry->url);
  row.ReadColumnText(1, &entry->title);
  entry->first_visit = row.ColumnInt(2);
  entry->last_visit = row.ColumnInt(3);
  entry->visit_count = static_cast<int>(row.ColumnInt(4));
}

// The names that a query of one text column gives, or the failure's StoreContents.
StoreContents ReadNames(sqlite3* db, const char* sql, std::vector<std::string>* names) {
  // Rows are appended to `names`, so the caller passes an empty vector. The result is kUsable only
  // when stepping ends with SQLITE_DONE. A failed prepare reports the connection's error code
  // instead.
  SqliteStatement list(db, sql);
  if (!list.ok()) return ContentsAfterFailure(sqlite3_errcode(db));
  int rc;
  while ((rc = list.Step()) == SQLITE_ROW) names->push_back(list.ColumnText(0));
  return rc == SQLITE_DONE ? StoreContents::kUsable : ContentsAfterFailure(rc);
}

// A history file holds the visits table and nothing else of its own. Any other database is
// another program's, and nothing is written into it; a file whose pages are damaged would lose
// more with every write.
StoreContents PrepareHistory(sqlite3* db, bool whole) {
  std::vector<std::string> tables;
  // The underscore is escaped because LIKE treats a bare _ as a wildcard. Without the escape, a
  // table whose name merely starts with "sqlite" followed by any character would be hidden.
  StoreContents contents = ReadNames(
      db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
          "ESCAPE '\\'",
      &tables);
  if (contents != StoreContents::kUsable) return contents;
  // An empty database is a new file: it skips every check and just gets the schema.
  if (!tables.empty()) {
    // A file with tables "visits" and "bookmarks", or with one table of another name, is refused
    // here.
    if (tables.size() != 1 || tables[0] != "visits") return StoreContents::kDamaged;
    std::vector<std::string> columns;
    contents = ReadNames(db, "SELECT name FROM pragma_table_info('visits')", &columns);
    if (contents != StoreContents::kUsable) return contents;
    // Extra columns are allowed. Only a missing one of these five makes the file count as damaged.
    for (const char* needed : {"url", "title", "first_visit", "last_visit", "visit_count"}) {
      if (std::find(columns.begin(), columns.end(), needed) == columns.end()) {
        return StoreContents::kDamaged;
      }
    }
    if (whole) {
      std::vector<std::string> check;
      contents = ReadNames(db, "PRAGMA quick_check", &check);
      if (contents != StoreContents::kUsable) return contents;
      // quick_check answers with a single "ok" row when it finds nothing wrong. Any other answer
      // lists problems.
      if (check.size() != 1 || check[0] != "ok") return StoreContents::kDamaged;
    }
  }
  // Every statement uses IF NOT EXISTS, so running it on a store that already has its schema
  // changes nothing beyond adding a missing index.
  const char* schema =
      "CREATE TABLE IF NOT EXISTS visits ("
      " url TEXT PRIMARY KEY NOT NULL,"
      " title TEXT NOT NULL DEFAULT '',"
      " first_visit INTEGER NOT NULL,"
      " last_visit INTEGER NOT NULL,"
      " visit_count INTEGER NOT NULL DEFAULT 1);"
      "CREATE INDEX IF NOT EXISTS visits_by_last ON visits(last_visit);"
      // Listing the entries newest first walks this index, so that a large history is not
      // sorted anew at every reading. A store made before the index existed gets it here.
      "CREATE INDEX IF NOT EXISTS visits_newest_first ON visits(last_visit DESC, url);";
  if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return ContentsAfterFailure(sqlite3_errcode(db));
  }
  return StoreContents::kUsable;
}

void CloseHistory(sqlite3* db) { sqlite3_close(db); }

const StoreFileKind kHistoryFile = {
    "history",
    "a new history has been started",
    "Brenvo keeps no history of the pages visited until this is put right.",
    // The file is where the user has been: a link in its place, which could lead anywhere, is
    // not followed.
    SQLITE_OPEN_NOFOLLOW,
    PrepareHistory,
    CloseHistory,
};

}  // namespace

HistoryStore::HistoryStore(const std::string& path, StoreOpening opening)
    : path_(path), db_(OpenStoreFile(path, kHistoryFile, opening)) {}

// sqlite3_close on a null handle does nothing, so a store that failed to open can be destroyed
// too.
HistoryStore::~HistoryStore() { sqlite3_close(db_); }

bool HistoryStore::IsRecordable(std::string_view url) {
  static constexpr std::string_view kSchemes[] = {"http:", "https:", "ftp:", "file:"};
  for (std::string_view scheme : kSchemes) {
    if (url.size() > scheme.size() &&
        g_ascii_strncasecmp(url.data(), scheme.data(), scheme.size()) == 0) {
      return true;
    }
  }
  return false;
}

bool HistoryStore::RecordVisit(std::string_view url, std::int64_t time) {
  if (!db_ || !IsRecordable(url)) return false;
  // Binding ?2 to both times gives a new entry equal first and last visits. On conflict,
  // first_visit is left alone and MAX keeps last_visit from moving back. With last_visit 100, a
  // visit recorded at 90 leaves it at 100 and raises the count to 2.
  SqliteStatement insert(db_,
                         "INSERT INTO visits(url, first_visit, last_visit, visit_count) "
                         "VALUES(?1, ?2, ?2, 1) ON CONFLICT(url) DO UPDATE SET "
                         "last_visit = MAX(last_visit, excluded.last_visit), "
                         "visit_count = visit_count + 1");
  if (!insert.ok()) return false;
  // Because the address is cut, two addresses that share their first kMaxTextBytes bytes end up as
  // one entry.
  insert.BindText(1, CutUtf8(url, kMaxTextBytes));
  insert.BindInt(2, time);
  return insert.Step() == SQLITE_DONE;
}

bool HistoryStore::SetTitle(std::string_view url, std::string_view title) {
  if (!db_) return false;
  SqliteStatement update(db_, "UPDATE visits SET title = ?2 WHERE url = ?1");
  if (!update.ok()) return false;
  update.BindText(1, CutUtf8(url, kMaxTextBytes));
  update.BindText(2, CutUtf8(title, kMaxTextBytes));
  // SQLITE_DONE also comes back when no row matched. The change count is what tells a missing
  // entry apart.
  return update.Step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

void HistoryStore::Enumerate(const std::function<bool(HistoryEntry&)>& each) const {
  // This ordering is the one the visits_newest_first index provides.
  SqliteStatement rows(db_,
                       "SELECT url, title, first_visit, last_visit, visit_count FROM visits "
                       "ORDER BY last_visit DESC, url");
  if (!rows.ok()) return;
  // One entry is filled row after row: its texts keep their storage unless the caller takes
  // them.
  HistoryEntry entry;
  while (rows.Step() == SQLITE_ROW) {
    ReadEntry(rows, &entry);
    if (!each(entry)) break;
  }
}

bool HistoryStore::Lookup(std::string_view url, HistoryEntry* entry) const {
  SqliteStatement row(db_,
                      "SELECT url, title, first_visit, last_visit, visit_count FROM visits "
                      "WHERE url = ?1");
  if (!row.ok()) return false;
  row.BindText(1, CutUtf8(url, kMaxTextBytes));
  if (row.Step() != SQLITE_ROW) return false;
  // A null `entry` turns the call into a check that the entry exists.
  if (entry) ReadEntry(row, entry);
  return true;
}

int HistoryStore::ExpireOld(std::int64_t now) {
  SqliteStatement remove(db_, "DELETE FROM visits WHERE last_visit < ?1");
  if (!remove.ok()) return 0;
  // With kKeepDays 20, the cutoff is now minus 1,728,000 seconds. The comparison is strict, so an
  // entry exactly at the cutoff stays.
  remove.BindInt(1, now - std::int64_t{kKeepDays} * 24 * 60 * 60);
  return remove.Step() == SQLITE_DONE ? sqlite3_changes(db_) : 0;
}

bool HistoryStore::Remove(std::string_view url) {
  SqliteStatement remove(db_, "DELETE FROM visits WHERE url = ?1");
  if (!remove.ok()) return false;
  remove.BindText(1, CutUtf8(url, kMaxTextBytes));
  return remove.Step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

bool HistoryStore::Clear() {
  SqliteStatement remove(db_, "DELETE FROM visits");
  // Clearing an empty table still succeeds.
  return remove.ok() && remove.Step() == SQLITE_DONE;
}

int HistoryStore::RemoveUrls(const std::vector<std::string>& urls) {
  // Wrapping the deletes in one transaction writes them together. If BEGIN fails, nothing is
  // deleted and 0 comes back.
  if (!db_ || sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return 0;
  int removed = 0;
  {
    // The statement is scoped so that it is gone before COMMIT runs.
    SqliteStatement remove(db_, "DELETE FROM visits WHERE url = ?1");
    for (const std::string& url : urls) {
      if (!remove.ok()) break;
      // Resetting before each bind lets the one prepared statement serve every address. A
      // duplicate address deletes nothing the second time and adds 0.
      remove.Reset();
      remove.BindText(1, CutUtf8(url, kMaxTextBytes));
      if (remove.Step() == SQLITE_DONE) removed += sqlite3_changes(db_);
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // After a failed COMMIT, the deletes are rolled back and reported as 0 removed.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return 0;
  }
  return removed;
}

std::string HistoryStore::ChangeStamp() const {
  if (!db_) return path_;
  // The changes this connection made, and the file's version as the other connections left it.
  std::int64_t version = -1;
  SqliteStatement pragma(db_, "PRAGMA data_version");
  // data_version changes when another connection commits to the file. sqlite3_total_changes counts
  // this connection's own changes, so together they catch both kinds of writes. -1 marks a failed
  // read.
  if (pragma.ok() && pragma.Step() == SQLITE_ROW) version = pragma.ColumnInt(0);
  return path_ + '\n' + std::to_string(sqlite3_total_changes(db_)) + '\n' +
         std::to_string(version);
}

std::string HistoryStoreFilePath() {
  return UserFolder(UserFolderKind::kData) + "/brenvo/history.sqlite3";
}

HistoryStore& TheHistoryStore() {
  static std::unique_ptr<HistoryStore> store;
  std::string path = HistoryStoreFilePath();
  // The old store is released before the new one is made, so only one connection is ever held
  // here.
  if (!store || store->path() != path) {
    store.reset();
    store = std::make_unique<HistoryStore>(path, StoreOpening::kOwn);
    // Expiry uses the current wall-clock time, once for each (re)opening.
    store->ExpireOld(static_cast<std::int64_t>(std::time(nullptr)));
  }
  return *store;
}
