#include "support/store_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace brenvo_test {

bool ProcessHoldsLockOn(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  // Each line reads "<n>: POSIX ADVISORY READ <pid> <major>:<minor>:<inode> <start> <end>";
  // a lock that another one waits for has a line of its own starting "<n>: ->", which is
  // skipped with everything that is not this process's POSIX lock.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, device;
    long pid = 0;
    if (!(fields >> number >> kind >> advisory >> mode >> pid >> device)) continue;
    if (kind != "POSIX" || pid != static_cast<long>(::getpid())) continue;
    const std::size_t cut = device.rfind(':');
    if (cut == std::string::npos) continue;
    if (device.substr(cut + 1) == std::to_string(info.st_ino)) return true;
  }
  return false;
}

std::vector<std::string> DamagedFilesBeside(const std::string& path) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  const fs::path file(path);
  const std::string prefix = file.filename().string() + ".damaged-";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    const bool journal = name.ends_with("-wal") || name.ends_with("-journal");
    if (name.rfind(prefix, 0) == 0 && !journal) found.push_back(entry.path().string());
  }
  return found;
}

}  // namespace brenvo_test
