#pragma once

// What the benchmarks share: starting the toolkit once, running the main loop until something
// has happened, and private temporary folders that go when the benchmark ends.

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// CI runs every benchmark in a short mode (BRENVO_BENCH_SHORT set): a few rounds each, enough to
// show that it still runs and measures, not enough to measure well.
inline bool ShortMode() {
  static const bool short_mode = std::getenv("BRENVO_BENCH_SHORT") != nullptr;
  return short_mode;
}

// `full` rounds, or at most `short_rounds` in the short mode.
inline int Rounds(int full, int short_rounds = 2) {
  return ShortMode() ? std::min(full, short_rounds) : full;
}

// Starts GTK and gtkmm once; false without a display.
inline bool StartGtk() {
  static const bool started = [] {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    Gtk::Main::init_gtkmm_internals();
    return true;
  }();
  return started;
}

// Starts GTK and gtkmm as StartGtk does; without a display, skips the benchmark of `state` with
// that reason and returns false.
inline bool StartGtkOrSkip(benchmark::State& state) {
  if (StartGtk()) return true;
  state.SkipWithError("no display");
  return false;
}

// Runs the main loop until `done` or the deadline; returns `done()`.
// The loop blocks between events (a short timer wakes it to check the deadline), so that
// waiting does not take the processor from the web processes.
inline bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const guint tick = g_timeout_add(
      5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

// A new private folder under the temporary folder, named "brenvo-bench-<name>-XXXXXX", removed
// with all it holds when the program exits; empty when none can be made. Benchmarks run often,
// in CI too, and must not leave their pages, stores and caches behind.
inline std::string TemporaryFolder(const char* name) {
  static std::vector<std::string> made;
  gchar* folder = g_dir_make_tmp((std::string("brenvo-bench-") + name + "-XXXXXX").c_str(), nullptr);
  if (!folder) return std::string();
  std::string path = folder;
  g_free(folder);
  if (made.empty()) {
    std::atexit([] {
      for (const std::string& each : made) {
        nftw(
            each.c_str(),
            [](const char* file, const struct stat*, int, struct FTW*) { return g_remove(file); },
            16, FTW_DEPTH | FTW_PHYS);
      }
    });
  }
  made.push_back(path);
  return path;
}

}  // namespace bench
