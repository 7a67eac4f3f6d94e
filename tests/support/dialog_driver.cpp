/*
 * Answers the program's modal dialogs on their own, from a timer at idle priority every 10 ms.
 * Check looks at each visible, mapped modal dialog, sorts it with KindOf and stores a Progress
 * record on its GObject, so later ticks carry on an answer begun earlier. Message boxes, warnings,
 * the Library chooser and the password dialog are answered from the public fields that Reset
 * fills, and what they showed is recorded in shown. Dialogs of other kinds are left to the test. A
 * dialog still unanswered after kWaitDeadline fails the test.
 */
#include "support/dialog_driver.h"

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "platform/dialogs.h"
#include "platform/file_dialog.h"
#include "platform/password_dialog.h"
#include "platform/string_table.h"
#include "platform/warning_dialog.h"
#include "res/string_ids.h"
#include "support/wait.h"
#include "support/window_driver.h"

namespace brenvo_test {

namespace {

// The captions of the program's warnings and errors; its other message boxes carry the
// program's name.
constexpr unsigned kWarningCaption = 43900;
// Where the driver keeps, on a dialog it has seen, how far its answer has come.
constexpr const char* kProgressKey = "brenvo-test-dialog-progress";

// Depth first, and root itself counts. forall, unlike foreach, also visits a container's internal
// children, where dialogs keep their labels.
template <typename T>
T* FindFirst(Gtk::Widget& root) {
  if (auto* found = dynamic_cast<T*>(&root)) return found;
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return nullptr;
  T* found = nullptr;
  container->forall([&](Gtk::Widget& child) {
    if (!found) found = FindFirst<T>(child);
  });
  return found;
}

// Presses the dialog's button for `response`; false when it has none.
bool Press(Gtk::Dialog& dialog, int response) {
  // Hidden or insensitive buttons are refused, so AnswerMessageBox moves on to its next candidate
  // response.
  auto* button = dynamic_cast<Gtk::Button*>(dialog.get_widget_for_response(response));
  if (!button || !button->get_visible() || !button->is_sensitive()) return false;
  button->clicked();
  return true;
}

// Only the first filter name parsed from IDS_LIBRARY_FILTER is compared. A chooser without it is
// Kind::kOther and is left to the test.
bool IsLibraryChooser(Gtk::FileChooserDialog& dialog) {
  const std::vector<FileFilterEntry> library = ParseFileFilter(LoadString(IDS_LIBRARY_FILTER));
  if (library.empty()) return false;
  for (const auto& filter : dialog.list_filters()) {
    if (filter->get_name() == library[0].name) return true;
  }
  return false;
}

}  // namespace

// Owned by the dialog through g_object_set_data_full and freed with it. seen is the first
// sighting, used for both deadlines. step serves only the chooser: 0 not yet counted, 1 waiting to
// choose, 2 file name set, 3 location typed.
struct DialogDriver::Progress {
  Kind kind = Kind::kOther;
  std::chrono::steady_clock::time_point seen = std::chrono::steady_clock::now();
  int step = 0;
  bool answered = false;
};

// Reset runs before the timer starts, so the first Check already sees the default answers.
DialogDriver::DialogDriver() {
  Reset();
  // Below the toolkit's layout and drawing, as the other checks of the tests (support/wait.h).
  timer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DialogDriver::Check), 10,
                                          G_PRIORITY_DEFAULT_IDLE);
}

// Without this, the timer would go on calling Check on a destroyed driver.
DialogDriver::~DialogDriver() { timer_.disconnect(); }

// The defaults: questions get IDOK and message boxes IDNO. An empty chosen_file cancels the
// chooser, and an empty password cancels the password question.
void DialogDriver::Reset() {
  shown.clear();
  question_answer = IDOK;
  message_answer = IDNO;
  chosen_file.clear();
  while_choosing = nullptr;
  on_choose = nullptr;
  choose_calls = 0;
  password.clear();
  password_questions = 0;
}

