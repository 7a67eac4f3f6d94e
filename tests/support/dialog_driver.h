#pragma once

// Answers the program's own modal dialogs while a test runs, as its user would, and records what
// they showed. The program shows its real dialogs; this only watches the display's windows from
// the main loop (the dialogs' nested loops included) and presses their buttons.

#include <gtkmm/dialog.h>
#include <gtkmm/filechooserdialog.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sigc++/connection.h>

namespace brenvo_test {

// One message the program showed.
struct ShownMessage {
  enum Kind { kWarning, kQuestion, kMessageBox } kind;
  std::string text;
};

// Answers, from the moment it is made until it ends:
// - the program's message boxes whose caption is the program's name or the warning or error
//   caption: recorded as kMessageBox, answered with `message_answer` when the box has that
//   button, else with its only button;
// - its warning dialogs without the "Don't show this dialog again" box: a Yes/No question is
//   recorded as kQuestion and answered with `question_answer` (IDOK Yes, CQV_WarningDlg::kNo No,
//   IDCANCEL the close box), a notice as kWarning and answered with OK;
// - the Library file chooser (the one that lists Library files): `chosen_file` is chosen in it
//   and opened, or, when empty, the chooser is cancelled;
// - the "Library Password" dialog: `password` is typed and OK pressed, or, when empty, Cancel.
// Other dialogs are left to the test. A dialog it cannot finish answering before the deadline
// fails the test and is cancelled, so that the test fails instead of hanging.
class DialogDriver {
 public:
  DialogDriver();
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // Forgets what was shown and returns every answer to its default.
  void Reset();
  // Whether a dialog that it answers is still on the screen: a dialog's run ends a moment after
  // its answer, and a test that drives another window from inside that run waits for it.
  bool Answering() const;
  // Whether it answers `dialog` (a test that closes other dialogs leaves these alone).
  bool Answers(Gtk::Dialog& dialog) const;

  std::vector<ShownMessage> shown;
  int question_answer;  // IDOK
  int message_answer;   // IDNO
  std::string chosen_file;
  // Called while the Library file chooser is open, each check until it answers true; the
  // chooser is answered after that.
  std::function<bool(Gtk::FileChooserDialog&)> while_choosing;
  // Called once the Library file chooser has been answered, before the program goes on.
  std::function<void()> on_choose;
  int choose_calls = 0;
  std::string password;  // empty: the password question is cancelled
  int password_questions = 0;

 private:
  enum class Kind { kOther, kMessageBox, kWarning, kChooser, kPassword };
  // How far the answer to one dialog has come; kept on the dialog.
  struct Progress;

  static Kind KindOf(Gtk::Dialog& dialog);
  bool Check();
  // Each answers true once the dialog has been answered.
  bool AnswerMessageBox(Gtk::Dialog& dialog);
  bool AnswerWarning(Gtk::Dialog& dialog);
  bool AnswerChooser(Gtk::FileChooserDialog& dialog, Progress& progress);
  bool AnswerPassword(Gtk::Dialog& dialog);

  sigc::connection timer_;
};

}  // namespace brenvo_test
