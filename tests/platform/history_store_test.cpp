// The visited-pages store on SQLite.

#include "platform/history_store.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "support/store_files.h"
#include "support/tool_run.h"

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kNow = 1'800'000'000;

class HistoryStoreTest : public ::testing::Test {
 protected:
  std::vector<HistoryEntry> All(const HistoryStore& store) {
    std::vector<HistoryEntry> entries;
    store.Enumerate([&](const HistoryEntry& entry) {
      entries.push_back(entry);
      return true;
    });
    return entries;
  }
};

TEST_F(HistoryStoreTest, OnlyWebAndFileAddressesAreRecorded) {
  struct Case {
    const char* url;
    bool recorded;
  } cases[] = {
      {"http://example.com/", true},
      {"HTTPS://example.com/", true},
      {"ftp://example.com/f", true},
      {"file:///home/u/a.html", true},
      {"about:blank", false},
      {"javascript:alert(1)", false},
      {"data:text/html,x", false},
      {"http:", false},
      {"", false},
      {"httpx://example.com/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HistoryStore::IsRecordable(c.url), c.recorded) << c.url;
  }
  HistoryStore& store = TheHistoryStore();
  ASSERT_TRUE(store.IsOpen());
  for (const Case& c : cases) store.RecordVisit(c.url, kNow);
  std::vector<HistoryEntry> entries = All(store);
  EXPECT_EQ(entries.size(), 4u);
}

TEST_F(HistoryStoreTest, VisitsCountTitlesStickAndNewestComesFirst) {
  HistoryStore& store = TheHistoryStore();
  ASSERT_TRUE(store.RecordVisit("http://a.example/", kNow - 3 * kDay));
  ASSERT_TRUE(store.RecordVisit("http://b.example/", kNow - 2 * kDay));
  ASSERT_TRUE(store.RecordVisit("http://a.example/", kNow - kDay));
  EXPECT_TRUE(store.SetTitle("http://a.example/", "A's page"));
  EXPECT_FALSE(store.SetTitle("http://never.example/", "x"));

  std::vector<HistoryEntry> entries = All(store);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].url, "http://a.example/");
  EXPECT_EQ(entries[0].title, "A's page");
  EXPECT_EQ(entries[0].visit_count, 2);
  EXPECT_EQ(entries[0].first_visit, kNow - 3 * kDay);
  EXPECT_EQ(entries[0].last_visit, kNow - kDay);
  EXPECT_EQ(entries[1].url, "http://b.example/");

  // Texts from pages are data, never part of a statement.
  const char* hostile = "http://x.example/'); DROP TABLE visits; --";
  ASSERT_TRUE(store.RecordVisit(hostile, kNow));
  ASSERT_TRUE(store.SetTitle(hostile, "'; DELETE FROM visits; --"));
  EXPECT_EQ(All(store).size(), 3u);
  HistoryEntry entry;
  ASSERT_TRUE(store.Lookup(hostile, &entry));
  EXPECT_EQ(entry.title, "'; DELETE FROM visits; --");
}

TEST_F(HistoryStoreTest, OldEntriesExpireAndTheStoreSurvivesReopening) {
  std::string path = HistoryStoreFilePath();
  {
    HistoryStore store(path);
    ASSERT_TRUE(store.IsOpen());
    store.RecordVisit("http://old.example/", kNow - 21 * kDay);
    store.RecordVisit("http://edge.example/", kNow - 20 * kDay);
    store.RecordVisit("http://new.example/", kNow);
    EXPECT_EQ(store.ExpireOld(kNow), 1);
  }
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  HistoryStore again(path);
  std::vector<HistoryEntry> entries = All(again);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].url, "http://new.example/");
  EXPECT_TRUE(again.Remove("http://new.example/"));
  EXPECT_EQ(All(again).size(), 1u);
}

TEST_F(HistoryStoreTest, LongTextsAreCutAtACharacterBoundary) {
  HistoryStore& store = TheHistoryStore();
  std::string url = "http://long.example/";
  ASSERT_TRUE(store.RecordVisit(url, kNow));
  std::string title(HistoryStore::kMaxTextBytes - 1, 'a');
  title += "\xC3\xA9\xC3\xA9";  // Two-byte characters across the limit.
  ASSERT_TRUE(store.SetTitle(url, title));
  HistoryEntry entry;
  ASSERT_TRUE(store.Lookup(url, &entry));
  EXPECT_EQ(entry.title.size(), HistoryStore::kMaxTextBytes - 1);
}

TEST_F(HistoryStoreTest, AFileThatIsNotAStoreRecordsNothing) {
  std::string path = HistoryStoreFilePath() + ".bad";
  g_mkdir_with_parents(PathFolderPart(path).c_str(), 0700);
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("this is not a database, just some text that is long enough to be a header......", file);
  fclose(file);
  HistoryStore store(path);
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(store.RecordVisit("http://a.example/", kNow));
  EXPECT_TRUE(All(store).empty());
}

