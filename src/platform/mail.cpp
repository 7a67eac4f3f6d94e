#include "platform/mail.h"

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct MailRequest {
  MailFinishedHandler finished;
  bool handed_over = false;
};

gboolean ReportFinished(gpointer data) {
  auto* request = static_cast<MailRequest*>(data);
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
  std::vector<std::string> args{"xdg-email"};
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
    g_debug("The mail client could not be started: %s", error ? error->message : "?");
    g_clear_error(&error);
    // Reported from the loop like every other outcome, never from inside this call.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, ReportFinished, request, DeleteRequest);
    return true;
  }
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, ChildExited, request, DeleteRequest);
  return true;
}
