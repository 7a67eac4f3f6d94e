#include "platform/mail.h"

#include "platform/desktop_launch.h"
#include "platform/dialogs.h"
#include "platform/string_table.h"
#include "res/string_ids.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The desktop is asked for its mail program first, as the mail tool asks it: when it names none,
// the tool would hand the message to whatever opens addresses (a web browser, this program
// among them), so nothing is started and the failure is reported. Otherwise the tool runs in
// this shell's place with the arguments as they are; they are never read as shell text.
constexpr const char* kMailScript =
    "handler=$(xdg-mime query default x-scheme-handler/mailto 2>/dev/null) || exit 3\n"
    "[ -n \"$handler\" ] || exit 3\n"
    "exec xdg-email \"$@\"\n";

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
  RunDesktopTool(args, [finished = std::move(finished)](bool handed_over) {
    if (!handed_over) {
      // Owned by the main window but not modal, so that the program's windows stay usable
      // while it shows.
      ShowModelessMessageBox(MainWindow(), LoadString(IDS_MAIL_CLIENT_MISSING),
                             LoadString(IDS_WARNING_CAPTION), MB_ICONWARNING | MB_OK);
    }
    if (finished) finished(handed_over);
  });
  return true;
}
