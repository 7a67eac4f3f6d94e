#pragma once

#include <functional>
#include <string>

// Called on the user-interface thread once a hand-off has been tried: true when the desktop's
// mail program was started with the message, false when no program of the desktop handles
// "mailto:" addresses or it could not be started.
using MailFinishedHandler = std::function<void(bool handed_over)>;

// Hands a message to the user's mail client, which lets the user add recipients and send it.
// The message goes as a "mailto:" address without recipients to the program the desktop names
// for such addresses, started as every program of the desktop is (OpenWithDesktop: no shell,
// /dev/null for its input and outputs): "mailto:?subject=...&body=...&attach=...", each value
// percent-encoded except for the unreserved characters, so that no text can add a field or
// change the address. The subject has its line breaks removed; the body's line breaks become
// CR LF; "attach" carries the "file:" address of the attachment. A null or empty value leaves
// its field out. Returns true at once without waiting for the client. When the desktop names no
// program for "mailto:" addresses or it cannot be started, the box of string 44018 (caption
// 43900, warning icon, OK) shows, owned by the main window but not modal. `finished` (may be
// empty) is called later on the user-interface thread, in every case, never from inside this
// call. Call on the user-interface thread;
// several sends may run at once.
bool SendMailAsync(const char* subject, const char* note_text, const char* attachment_path,
                   MailFinishedHandler finished = {});

// The "mailto:" address that SendMailAsync hands to the mail program for the same values.
std::string MailtoUri(const char* subject, const char* note_text, const char* attachment_path);
