// The cost of opening a Library: reading, summing, decrypting and expanding the file, parsing
// its XML and building the tree, as the desktop opens one, for Libraries of 1,000 to 921,600
// Sections (the most the format holds: 1024 Cabinets of 30 Drawers of 30 Sections). The
// Libraries carry the uids of their objects, as written Libraries do (second argument 1); one of
// 100,000 Sections is also loaded without them (0), as Libraries written by hand come, so that
// every object of it gets a new id.
//
// The Libraries are written once into a temporary folder by the test tool brenvo-libwrite,
// which is looked for in $BRENVO_TEST_BINARY_DIR/tests and in the build's tests folder beside
// this program's folder. The largest Library takes a while to write and to load, so it is only
// measured when BRENVO_BENCH_FULL=1 is set.
//
// The time of each iteration is the load alone. Every size is first loaded once untimed, so
// that all sizes are timed alike on memory the process has had before: the largest Library
// runs a single iteration, and the first touch of fresh memory costs more than the loading
// itself on some virtual machines, so without it the largest would be timed cold and the others
// warm. That first load is reported as well. Counters:
//   sections, xml_MB         the size of the Library and of its XML text;
//   first_load_ms            the untimed first load, on memory the process had not used;
//   xml_MB_per_s             XML text per second of loading;
//   read_ms, build_ms        the two halves of the load: reading the file into its text, and
//                            building the tree from the text;
//   peak_MB                  the growth of the resident set during the load at its highest;
//   tree_MB                  the growth that stays while the Library is open;
//   budget_MB                what the peak may reach: 1 KB per Section plus 3 times the text;
//   unload_ms, unload_per_load
//                            the time of unloading the tree, and its share of the load time.
// BM_NewObjectId times the making of one new object id, which a load does for every object that
// carries no uid.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "library/library.h"
#include "library/library_file.h"
#include "library/link.h"
#include "library/object_uid.h"

namespace {

constexpr int kDrawersPerCabinet = 30;
constexpr int kSectionsPerDrawer = 30;
constexpr int kFullSections = 1024 * kDrawersPerCabinet * kSectionsPerDrawer;

// The XML text of a Library of `sections` Sections, Drawers and Cabinets filled in order. Names
// and addresses have the length of real ones; every Section has its own address, a few have a
// script address or frame addresses. With `uids` every object carries its uid, as written
// Libraries do; without, as in Libraries written by hand, every object gets a new one.
std::string LibraryXml(int sections, bool uids) {
  std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<LIBRARY>\r\n";
  text.reserve(static_cast<std::size_t>(sections) * 200 + 64);
  char line[512];
  unsigned uid = 0x10000;
  auto uidText = [&]() -> std::string {
    if (!uids) return {};
    ++uid;
    char text[64];
    std::snprintf(text, sizeof text, " object_uid=\"%08X%08X%08X%08X\"", 0x5EC7104Eu,
                  0xB3A40000u | (uid >> 16), uid * 2654435761u, uid);
    return text;
  };
  const char* topics[] = {"news", "sports", "science", "travel", "finance", "culture"};
  int made = 0;
  for (int cabinet = 0; made < sections; ++cabinet) {
    std::snprintf(line, sizeof line, " <BOOK name=\"Cabinet of projects %d\"%s>\r\n", cabinet + 1,
                  uidText().c_str());
    text += line;
    for (int drawer = 0; drawer < kDrawersPerCabinet && made < sections; ++drawer) {
      std::snprintf(line, sizeof line, "  <CHAPTER name=\"Drawer %d of %d\"%s>\r\n", drawer + 1,
                    cabinet + 1, uidText().c_str());
      text += line;
      for (int section = 0; section < kSectionsPerDrawer && made < sections; ++section, ++made) {
        const char* topic = topics[made % 6];
        std::snprintf(line, sizeof line,
                      "   <PAGE name=\"%s article %d\"%s><LINK><PAGEURL>"
                      "https://www.site%d.example.com/%s/2026/12/article-%d.html</PAGEURL>",
                      topic, made + 1, uidText().c_str(), made % 997, topic, made + 1);
        text += line;
        if (made % 20 == 7) text += "<SCRIPT>javascript:showComments()</SCRIPT>";
        if (made % 50 == 11) {
          std::snprintf(line, sizeof line,
                        "<FRAMES>https://www.site%d.example.com/menu.html\r\n"
                        "https://www.site%d.example.com/body.html</FRAMES>",
                        made % 997, made % 997);
          text += line;
        }
        text += "</LINK></PAGE>\r\n";
      }
      text += "  </CHAPTER>\r\n";
    }
    text += " </BOOK>\r\n";
  }
  text += "</LIBRARY>\r\n";
  return text;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The writer tool of the build, or an empty text when it has not been built.
std::string WriterTool() {
  std::vector<std::string> candidates;
  if (const char* binaryDir = std::getenv("BRENVO_TEST_BINARY_DIR")) {
    candidates.push_back(std::string(binaryDir) + "/tests/brenvo-libwrite");
  }
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string build = FolderOf(FolderOf(std::string(self, length)));
    candidates.push_back(build + "/tests/brenvo-libwrite");
  }
  for (const std::string& candidate : candidates) {
    if (g_file_test(candidate.c_str(), G_FILE_TEST_IS_EXECUTABLE)) return candidate;
  }
  return {};
}

// The temporary folder with the written Libraries; it goes when the program ends.
class LibraryFiles {
 public:
  ~LibraryFiles() {
    for (const auto& [key, path] : files_) g_remove(path.c_str());
    if (!folder_.empty()) g_rmdir(folder_.c_str());
  }