// A message box counts only under one of the three program captions. A warning counts only when
// its "dont-show" box is absent or hidden. Anything else is kOther.
DialogDriver::Kind DialogDriver::KindOf(Gtk::Dialog& dialog) {
  const std::string name = dialog.get_name();
  if (name == "message-box") {
    const std::string caption = dialog.get_title();
    if (caption == LoadString(IDS_APP_TITLE) || caption == LoadString(kWarningCaption) ||
        caption == LoadString(IDS_ERROR_CAPTION))
      return Kind::kMessageBox;
  } else if (name == "warning-dialog") {
    auto* dont_show = FindNamed(dialog, "dont-show");
    if (!dont_show || !dont_show->get_visible()) return Kind::kWarning;
  } else if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(&dialog)) {
    if (IsLibraryChooser(*chooser)) return Kind::kChooser;
  } else if (dynamic_cast<CQV_LibraryPasswordDlg*>(&dialog)) {
    return Kind::kPassword;
  }
  return Kind::kOther;
}

// The same test as Check's, except that it ignores whether the dialog is shown.
bool DialogDriver::Answers(Gtk::Dialog& dialog) const {
  return dialog.get_modal() && KindOf(dialog) != Kind::kOther;
}

// True while a visible window carries a Progress record, that is, a dialog the driver has begun to
// answer.
bool DialogDriver::Answering() const {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible() && g_object_get_data(G_OBJECT(window->gobj()), kProgressKey))
      return true;
  }
  return false;
}

bool DialogDriver::Check() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* dialog = dynamic_cast<Gtk::Dialog*>(window);
    if (!dialog || !dialog->get_modal() || !dialog->get_visible() || !dialog->get_mapped())
      continue;
    GObject* object = G_OBJECT(dialog->gobj());
    auto* progress = static_cast<Progress*>(g_object_get_data(object, kProgressKey));
    if (!progress) {
      const Kind kind = KindOf(*dialog);
      if (kind == Kind::kOther) continue;  // the test's own to answer
      progress = new Progress;
      progress->kind = kind;
      g_object_set_data_full(object, kProgressKey, progress,
                             [](gpointer data) { delete static_cast<Progress*>(data); });
    }
    if (progress->answered) {
      // A dialog stays up a moment after its answer; one that stays for good was refused it.
      if (std::chrono::steady_clock::now() - progress->seen > kWaitDeadline) {
        ADD_FAILURE() << "the dialog \"" << dialog->get_title() << "\" did not take its answer";
        dialog->hide();
      }
      continue;
    }
    switch (progress->kind) {
      case Kind::kMessageBox:
        progress->answered = AnswerMessageBox(*dialog);
        break;
      case Kind::kWarning:
        progress->answered = AnswerWarning(*dialog);
        break;
      case Kind::kChooser:
        progress->answered =
            AnswerChooser(*static_cast<Gtk::FileChooserDialog*>(dialog), *progress);
        break;
      case Kind::kPassword:
        progress->answered = AnswerPassword(*dialog);
        break;
      case Kind::kOther:
        break;
    }
    // Marking it answered makes the next ticks only wait for it to close. Since seen is already
    // past the deadline, a dialog that ignores the cancel is hidden on the next tick.
    if (!progress->answered && std::chrono::steady_clock::now() - progress->seen > kWaitDeadline) {
      ADD_FAILURE() << "the dialog \"" << dialog->get_title() << "\" could not be answered";
      progress->answered = true;
      dialog->response(Gtk::RESPONSE_CANCEL);
    }
    // One dialog a check: an answer may end the dialog's run and with it the loop this runs in.
    if (progress->answered) break;
  }
  // Returning true keeps the timeout connected.
  return true;
}

