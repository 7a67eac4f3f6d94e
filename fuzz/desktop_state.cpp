// Reads arbitrary bytes as the saved "Desktop" value: the reader must stop at the end of the
// bytes, never allocate more than the value holds, and leave every value in its range.
#include "shell/desktop_state.h"

#include <glib.h>

// The reader asks the settings store for one value; the store of a private folder answers, so
// the fuzzer never touches the user's own settings.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char* folder = g_dir_make_tmp("brenvo-fuzz-XXXXXX", nullptr);
  if (folder) g_setenv("XDG_CONFIG_HOME", folder, TRUE);
  return 0;
}

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CQV_DesktopState state;
  ArchiveReader reader(data, size);
  state.Read(reader);
  if (state.zoomFactor < 10 || state.zoomFactor > 1000) std::abort();
  if (state.sectionsQueueSize < 0) std::abort();
  if (state.activeSideBarPage < -1 || state.activeSideBarPage > 3) std::abort();
  if (state.storedText.size() > size) std::abort();
  if (state.options->maxPageTabs < CQV_WebOptions::kMinPageTabs ||
      state.options->maxPageTabs > CQV_WebOptions::kMaxPageTabs) {
    std::abort();
  }
  ArchiveWriter writer;
  state.Write(writer);
  return 0;
}
