#pragma once

// The common base of the program's two kinds of web view (the Page-Tab view and the popup
// browser view): a widget that holds one WebBrowser over its whole area, turns the engine's
// events into overridable handlers, and carries the program's control site, which answers the
// browser's questions (context menu, script errors, "open in new window" requests) and reads and
// runs the encoding menu.

#include <gtkmm/eventbox.h>
#include <gtkmm/messagedialog.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/web_browser.h"
#include "engine/web_commands.h"

class CQVH_HTMLView;

// Result codes of the control site's command target.
constexpr long kSiteOk = 0;
constexpr long kSiteNotSupported = static_cast<long>(0x80040100);

// The control site's command groups and ids.
enum class SiteCommandGroup { kNone, kExplorer, kDocHostCommandHandler, kOther };
constexpr unsigned kExplorerOpenInNewWindow = 58;
constexpr unsigned kDocHostScriptError = 40;

class CQVH_HTMLControlSite {
 public:
  explicit CQVH_HTMLControlSite(CQVH_HTMLView* view) : view_(view) {}

  // The browser shows its own context menu (S_FALSE).
  bool ShowContextMenu() const { return false; }
  // The host flags the site gives the browser (forms auto-completion). The engine has no form
  // completion, so nothing acts on them.
  static constexpr unsigned kHostInfoFlags = 0x4000;
  unsigned GetHostInfoFlags() const { return kHostInfoFlags; }

  // The command target. `continue_scripts` receives whether the page's scripts go on running.
  long Exec(SiteCommandGroup group, unsigned id, bool* continue_scripts = nullptr);
  long QueryStatus() const { return kSiteNotSupported; }

  // Whether the script-error notice is on: the desktop installs its switch here as it starts,
  // which the settings sheet sets. Without a function the notice is off.
  static void SetScriptErrorNoticeSwitch(std::function<bool()> is_on);
  static bool ScriptErrorNoticeOn();

 private:
  CQVH_HTMLView* view_;
};

class CQVH_HTMLView : public Gtk::EventBox, protected WebBrowserEvents {
 public:
  CQVH_HTMLView();
  ~CQVH_HTMLView() override;

  // Makes the browser and lays it over the whole view. A view made for a page's new window
  // passes the opener's browser as `related`. False when it cannot be made.
  bool CreateBrowser(const WebBrowser* related = nullptr);
  WebBrowser* browser() const { return browser_.get(); }

  virtual void Navigate2(const std::string& url, unsigned flags = 0, const std::string& target = {},
                         const std::string& headers = {});

  CQVH_HTMLControlSite* ControlSite() { return &site_; }

  // Encoding menu: built from the page's state, and remembered in EncodingStates.
  std::vector<EncodingMenuItem> GetEncodingMenu();
  bool LookupEncodingState(unsigned id, unsigned* state) const;
  static bool IsAutoDetectOn();
  void ExecuteEncoding(unsigned id);

  // Fields the derived views use.
  bool FirstUrlIsHome = false;
  bool OpenInNewWindowPending = false;
  bool Navigating = false;
  std::unordered_map<unsigned, unsigned> EncodingStates;

  // A token that expires with the view, for work that may outlive it.
  std::weak_ptr<const void> Watch() const { return alive_; }

  // The most script-error notices that are open at once in the whole program. Each view shows
  // at most one: the errors that follow while it is open are counted on it.
  static constexpr int kMaxOpenScriptErrorNotices = 3;

 protected:
  // The base's handlers; derived views call them first. The base records the pages that loaded
  // in the visited-pages store, with their titles.
  void OnBeforeNavigate2(const std::string& url) override;
  void OnNavigateComplete2(const std::string& url) override;
  void OnDocumentComplete(const std::string& url) override;
  void OnTitleChange(const std::string& title) override;
  void OnProgressChange(long progress, long maximum) override;
  void OnOpenInNewWindowCommand() override;
  void OnScriptError(const ScriptErrorInfo& error) override;

  // The view itself cannot hold the focus: asking it for the focus gives it to the page.
  void on_grab_focus() override;
  // A drawing of part of the page is followed by one of the whole page; the definition says why.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // The script-error notice of this view while it is on the screen, else null.
  Gtk::MessageDialog* ShownScriptErrorNotice() const;
  void ShowScriptErrorNotice(const ScriptErrorInfo& error);
  void CloseScriptErrorNotice();

  std::unique_ptr<WebBrowser> browser_;
  CQVH_HTMLControlSite site_{this};
  // Made at the first error that is shown, hidden when the user closes it, and kept for the next.
  std::unique_ptr<Gtk::MessageDialog> error_notice_;
  std::string first_error_;  // What the open notice says of the error that opened it.
  int later_errors_ = 0;     // Errors reported while the notice was open.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  // The address the running load committed, until its document completes.
  std::string committed_url_;
  bool whole_draw_queued_ = false;
};
