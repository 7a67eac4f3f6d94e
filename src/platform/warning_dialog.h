#pragma once

// The program's own message dialog for questions, warnings and error notices: a message of any
// length (the dialog grows to fit it), an icon, Yes and No or a single OK button, and optionally
// the check box "Don't show this dialog again", whose state the caller reads afterwards.

#include <string>

namespace Gtk {
class Window;
}

class CQV_WarningDlg {
 public:
  // Answers of DoModal besides IDOK (1, Yes or OK) and IDCANCEL (2, Esc or the close box).
  static constexpr int kNo = 1324;

  // A plain question with Yes and No (No is the default button) and the check box shown.
  explicit CQV_WarningDlg(Gtk::Window* parent = nullptr);

  // Makes a one-button notice: OK alone, the default button; `error` shows the error icon and
  // the caption "Brenvo Error". Callers set the other combinations through the flags directly.
  void SetMessageMode(bool hide_check_box, bool error);

  // Shows the dialog modally. Returns IDOK (1) for Yes or OK, 1324 for No, IDCANCEL (2) when
  // the dialog is closed with Esc or the close box. After Yes, OK or No, m_bDontShow holds the
  // state of the check box.
  int DoModal();

  bool m_bDontShow = false;  // The "don't show this dialog again" answer.
  std::string m_strMessage;  // Shown as plain text.
  bool m_bHideCheckBox = false;
  bool m_bOneButton = false;  // OK alone instead of Yes and No.
  bool m_bOkDefault = false;  // Yes (or OK) is the default button instead of No.
  bool m_bErrorMode = false;  // Error icon and caption.

 private:
  Gtk::Window* parent_;
};
