#pragma once

// The web engine adapter: every page the program shows lives in a WebBrowser, a WebKitGTK web
// view under the program's one web context (web-process sandbox on, the engine's own favicon
// database off: page icons are fetched by the program itself). A WebBrowser offers what the
// views call on the browser control: navigation, stop, reload, back and forward, the address,
// title and ready state, the window features of a window a page opened, script calls; and it
// reports the engine's events to one WebBrowserEvents receiver, always on the UI thread.
//
// Event order of one page load: BeforeNavigate2, DownloadBegin, NavigateComplete2 (the address
// is committed), ProgressChange as the page loads, DocumentComplete, and a final ProgressChange
// (-1, 0) once; TitleChange when the page's title arrives. DownloadComplete comes just before
// DocumentComplete. A change of address inside the page (a fragment, history.pushState) gives
// DownloadComplete alone. A receiver may delete the browser from inside any event; no further
// event of that browser follows. A web process that dies ends
// the load: ProgressChange (-1, 0) and DocumentComplete when a load was running, then
// WebProcessTerminated; the view can load again afterwards.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The adapter's other parts, each in a file of its own, come with it: typed text to addresses and
// the home and search pages, downloads, the early web process, and the pages' script errors. The
// load tracking is LoadTracker (load_tracker.h).
#include "engine/downloads.h"
#include "engine/early_web_process.h"
#include "engine/script_errors.h"
#include "platform/address_text.h"
#include "platform/main_loop.h"

typedef struct _GtkWidget GtkWidget;

class WebBrowser;

// The key state of a new-window request (WebBrowser::NewWindowKeyState): the link was clicked
// with Ctrl, with Shift, or with the middle button.
constexpr unsigned kNewWindowKeyCtrl = 0x1;
constexpr unsigned kNewWindowKeyShift = 0x2;
constexpr unsigned kNewWindowMiddleButton = 0x4;
// The user chose "Open Link in New Window" in the page's context menu.
constexpr unsigned kNewWindowFromMenu = 0x8;

// Command ids of OnCommandStateChange.
constexpr int kCommandStateForward = 1;
constexpr int kCommandStateBack = 2;

// Ready states of WebBrowser::ReadyState.
constexpr int kReadyStateLoading = 1;
constexpr int kReadyStateInteractive = 3;
constexpr int kReadyStateComplete = 4;

// The features a page gave the window it opened with window.open. Valid from WindowReady on.
struct WindowFeatures {
  int left = 0;
  int top = 0;
  int width = 0;  // 0 when the page gave none.
  int height = 0;
  bool menu_bar = true;
  bool tool_bar = true;
  bool address_bar = true;
  bool status_bar = true;
  bool resizable = true;
};

class WebBrowserEvents {
 public:
  virtual ~WebBrowserEvents() = default;
  virtual void OnBeforeNavigate2(const std::string& url) { (void)url; }
  virtual void OnNavigateComplete2(const std::string& url) { (void)url; }
  virtual void OnDocumentComplete(const std::string& url) { (void)url; }
  virtual void OnDownloadBegin() {}
  virtual void OnDownloadComplete() {}
  virtual void OnProgressChange(long progress, long maximum) {
    (void)progress;
    (void)maximum;
  }
  virtual void OnStatusTextChange(const std::string& text) { (void)text; }
  virtual void OnTitleChange(const std::string& title) { (void)title; }
  virtual void OnCommandStateChange(int command, bool enabled) {
    (void)command;
    (void)enabled;
  }
  // A page (or the user's "Open Link in New Window") asks for a new window. Set `*browser` to
  // the browser that is to show it, which must have been created during this call with
  // WebBrowser::Create(opener), so that it shares the opener's session and the page's
  // window.opener works. `*cancel` comes in false; setting it to true opens nothing.
  virtual void OnNewWindow2(WebBrowser** browser, bool* cancel) {
    (void)browser;
    (void)cancel;
  }
  // The user chose "Open Link in New Window" in the page's context menu; OnNewWindow2 follows.
  virtual void OnOpenInNewWindowCommand() {}
  // The page asked to close its window (window.close()).
  virtual void OnWindowClosing() {}
  // A browser made for a new window may be shown: its window features are known.
  virtual void OnWindowReady() {}
  // After OnWindowReady: the page moved or sized its window by script (moveTo, resizeBy, ...).
  // The rectangle is the window's outer frame on the screen as the page wants it.
  virtual void OnWindowFrameRequest(int left, int top, int width, int height) {
    (void)left;
    (void)top;
    (void)width;
    (void)height;
  }
  virtual void OnScriptError(const ScriptErrorInfo& error) { (void)error; }
  virtual void OnWebProcessTerminated() {}
  // A file download that this browser's page started (an address whose answer is a file to
  // save, or a link saved from the page) has ended: saved, failed or cancelled.
  virtual void OnFileDownloadEnded() {}
};

// The fields of extra request headers given as "Name: value" lines (ended by "\n" or "\r\n"),
// in order. A line whose name is not an HTTP token, or whose value holds a control character
// other than a tab, is left out: the text may come from a page or a file, and such a line
// could end the header early or smuggle in a header of its own. Blanks around the value go.
std::vector<std::pair<std::string, std::string>> RequestHeaderFields(std::string_view lines);

// The engine's version as "major.minor.micro", the one text every version display shows.
std::string GetWebEngineVersion();

class WebBrowser {
 public:
  // Makes a browser. A browser made for a page's new window is related to the browser that
  // opened it (`related`): it shares the opener's browsing context group and gets the new
  // window's page. Every other browser passes null.
  static std::unique_ptr<WebBrowser> Create(const WebBrowser* related = nullptr);
  ~WebBrowser();
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;

