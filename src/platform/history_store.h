#pragma once

// The browser's history of visited pages: one SQLite file at
// $XDG_DATA_HOME/brenvo/history.sqlite3 with each address's title, first and last visit and
// visit count. The web views record every committed main-frame load of an http, https, ftp or
// file: address; the History side-bar page lists the entries. Every query binds its values, so
// an address or title from a page can never change what a statement does. A store that cannot
// be opened records nothing and lists nothing; it never throws. How the file is opened, and
// what becomes of a damaged one, is the business of platform/store_file.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store_file.h"

struct sqlite3;

struct HistoryEntry {
  std::string url;
  std::string title;
  std::int64_t first_visit = 0;  // Seconds since the Unix epoch.
  std::int64_t last_visit = 0;
  int visit_count = 0;
};

class HistoryStore {
 public:
  // Entries whose last visit is older than this are removed by ExpireOld.
  static constexpr int kKeepDays = 20;
  // Longest address or title kept; longer texts from pages are cut (at a character boundary).
  static constexpr std::size_t kMaxTextBytes = 8192;

  // Opens (creating when needed, mode 0600) the store in `path`. The process's own store
  // (TheHistoryStore) opens with StoreOpening::kOwn; the workers' connections beside it, and
  // other readers, with kAnother, which leaves a file that is not a history store alone.
  explicit HistoryStore(const std::string& path, StoreOpening opening = StoreOpening::kAnother);
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  bool IsOpen() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

  // True for the addresses the history keeps: http, https, ftp and file: (any letter case).
  static bool IsRecordable(std::string_view url);

  // Records one visit of `url` at `time` (seconds since the epoch): a new entry, or one more
  // visit of the existing one. False when the address is not recordable or the write failed.
  bool RecordVisit(std::string_view url, std::int64_t time);
  // Sets the title of an existing entry. False when there is none.
  bool SetTitle(std::string_view url, std::string_view title);
  // Calls `each` for every entry, newest last visit first (then by address), until it returns
  // false. `each` may take the entry's texts (move them away); the entry is filled anew for
  // the next row.
  void Enumerate(const std::function<bool(HistoryEntry&)>& each) const;
  // The entry of `url`, or false.
  bool Lookup(std::string_view url, HistoryEntry* entry) const;
  // Removes the entries whose last visit is more than kKeepDays days before `now`; returns how
  // many went.
  int ExpireOld(std::int64_t now);
  // Removes one entry, or all of them.
  bool Remove(std::string_view url);
  bool Clear();
  // Removes the entries of `urls` in one transaction; returns how many went.
  int RemoveUrls(const std::vector<std::string>& urls);
  // Differs from every earlier answer once an entry was added, changed or removed since,
  // through this connection or through another one on the same file.
  std::string ChangeStamp() const;

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

// $XDG_DATA_HOME/brenvo/history.sqlite3 ($HOME/.local/share when the variable is not set),
// read from the environment at each call.
std::string HistoryStoreFilePath();

// The process's history store at HistoryStoreFilePath(), opened on first use and opened again
// when that path changes (StoreOpening::kOwn: a damaged file is kept aside and the user told
// through TakeStoreFileNotices). Entries older than kKeepDays are removed each time it is
// opened. UI thread only.
HistoryStore& TheHistoryStore();
