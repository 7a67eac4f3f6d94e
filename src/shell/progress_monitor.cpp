/*
 * Builds the progress monitor: three splash-styled text lines, a bar and a Cancel button packed in
 * a vertical box, which Create puts into an undecorated top-level window that never takes the
 * focus. Each setter stores its value, marks the view dirty through Invalidate and lets events
 * through with Pump. Invalidate limits redraws to one per kRedrawIntervalUs by way of a one-shot
 * timer, and UpdateView copies only the values that changed to the widgets. Create must run before
 * Show can find a window; with no window Show only updates the widgets.
 */
#include "shell/progress_monitor.h"

#include <glib.h>

#include "platform/string_table.h"

namespace {

// Id of the one-shot redraw timer in timers_; UpdateView kills it, so a pending redraw never
// follows an immediate one.
constexpr unsigned kRedrawTimer = 1;
// Ids in the program's string table of the two cancel prompts, loaded anew on each call.
constexpr unsigned kLoadCancelPrompt = 44045;
constexpr unsigned kSaveCancelPrompt = 44046;

}  // namespace

CQV_ProgressMonitorDlg::CQV_ProgressMonitorDlg(Gtk::Window* parent)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2),
      parent_(parent),
      cancelButton_("_Cancel", true),
      // Pumping is on until an operation says whose it is.
      owner_(this) {
  set_name("brenvo-progress-monitor");
  set_size_request(kWidth, kHeight);
  set_valign(Gtk::ALIGN_CENTER);
  // The same margins for all three lines; nothing expands, so the box keeps its fixed size
  // request.
  for (CQV_SplashLabel* line : {&titleLine_, &statusLine_, &detailLine_}) {
    line->set_margin_start(20);
    line->set_margin_end(20);
    pack_start(*line, false, false);
    line->show();
  }
  bar_.set_margin_start(20);
  bar_.set_margin_end(20);
  bar_.set_margin_top(4);
  pack_start(bar_, false, false);
  bar_.hide();  // Hidden until an operation shows it.
  cancelButton_.set_halign(Gtk::ALIGN_END);
  cancelButton_.set_margin_end(20);
  // Keeps a show_all on the host window from revealing the button; only EnableCancel decides
  // whether it is seen.
  cancelButton_.set_no_show_all(true);
  cancelButton_.signal_clicked().connect([this] { OnCancel(); });
  pack_start(cancelButton_, false, false);
  // Over the splash picture the lines take their splash look, elsewhere the plain one.
  signal_parent_changed().connect([this](Gtk::Widget*) {
    for (CQV_SplashLabel* line : {&titleLine_, &statusLine_, &detailLine_}) line->Restyle();
  });
}

CQV_ProgressMonitorDlg::~CQV_ProgressMonitorDlg() { DestroyWindow(); }

bool CQV_ProgressMonitorDlg::Create(Gtk::Window* parent) {
  // A second Create while a window exists does nothing; DestroyWindow resets ownWindow_, after
  // which Create works again.
  if (ownWindow_) return false;
  // A null parent keeps the one given to the constructor.
  if (parent) parent_ = parent;
  ownWindow_ = std::make_unique<Gtk::Window>(Gtk::WINDOW_TOPLEVEL);
  Gtk::Window& w = *ownWindow_;
  w.set_name("brenvo-progress-window");
  w.set_decorated(false);
  w.set_resizable(false);
  w.set_skip_taskbar_hint(true);
  w.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  // It never takes the focus from the window the user works in.
  w.set_accept_focus(false);
  w.set_focus_on_map(false);
  w.add(*this);
  // Only the box is shown here; the window itself stays hidden until Show(true).
  show();
  OnInitDialog();
  return true;
}

