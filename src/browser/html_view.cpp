#include "browser/html_view.h"

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <utility>

#include "platform/history_store.h"

namespace {

std::function<bool()>& NoticeSwitch() {
  static std::function<bool()> is_on;
  return is_on;
}

// The script-error notices on the screen, in all views together.
int open_notices = 0;

constexpr const char* kScriptErrorNoticeText = "An error has occurred in the script on this page.";

void FillStates(const std::vector<EncodingMenuItem>& items,
                std::unordered_map<unsigned, unsigned>& states) {
  for (const EncodingMenuItem& item : items) {
    if (!item.submenu.empty() || item.id == 0) {
      FillStates(item.submenu, states);
    } else {
      states[item.id] = item.state;
    }
  }
}

void RecordTitle(const std::string& url, const std::string& title) {
  if (!title.empty() && HistoryStore::IsRecordable(url)) TheHistoryStore().SetTitle(url, title);
}

}  // namespace

void CQVH_HTMLControlSite::SetScriptErrorNoticeSwitch(std::function<bool()> is_on) {
  NoticeSwitch() = std::move(is_on);
}

bool CQVH_HTMLControlSite::ScriptErrorNoticeOn() { return NoticeSwitch() && NoticeSwitch()(); }

long CQVH_HTMLControlSite::Exec(SiteCommandGroup group, unsigned id, bool* continue_scripts) {
  switch (group) {
    case SiteCommandGroup::kNone:
      return kSiteNotSupported;
    case SiteCommandGroup::kExplorer:
      if (id == kExplorerOpenInNewWindow && view_) view_->OpenInNewWindowPending = true;
      return kSiteNotSupported;
    case SiteCommandGroup::kDocHostCommandHandler:
      if (id != kDocHostScriptError) return kSiteNotSupported;
      if (continue_scripts) *continue_scripts = true;
      // Handled (silent) while the notice is off; otherwise the notice is to be shown.
      return ScriptErrorNoticeOn() ? kSiteNotSupported : kSiteOk;
    case SiteCommandGroup::kOther:
      return kSiteNotSupported;
  }
  return kSiteNotSupported;
}

CQVH_HTMLView::CQVH_HTMLView() = default;

void CQVH_HTMLView::on_grab_focus() {
  if (browser_ && browser_->widget())
    gtk_widget_grab_focus(browser_->widget());
  else
    Gtk::EventBox::on_grab_focus();
}

bool CQVH_HTMLView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // When the engine is asked to draw only a part of the page, as when a menu, a list or a dialog
  // that lay over the page goes away, nothing of the page reaches the screen there: what the
  // windows under the page painted (the tab control's background) stays until the page changes.
  // A drawing of a part is therefore followed, in the next frame, by one of the whole view as
  // far as it can be seen. The drawing that follows never asks again, so this cannot repeat.
  const bool queued = whole_draw_queued_;
  whole_draw_queued_ = false;
  if (!queued && get_window()) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cr->get_clip_extents(x1, y1, x2, y2);
    cairo_region_t* visible = gdk_window_get_visible_region(get_window()->gobj());
    cairo_rectangle_int_t whole{0, 0, 0, 0};
    cairo_region_get_extents(visible, &whole);
    cairo_region_destroy(visible);
    const bool partial =
        x1 > whole.x || y1 > whole.y || x2 < whole.x + whole.width || y2 < whole.y + whole.height;
    if (partial && whole.width > 0 && whole.height > 0) {
      whole_draw_queued_ = true;
      queue_draw();
    }
  }
  return Gtk::EventBox::on_draw(cr);
}

CQVH_HTMLView::~CQVH_HTMLView() {
  CloseScriptErrorNotice();
  alive_.reset();
  if (browser_) browser_->SetEvents(nullptr);
  EncodingStates.clear();
}

bool CQVH_HTMLView::CreateBrowser(const WebBrowser* related) {
  if (browser_) return true;
  browser_ = WebBrowser::Create(related);
  if (!browser_) return false;
  browser_->SetEvents(this);
  gtk_container_add(GTK_CONTAINER(gobj()), browser_->widget());
  gtk_widget_show(browser_->widget());
  return true;
}

void CQVH_HTMLView::Navigate2(const std::string& url, unsigned flags, const std::string& target,
                              const std::string& headers) {
  (void)flags;
  (void)target;  // Every caller navigates the view's own page.
  if (browser_) browser_->Navigate2(url, headers);
}

