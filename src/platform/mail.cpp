#include "platform/mail.h"

#include <glib.h>

#include "platform/dialogs.h"
#include "platform/string_table.h"
#include "res/string_ids.h"

#include <string>
#include <utility>
#include <vector>

namespace {

struct MailRequest {
  MailFinishedHandler finished;
  bool handed_over = false;
};

// The desktop is asked for its mail program first, as the mail tool asks it: when it names none,
// the tool would hand the message to whatever opens addresses (a web browser, this program
// among them), so nothing is started and the failure is reported. Otherwise the tool runs in
// this shell's place with the arguments as they are; they are never read as shell text.
constexpr const char* kMailScript =
    "handler=$(xdg-mime query default x-scheme-handler/mailto 2>/dev/null) || exit 3\n"
    "[ -n \"$handler\" ] || exit 3\n"
    "exec xdg-email \"$@\"\n";

gboolean ReportFinished(gpointer data) {
  auto* request = static_cast<MailRequest*>(data);
  if (!request->handed_over) {
    // Owned by the main window but not modal, so that the program's windows stay usable
    // while it shows.
    ShowModelessMessageBox(MainWindow(), LoadString(IDS_MAIL_CLIENT_MISSING),
                           LoadString(IDS_WARNING_CAPTION), MB_ICONWARNING | MB_OK);
  }
  if (request->finished) request->finished(request->handed_over);
  return G_SOURCE_REMOVE;
}

void DeleteRequest(gpointer data) { delete static_cast<MailRequest*>(data); }

void ChildExited(GPid pid, gint wait_status, gpointer data) {
  g_spawn_close_pid(pid);
  auto* request = static_cast<MailRequest*>(data);
  request->handed_over = g_spawn_check_wait_status(wait_status, nullptr);
  ReportFinished(request);
}

std::string WithoutLineBreaks(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '\r' && *p != '\n') out += *p;
  }
  return out;
}

}  // namespace

bool SendMailAsync(const char* subject, const char* note_text, const char* attachment_path,
                   MailFinishedHandler finished) {
  std::vector<std::string> args{"/bin/sh", "-c", kMailScript, "brenvo-mail"};
  if (subject && *subject) {
    // A page title is outside text: without line breaks it cannot add lines to the message
    // header that the client builds from it.
    args.push_back("--subject");
    args.push_back(WithoutLineBreaks(subject));
  }
  if (note_text && *note_text) {
    args.push_back("--body");
    args.push_back(note_text);
  }
  if (attachment_path && *attachment_path) {
    args.push_back("--attach");
    args.push_back(attachment_path);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  auto* request = new MailRequest{std::move(finished)};
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr,
                     GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                     &pid, &error)) {
    g_debug("The mail tool could not be started: %s", error ? error->message : "?");
    g_clear_error(&error);
    // Reported from the loop like every other outcome, never from inside this call.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, ReportFinished, request, DeleteRequest);
    return true;
  }
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, ChildExited, request, DeleteRequest);
  return true;
}