void CQV_ProgressMonitorDlg::OnInitDialog() {
  // Runs only from Create, after ownWindow_ is set, so the dereference holds.
  Gtk::Window& w = *ownWindow_;
  if (parent_ != nullptr) {
    w.set_transient_for(*parent_);
    if (auto icon = parent_->get_icon()) w.set_icon(icon);
  }
  if (TheSplash == nullptr) {
    // A hidden parent gives nothing to centre on, so the window is centred on the screen instead.
    const bool overMain = parent_ != nullptr && parent_->get_visible();
    w.set_position(overMain ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
  }
  // Reapplies the stored colour, clears the texts and forces a redraw, so a window made again
  // starts without the texts of an earlier operation.
  SetTextColor(textColour_);
  title_.clear();
  status_.clear();
  detail_.clear();
  viewDirty_ = true;
  UpdateView();
}

void CQV_ProgressMonitorDlg::DestroyWindow() {
  // Leaves the splash first, then whatever container still holds the box. The timers are killed
  // before the window goes, so no redraw runs on widgets that were taken out.
  if (TheSplash != nullptr && TheSplash->GetHostedChild() == this) TheSplash->ReleaseChild();
  if (Gtk::Container* holder = get_parent()) holder->remove(*this);
  timers_.KillAll();
  ownWindow_.reset();
}

bool CQV_ProgressMonitorDlg::IsHostedInSplash() const {
  return TheSplash != nullptr && TheSplash->GetHostedChild() == this;
}

Gtk::Window* CQV_ProgressMonitorDlg::GetHostWindow() {
  if (IsHostedInSplash()) return TheSplash;
  return ownWindow_.get();
}

CQV_SplashLabel& CQV_ProgressMonitorDlg::Line(int controlId) {
  switch (controlId) {
    case kTitleLineId:
      return titleLine_;
    case kStatusLineId:
      return statusLine_;
    default:
      return detailLine_;
  }
}

void CQV_ProgressMonitorDlg::OnCancel() { cancelled_ = true; }

void CQV_ProgressMonitorDlg::SetTextColor(COLORREF colour) {
  textColour_ = colour;
  for (CQV_SplashLabel* line : {&titleLine_, &statusLine_, &detailLine_}) {
    line->SetTextColor(colour);
  }
}

// ---- the progress interface ----

void CQV_ProgressMonitorDlg::EnableCancel(bool enable) {
  cancelEnabled_ = enable;
  // Hiding the button also makes it insensitive, so a click cannot reach it while cancelling is
  // off.
  cancelButton_.set_visible(enable);
  cancelButton_.set_sensitive(enable);
}

void CQV_ProgressMonitorDlg::SetOwner(void* owner) { owner_ = owner; }

std::string CQV_ProgressMonitorDlg::GetLoadCancelPrompt() const {
  return LoadString(kLoadCancelPrompt);
}

std::string CQV_ProgressMonitorDlg::GetSaveCancelPrompt() const {
  return LoadString(kSaveCancelPrompt);
}

bool CQV_ProgressMonitorDlg::IsCancelled(bool reset) {
  const bool cancelled = cancelled_;
  // With reset set, reading the flag also clears it, so the next operation starts uncancelled.
  if (reset) cancelled_ = false;
  return cancelled;
}

void CQV_ProgressMonitorDlg::Pump() {
  if (owner_ == nullptr) return;
  lastPump_ = g_get_monotonic_time();
  PumpPendingMessages(kPumpCount);
}

void CQV_ProgressMonitorDlg::Invalidate() {
  viewDirty_ = true;
  const std::int64_t now = g_get_monotonic_time();
  const std::int64_t since = now - lastViewUpdate_;
  if (since >= kRedrawIntervalUs) {
    UpdateView();
  } else if (!timers_.IsSet(kRedrawTimer)) {
    // Rounded up to whole milliseconds so the timer never fires inside the interval: with the last
    // update 12 ms ago, since = 12000 and wait = (30000 - 12000 + 999) / 1000 = 18 ms. While a
    // timer is pending nothing more is set; the dirty flag carries later changes to it.
    const auto wait = static_cast<unsigned>((kRedrawIntervalUs - since + 999) / 1000);
    timers_.Set(kRedrawTimer, wait, [this](unsigned) { UpdateView(); });
  }
}

void CQV_ProgressMonitorDlg::UpdateView() {
  // The time is recorded even when nothing is dirty, so Invalidate measures its interval from this
  // check.
  timers_.Kill(kRedrawTimer);
  lastViewUpdate_ = g_get_monotonic_time();
  if (!viewDirty_) return;
  viewDirty_ = false;
  if (titleLine_.GetText() != title_) titleLine_.SetText(title_);
  if (statusLine_.GetText() != status_) statusLine_.SetText(status_);
  if (detailLine_.GetText() != detail_) detailLine_.SetText(detail_);
  // Worked in double so that high - low cannot overflow an int. With low 0, high 200 and pos 50
  // the fraction is 0.25; an empty or reversed range gives 0, and a position outside the range is
  // clamped to 0 or 1.
  const double span = static_cast<double>(high_) - static_cast<double>(low_);
  double fraction = span > 0 ? (static_cast<double>(pos_) - low_) / span : 0.0;
  fraction = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  if (bar_.get_fraction() != fraction) bar_.set_fraction(fraction);
  bar_.set_visible(barShown_);
}

void CQV_ProgressMonitorDlg::ResetBar(bool show) {
  // The position returns to the range's low end. The detail line is cleared through SetDetailText,
  // which invalidates and pumps again.
  pos_ = low_;
  barShown_ = show;
  Invalidate();
  SetDetailText(std::string());
  Pump();
}

void CQV_ProgressMonitorDlg::SetStatusText(const TextOrId& text) {
  status_ = text.Text();
  Invalidate();
  Pump();
}

void CQV_ProgressMonitorDlg::SetDetailText(const TextOrId& text) {
  detail_ = text.Text();
  Invalidate();
  Pump();
}

void CQV_ProgressMonitorDlg::SetTitleText(const TextOrId& text) {
  title_ = text.Text();
  Invalidate();
  Pump();
}

void CQV_ProgressMonitorDlg::SetCountFormat(const TextOrId& format, int step) {
  countFormat_ = format.Text();
  countStep_ = step;
}

void CQV_ProgressMonitorDlg::SetRange(int low, int high) {
  low_ = low;
  high_ = high;
  // A new range puts the position back at its low end.
  pos_ = low;
  Invalidate();
  Pump();
}

bool CQV_ProgressMonitorDlg::SetPos(int pos) {
  // The return value tells whether the position moved; a repeated position neither redraws nor
  // updates the count text.
  const bool changed = pos != pos_;
  if (changed) {
    pos_ = pos;
    Invalidate();
    // With a step of 100, positions 100, 200, 300 put their number in the detail line; a step of 0
    // turns the count text off.
    if (countStep_ > 0 && pos % countStep_ == 0) {
      // The format comes from the program's texts; the formatter takes it as text with one
      // number to fill in, never as a printf format.
      SetDetailText(FormatText(countFormat_.empty() ? std::string("%d") : countFormat_, pos));
    }
  }
  // Checked whether or not the position moved, so a loop that repeats one position still lets
  // events through about once a millisecond.
  if (g_get_monotonic_time() - lastPump_ >= kPositionPumpIntervalUs) Pump();
  return changed;
}

void CQV_ProgressMonitorDlg::Show(bool show) {
  // Brings the widgets up to date first, so the window appears with current values.
  UpdateView();
  Gtk::Window* window = IsHostedInSplash() ? TheSplash : ownWindow_.get();
  if (window == nullptr) return;
  if (show) {
    window->show();
  } else {
    window->hide();
  }
}
