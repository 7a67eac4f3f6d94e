#pragma once

// One prepared SQLite statement, the way both stores of the program (the settings store and the
// history store) run their queries: parameters are bound by number, text and blobs always as
// parameters, never spliced into the statement's text, and the columns of the current row are
// read back by number. A statement that cannot be prepared is not ok(): binding to it does
// nothing, and stepping it gives SQLITE_ERROR.
//
// A statement is finalised when it goes, unless it was made to be kept: a kept statement stays
// prepared on its database for the next statement of the same text, and is given back reset and
// with its parameters cleared, so that it holds no read of the database open and keeps no
// caller's data. Preparing takes several times as long as running a short query; the settings
// store, whose single values windows and views read by the hundred as they are made, keeps its
// statements. A database whose statements were kept is closed with CloseDatabaseWithKeptStatements.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement {
 public:
  enum class Keep { kNo, kPrepared };

  SqliteStatement(sqlite3* db, const char* sql, Keep keep = Keep::kNo);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool ok() const { return stmt_ != nullptr; }

  // Parameters, numbered from 1. An empty text or blob is bound as such, never as NULL.
  SqliteStatement& BindText(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, std::string_view data);
  SqliteStatement& BindInt(int index, std::int64_t value);

  // SQLITE_ROW, SQLITE_DONE or the error; SQLITE_ERROR when the statement is not ok().
  int Step();
  // Makes the statement ready to run again, with its parameters cleared.
  void Reset();

  // Columns of the current row, numbered from 0. A NULL reads as 0 or as an empty text.
  std::int64_t ColumnInt(int column) const;
  std::string ColumnText(int column) const;
  // Puts the text of `column` into `text`, reusing its storage.
  void ReadColumnText(int column, std::string* text) const;

 private:
  sqlite3* db_;
  const char* sql_;
  bool kept_ = false;
  sqlite3_stmt* stmt_ = nullptr;
};

// Closes a database together with the statements kept for it. A kept statement still in use
// keeps the database open until it is finalised as it goes.
void CloseDatabaseWithKeptStatements(sqlite3* db);
