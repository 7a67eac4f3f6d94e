// Reads single values from the settings store, as every window and view does when it is made:
// a number that is stored, and one whose key does not exist (the caller's default is taken).
//
//   build/bench/bench_settings_store

#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "platform/registry.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Bench\\Popup Window";

// A store of its own in a fresh folder, with one number in it.
bool UseFreshStore() {
  static const bool ready = [] {
    const std::string folder = bench::TemporaryFolder("settings");
    if (folder.empty()) return false;
    g_setenv("XDG_CONFIG_HOME", folder.c_str(), TRUE);
    return RegWriteDword(RegRoot::kCurrentUser, kKey, "Bars", 7);
  }();
  return ready;
}

void ReadStoredNumber(benchmark::State& state) {
  if (!UseFreshStore()) {
    state.SkipWithError("the store could not be written");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(RegReadDword(RegRoot::kCurrentUser, kKey, "Bars", 0));
  }
}

void ReadMissingKey(benchmark::State& state) {
  if (!UseFreshStore()) {
    state.SkipWithError("the store could not be written");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        RegReadDword(RegRoot::kCurrentUser, "SOFTWARE\\Bench\\Nothing Here", "Bars", 0));
  }
}

BENCHMARK(ReadStoredNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadMissingKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