  // The engine's widget, to be packed by the owner. The browser keeps its own reference.
  GtkWidget* widget() const;

  // The receiver of the events; null silences them. Not owned.
  void SetEvents(WebBrowserEvents* events);

  // Loads text as entered (see MakeLoadableUri) and returns the address it loads. A
  // "javascript:" address runs its script in the current page instead. `headers` are extra HTTP
  // request headers ("Name: value" lines).
  std::string Navigate2(std::string_view text, std::string_view headers = {});
  void GoBack();
  void GoForward();
  // The home page ("Start Page") and the search page ("Search Page") of the program's options.
  void GoHome();
  void GoSearch();
  // Moves by `offset` entries in the back and forward list; false when there is none there.
  bool GoToHistoryOffset(int offset);
  void Stop();
  void Refresh();
  // Level 2 (and above) reloads without the cache.
  void Refresh2(int level);

  std::string LocationURL() const;
  // The title, else the address.
  std::string LocationName() const;
  std::string Title() const;
  // A navigation the program has asked for counts as loading from the moment it is asked for:
  // the engine starts it a while later (its first page waits for a web process), and until
  // then the view still holds its empty first document, where a script must not run.
  int ReadyState() const;
  bool IsLoading() const;
  // The engine's error page for a failed load is shown, or follows the failure: the page is no
  // visit of its address, and its title is not the address's.
  bool ShowsErrorPage() const;
  bool CanGoBack() const;
  bool CanGoForward() const;
  // Titles (or addresses) of the back list (nearest first) and the forward list (nearest first).
  std::vector<std::string> BackTitles() const;
  std::vector<std::string> ForwardTitles() const;
  int HistoryLength() const;

  WindowFeatures GetWindowFeatures() const;
  // During OnNewWindow2: the keys of the click that asked for the window (kNewWindowKey...
  // bits), 0 for a window a script opened by itself.
  unsigned NewWindowKeyState() const { return new_window_keys_; }
  // Opens `uri` through the new-window path, as a click on a link with `keys` would.
  void OpenLinkInNewWindow(const std::string& uri, unsigned keys);
  bool IsWindowReady() const { return window_ready_; }

  // Runs `script` in the page's main world; `done` (may be empty) gets whether it ran and the
  // result as text. `done` is not called once the browser is gone.
  void RunScript(std::string_view script,
                 std::function<void(bool ok, const std::string& result)> done = {});
  // Runs `body` as an async function in an isolated world with the string arguments given by
  // name; the value it returns (or resolves to) reaches `done` as text.
  void CallFunction(std::string_view body,
                    const std::vector<std::pair<std::string, std::string>>& arguments,
                    std::function<void(bool ok, const std::string& result)> done);

  // Page zoom as a factor (1.0 = 100 %), text-only or whole page.
  void SetZoomLevel(double level);
  double ZoomLevel() const;
  // Scales the default font sizes of this browser alone (text size 0..4).
  void SetTextSizeFactor(double factor);

  // Encoding override; empty restores the page's own. Reloads the page.
  void SetCustomCharset(const std::string& charset);
  std::string CustomCharset() const;

  // The main resource's bytes (the page's source) to `done`; false when there is no page.
  bool GetSource(std::function<void(bool ok, std::string bytes)> done);

  // How many times the page holds `text` (without regard to case), to `done`. Counts asked one
  // after the other each get their own answer, in the order asked.
  void CountMatches(const std::string& text, std::function<void(unsigned count)> done);
  // Highlights every match and selects the first one from the selection on (wrapping around
  // the page), with or without regard to case; `done` gets whether one was found.
  void Find(const std::string& text, bool backwards, std::function<void(bool found)> done = {},
            bool match_case = false);
  // Selects the next (or the previous) match of the last Find; `done` gets whether one was found.
  void FindNext(bool backwards, std::function<void(bool found)> done = {});
  // Ends the search: the matches are no longer highlighted.
  void FindFinish();

  // Prints the page to a PDF file without a dialog; `done` gets whether it was written.
  void PrintToPdf(const std::string& path, std::function<void(bool ok)> done);
  // Saves the page as an MHTML archive; `done` gets whether it was written.
  void SaveAsArchive(const std::string& path, std::function<void(bool ok)> done);

  // A token that expires with the browser, for callbacks that may outlive it.
  std::weak_ptr<const void> Watch() const { return alive_; }

 private:
  friend struct WebBrowserSignals;

  // The engine's view, the load tracking and what that asks of the view.
  struct Impl;

  WebBrowser();
  void Connect();
  WebBrowserEvents* events() const;
  void UpdateCommandState();
  // Connects the find controller's answers to this browser, once.
  void ConnectFindController();
  void ExpectFindAnswer(std::function<void(bool)> done);
  void AnswerFind(bool found);
  void AnswerCount(unsigned count);

  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  std::unique_ptr<Impl> impl_;
  bool can_back_ = false;
  bool can_forward_ = false;
  bool window_ready_ = false;
  unsigned new_window_keys_ = 0;  // Keys of the request being answered.
  unsigned pending_keys_ = 0;     // Keys of the engine's new-window action, until it asks.
  unsigned link_keys_ = 0;        // Keys of a link being opened by OpenLinkInNewWindow.
  bool find_connected_ = false;
  std::deque<std::function<void(bool)>> find_answers_;
  std::deque<std::function<void(unsigned)>> count_answers_;
};
