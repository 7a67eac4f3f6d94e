#pragma once

// Message boxes, modal runs and the dialogs a window owns.
//
// Texts are always shown as plain text, never as markup, whatever they hold.

#include <string>
#include <vector>

#include "platform/string_table.h"

namespace Gtk {
class Dialog;
class Window;
}  // namespace Gtk

// Buttons of a message box.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_TYPEMASK = 0xF;
// Icons.
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONHAND = MB_ICONERROR;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr unsigned MB_ICONMASK = 0xF0;
// The default button (the one Enter presses and that has the focus).
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal message box transient for `owner` (may be null) and returns the answer: IDOK,
// IDCANCEL, IDYES or IDNO. Esc and the close box answer IDCANCEL when there is a Cancel button
// and IDOK for a box with OK alone; a Yes/No box cannot be closed without an answer.
int MessageBox(Gtk::Window* owner, const std::string& text, const std::string& caption,
               unsigned style);

// Shows a message box as MessageBox does, but returns at once and does not make it modal:
// every window stays usable while it shows. Any answer closes it, and it is then deleted.
void ShowModelessMessageBox(Gtk::Window* owner, const std::string& text,
                            const std::string& caption, unsigned style);

// The program's main window, which owns the boxes that no other window asked for; null before
// it is set and once it is gone (the pointer is dropped when the window is destroyed).
void SetMainWindow(Gtk::Window* window);
Gtk::Window* MainWindow();

// The application's message box: caption "Brenvo", the warning icon unless `style` names
// another, OK unless it names other buttons; owned by the active top-level window, if any.
int AfxMessageBox(const TextOrId& text, unsigned style = MB_OK);

// Runs `dialog` modally (a nested main loop) and returns its response. The dialog is made
// modal; when it has no owner yet and `owner` is given, it becomes transient for `owner`.
int RunModal(Gtk::Dialog& dialog, Gtk::Window* owner = nullptr);

// The visible dialogs that `window` owns (transient for it), oldest first.
std::vector<Gtk::Window*> OwnedDialogs(Gtk::Window& window);

// Asks a dialog to close, as a click on its close box does.
void CloseDialog(Gtk::Window& dialog);

// The top-level window that has the focus, or null.
Gtk::Window* ActiveTopLevel();
