// The visited-pages store on SQLite.

#include "platform/history_store.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "platform/file_io.h"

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

}  // namespace