  // The path of the Library of `sections` Sections, with or without uids, written on first use;
  // empty with `error` set when it cannot be written.
  std::string Get(int sections, bool uids, std::string& error) {
    const std::pair<int, bool> key(sections, uids);
    if (auto found = files_.find(key); found != files_.end()) return found->second;
    const std::string tool = WriterTool();
    if (tool.empty()) {
      error = "brenvo-libwrite is not built (build the test tools first)";
      return {};
    }
    if (folder_.empty()) {
      folder_ = bench::TemporaryFolder("library");
      if (folder_.empty()) {
        error = "cannot make a temporary folder";
        return {};
      }
    }
    const std::string xml = folder_ + "/library.xml";
    const std::string path =
        folder_ + "/library-" + std::to_string(sections) + (uids ? "" : "-no-uids") + ".bvl";
    {
      std::ofstream out(xml, std::ios::binary);
      out << LibraryXml(sections, uids);
      if (!out.flush()) {
        error = "cannot write " + xml;
        return {};
      }
    }
    const gchar* argv[] = {tool.c_str(), xml.c_str(), path.c_str(), nullptr};
    gint wait = 0;
    const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT,
                                  nullptr, nullptr, nullptr, nullptr, &wait, nullptr);
    g_remove(xml.c_str());
    if (!ran || !g_spawn_check_wait_status(wait, nullptr)) {
      error = "brenvo-libwrite failed";
      return {};
    }
    files_[key] = path;
    return path;
  }

 private:
  std::string folder_;
  std::map<std::pair<int, bool>, std::string> files_;
};

LibraryFiles& Files() {
  static LibraryFiles files;
  return files;
}

// A value of /proc/self/status in KB ("VmRSS", "VmHWM"), or -1.
long StatusKb(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key.size() == std::char_traits<char>::length(name) + 1 &&
        key.compare(0, key.size() - 1, name) == 0) {
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

// Sets the peak of the resident set back to the present size, so that the next peak is that of
// what runs next. False when the kernel does not allow it.
bool ResetPeak() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (!file) return false;
  const bool done = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && done;
}

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// The objects the desktop keeps while a Library is open: a root, the link manager the Sections
// take their links from, and the Library with its default Cabinet.
class Desktop {
 public:
  Desktop() : links_(new CQVO_LinkManager()) {
    links_->AttachToParent(&root_);
    SetLinkManager(links_);
    library_ = new CQVO_Library(nullptr);
    library_->AttachToRoot(&root_);
  }
  ~Desktop() {
    delete library_;
    delete links_;
    SetLinkManager(nullptr);
  }
  CQVO_Library& library() { return *library_; }

 private:
  CQVO_BaseObject root_;
  CQVO_LinkManager* links_;
  CQVO_Library* library_ = nullptr;
};

