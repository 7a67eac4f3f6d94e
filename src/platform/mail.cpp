#include "platform/mail.h"

#include <glib.h>

#include <string>
#include <utility>

#include "platform/desktop_launch.h"
#include "platform/dialogs.h"
#include "platform/main_loop.h"
#include "platform/string_table.h"
#include "platform/text_helpers.h"
#include "res/string_ids.h"

namespace {

// A text as the value of a field of a "mailto:" address: every byte but the unreserved
// characters (letters, digits, '-', '.', '_', '~') is percent-encoded, so that no value can end
// its field, add a field of its own or change the address the message goes to.
std::string FieldValue(const std::string& text) {
  gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  std::string value = escaped ? escaped : "";
  g_free(escaped);
  return value;
}

// A page title is outside text: without line breaks it cannot add lines to the message header
// that the client builds from it.
std::string WithoutLineBreaks(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '\r' && *p != '\n') out += *p;
  }
  return out;
}

// Mail addresses write each line break of a body as CR LF, whichever form the text had.
std::string WithMailLineBreaks(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r' || *p == '\n') {
      out += "\r\n";
      if (*p == '\r' && p[1] == '\n') ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The "file:" address of the attachment, which is what mail clients read from the field; a
// relative path is taken from the current folder.
std::string AttachmentUri(const char* path) {
  gchar* absolute = g_canonicalize_filename(path, nullptr);
  std::string uri = FileUriOfLocalPath(absolute);
  g_free(absolute);
  return uri;
}

}  // namespace

std::string MailtoUri(const char* subject, const char* note_text, const char* attachment_path) {
  std::string fields;
  auto add = [&fields](const char* name, const std::string& value) {
    if (value.empty()) return;
    fields += fields.empty() ? "?" : "&";
    fields += name;
    fields += '=';
    fields += FieldValue(value);
  };
  if (subject && *subject) add("subject", WithoutLineBreaks(subject));
  if (note_text && *note_text) add("body", WithMailLineBreaks(note_text));
  if (attachment_path && *attachment_path) add("attach", AttachmentUri(attachment_path));
  return "mailto:" + fields;
}

bool SendMailAsync(const char* subject, const char* note_text, const char* attachment_path,
                   MailFinishedHandler finished) {
  std::string reason;
  const bool handed_over =
      OpenWithDesktop(MailtoUri(subject, note_text, attachment_path), &reason);
  if (!handed_over) g_debug("The mail program could not be started: %s", reason.c_str());
  // The outcome is reported from the loop, never from inside this call, so that a caller sees
  // it in the same way whether or not the program could be started.
  PostCall([handed_over, finished = std::move(finished)] {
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
