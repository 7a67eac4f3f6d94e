// Reading a large Favorites folder: 5,000 shortcuts in four folders must be listed in well
// under 100 ms, so that the program starts without a pause however many Favorites the user
// keeps. The menu made from them is measured too. Run under a display (xvfb-run).

#include "browser/favorites_folder.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/menu.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_support.h"

namespace {

constexpr int kShortcuts = 5000;

// A folder of 5,000 shortcuts, made once for the whole run and removed at exit.
const std::string& FavoritesFixture() {
  static const std::string folder = [] {
    const std::string root = bench::TemporaryFolder("favorites");
    for (int f = 0; f < 4; ++f) mkdir((root + "/Folder " + std::to_string(f)).c_str(), 0700);
    for (int i = 0; i < kShortcuts; ++i) {
      const std::string sub = i % 5 == 4 ? "" : "/Folder " + std::to_string(i % 4);
      char name[64];
      std::snprintf(name, sizeof name, "/Page %05d.url", i);
      std::ofstream(root + sub + name)
          << "[InternetShortcut]\r\nURL=https://example.com/page/" << i << ".html\r\n";
    }
    return root;
  }();
  return folder;
}

void BM_ListFavorites(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  const std::string& folder = FavoritesFixture();
  for (auto _ : state) {
    CQV_FavoritesFolder favorites;
    if (!favorites.LoadFrom(folder) || favorites.LinkCount() != kShortcuts) {
      state.SkipWithError("the fixture was not read whole");
      return;
    }
    benchmark::DoNotOptimize(favorites.Root().children.size());
  }
}
BENCHMARK(BM_ListFavorites)->Unit(benchmark::kMillisecond);

// The Favorites menu as it opens: the top level's items (the folders fill when they open).
void BM_FillFavoritesMenu(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  CQV_FavoritesFolder favorites;
  favorites.LoadFrom(FavoritesFixture());
  for (auto _ : state) {
    Gtk::Menu menu;
    favorites.FillMenu(menu);
    benchmark::DoNotOptimize(menu.get_children().size());
  }
}
BENCHMARK(BM_FillFavoritesMenu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
