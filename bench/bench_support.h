#pragma once

// What the benchmarks that need a display share: starting the toolkit once, and running the
// main loop until something has happened.

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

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

}  // namespace bench
