// Plays a second running instance of the program for the recent-Library list: reads the list
// from the current profile as the program does at its start, opens the Libraries named on the
// command line (adds them to the list) and saves the list as the program does when it ends.
//
// Usage: brenvo-recent-add <path>...
// Exits with 0 when the list was saved.
#include <cstdio>

#include "platform/app_services.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <path>...\n", argv[0]);
    return 2;
  }
  SetRegistryKey("Corvanta");
  LoadStdProfileSettings(4);
  RecentFileList* list = GetRecentFileList();
  if (!list) return 1;
  for (int i = 1; i < argc; ++i) list->Add(argv[i]);
  return SaveStdProfileSettings() ? 0 : 1;
}
