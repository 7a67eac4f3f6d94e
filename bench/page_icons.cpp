// Page icons on the user-interface thread:
// - a cached icon: how many main-loop turns and how long from the request to the icon;
// - a hundred icons fetched at once from a local server: the longest single main-loop turn
//   (the stall the user would feel) while they arrive.
//
// The server runs on a thread of its own, so that its work does not count as the program's.
// Run under a display: xvfb-run -a build/bench/bench_page_icons

#include "engine/page_icons.h"

#include <benchmark/benchmark.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string IconBytes() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  gdk_pixbuf_fill(pixbuf, 0x3060C0FF);
  gchar* buffer = nullptr;
  gsize length = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  std::string bytes(buffer, length);
  g_free(buffer);
  return bytes;
}

// An HTTP server on 127.0.0.1 that answers every path with the same icon, on its own thread.
class IconServer {
 public:
  IconServer() : icon_(IconBytes()) {
    std::atomic<bool> ready = false;
    thread_ = std::thread([this, &ready] {
      context_ = g_main_context_new();
      g_main_context_push_thread_default(context_);
      server_ = soup_server_new(nullptr, nullptr);
      soup_server_add_handler(
          server_, nullptr,
          [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
            const std::string& icon = static_cast<IconServer*>(self)->icon_;
            soup_server_message_set_status(message, 200, nullptr);
            soup_server_message_set_response(message, "image/png", SOUP_MEMORY_COPY, icon.data(),
                                             icon.size());
          },
          this, nullptr);
      soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
      GSList* uris = soup_server_get_uris(server_);
      port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      ready = true;
      while (!stop_) g_main_context_iteration(context_, TRUE);
      soup_server_disconnect(server_);
      g_object_unref(server_);
      g_main_context_pop_thread_default(context_);
      g_main_context_unref(context_);
    });
    while (!ready) std::this_thread::yield();
  }
  ~IconServer() {
    stop_ = true;
    g_main_context_wakeup(context_);
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::string icon_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
  std::atomic<bool> stop_ = false;
};

// A private cache folder for the run.
void UsePrivateCache() {
  static const bool done = [] {
    const std::string folder = bench::TemporaryFolder("icons");
    if (!folder.empty()) g_setenv("XDG_CACHE_HOME", folder.c_str(), TRUE);
    return true;
  }();
  (void)done;
}

void BM_CachedIcon(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  UsePrivateCache();
  IconServer server;
  auto alive = std::make_shared<int>(0);
  const std::string address = server.Url("/cached.png");
  bool arrived = false;
  FetchPageIcon(address, alive, [&](std::uint64_t, WebIconPair) { arrived = true; });
  bench::RunUntil([&] { return arrived; });
  long turns = 0;
  long requests = 0;
  for (auto _ : state) {
    bool got = false;
    FetchPageIcon(address, alive,
                  [&](std::uint64_t, WebIconPair icons) { got = static_cast<bool>(icons.small); });
    while (!got) {
      g_main_context_iteration(nullptr, TRUE);
      ++turns;
    }
    ++requests;
  }
  state.counters["turns_per_icon"] = static_cast<double>(turns) / std::max(1L, requests);
  ShutdownPageIconFetcher();
}
BENCHMARK(BM_CachedIcon)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HundredIconsLongestTurn(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  UsePrivateCache();
  IconServer server;
  auto alive = std::make_shared<int>(0);
  double longest_ms = 0;
  int round = 0;
  for (auto _ : state) {
    ++round;
    int arrived = 0;
    for (int i = 0; i < 100; ++i) {
      // Fresh addresses each round, so every icon is downloaded.
      FetchPageIcon(server.Url("/r" + std::to_string(round) + "/" + std::to_string(i) + ".png"),
                    alive, [&](std::uint64_t, WebIconPair) { ++arrived; });
    }
    while (arrived < 100) {
      // Turns that do not wait: each one's length is work done on the user-interface thread.
      const auto start = Clock::now();
      g_main_context_iteration(nullptr, FALSE);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      longest_ms = std::max(longest_ms, ms);
    }
  }
  state.counters["longest_turn_ms"] = longest_ms;
  ShutdownPageIconFetcher();
}
BENCHMARK(BM_HundredIconsLongestTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Rounds(5));

}  // namespace

BENCHMARK_MAIN();
