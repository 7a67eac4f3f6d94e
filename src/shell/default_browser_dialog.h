#pragma once

// The question at start-up: "Brenvo is not currently your default browser." with Yes and No and
// the switch that decides whether it is asked at the next start.

#include <functional>
#include <string>

namespace Gtk {
class Window;
}

class CQV_DefaultBrowserDlg {
 public:
  // Answers of DoModal besides IDCANCEL (2, the dialog was closed).
  static constexpr int kYes = 1;
  static constexpr int kNo = 7;

  // `parent` owns the dialog (may be null). When `splash` is given the dialog stands below it.
  explicit CQV_DefaultBrowserDlg(Gtk::Window* parent, Gtk::Window* splash = nullptr);

  // Runs the dialog. After Yes and No, m_bAsk holds the state of the check box.
  int DoModal();

  // "Always perform this check when starting Brenvo".
  bool m_bAsk = false;

 private:
  Gtk::Window* parent_;
  Gtk::Window* splash_;
};

// The question at start-up, asked when the start-up switch is on and not every kind of content
// is the program's yet. `run_dialog` asks it: it gets the switch's state in `ask`, returns
// CQV_DefaultBrowserDlg::kYes, kNo or IDCANCEL and leaves the state of its check box in `ask`.
// Yes makes the kinds that are not the program's yet its own and saves the switch; No saves the
// switch only; closing the question changes nothing. Returns whether the question was asked;
// `error` holds what could not be written (empty when all was written).
bool AskDefaultBrowser(const std::function<int(bool* ask)>& run_dialog, std::string* error);
