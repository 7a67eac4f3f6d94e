#pragma once

// The progress monitor of long operations (reading and building a Library): three text lines, a
// progress bar and, while cancelling is allowed, a Cancel button. It sits inside the splash
// window when there is one, else in a small window of its own over the main window.
//
// Every call that changes what it shows lets waiting events through (PumpPendingMessages), so
// the program's windows stay painted while the work runs on the user-interface thread. The
// callers of long operations hold an InputGuard on the main window meanwhile, so the events let
// through here paint and tick but bring no commands; the monitor's own window is not guarded,
// so its Cancel button stays alive.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/drawing.h"
#include "platform/main_loop.h"
#include "platform/progress_sink.h"
#include "shell/splash_window.h"

class CQV_ProgressMonitorDlg : public Gtk::Box, public CQV_ProgressSink {
 public:
  // Control ids of the three lines and the bar.
  static constexpr int kTitleLineId = 1043, kStatusLineId = 1044, kDetailLineId = 1045,
                       kProgressBarId = 1046;
  // The dialog's size: 213 x 55 dialog units of an 8-point font.
  static constexpr int kWidth = 320, kHeight = 90;
  // Events let through after each change.
  static constexpr int kPumpCount = 50;
  // What is shown is brought up to date at most this often; the values themselves are always
  // current. A long operation may report its position millions of times.
  static constexpr std::int64_t kRedrawIntervalUs = 30'000;
  // Position reports let waiting events through at most this often. Looking for waiting events
  // costs a poll of the display connection, far more than the report itself, and a report comes
  // for every element read; once a millisecond keeps the windows as alive as every time.
  static constexpr std::int64_t kPositionPumpIntervalUs = 1'000;

  // The monitor belongs to whoever makes it (the application holds it by a unique pointer);
  // `parent` is the window it first shows over.
  explicit CQV_ProgressMonitorDlg(Gtk::Window* parent);
  // Takes the monitor out of the splash window or its own window, whichever holds it.
  ~CQV_ProgressMonitorDlg() override;

  // Makes the monitor's window (hidden) over `parent`, the main window; false when it exists.
  // Hosting it in the splash window afterwards is the caller's step (CQV_SplashWnd::HostChild).
  bool Create(Gtk::Window* parent);
  // Destroys the window; the object stays with its owner, and Create may make a new window.
  void DestroyWindow();
  bool IsWindowCreated() const { return ownWindow_ != nullptr; }

  // The Cancel button: sets the cancelled flag; the monitor stays open.
  void OnCancel();
  // The colour of the three lines.
  void SetTextColor(COLORREF colour);

  // CQV_ProgressSink.
  void EnableCancel(bool enable) override;
  void SetOwner(void* owner) override;
  int GetRangeMax() const override { return high_; }
  int GetPos() const override { return pos_; }
  std::string GetLoadCancelPrompt() const override;
  std::string GetSaveCancelPrompt() const override;
  bool IsCancelled(bool reset) override;
  void Cancel() override { cancelled_ = true; }
  void ResetBar(bool show) override;
  void SetStatusText(const TextOrId& text) override;
  void SetDetailText(const TextOrId& text) override;
  void SetCountFormat(const TextOrId& format, int step) override;
  void SetTitleText(const TextOrId& text) override;
  void SetRange(int low, int high) override;
  bool SetPos(int pos) override;
  void Show(bool show) override;

  // What the monitor holds now (the screen follows within kRedrawIntervalUs).
  const std::string& GetTitleText() const { return title_; }
  const std::string& GetStatusText() const { return status_; }
  const std::string& GetDetailText() const { return detail_; }
  int GetRangeMin() const { return low_; }
  bool IsBarShown() const { return barShown_; }
  bool IsCancelEnabled() const { return cancelEnabled_; }
  // The window the monitor is seen in: the splash window while hosted there, else its own.
  Gtk::Window* GetHostWindow();
  // Brings the screen up to date at once.
  void UpdateView();
  // The widgets, for tests and screenshots.
  CQV_SplashLabel& Line(int controlId);
  Gtk::ProgressBar& Bar() { return bar_; }
  Gtk::Button& CancelButton() { return cancelButton_; }

 private:
  void OnInitDialog();
  bool IsHostedInSplash() const;
  void Pump();
  // Marks the screen out of date and updates it now or, within the redraw interval of the last
  // update, once the interval is over.
  void Invalidate();

  Gtk::Window* parent_;

  CQV_SplashLabel titleLine_, statusLine_, detailLine_;
  Gtk::ProgressBar bar_;
  Gtk::Button cancelButton_;
  std::unique_ptr<Gtk::Window> ownWindow_;
  TimerSet timers_;

  int low_ = 0, high_ = 0, pos_ = 0;
  bool cancelled_ = false;
  bool cancelEnabled_ = false;
  void* owner_;
  std::string countFormat_;
  int countStep_ = 0;
  COLORREF textColour_ = RGB(255, 0, 0);

  std::string title_, status_, detail_;
  bool barShown_ = false;
  bool viewDirty_ = false;
  std::int64_t lastPump_ = 0;
  std::int64_t lastViewUpdate_ = 0;
};