bool DialogDriver::AnswerMessageBox(Gtk::Dialog& dialog) {
  auto* label = FindFirst<Gtk::Label>(*dialog.get_content_area());
  // The text is recorded before any press and is empty when the box has no label.
  shown.push_back({ShownMessage::kMessageBox, label ? std::string(label->get_text()) : ""});
  // A box without the wanted button is answered with the one it has.
  for (int response : {message_answer, IDOK, IDCANCEL}) {
    if (Press(dialog, response)) return true;
  }
  ADD_FAILURE() << "the message box \"" << shown.back().text << "\" has no button to press";
  // It still returns true, so Check stops retrying this box.
  dialog.response(Gtk::RESPONSE_DELETE_EVENT);
  return true;
}

bool DialogDriver::AnswerWarning(Gtk::Dialog& dialog) {
  auto* message = dynamic_cast<Gtk::Label*>(FindNamed(dialog, "message"));
  Gtk::Widget* no = FindNamed(dialog, "no");
  const bool question = no && no->get_visible();
  shown.push_back({question ? ShownMessage::kQuestion : ShownMessage::kWarning,
                   message ? std::string(message->get_text()) : ""});
  // A warning with no visible "no" button is a plain warning and always gets IDOK.
  // CQV_WarningDlg::kNo presses "no", and any other answer presses "yes".
  const int answer = question ? question_answer : IDOK;
  if (answer == IDCANCEL) {
    dialog.response(Gtk::RESPONSE_DELETE_EVENT);  // the close box
    return true;
  }
  auto* button = dynamic_cast<Gtk::Button*>(
      FindNamed(dialog, answer == CQV_WarningDlg::kNo ? "no" : "yes"));
  if (!button) {
    ADD_FAILURE() << "the warning \"" << shown.back().text << "\" has no button for " << answer;
    dialog.response(Gtk::RESPONSE_DELETE_EVENT);
    return true;
  }
  button->clicked();
  return true;
}

// choose_calls counts once per dialog, not once per tick. For an existing file, step 1 sets it and
// moves to step 2, and a later tick presses OK only once get_filename matches. For a missing name,
// the location popup gets the text and step 3 presses OK on the next tick. A false while_choosing
// keeps step 1 for a retry.
bool DialogDriver::AnswerChooser(Gtk::FileChooserDialog& dialog, Progress& progress) {
  if (progress.step == 0) {
    ++choose_calls;
    progress.step = 1;
  }
  // Every step waits for the folder's listing: one that the chooser cancels leaves the
  // toolkit's error of it unfreed (support/window_driver.h).
  if (!FolderListed(dialog)) return false;
  if (progress.step == 1) {
    if (while_choosing && !while_choosing(dialog)) return false;
    if (chosen_file.empty()) {
      dialog.response(Gtk::RESPONSE_CANCEL);
      if (on_choose) on_choose();
      return true;
    }
    if (Glib::file_test(chosen_file, Glib::FILE_TEST_EXISTS)) {
      dialog.set_filename(chosen_file);
      progress.step = 2;
    } else {
      // A name that names no file is typed into the chooser's location entry.
      GtkWidget* widget = FindDescendant(
          GTK_WIDGET(dialog.gobj()), [](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_WIDGET(w); });
      if (!widget) return false;
      g_signal_emit_by_name(widget, "location-popup", chosen_file.c_str());
      progress.step = 3;
    }
    return false;
  }
  if (progress.step == 2 && dialog.get_filename() != chosen_file) return false;
  if (!Press(dialog, Gtk::RESPONSE_OK)) return false;
  if (on_choose) on_choose();
  return true;
}

// Each question is counted, even one that is cancelled because password is empty.
bool DialogDriver::AnswerPassword(Gtk::Dialog& dialog) {
  auto& password_dialog = static_cast<CQV_LibraryPasswordDlg&>(dialog);
  ++password_questions;
  if (password.empty()) {
    dialog.response(Gtk::RESPONSE_CANCEL);
    return true;
  }
  password_dialog.Edit().set_text(password);
  password_dialog.OkButton().clicked();
  return true;
}

}  // namespace brenvo_test
