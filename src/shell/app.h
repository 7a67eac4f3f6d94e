#pragma once

// The application object: start-up, the Library commands, the close query and shut-down.

#include <gdk/gdk.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/app_services.h"
#include "platform/commands.h"
#include "platform/main_loop.h"

class CQVO_Desktop;
class CQV_MainFrame;
class CQV_ProgressMonitorDlg;
class CQV_ProgressSink;
namespace Gtk {
class Menu;
class Window;
}  // namespace Gtk

// The popup browser windows as the close query sees them. The popup manager implements it;
// without one no popup window can exist.
class IQV_PopupWindows {
 public:
  virtual ~IQV_PopupWindows() = default;
  // The number of popup browser windows.
  virtual int GetPopupCount() = 0;
  // How many of them are running one of their commands (a dialog of theirs is open).
  virtual int CountBusyPopups() = 0;
  // Asks them to close; true when none remains.
  virtual bool CloseAllPopups() = 0;
};

// What the application and the desktop ask of the user, each through the program's own dialog.
// The password questions of a Library load are the Library file's own (CQV_DialogLibraryPrompts).
class CQV_AppPrompts {
 public:
  // CQV_WarningDlg without its check box: `question` asks Yes/No, otherwise one OK button
  // (`error` selects the error icon and caption). Returns IDOK (1) for Yes or OK, 1324 for No,
  // IDCANCEL (2) when closed.
  int Warning(Gtk::Window* owner, const std::string& text, bool question, bool error);
  // A message box (platform/dialogs.h).
  int Message(Gtk::Window* owner, const std::string& text, const std::string& caption,
              unsigned style);
  // The open dialog of Libraries. False when the user cancelled.
  bool ChooseLibraryFile(Gtk::Window* owner, std::string* path);
};

class CQV_App : public CommandTarget {
 public:
  // The close-retry timer of the main frame.
  static constexpr unsigned kCloseRetryTimer = 234;
  static constexpr unsigned kCloseRetryMs = 500;

  CQV_App();
  ~CQV_App() override;
  CQV_App(const CQV_App&) = delete;
  CQV_App& operator=(const CQV_App&) = delete;

  // Start-up with the command line as main() received it. False ends the program.
  bool InitInstance(int argc, const char* const* argv);
  // Shut-down step 2. Returns the exit code.
  int ExitInstance();
  // Sees every input event first.
  bool PreTranslateMessage(GdkEvent* event);

  // The application's links of the command and update-UI chains.
  bool OnAppCommand(unsigned id, int source);
  void UpdateCommandUI(CCmdUI& ui);
  bool OnCommand(unsigned id, int source) override { return OnAppCommand(id, source); }

  bool CanClose(bool force);
  bool QueryClose();
  bool ShutdownDesktop(bool unused = false);
  void OnSysColorChange();

  // The file name of the open Library without its ".bvl", or "No Library".
  std::string GetLibraryDisplayName() const;
  // Fills the recent-Libraries menu with ids firstId, firstId + 1, ...
  bool BuildRecentLibrariesMenu(Gtk::Menu* menu, unsigned firstId, unsigned lastId);

  // 0 when the file exists, -1 when not.
  static int CheckLibraryFile(const std::string& path);

  // Which kinds of content are the program's and whether the start-up question is on, and the
  // writer of both (platform/associations.h); the settings sheet uses them too.
  std::uint32_t GetDefaultBrowserState(std::uint32_t mask) const;
  bool RegisterDefaultBrowser(std::uint32_t wanted, std::uint32_t changed, std::string* error);
  // The question at start-up whether the program should be the default browser. What could not
  // be written is shown to the user.
  void AskDefaultBrowser();

  // ---- state (the application's own; read here, changed only by the application) ----
  // The settings key was missing at start-up: this is the program's first run.
  bool IsFirstRun() const { return m_bFirstRun; }
  // The desktop and the main frame, which the application owns for the whole run; null before
  // start-up made them and after shut-down let them go.
  CQVO_Desktop* GetDesktop() const { return m_pDesktop.get(); }
  CQV_MainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
  // Shut-down has begun.
  bool IsClosing() const { return m_bClosing; }
  // The progress monitor while a Library loads, else null.
  CQV_ProgressMonitorDlg* GetProgressMonitor() const { return m_pProgressMonitor.get(); }
  // The full path of the open Library file; empty when none is open.
  const std::string& GetLibraryPath() const { return m_strLibraryPath; }
  // The close question was answered Yes or was not needed: later closes ask nothing.
  bool IsCloseConfirmed() const { return m_bCloseConfirmed; }
  // The command line of this start, as read.
  const CommandLineInfo& GetCommandLineInfo() const { return m_cmdInfo; }

  // While a Library loads or unloads the Library commands and the close are refused.
  bool IsLoading() const { return loading_ > 0; }

  // ---- collaborators (not owned) ----
  void SetPopupWindows(IQV_PopupWindows* popups) { popups_ = popups; }
  IQV_PopupWindows* PopupWindows() const { return popups_; }
  CQV_AppPrompts& Prompts() { return prompts_; }
  // How many times shut-down saved the desktop state during this run.
  int StateSaveCount() const { return state_saves_; }
  // Called once the main window has been drawn for the first time after a successful start-up.
  void SetShownCallback(std::function<void()> callback) { shown_callback_ = std::move(callback); }

 private:
  class LoadingScope;

  bool CheckEncryptionEngine();
  bool CreateMonitorWindow();
  void DestroyMonitorWindow();
  bool LoadStartupLibrary();
  void ChooseStartupLibraryPath();
  bool OpenLibrary(CQV_ProgressSink* sink);
  void ActivateAfterLoad();
  bool OpenRecentLibrary(int index);
  bool OpenLibraryDialog();
  // The end of both Library commands: loads the file at `path` in place of the open Library,
  // which stays when the load fails. Runs inside a LoadingScope.
  bool OpenLibraryInPlace(const std::string& path);
  // Puts `path` at the head of the recent-Libraries list and writes the list.
  void RememberRecentLibrary(const std::string& path);
  int CountProcessWindows() const;
  void WatchFirstDraw();
  void ReleaseSectionWindows();
  // Tells the user, in one message box, what the settings store and the history found when
  // they opened: a damaged file kept aside, a folder or file that cannot be used.
  void ShowStoreFileNotices();

  bool m_bFirstRun = false;
  std::unique_ptr<CQVO_Desktop> m_pDesktop;
  std::unique_ptr<CQV_MainFrame> m_pMainFrame;
  bool m_bClosing = false;
  // Exists while a Library loads at start-up or from a command.
  std::unique_ptr<CQV_ProgressMonitorDlg> m_pProgressMonitor;
  std::string m_strLibraryPath;
  bool m_bCloseConfirmed = false;
  // The close query's count of the program's open windows.
  int m_nOpenWindows = 0;
  CommandLineInfo m_cmdInfo;

  int loading_ = 0;
  // A close was asked for while a Library loaded.
  bool close_pending_ = false;
  int state_saves_ = 0;
  IQV_PopupWindows* popups_ = nullptr;
  CQV_AppPrompts prompts_;
  std::function<void()> shown_callback_;
  sigc::connection first_draw_;
  sigc::connection release_idle_;
  sigc::connection release_timer_;
  // Ends the calls the application posted to itself.
  Lifeline lifeline_;
};

// The application object while it exists, else null.
CQV_App* TheApp();
