#pragma once

// The processes below this one, read from /proc: the engine's web processes that a test or a
// benchmark started, and the whole tree whose memory a benchmark adds up. Header-only, so that
// the benchmarks, which do not link the test support library, share it.

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace brenvo_test {

// A live process of the machine (zombies are left out): its parent's id and its name.
struct ProcessEntry {
  int parent = 0;
  std::string name;
};

// Every live process of the machine by its id.
inline std::map<int, ProcessEntry> ProcessTable() {
  std::map<int, ProcessEntry> table;
  DIR* dir = opendir("/proc");
  if (!dir) return table;
  while (dirent* e = readdir(dir)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name stands in parentheses and may hold blanks and parentheses itself.
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size())
      continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    if (state == "Z") continue;
    table[pid] = {ppid, line.substr(open + 1, close - open - 1)};
  }
  closedir(dir);
  return table;
}

// The ids of this process and of every process below it.
inline std::set<int> OwnProcessTree() {
  const std::map<int, ProcessEntry> table = ProcessTable();
  std::set<int> tree = {static_cast<int>(getpid())};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, entry] : table)
      if (tree.count(entry.parent) && tree.insert(pid).second) grew = true;
  }
  return tree;
}

// The ids of the engine's web processes that descend from this process: other test processes
// on the same machine do not count.
inline std::set<int> WebProcessIds() {
  const std::map<int, ProcessEntry> table = ProcessTable();
  const int self = getpid();
  std::set<int> ids;
  for (const auto& [pid, entry] : table) {
    if (entry.name.rfind("WebKitWebProces", 0) != 0) continue;
    int p = entry.parent;
    for (int hops = 0; p > 1 && p != self && hops < 16; ++hops) {
      auto up = table.find(p);
      p = up == table.end() ? 0 : up->second.parent;
    }
    if (p == self) ids.insert(pid);
  }
  return ids;
}

// How many of the engine's web processes descend from this process.
inline int WebProcessCount() { return static_cast<int>(WebProcessIds().size()); }

}  // namespace brenvo_test
