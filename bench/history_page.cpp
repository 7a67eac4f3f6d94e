// Listing a large history: 100,000 visits over twenty days and a thousand sites must be read,
// grouped and shown in the History page in under 200 ms (the wall time of BM_FillHistoryPage),
// while the user-interface thread stays free: its processor time there (the CPU column, which
// counts the benchmark's own thread) is only the showing of the finished model. Run under a
// display (xvfb-run), on a quiet machine.

#include "shell/history_page.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/history_store.h"
#include "shell/side_bar.h"

namespace {

constexpr int kVisits = 100000;
constexpr int kSites = 1000;

// A private data folder holding a store of kVisits entries, made once for the whole run.
const std::string& HistoryFixture() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/brenvo-bench-history-XXXXXX";
    std::string root = mkdtemp(pattern) ? pattern : "";
    g_setenv("XDG_DATA_HOME", root.c_str(), TRUE);
    // The store makes its file and table; the entries go in through one transaction of a
    // second connection, which is quicker than a visit at a time by far.
    { HistoryStore store(HistoryStoreFilePath()); }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    sqlite3* db = nullptr;
    if (sqlite3_open(HistoryStoreFilePath().c_str(), &db) == SQLITE_OK) {
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      sqlite3_stmt* insert = nullptr;
      sqlite3_prepare_v2(db,
                         "INSERT INTO visits(url, title, first_visit, last_visit, visit_count) "
                         "VALUES(?1, ?2, ?3, ?3, 1)",
                         -1, &insert, nullptr);
      for (int i = 0; insert && i < kVisits; ++i) {
        char url[128];
        std::snprintf(url, sizeof url, "https://site%04d.example/page/%d.html", i % kSites, i);
        const std::string title = i % 3 == 0 ? "Page " + std::to_string(i) : std::string();
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, url, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
        // Spread over the days the store keeps.
        sqlite3_bind_int64(insert, 3, now - static_cast<std::int64_t>(i) * 19 * 86400 / kVisits);
        sqlite3_step(insert);
      }
      sqlite3_finalize(insert);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    static char kept[sizeof pattern];
    std::snprintf(kept, sizeof kept, "%s", root.c_str());
    std::atexit([] {
      const std::string command = std::string("rm -rf '") + kept + "'";
      if (kept[0] && std::system(command.c_str()) != 0) std::fprintf(stderr, "not removed\n");
    });
    return root;
  }();
  return folder;
}

// The whole road: Fill reads and groups on its worker, the tree is built when it is done.
void BM_FillHistoryPage(benchmark::State& state) {
  if (!bench::StartGtk()) {
    state.SkipWithError("no display");
    return;
  }
  HistoryFixture();
  CQV_SideBar pane;
  for (auto _ : state) {
    CQV_HistoryPage page;
    page.Create(pane);
    page.Fill();
    if (!bench::RunUntil([&] { return !page.IsFilling(); })) {
      state.SkipWithError("the history was not listed");
      return;
    }
    benchmark::DoNotOptimize(page.Tree().Addresses().size());
  }
}
BENCHMARK(BM_FillHistoryPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// The worker's part after the reading: grouping the entries, and building the tree's model.
void BM_GroupAndBuildModel(benchmark::State& state) {
  if (!bench::StartGtk()) {
    state.SkipWithError("no display");
    return;
  }
  HistoryFixture();
  std::vector<HistoryEntry> entries;
  {
    HistoryStore store(HistoryStoreFilePath());
    store.Enumerate([&](const HistoryEntry& entry) {
      entries.push_back(entry);
      return true;
    });
  }
  GDateTime* now = g_date_time_new_now_local();
  const bool model_too = state.range(0) != 0;
  for (auto _ : state) {
    const HistoryListing listing = BuildHistoryListing(entries, now, "My Computer");
    if (model_too) {
      GtkTreeStore* model = BuildHistoryStore(listing);
      benchmark::DoNotOptimize(model);
      g_object_unref(model);
    }
    state.counters["pages"] = static_cast<double>(listing.addresses.size());
  }
  g_date_time_unref(now);
}
// Argument 0 groups only; 1 also builds the model.
BENCHMARK(BM_GroupAndBuildModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
