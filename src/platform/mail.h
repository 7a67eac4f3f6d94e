#pragma once

#include <functional>

// Called on the user-interface thread when a hand-off has ended: true when the mail client took
// the message, false when it could not be reached or reported an error.
using MailFinishedHandler = std::function<void(bool handed_over)>;

// Hands a message to the user's mail client, which lets the user add recipients and send it.
// When the desktop names a mail program for "mailto:" addresses (as "xdg-mime" answers), the
// client is started as "xdg-email" found on PATH, with each value as its own argument (never
// read as shell text): "--subject" with the subject's line breaks removed, "--body" with the
// note text, "--attach" with the attachment path; a null or empty value leaves its option out.
// Returns at once without waiting for the client. When the desktop names no mail program, the
// tool cannot be started or it reports an error, the box of string 44018 (caption 43900,
// warning icon, OK) shows, owned by the main window but not modal. `finished` (may be empty)
// is called later on the user-interface thread, in every case. False only when the
// request cannot be made at all. Call on the user-interface thread; several sends may run at
// once.
bool SendMailAsync(const char* subject, const char* note_text, const char* attachment_path,
                   MailFinishedHandler finished = {});
