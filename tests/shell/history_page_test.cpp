// The History page's grouping: the period of a visit seen from a fixed "now" in a time zone with
// daylight-saving changes, the site of an address, a page's label, and the order of periods,
// sites and pages.
#include "shell/history_page.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/history_store.h"
#include "platform/string_table.h"
#include "shell/side_bar.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

// Central European time with its daylight-saving rules, given as a rule so that the test does
// not depend on the system's zone files. In 2026 the clocks go forward on Sunday 29 March and
// back on Sunday 25 October.
GTimeZone* Berlin() {
  static GTimeZone* zone = g_time_zone_new_identifier("CET-1CEST,M3.5.0,M10.5.0/3");
  return zone;
}

GDateTime* Local(int year, int month, int day, int hour, int minute) {
  return g_date_time_new(Berlin(), year, month, day, hour, minute, 0);
}

std::int64_t LocalTime(int year, int month, int day, int hour, int minute) {
  GDateTime* time = Local(year, month, day, hour, minute);
  const std::int64_t seconds = g_date_time_to_unix(time);
  g_date_time_unref(time);
  return seconds;
}

struct Moment {
  int year, month, day, hour, minute;
};

TEST(HistoryPeriods, VisitsFallInTheirCalendarPeriod) {
  ASSERT_NE(Berlin(), nullptr);
  struct Case {
    const char* what;
    Moment now;
    Moment visit;
    int key;
    const char* label;
  };
  // Wednesday 1 April 2026: this week began on Monday 30 March, the day after the clocks went
  // forward.
  const Moment wednesday{2026, 4, 1, 10, 0};
  const Case cases[] = {
      {"today", wednesday, {2026, 4, 1, 0, 5}, -5, "Today"},
      {"this Monday", wednesday, {2026, 3, 30, 0, 10}, -7, "Monday"},
      {"the Sunday before this week", wednesday, {2026, 3, 29, 23, 50}, -8, "Last Week"},
      {"last week's Monday", wednesday, {2026, 3, 23, 9, 0}, -8, "Last Week"},
      // Eight calendar days before this Monday, but less than eight times 24 hours, since a day
      // in between had only 23 hours.
      {"eight days back across the clock change",
       wednesday,
       {2026, 3, 22, 0, 30},
       -9,
       "2weeks ago"},
      {"fourteen days back", wednesday, {2026, 3, 16, 12, 0}, -9, "2weeks ago"},
      {"fifteen days back", wednesday, {2026, 3, 15, 12, 0}, -10, "3weeks ago"},
      {"on a Monday, that Monday", {2026, 3, 30, 8, 0}, {2026, 3, 30, 7, 0}, -7, "Today"},
      {"on a Sunday, that Sunday", {2026, 4, 5, 18, 0}, {2026, 4, 5, 1, 0}, -1, "Today"},
      {"on a Sunday, the Monday before", {2026, 4, 5, 18, 0}, {2026, 3, 30, 1, 0}, -7, "Monday"},
      {"on a Sunday, the Saturday before",
       {2026, 4, 5, 18, 0},
       {2026, 4, 4, 23, 0},
       -2,
       "Saturday"},
      {"on a Sunday, the Sunday a week before",
       {2026, 4, 5, 18, 0},
       {2026, 3, 29, 12, 0},
       -8,
       "Last Week"},
      // Clocks going back give a 25-hour day in between.
      {"seven days back across the clocks going back",
       {2026, 10, 28, 9, 0},
       {2026, 10, 19, 23, 30},
       -8,
       "Last Week"},
      {"eight days back across the clocks going back",
       {2026, 10, 28, 9, 0},
       {2026, 10, 18, 23, 30},
       -9,
       "2weeks ago"},
  };
  for (const Case& c : cases) {
    GDateTime* now = Local(c.now.year, c.now.month, c.now.day, c.now.hour, c.now.minute);
    int key = 0;
    ASSERT_TRUE(HistoryPeriodKey(
        LocalTime(c.visit.year, c.visit.month, c.visit.day, c.visit.hour, c.visit.minute), now,
        &key))
        << c.what;
    EXPECT_EQ(key, c.key) << c.what;
    EXPECT_EQ(HistoryPeriodLabel(key, HistoryDayNumber(now)), c.label) << c.what;
    g_date_time_unref(now);
  }
}

