#pragma once

// The SQLite files of the program's stores (the settings store and the history): how they are
// opened and made, what happens to one that is damaged or belongs to another program, and what
// the user is told when a store cannot be used.
//
// A store's file is never opened or closed by hand while SQLite may have it open: on Linux,
// closing any descriptor of a file drops every lock the process holds on it, those of the
// process's open connections included, and another process would then take the database for
// its own and delete its write-ahead log under them. A new file is made private through SQLite
// itself.
//
// Safe on any thread.

#include <string>

struct sqlite3;

// What a store found in a database it opened.
enum class StoreContents {
  kUsable,   // the store's own (or empty, and now made the store's)
  kDamaged,  // damaged, or a database of another kind: never written into
  kFailed,   // could not be read for another reason (busy, input/output error)
};

// One kind of store file.
struct StoreFileKind {
  // What the file holds, as the user's messages name it: "settings", "history".
  const char* what;
  // What the user has instead of a damaged file that was moved aside, after "and": "new
  // settings have been started".
  const char* fresh_start;
  // What the user loses while the store cannot be used, a sentence of its own.
  const char* loss;
  // SQLite open flags besides read-write and create.
  int open_flags;
  // Looks at an opened database and makes the store's tables in an empty one. With `whole`, the
  // whole file is read for damage (slow for a large file), else only what the store needs to
  // tell its own file from another.
  StoreContents (*prepare)(sqlite3* db, bool whole);
  // Closes a database the store no longer uses, with anything the store keeps for it.
  void (*close)(sqlite3* db);
};

// How a store's file is opened.
enum class StoreOpening {
  // The process's own store: its folder is made, the file is checked whole, a file that is
  // damaged or of another kind is moved aside (the same name with ".damaged-<date and time>",
  // its journals beside it) and a new one started, and the user is told (TakeStoreFileNotices)
  // when that happened or when the folder or the file cannot be used. Nothing that cannot be
  // used is changed or deleted.
  kOwn,
  // One more connection to a file that the process's own store has opened: nothing is moved
  // or reported, and a file that is not the store's own is left as it is.
  kAnother,
};

// Opens the store file at `path` read-write, in write-ahead-log mode, with a busy timeout; null
// when it cannot be used.
sqlite3* OpenStoreFile(const std::string& path, const StoreFileKind& kind, StoreOpening opening);

// What the openings of the stores found that the user must hear of, each opening's message
// once, in a paragraph of its own; empty when there is nothing. Taking clears them.
std::string TakeStoreFileNotices();

// Whether an SQLite result code of a read of a store's file as it opens says that the file is
// damaged or is not a database: it is not one, its pages are damaged, or its header or schema
// cannot be read (an error in a store's own statements, which are right for any database).
bool IsDamageCode(int code);
// The StoreContents of a failed read, as a store's file opens, with result code `code`.
inline StoreContents ContentsAfterFailure(int code) {
  return IsDamageCode(code) ? StoreContents::kDamaged : StoreContents::kFailed;
}
