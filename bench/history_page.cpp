// Listing a large history: 100,000 visits over twenty days and a thousand sites must be read,
// grouped and shown in the History page in under 200 ms (the wall time of BM_FillHistoryPage),
// while the user-interface thread stays free: fill_stall_ms is the longest it went without
// looking at its events during the fill, and the CPU column its processor time, which is only
// the starting of the reading and the showing of the finished model. The other benchmarks time
// the stages on their own: reading the store, grouping, and building the model. Run under a
// display (xvfb-run), on a quiet machine.

#include "shell/history_page.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtkmm/window.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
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
    const std::string root = bench::TemporaryFolder("history");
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
    return root;
  }();
  return folder;
}

// The longest time the main loop went without polling for events, that is the longest the
// user-interface thread was busy in one stretch, while it is watched.
class StallWatch {
 public:
  StallWatch() {
    watched_ = this;
    last_ = Now();
    g_main_context_set_poll_func(nullptr, &StallWatch::Poll);
  }
  ~StallWatch() {
    g_main_context_set_poll_func(nullptr, nullptr);
    watched_ = nullptr;
  }
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  // Starts a new measure from now.
  void Restart() {
    last_ = Now();
    longest_ = 0;
  }
  // The longest stretch so far, counting the one still under way, in milliseconds.
  double LongestMs() const { return std::max(longest_, Now() - last_) * 1e3; }

 private:
  static double Now() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }
  static gint Poll(GPollFD* fds, guint count, gint timeout) {
    StallWatch* self = watched_;
    if (self) self->longest_ = std::max(self->longest_, Now() - self->last_);
    const gint result = g_poll(fds, count, timeout);
    if (self) self->last_ = Now();
    return result;
  }

  static inline StallWatch* watched_ = nullptr;
  double last_ = 0;
  double longest_ = 0;
};

// The processor time of the whole process, all its threads, in milliseconds.
double ProcessCpuMs() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// The whole road: Fill reads and groups on its worker, and the tree is built and shown when it
// is done, in a page shown in a window as the side bar shows it. The time is that of this first
// fill. A second fill over the full tree, as a refresh does, is timed apart (refill_ms). The
// stall counters give the longest stretch the user-interface thread was busy during each.
void BM_FillHistoryPage(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  HistoryFixture();
  CQV_SideBar pane;
  double fill_stall = 0, refill_stall = 0, refill_ms = 0, process_cpu_ms = 0;
  StallWatch watch;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(300, 600);
    auto page = std::make_unique<CQV_HistoryPage>();
    page->Create(pane);
    window->add(*page->GetWindow());
    window->show_all();
    bool drawn = false;
    page->Tree().signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
          drawn = true;
          return false;
        },
        true);
    bench::RunUntil([&] { return drawn; });
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    watch.Restart();
    const double cpu_before = ProcessCpuMs();
    state.ResumeTiming();

    page->Fill();
    if (!bench::RunUntil([&] { return !page->IsFilling(); })) {
      state.SkipWithError("the history was not listed");
      return;
    }

    state.PauseTiming();
    process_cpu_ms += ProcessCpuMs() - cpu_before;
    fill_stall = std::max(fill_stall, watch.LongestMs());
    const double start = static_cast<double>(g_get_monotonic_time()) / 1e3;
    watch.Restart();
    page->Fill();
    if (!bench::RunUntil([&] { return !page->IsFilling(); })) {
      state.SkipWithError("the history was not listed again");
      return;
    }
    refill_stall = std::max(refill_stall, watch.LongestMs());
    refill_ms += static_cast<double>(g_get_monotonic_time()) / 1e3 - start;
    benchmark::DoNotOptimize(page->Tree().Addresses().size());
    window->remove();
    page.reset();
    window.reset();
    state.ResumeTiming();
  }
  state.counters["fill_stall_ms"] = fill_stall;
  state.counters["refill_stall_ms"] = refill_stall;
  state.counters["refill_ms"] = refill_ms / static_cast<double>(state.iterations());
  state.counters["all_threads_cpu_ms"] = process_cpu_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FillHistoryPage)->Unit(benchmark::kMillisecond)->Iterations(bench::Rounds(5))->UseRealTime();

// Reading the store: every entry, newest first; argument 1 also keeps them in a list.
void BM_ReadHistory(benchmark::State& state) {
  HistoryFixture();
  const bool keep = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<HistoryEntry> entries;
    std::size_t read = 0;
    HistoryStore store(HistoryStoreFilePath());
    store.Enumerate([&](HistoryEntry& entry) {
      if (keep) entries.push_back(std::move(entry));
      ++read;
      return true;
    });
    state.counters["entries"] = static_cast<double>(read);
  }
}
BENCHMARK(BM_ReadHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(bench::Rounds(5));

// Grouping entries already read (argument 0), and building the tree's model of the grouping at
// once as well (argument 1).
void BM_GroupAndBuildModel(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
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
BENCHMARK(BM_GroupAndBuildModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(bench::Rounds(5));

}  // namespace

BENCHMARK_MAIN();
