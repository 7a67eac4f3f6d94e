// Records visits in the history store of the current profile from a process of its own, so
// that tests can have another process use the store beside theirs.
//
// Usage: brenvo-history-writer [--check] [address...]
// Opens the store (reading it once), records one visit of each address, and exits with 0 when
// the store opened and every visit was recorded. With no address it only opens, reads and
// closes the store, as another instance of the program that looks at its history does. With
// --check it records nothing and exits with 0 when every address is in the store.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/history_store.h"

int main(int argc, char** argv) {
  HistoryStore store(HistoryStoreFilePath());
  if (!store.IsOpen()) {
    std::fprintf(stderr, "the history store did not open\n");
    return 1;
  }
  store.Lookup("http://nothing.example/", nullptr);
  const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  int failures = 0;
  for (int i = check ? 2 : 1; i < argc; ++i) {
    if (check ? !store.Lookup(argv[i], nullptr)
              : !store.RecordVisit(argv[i], static_cast<std::int64_t>(std::time(nullptr)))) {
      std::fprintf(stderr, "%s %s failed\n", check ? "finding" : "recording", argv[i]);
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
