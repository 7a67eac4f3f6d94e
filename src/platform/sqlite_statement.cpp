#include "platform/sqlite_statement.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

// The statements kept prepared on each open database, for the next use of the same text. A
// statement is lent to one user at a time; a second user of the same text while it is lent gets
// one prepared for it alone.
class KeptStatements {
 public:
  static KeptStatements& Get() {
    // Never destroyed: a store's database may be closed as late as the process's exit.
    static KeptStatements* kept = new KeptStatements;
    return *kept;
  }

  // A statement for `sql` on `db`, lent until it is given back; null when it cannot be
  // prepared. `kept` says whether it belongs to the cache.
  sqlite3_stmt* Lend(sqlite3* db, const char* sql, bool* kept) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[{db, sql}];
    *kept = !entry.lent;
    if (*kept && entry.stmt) {
      entry.lent = true;
      return entry.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, *kept ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(stmt);
      *kept = false;
      return nullptr;
    }
    if (*kept) {
      entry.stmt = stmt;
      entry.lent = true;
    }
    return stmt;
  }

  // Takes a kept statement back, reset and with its parameters cleared. One whose database was
  // closed while it was lent is finalised instead.
  void GiveBack(sqlite3* db, const char* sql, sqlite3_stmt* stmt) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find({db, sql});
    if (found == entries_.end() || found->second.stmt != stmt) {
      sqlite3_finalize(stmt);
      return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    found->second.lent = false;
  }

  // Forgets every statement kept for `db`, which is about to close, and finalises those that
  // are not lent; a lent one is finalised when it comes back.
  void Forget(sqlite3* db) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->first.first != db) {
        ++it;
        continue;
      }
      if (!it->second.lent) sqlite3_finalize(it->second.stmt);
      it = entries_.erase(it);
    }
  }

 private:
  struct Entry {
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
  };
  std::mutex mutex_;
  // Keyed by the statement's text, not its address, so that two texts never share an entry.
  std::map<std::pair<sqlite3*, std::string>, Entry> entries_;
};

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql, Keep keep) : db_(db), sql_(sql) {
  if (!db) return;
  if (keep == Keep::kPrepared) {
    stmt_ = KeptStatements::Get().Lend(db, sql, &kept_);
  } else if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqliteStatement::~SqliteStatement() {
  if (!stmt_) return;
  if (kept_) {
    KeptStatements::Get().GiveBack(db_, sql_, stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
}

SqliteStatement& SqliteStatement::BindText(int index, std::string_view text) {
  // A null pointer would bind NULL rather than an empty text.
  if (stmt_) {
    sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view data) {
  if (stmt_) {
    sqlite3_bind_blob(stmt_, index, data.empty() ? "" : data.data(), static_cast<int>(data.size()),
                      SQLITE_TRANSIENT);
  }
  return *this;
}

SqliteStatement& SqliteStatement::BindInt(int index, std::int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

int SqliteStatement::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

void SqliteStatement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t SqliteStatement::ColumnInt(int column) const {
  return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

std::string SqliteStatement::ColumnText(int column) const {
  std::string text;
  ReadColumnText(column, &text);
  return text;
}

void SqliteStatement::ReadColumnText(int column, std::string* text) const {
  // The bytes as stored: in a database of UTF-8 text, a blob read as text is not converted.
  const unsigned char* value = stmt_ ? sqlite3_column_text(stmt_, column) : nullptr;
  const int size = value ? sqlite3_column_bytes(stmt_, column) : 0;
  if (value && size > 0) {
    text->assign(reinterpret_cast<const char*>(value), static_cast<std::size_t>(size));
  } else {
    text->clear();
  }
}

void CloseDatabaseWithKeptStatements(sqlite3* db) {
  if (!db) return;
  KeptStatements::Get().Forget(db);
  sqlite3_close_v2(db);
}
