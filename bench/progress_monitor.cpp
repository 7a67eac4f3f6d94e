// The cost of reporting progress: a Library read reports its position for every element, so
// a million SetPos calls on a monitor that is on the screen must cost little. Run under a
// display (xvfb-run).

#include "shell/progress_monitor.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <memory>

#include "bench_support.h"
#include "platform/main_loop.h"

namespace {


// A monitor on the screen, as during a Library read, with or without an owner (pumping).
std::unique_ptr<CQV_ProgressMonitorDlg> ShownMonitor(bool pumping) {
  auto monitor = std::make_unique<CQV_ProgressMonitorDlg>(nullptr);
  monitor->Create(nullptr);
  monitor->SetRange(0, 1'000'000);
  monitor->ResetBar(true);
  monitor->SetCountFormat("Elements: %d", 1000);
  monitor->Show(true);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  if (!pumping) monitor->SetOwner(nullptr);
  return monitor;
}

// One million positions, as one Library read reports them. The time per iteration is the
// cost of the whole million.
void BM_MillionPositions(benchmark::State& state, bool pumping) {
  if (!bench::StartGtkOrSkip(state)) return;
  auto monitor = ShownMonitor(pumping);
  for (auto _ : state) {
    monitor->SetRange(0, 1'000'000);
    for (int pos = 1; pos <= 1'000'000; ++pos) monitor->SetPos(pos);
    benchmark::DoNotOptimize(monitor->GetPos());
  }
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}

// With an owner every call also lets waiting events through, as the program runs it.
BENCHMARK_CAPTURE(BM_MillionPositions, pumping, true)->Unit(benchmark::kMillisecond)->Iterations(2);
// Without an owner: the monitor's own cost, screen updates included.
BENCHMARK_CAPTURE(BM_MillionPositions, not_pumping, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