std::vector<EncodingMenuItem> CQVH_HTMLView::GetEncodingMenu() {
  EncodingStates.clear();
  if (!browser_) return {};
  std::vector<EncodingMenuItem> menu = BuildEncodingMenu(*browser_);
  FillStates(menu, EncodingStates);
  return menu;
}

bool CQVH_HTMLView::LookupEncodingState(unsigned id, unsigned* state) const {
  auto found = EncodingStates.find(id);
  if (found == EncodingStates.end()) return false;
  if (state) *state = found->second;
  return true;
}

bool CQVH_HTMLView::IsAutoDetectOn() { return ::IsAutoDetectOn(); }

void CQVH_HTMLView::ExecuteEncoding(unsigned id) {
  if (browser_) ::ExecuteEncoding(*browser_, id);
}

void CQVH_HTMLView::OnBeforeNavigate2(const std::string&) { Navigating = true; }

// Only a page that loaded is a visit: the engine's error page for an address that did not load
// is not, and its title is not the address's.
void CQVH_HTMLView::OnNavigateComplete2(const std::string& url) {
  committed_url_ = url;
  if (!browser_ || browser_->ShowsErrorPage() || !HistoryStore::IsRecordable(url)) return;
  TheHistoryStore().RecordVisit(url, static_cast<std::int64_t>(g_get_real_time() / 1000000));
}

// The title may have been reported before the engine's address moved to the page, so it went to
// the page before; the page's own title is recorded once more when its load has ended. A load
// that ended before it committed (stopped, or its web process gone) has no page of its own.
void CQVH_HTMLView::OnDocumentComplete(const std::string& url) {
  const bool committed = std::exchange(committed_url_, std::string()) == url;
  if (!committed || !browser_ || browser_->ShowsErrorPage()) return;
  RecordTitle(url, browser_->Title());
}

void CQVH_HTMLView::OnTitleChange(const std::string& title) {
  if (!browser_ || browser_->ShowsErrorPage()) return;
  RecordTitle(browser_->LocationURL(), title);
}

void CQVH_HTMLView::OnProgressChange(long, long) {
  if (Navigating) {
    Navigating = false;
    OpenInNewWindowPending = false;
  }
}

void CQVH_HTMLView::OnOpenInNewWindowCommand() {
  site_.Exec(SiteCommandGroup::kExplorer, kExplorerOpenInNewWindow);
}

void CQVH_HTMLView::OnScriptError(const ScriptErrorInfo& error) {
  bool continue_scripts = true;
  if (site_.Exec(SiteCommandGroup::kDocHostCommandHandler, kDocHostScriptError,
                 &continue_scripts) == kSiteOk) {
    return;  // The notice is off: the error passes silently.
  }
  ShowScriptErrorNotice(error);
}

Gtk::MessageDialog* CQVH_HTMLView::ShownScriptErrorNotice() const {
  return error_notice_ && error_notice_->get_visible() ? error_notice_.get() : nullptr;
}

void CQVH_HTMLView::ShowScriptErrorNotice(const ScriptErrorInfo& error) {
  // A page that throws in a loop must not bury the desktop under windows: while this view's
  // notice is open, further errors only add to its count, and once a few views show one, the
  // errors of the others pass silently.
  if (ShownScriptErrorNotice()) {
    ++later_errors_;
    error_notice_->set_secondary_text(first_error_ + "\n\n" + std::to_string(later_errors_) +
                                      (later_errors_ == 1 ? " more error" : " more errors") +
                                      " occurred on this page since.");
    return;
  }
  if (open_notices >= kMaxOpenScriptErrorNotices) return;
  // The engine has no notice of its own: the program shows a non-modal message window over the
  // view's top-level window.
  if (!error_notice_) {
    // Text from the page goes in as plain text, never as markup.
    error_notice_ = std::make_unique<Gtk::MessageDialog>(kScriptErrorNoticeText, false,
                                                         Gtk::MESSAGE_WARNING, Gtk::BUTTONS_CLOSE,
                                                         false);
    error_notice_->signal_response().connect([this](int) { CloseScriptErrorNotice(); });
  }
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (top && top->get_is_toplevel()) error_notice_->set_transient_for(*top);
  first_error_ = "Line " + std::to_string(error.line) + ": " + error.message + "\n" + error.source;
  later_errors_ = 0;
  error_notice_->set_secondary_text(first_error_);
  ++open_notices;
  error_notice_->show();
}

void CQVH_HTMLView::CloseScriptErrorNotice() {
  if (!ShownScriptErrorNotice()) return;
  --open_notices;
  error_notice_->hide();
  later_errors_ = 0;
}
