// Reads the default-browser state, or answers the start-up question, in a process of its own:
// the desktop's default programs are read through GIO, which reads the user's folders once per
// process, so a test that has just written them asks a new process what the desktop now sees.
//
// Usage: brenvo-default-browser state
//          prints the state of every kind and of the start-up switch, in hexadecimal
//        brenvo-default-browser ask yes|no|close tick|clear
//          runs the start-up question with that answer and check box, then prints
//          "asked <0|1> box <0|1>" (the check box as the question showed it) and the state
// Exits with 0 when everything was written.
#include <cstdio>
#include <cstring>
#include <string>

#include <glib.h>

#include "platform/app_services.h"
#include "platform/associations.h"
#include "platform/dialogs.h"
#include "shell/default_browser_dialog.h"

namespace {

void PrintState() {
  std::printf("state %08x\n",
              GetDefaultBrowserState(kDefaultBrowserAsk | kDefaultBrowserAllClasses));
}

// The state after an answer, as a new process reads it. This process read the desktop's lists
// before it wrote them, and GIO learns of the new lists only when its file monitor's event
// arrives, which on a busy machine can come after the next query.
void PrintStateFromNewProcess() {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  gchar* argv[] = {self, const_cast<gchar*>("state"), nullptr};
  gchar* output = nullptr;
  gint status = 0;
  if (self && g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &output,
                           nullptr, &status, nullptr) &&
      g_spawn_check_wait_status(status, nullptr)) {
    std::fputs(output, stdout);
  } else {
    std::printf("state unknown\n");
  }
  g_free(output);
  g_free(self);
}

}  // namespace

int main(int argc, char** argv) {
  SetRegistryKey("Corvanta");
  if (argc == 2 && std::strcmp(argv[1], "state") == 0) {
    PrintState();
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "ask") == 0) {
    const std::string answer = argv[2];
    const bool tick = std::strcmp(argv[3], "tick") == 0;
    int box_shown = -1;
    std::string error;
    const bool asked = AskDefaultBrowser(
        [&](bool* ask) {
          box_shown = *ask ? 1 : 0;
          *ask = tick;
          if (answer == "yes") return CQV_DefaultBrowserDlg::kYes;
          if (answer == "no") return CQV_DefaultBrowserDlg::kNo;
          return IDCANCEL;
        },
        &error);
    std::printf("asked %d box %d\n", asked ? 1 : 0, box_shown);
    std::fflush(stdout);
    PrintStateFromNewProcess();
    if (!error.empty()) std::printf("error %s\n", error.c_str());
    return error.empty() ? 0 : 1;
  }
  std::fprintf(stderr, "usage: %s state | ask yes|no|close tick|clear\n", argv[0]);
  return 2;
}
