// Laying out and painting one row of 100 tabs, with real Pango text, onto an image surface.

#include <benchmark/benchmark.h>

#include <string>

#include "cabinet/ctrl_tab_ex.h"

namespace {

void MakeRow(CCtrlTabEx& row, int style, int location) {
  row.SetManagePageWindows(false);
  bool horizontal = location <= kTabLocationTop;
  row.Create(style, horizontal ? Rect{0, 0, 1600, 30} : Rect{0, 0, 120, 1600}, 1, location, true);
  for (int i = 0; i < 100; ++i) row.AddTab(nullptr, "Section number " + std::to_string(i));
}

void BM_LayoutRowOf100(benchmark::State& state) {
  CCtrlTabEx row;
  MakeRow(row, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    row.RecalcLayout();
    benchmark::DoNotOptimize(row.GetTabRect(99));
  }
}

void BM_LayoutAndPaintRowOf100(benchmark::State& state) {
  CCtrlTabEx row;
  MakeRow(row, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Rect c = row.GetClientRect();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, c.Width(), c.Height());
  auto cr = Cairo::Context::create(surface);
  CairoCanvas canvas(cr, PangoTextMetrics::Shared());
  for (auto _ : state) {
    row.RecalcLayout();
    row.Paint(canvas);
  }
}

// Style x location: One Note at the top, Page-Tab style at the bottom, Rectangle at the left,
// Round Rectangle with vertical text.
#define ROW_CASES \
  ->Args({4, 1})->Args({7, 0})->Args({5, 2})->Args({6, 4})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_LayoutRowOf100) ROW_CASES;
BENCHMARK(BM_LayoutAndPaintRowOf100) ROW_CASES;

}  // namespace

BENCHMARK_MAIN();
