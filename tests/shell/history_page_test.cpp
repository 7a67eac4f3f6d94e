// The History page's grouping: the period of a visit seen from a fixed "now" in a time zone with
// daylight-saving changes, the site of an address, a page's label, and the order of periods,
// sites and pages.
#include "shell/history_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