TEST(HistoryPeriods, ATimeTheCalendarCannotHoldIsNotListed) {
  GDateTime* now = Local(2026, 4, 1, 10, 0);
  int key = 0;
  EXPECT_FALSE(HistoryPeriodKey(INT64_MAX / 2, now, &key));
  EXPECT_FALSE(HistoryPeriodKey(INT64_MIN / 2, now, &key));
  g_date_time_unref(now);
}

TEST(HistorySites, AddressesAreListedUnderTheirSite) {
  struct Case {
    const char* url;
    bool listed;
    const char* site;
  };
  const Case cases[] = {
      {"https://www.example.com/a/b.html", true, "www.example.com"},
      {"http://host:8080/x", true, "host:8080"},
      {"HTTP://Upper.Example/x", true, "Upper.Example"},
      {"ftp://ftp.example.org/pub/file", true, "ftp.example.org"},
      {"file:///home/user/page.html", true, "My Computer"},
      {"http://bare-host", true, "bare-host"},
      // A '/' right after the prefix does not cut the text.
      {"http:///path/to", true, "/path/to"},
      // Addresses no longer than their scheme's prefix.
      {"https:/", true, ""},
      {"https", true, ""},
      {"http:", true, ""},
      {"ftp:/", true, ""},
      {"mailto:someone@example.com", false, ""},
      {"about:blank", false, ""},
      {"javascript:alert(1)", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string site = "unchanged";
    EXPECT_EQ(HistorySiteOf(c.url, "My Computer", &site), c.listed) << c.url;
    if (c.listed) {
      EXPECT_EQ(site, c.site) << c.url;
    }
  }
}

TEST(HistorySites, APageWithoutATitleIsLabelledWithTheEndOfItsAddress) {
  EXPECT_EQ(HistoryPageLabel("http://host/dir/page.html", "The Title"), "The Title");
  EXPECT_EQ(HistoryPageLabel("http://host/dir/page.html", ""), "page.html");
  EXPECT_EQ(HistoryPageLabel("http://host/dir/", ""), "");
  EXPECT_EQ(HistoryPageLabel("no-slash-at-all", ""), "no-slash-at-all");
  // Text that is not UTF-8 is shown, not refused.
  const std::string label = HistoryPageLabel("http://host/x", "bad \xff\xfe title");
  EXPECT_TRUE(g_utf8_validate(label.c_str(), -1, nullptr));
}

TEST(HistoryListingOrder, PeriodsByAgeSitesByNamePagesNewestFirst) {
  GDateTime* now = Local(2026, 4, 1, 10, 0);  // a Wednesday
  const std::int64_t today = LocalTime(2026, 4, 1, 9, 0);
  const std::int64_t monday = LocalTime(2026, 3, 30, 9, 0);
  const std::int64_t last_week = LocalTime(2026, 3, 25, 9, 0);
  const std::int64_t weeks_ago = LocalTime(2026, 3, 10, 9, 0);
  // As the store lists them: newest first.
  const std::vector<HistoryEntry> entries = {
      {"http://zeta.example/1", "Zeta one", 0, today, 1},
      {"http://Alpha.example/new", "", 0, today - 10, 1},
      {"mailto:nobody@example.com", "", 0, today - 20, 1},
      {"http://beta.example/", "Beta", 0, today - 30, 1},
      {"http://alpha.example/old", "Alpha old", 0, today - 40, 1},
      {"file:///home/me/notes.html", "Notes", 0, monday, 1},
      {"https://secure.example/login", "Login", 0, last_week, 1},
      {"ftp://files.example/pub", "", 0, weeks_ago, 1},
  };
  HistoryListing listing = BuildHistoryListing(entries, now, "My Computer");
  g_date_time_unref(now);

  ASSERT_EQ(listing.periods.size(), 4u);
  EXPECT_EQ(listing.periods[0].key, -10);  // three weeks ago
  EXPECT_EQ(listing.periods[1].key, kLastWeekKey);
  EXPECT_EQ(listing.periods[2].key, -7);  // Monday
  EXPECT_EQ(listing.periods[3].key, -5);  // today, a Wednesday
  EXPECT_EQ(HistoryPeriodLabel(listing.periods[3].key, listing.today), "Today");

  const std::vector<HistoryListing::Site>& sites = listing.periods[3].sites;
  ASSERT_EQ(sites.size(), 3u);
  // One site whatever the letter case, spelt as it was met first, sorted ignoring case.
  EXPECT_EQ(sites[0].name, "Alpha.example");
  EXPECT_EQ(sites[1].name, "beta.example");
  EXPECT_EQ(sites[2].name, "zeta.example");
  ASSERT_EQ(sites[0].pages.size(), 2u);
  EXPECT_EQ(sites[0].pages[0].label, "new");
  EXPECT_EQ(sites[0].pages[1].label, "Alpha old");
  EXPECT_EQ(listing.periods[2].sites[0].name, "My Computer");

  // Every page's number leads to its own address; the address that is not listed has none.
  ASSERT_EQ(listing.addresses.size(), entries.size() - 1);
  for (const HistoryListing::Period& period : listing.periods) {
    for (const HistoryListing::Site& site : period.sites) {
      for (const HistoryListing::PageItem& page : site.pages) {
        ASSERT_GE(page.number, 1);
        ASSERT_LE(static_cast<std::size_t>(page.number), listing.addresses.size());
        const std::string& address = listing.addresses[page.number - 1];
        std::string site_of_address;
        ASSERT_TRUE(HistorySiteOf(address, "My Computer", &site_of_address));
        EXPECT_EQ(g_ascii_strcasecmp(site_of_address.c_str(), site.name.c_str()), 0) << address;
      }
    }
  }
}

// What a listing builder tells its watcher while entries come in.
class RecordingWatcher : public HistoryListingBuilder::Watcher {
 public:
  struct Told {
    int key;
    std::vector<std::string> sites;
    std::vector<std::vector<std::string>> pages;
  };
  void PeriodDone(int key, std::vector<const HistoryListing::Site*> sites) override {
    ASSERT_FALSE(broken) << "a period was told after the order broke";
    Told told{key, {}, {}};
    for (const HistoryListing::Site* site : sites) {
      told.sites.push_back(site->name);
      told.pages.emplace_back();
      for (const HistoryListing::PageItem& page : site->pages) {
        told.pages.back().push_back(page.label);
      }
    }
    periods.push_back(std::move(told));
  }
  void OrderBroken() override {
    ASSERT_FALSE(broken) << "the order broke twice";
    broken = true;
  }
  std::vector<Told> periods;
  bool broken = false;
};

// Periods are told newest first, each once complete and with the sites and pages the finished
// listing gives it; an entry of a newer period after an older one (a visit dated in the future)
// stops the telling, and the listing is the same as the one grouped at once either way.
TEST(HistoryListingOrder, PeriodsAreToldWhenCompleteUnlessTheOrderBreaks) {
  GDateTime* now = Local(2026, 4, 1, 10, 0);  // a Wednesday
  const std::int64_t today = LocalTime(2026, 4, 1, 9, 0);
  const std::int64_t monday = LocalTime(2026, 3, 30, 9, 0);
  const std::int64_t last_week = LocalTime(2026, 3, 25, 9, 0);
  const std::int64_t next_monday = LocalTime(2026, 4, 6, 9, 0);
  const std::int64_t friday = LocalTime(2026, 4, 3, 9, 0);
  struct Case {
    const char* what;
    std::vector<HistoryEntry> entries;
    std::vector<int> told;  // keys told, in order
    bool broken;
  };
  const Case cases[] = {
      {"newest first",
       {{"http://b.example/1", "B1", 0, today, 1},
        {"http://A.example/1", "", 0, today - 5, 1},
        {"http://b.example/2", "B2", 0, today - 9, 1},
        {"http://a.example/2", "A2", 0, monday, 1},
        {"file:///x/y.html", "", 0, last_week, 1}},
       {-5, -7, kLastWeekKey},
       false},
      {"a later Friday before today keeps the order",
       {{"http://f.example/", "F", 0, friday, 1}, {"http://t.example/", "T", 0, today, 1}},
       {-3, -5},
       false},
      {"next Monday before today breaks it",
       {{"http://n.example/", "N", 0, next_monday, 1},
        {"http://t.example/", "T", 0, today, 1},
        {"http://m.example/", "M", 0, monday, 1},
        {"http://n.example/again", "N2", 0, monday - 1, 1}},
       {},
       true},
      {"a period met again after an older one",
       {{"http://t.example/", "T", 0, today, 1},
        {"http://m.example/", "M", 0, monday, 1},
        {"http://t.example/late", "Late", 0, today - 60, 1},
        {"http://w.example/", "W", 0, last_week, 1}},
       {-5},
       true},
      {"nothing listed", {{"mailto:x@example.com", "", 0, today, 1}}, {}, false},
  };
  for (const Case& c : cases) {
    RecordingWatcher watcher;
    HistoryListingBuilder builder(now, "My Computer", &watcher);
    for (HistoryEntry entry : c.entries) builder.Add(entry);
    builder.Complete();
    const HistoryListing listing = builder.Finish();
    const HistoryListing at_once = BuildHistoryListing(c.entries, now, "My Computer");
    EXPECT_EQ(watcher.broken, c.broken) << c.what;
    std::vector<int> told;
    for (const RecordingWatcher::Told& period : watcher.periods) told.push_back(period.key);
    EXPECT_EQ(told, c.told) << c.what;

    EXPECT_EQ(listing.addresses, at_once.addresses) << c.what;
    ASSERT_EQ(listing.periods.size(), at_once.periods.size()) << c.what;
    for (std::size_t p = 0; p < listing.periods.size(); ++p) {
      const HistoryListing::Period& period = at_once.periods[p];
      EXPECT_EQ(listing.periods[p].key, period.key) << c.what;
      ASSERT_EQ(listing.periods[p].sites.size(), period.sites.size()) << c.what;
      const RecordingWatcher::Told* told_period = nullptr;
      for (const RecordingWatcher::Told& t : watcher.periods) {
        if (t.key == period.key) told_period = &t;
      }
      for (std::size_t i = 0; i < period.sites.size(); ++i) {
        const HistoryListing::Site& site = listing.periods[p].sites[i];
        EXPECT_EQ(site.name, period.sites[i].name) << c.what;
        ASSERT_EQ(site.pages.size(), period.sites[i].pages.size()) << c.what;
        for (std::size_t j = 0; j < site.pages.size(); ++j) {
          EXPECT_EQ(site.pages[j].label, period.sites[i].pages[j].label) << c.what;
          EXPECT_EQ(site.pages[j].number, period.sites[i].pages[j].number) << c.what;
        }
        // What was told is what the listing holds, unless the order broke after it was told.
        if (told_period && !c.broken) {
          ASSERT_LT(i, told_period->sites.size()) << c.what;
          EXPECT_EQ(told_period->sites[i], site.name) << c.what;
          ASSERT_EQ(told_period->pages[i].size(), site.pages.size()) << c.what;
          for (std::size_t j = 0; j < site.pages.size(); ++j) {
            EXPECT_EQ(told_period->pages[i][j], site.pages[j].label) << c.what;
          }
        }
      }
    }
  }
  g_date_time_unref(now);
}

// The rows of a History tree model, one line each: depth, text, picture and data.
std::vector<std::string> RowsOf(GtkTreeModel* model) {
  std::vector<std::string> rows;
  std::function<void(GtkTreeIter*, int)> walk = [&](GtkTreeIter* parent, int depth) {
    GtkTreeIter row;
    bool more = gtk_tree_model_iter_children(model, &row, parent);
    while (more) {
      gchar* text = nullptr;
      int image = 0, data = 0;
      gtk_tree_model_get(model, &row, 0, &text, 1, &image, 2, &data, -1);
      rows.push_back(std::to_string(depth) + " " + (text ? text : "") + " " +
                     std::to_string(image) + " " + std::to_string(data));
      g_free(text);
      walk(&row, depth + 1);
      more = gtk_tree_model_iter_next(model, &row);
    }
  };
  walk(nullptr, 0);
  return rows;
}

// The page shows what its store holds: the tree it builds while it reads holds the same rows,
// and leads to the same addresses, as the tree built at once from the grouping of the store's
// entries, also when a visit dated next Monday comes before the older ones. A second reading
// started before the first is done replaces the tree, and a page that goes while it reads
// goes cleanly.
TEST(HistoryPageFill, TheTreeHoldsTheGroupingOfTheStore) {
  brenvo_test::TestProfile profile;
  CQV_SideBar pane;
  GDateTime* local_now = g_date_time_new_now_local();
  const std::int64_t now = g_date_time_to_unix(local_now);
  // Noon of next Monday (of the Monday a week on, when today is a Monday).
  GDateTime* later = g_date_time_add_days(local_now, 8 - g_date_time_get_day_of_week(local_now));
  GDateTime* noon =
      g_date_time_new(g_date_time_get_timezone(local_now), g_date_time_get_year(later),
                      g_date_time_get_month(later), g_date_time_get_day_of_month(later), 12, 0, 0);
  const std::int64_t next_monday = g_date_time_to_unix(noon);
  g_date_time_unref(noon);
  g_date_time_unref(later);
  g_date_time_unref(local_now);
  constexpr std::int64_t kDay = 24 * 60 * 60;
  struct Visit {
    const char* url;
    const char* title;
    std::int64_t time;
  };
  const std::vector<Visit> in_order = {
      {"http://zeta.example/one", "Zeta one", now - 60},
      {"http://Alpha.example/new", "", now - 120},
      {"http://alpha.example/old", "Alpha old", now - 180},
      {"file:///home/me/notes.html", "Notes", now - 2 * kDay},
      {"https://secure.example/login", "Login", now - 4 * kDay},
      {"http://zeta.example/two", "", now - 6 * kDay},
      {"https://secure.example/account", "Account", now - 9 * kDay},
      {"ftp://files.example/pub", "", now - 15 * kDay},
      {"http://alpha.example/older", "Older", now - 19 * kDay},
      {"mailto:someone@example.com", "", now - 3 * kDay},
  };
  const std::vector<Visit> out_of_order = [&] {
    std::vector<Visit> visits = in_order;
    visits.push_back({"http://future.example/", "Next Monday", next_monday});
    return visits;
  }();
  for (const std::vector<Visit>* visits : {&in_order, &out_of_order}) {
    ASSERT_TRUE(TheHistoryStore().Clear());
    for (const Visit& visit : *visits) {
      // The store records what the views record; other addresses are written as they are.
      if (!TheHistoryStore().RecordVisit(visit.url, visit.time)) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(TheHistoryStore().path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO visits VALUES(?1, '', ?2, ?2, 1)", -1, &insert,
                           nullptr);
        sqlite3_bind_text(insert, 1, visit.url, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, visit.time);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
      }
      TheHistoryStore().SetTitle(visit.url, visit.title);
    }
    std::vector<HistoryEntry> entries;
    TheHistoryStore().Enumerate([&](HistoryEntry& entry) {
      entries.push_back(entry);
      return true;
    });
    ASSERT_EQ(entries.size(), visits->size());

    CQV_HistoryPage page;
    ASSERT_TRUE(page.Create(pane));
    page.Fill();
    page.Fill();
    ASSERT_TRUE(brenvo_test::WaitUntil([&] { return !page.IsFilling(); }));

    GDateTime* then = g_date_time_new_now_local();
    // File pages are listed under this computer's name in the string table.
    HistoryListing listing = BuildHistoryListing(entries, then, LoadString(44023));
    g_date_time_unref(then);
    GtkTreeStore* at_once = BuildHistoryStore(listing);
    const std::vector<std::string> expected = RowsOf(GTK_TREE_MODEL(at_once));
    g_object_unref(at_once);
    EXPECT_EQ(RowsOf(GTK_TREE_MODEL(page.Tree().Store()->gobj())), expected);
    EXPECT_EQ(page.Tree().Addresses(), listing.addresses);
    EXPECT_GE(expected.size(), 10u);

    auto going = std::make_unique<CQV_HistoryPage>();
    going->Create(pane);
    going->Fill();
    going->Fill();
    going.reset();
  }
}

}  // namespace