// A store written before the index that serves the newest-first listing still opens, gets the
// index, and lists its entries newest first, equal times by address. The listing may take the
// entries' texts without the next entry showing what was taken or what came before.
TEST_F(HistoryStoreTest, AnOlderStoreGetsItsListingIndexAndListsInOrder) {
  const std::string path = HistoryStoreFilePath() + ".older";
  g_mkdir_with_parents(PathFolderPart(path).c_str(), 0700);
  g_unlink(path.c_str());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE visits (url TEXT PRIMARY KEY NOT NULL,"
                         " title TEXT NOT NULL DEFAULT '', first_visit INTEGER NOT NULL,"
                         " last_visit INTEGER NOT NULL, visit_count INTEGER NOT NULL DEFAULT 1);"
                         "CREATE INDEX visits_by_last ON visits(last_visit);"
                         "INSERT INTO visits VALUES('http://c.example/', 'C', 1, 100, 1);"
                         "INSERT INTO visits VALUES('http://a.example/', '', 1, 100, 2);"
                         "INSERT INTO visits VALUES('http://b.example/', 'B', 1, 300, 3);"
                         "INSERT INTO visits VALUES('http://d.example/', 'D', 1, 50, 4);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  HistoryStore store(path);
  ASSERT_TRUE(store.IsOpen());
  std::vector<HistoryEntry> taken;
  store.Enumerate([&](HistoryEntry& entry) {
    taken.push_back(std::move(entry));
    return true;
  });
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"http://b.example/", "B"},
      {"http://a.example/", ""},
      {"http://c.example/", "C"},
      {"http://d.example/", "D"},
  };
  ASSERT_EQ(taken.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(taken[i].url, expected[i].first) << i;
    EXPECT_EQ(taken[i].title, expected[i].second) << i;
  }
  EXPECT_EQ(taken[1].visit_count, 2);
  EXPECT_EQ(taken[3].last_visit, 50);

  // The reading walks the index instead of sorting the table.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* plan = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "EXPLAIN QUERY PLAN SELECT url, title, first_visit, last_visit, "
                               "visit_count FROM visits ORDER BY last_visit DESC, url",
                               -1, &plan, nullptr),
            SQLITE_OK);
  std::string steps;
  while (sqlite3_step(plan) == SQLITE_ROW) {
    steps += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    steps += "\n";
  }
  sqlite3_finalize(plan);
  sqlite3_close(db);
  EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
  EXPECT_NE(steps.find("INDEX"), std::string::npos) << steps;
}

// The process's store, a worker's connection beside it, and other processes that look at the
// history and record visits all keep what they commit, and the process keeps its lock on the
// file throughout. Were the lock lost, the other processes would each take the database for
// their own as they close and checkpoint and delete its log under the store, which then wrote
// its next visit on pages read before the other process's visit and lost it.
TEST_F(HistoryStoreTest, TwoConnectionsAndAnotherProcessKeepEveryVisitAndTheLock) {
  const std::string path = HistoryStoreFilePath();
  auto store = std::make_unique<HistoryStore>(path);
  ASSERT_TRUE(store->RecordVisit("http://first.example/", kNow));
  EXPECT_TRUE(brenvo_test::ProcessHoldsLockOn(path));
  {
    HistoryStore worker(path);
    ASSERT_TRUE(worker.RecordVisit("http://second.example/", kNow));
  }
  EXPECT_TRUE(brenvo_test::ProcessHoldsLockOn(path));

  // Another process opens the history, reads it and closes it; then one records a visit.
  EXPECT_EQ(brenvo_test::RunTool("brenvo-history-writer", {}).status, 0);
  EXPECT_EQ(brenvo_test::RunTool("brenvo-history-writer", {"http://third.example/"}).status, 0);
  ASSERT_TRUE(store->RecordVisit("http://fourth.example/", kNow));
  EXPECT_TRUE(brenvo_test::ProcessHoldsLockOn(path));
  // Every visit is there for other processes while the store is open, and after it closed.
  const std::vector<std::string> visits = {"http://first.example/", "http://second.example/",
                                           "http://third.example/", "http://fourth.example/"};
  std::vector<std::string> check = {"--check"};
  check.insert(check.end(), visits.begin(), visits.end());
  EXPECT_EQ(brenvo_test::RunTool("brenvo-history-writer", check).status, 0);
  store.reset();

  HistoryStore again(path);
  for (const std::string& url : visits) EXPECT_TRUE(again.Lookup(url, nullptr)) << url;
}

}  // namespace