void BM_LoadLibrary(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  const bool uids = state.range(1) != 0;
  std::string error;
  const std::string path = Files().Get(sections, uids, error);
  if (path.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  Desktop desktop;
  double firstLoad = 0;
  {
    const auto start = std::chrono::steady_clock::now();
    CQV_LibraryFile file;
    if (file.Load(path, nullptr, nullptr) != kLibraryLoadOk) {
      state.SkipWithError(("load failed: " + file.ErrorText()).c_str());
      return;
    }
    desktop.library().LoadFromText(reinterpret_cast<const char*>(file.GetText()),
                                   file.GetTextSize(), nullptr, path);
    firstLoad = Seconds(std::chrono::steady_clock::now() - start);
  }
  desktop.library().UnloadAll(nullptr);
  const bool peakResets = ResetPeak();
  double textBytes = 0, rateSum = 0, unloadSum = 0, loadSum = 0, readSum = 0;
  long peakKb = 0, treeKb = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const long before = StatusKb("VmRSS");
    if (peakResets) ResetPeak();
    const long peakBefore = StatusKb("VmHWM");

    // As the desktop opens a Library: read the file, then replace the tree with its text.
    const auto start = std::chrono::steady_clock::now();
    {
      CQV_LibraryFile file;
      const int result = file.Load(path, nullptr, nullptr);
      if (result != kLibraryLoadOk) {
        state.SkipWithError(("load failed: " + file.ErrorText()).c_str());
        return;
      }
      textBytes = file.GetTextSize();
      readSum += Seconds(std::chrono::steady_clock::now() - start);
      desktop.library().UnloadAll(nullptr);
      desktop.library().LoadFromText(reinterpret_cast<const char*>(file.GetText()),
                                     file.GetTextSize(), nullptr, path);
    }
    const auto loaded = std::chrono::steady_clock::now();
    const long peak = StatusKb("VmHWM");
    // Without a reset the peak only tells anything when it grew during this load.
    if (peakResets || peak > peakBefore) peakKb = std::max(peakKb, peak - before);
    // Freed buffers go back to the system first, so that only the tree counts.
    malloc_trim(0);
    treeKb = std::max(treeKb, StatusKb("VmRSS") - before);

    desktop.library().UnloadAll(nullptr);
    const auto unloaded = std::chrono::steady_clock::now();

    const double load = Seconds(loaded - start);
    state.SetIterationTime(load);
    loadSum += load;
    rateSum += textBytes / 1e6 / load;
    unloadSum += Seconds(unloaded - loaded);
    benchmark::ClobberMemory();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["sections"] = sections;
  state.counters["xml_MB"] = textBytes / 1e6;
  state.counters["first_load_ms"] = firstLoad * 1e3;
  state.counters["xml_MB_per_s"] = rateSum / iterations;
  state.counters["read_ms"] = readSum / iterations * 1e3;
  state.counters["build_ms"] = (loadSum - readSum) / iterations * 1e3;
  state.counters["tree_MB"] = static_cast<double>(treeKb) * 1024 / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peakKb) * 1024 / 1e6;
  state.counters["budget_MB"] = (1024.0 * sections + 3 * textBytes) / 1e6;
  state.counters["unload_ms"] = unloadSum / iterations * 1e3;
  state.counters["unload_per_load"] = unloadSum / loadSum;
}

// Arguments: the number of Sections, and whether the objects carry their uids (1) or each gets
// a new one (0).
void LibrarySizes(benchmark::internal::Benchmark* benchmark) {
  for (int sections : {1'000, 10'000, 100'000}) benchmark->Args({sections, 1});
  benchmark->Args({100'000, 0});
  const char* full = std::getenv("BRENVO_BENCH_FULL");
  if (full && std::string(full) == "1") benchmark->Args({kFullSections, 1});
}

BENCHMARK(BM_LoadLibrary)->Apply(LibrarySizes)->UseManualTime()->Unit(benchmark::kMillisecond);

// Making new object ids, of which a load makes one for every object that carries no valid uid:
// the cost of one id, random bytes included.
void BM_NewObjectId(benchmark::State& state) {
  ObjectUid id;
  for (auto _ : state) {
    if (!id.Init(ObjectUid::kNew)) {
      state.SkipWithError("no random id could be had");
      return;
    }
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_NewObjectId);

}  // namespace

BENCHMARK_MAIN();
