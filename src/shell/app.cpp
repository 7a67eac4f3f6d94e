#include "shell/app.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <utility>

#include "engine/page_icons.h"
#include "engine/web_browser.h"
#include "library/library.h"
#include "platform/address_text.h"
#include "platform/associations.h"
#include "platform/crypto_engine.h"
#include "platform/dialogs.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "platform/history_store.h"
#include "platform/main_loop.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "platform/store_file.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"
#include "platform/warning_dialog.h"
#include "res/command_ids.h"
#include "res/string_ids.h"
#include "shell/command_manager.h"
#include "shell/default_browser_dialog.h"
#include "shell/desktop.h"
#include "shell/main_frame.h"
#include "shell/progress_monitor.h"
#include "shell/splash_window.h"

namespace {

CQV_App* the_app = nullptr;

constexpr const char* kFirstRunKey = "Software\\Corvanta\\Brenvo\\Settings";
constexpr const char* kLibraryExtension = ".bvl";
// How long start-up waits at most for the main window's first drawing before it makes the
// first Section's windows.
constexpr unsigned kSectionWindowsHoldLimitMs = 1000;

bool FileExists(const std::string& path) {
  return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

// The command-line text as a path that holds from any folder: a path relative to the working
// folder that names an existing file or folder becomes absolute, so that it opens as that file
// (the loader would take "notes.html" for a web address) and a Library is remembered by a path
// that still names it at the next start. Anything else, addresses above all, stays as it is.
std::string AbsoluteCommandLinePath(const std::string& text) {
  if (text.empty() || !LocalPathOfEnteredText(text).empty()) return text;
  if (!g_file_test(text.c_str(), G_FILE_TEST_EXISTS)) return text;
  gchar* absolute = g_canonicalize_filename(text.c_str(), nullptr);
  std::string result = absolute ? absolute : text;
  g_free(absolute);
  return result;
}

}  // namespace

CQV_App* TheApp() { return the_app; }

// ---------------------------------------------------------------------------------------------
// The program's own answers

int CQV_AppPrompts::Warning(Gtk::Window* owner, const std::string& text, bool question,
                            bool error) {
  CQV_WarningDlg dialog(owner);
  dialog.m_strMessage = text;
  if (question) {
    dialog.m_bHideCheckBox = true;
  } else {
    dialog.SetMessageMode(true, error);
  }
  return dialog.DoModal();
}

int CQV_AppPrompts::Message(Gtk::Window* owner, const std::string& text, const std::string& caption,
                            unsigned style) {
  return MessageBox(owner, text, caption, style);
}

bool CQV_AppPrompts::ChooseLibraryFile(Gtk::Window* owner, std::string* path) {
  // A name typed without an extension gets the Library extension, and only an existing file
  // can be chosen.
  const std::string filter = LoadString(IDS_LIBRARY_FILTER);
  CFileDialogEx dialog(true, "bvl", nullptr, 0, filter.c_str(), owner);
  if (dialog.DoModal() != IDOK) return false;
  *path = dialog.GetPathName();
  return true;
}

// While a Library loads or unloads, the main window takes no input and the Library commands
// and the close are refused.
class CQV_App::LoadingScope {
 public:
  explicit LoadingScope(CQV_App* app) : app_(app) {
    ++app_->loading_;
    if (app_->m_pMainFrame) guard_ = std::make_unique<InputGuard>(*app_->m_pMainFrame);
  }
  ~LoadingScope() {
    // A close the user asked for while the load ran was refused then, not forgotten.
    if (--app_->loading_ == 0 && app_->close_pending_) {
      app_->close_pending_ = false;
      if (app_->m_pMainFrame) app_->m_pMainFrame->PostSysCommand(SC_CLOSE);
    }
  }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  CQV_App* app_;
  std::unique_ptr<InputGuard> guard_;
};

CQV_App::CQV_App() { the_app = this; }

CQV_App::~CQV_App() {
  first_draw_.disconnect();
  release_idle_.disconnect();
  release_timer_.disconnect();
  DestroyMonitorWindow();
  m_pDesktop.reset();
  m_pMainFrame.reset();
  if (the_app == this) the_app = nullptr;
  // Everything the program keeps between runs has been written by now. Closing the settings
  // store moves its journal into the file and deletes it, so that the file alone holds the
  // settings once the program has ended, as the history's does (a connection left open at the
  // end of the process would leave the journal behind).
  CloseSettingsStore();
}

// ---------------------------------------------------------------------------------------------
// Start-up

bool CQV_App::InitInstance(int argc, const char* const* argv) {
  // The first page's web process starts before anything else, so that it comes up while the
  // main window is built and the Library is read rather than once the first Section asks for its
  // view. Starting it waits for the engine's libraries to finish loading (see main).
  StartWebProcessEarly();
  // The OLE, shell-allocator, system-image-list and control-container steps of other systems
  // have nothing to do here: GTK is ready once the toolkit has started.
  {
    RegKey settings;
    m_bFirstRun = settings.Open(HKEY_CURRENT_USER, kFirstRunKey) != ERROR_SUCCESS;
  }
  if (!CheckEncryptionEngine()) return false;
  SetRegistryKey("Corvanta");
  LoadStdProfileSettings(4);

  m_pMainFrame = std::make_unique<CQV_MainFrame>(this);
  SetMainWindow(m_pMainFrame.get());
  if (!m_pMainFrame->LoadFrame()) {
    m_pMainFrame.reset();
    Prompts().Message(nullptr, LoadString(IDS_FRAME_WINDOW_FAILED), LoadString(IDS_APP_TITLE),
                      MB_ICONWARNING);
    return false;
  }
  m_cmdInfo = ParseCommandLine(argc, argv);
  EnableSplash(m_cmdInfo.show_splash);
  ShowSplash(nullptr);
  // Let the splash window paint. The program does not hold the start any longer than that: the
  // main window is wanted as soon as the Library is read.
  PumpPendingMessages(50);

  AskDefaultBrowser();

  SetInputPreFilter([this](GdkEvent* event) { return PreTranslateMessage(event); });
  if (!LoadStartupLibrary()) {
    ShutdownDesktop(false);
    if (m_pMainFrame) m_pMainFrame->DestroyWindow();
    DestroyMonitorWindow();
    DestroySplash();
    return false;
  }
  if (m_pMainFrame->IsWindowDestroyed()) return false;
  m_pMainFrame->show();
  WatchFirstDraw();
  // Once the main window is up and the start has finished, the user learns that a store's file
  // was damaged and set aside, or that a store cannot be used at all, so that no setting and
  // no history is lost without a word.
  PostCall(lifeline_, [this] { ShowStoreFileNotices(); });
  return true;
}

std::uint32_t CQV_App::GetDefaultBrowserState(std::uint32_t mask) const {
  return ::GetDefaultBrowserState(mask);
}

bool CQV_App::RegisterDefaultBrowser(std::uint32_t wanted, std::uint32_t changed,
                                     std::string* error) {
  return ::RegisterDefaultBrowser(wanted, changed, error);
}

void CQV_App::AskDefaultBrowser() {
  std::string error;
  ::AskDefaultBrowser(
      [](bool* ask) {
        CQV_DefaultBrowserDlg dialog(nullptr, TheSplash);
        dialog.m_bAsk = *ask;
        const int answer = dialog.DoModal();
        *ask = dialog.m_bAsk;
        return answer;
      },
      &error);
  if (!error.empty()) Prompts().Warning(TheSplash, error, false, true);
}

void CQV_App::ShowStoreFileNotices() {
  // Both stores open now if they have not yet, so that what they find is told at once.
  SettingsStoreIsOpen();
  TheHistoryStore();
  const std::string message = TakeStoreFileNotices();
  if (message.empty() || m_bClosing || !m_pMainFrame || m_pMainFrame->IsWindowDestroyed()) return;
  Prompts().Message(m_pMainFrame.get(), message, LoadString(IDS_APP_TITLE), MB_OK | MB_ICONWARNING);
}

void CQV_App::WatchFirstDraw() {
  first_draw_ = m_pMainFrame->signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        first_draw_.disconnect();
        if (shown_callback_) shown_callback_();
        // An idle call runs after the frame that is being drawn has reached the screen.
        release_idle_ = Glib::signal_idle().connect([this] {
          ReleaseSectionWindows();
          return false;
        });
        return false;
      },
      true);
  // A window that is never drawn, such as one that starts minimised, must not keep its
  // Section empty.
  release_timer_ = Glib::signal_timeout().connect(
      [this] {
        ReleaseSectionWindows();
        return false;
      },
      kSectionWindowsHoldLimitMs);
}

void CQV_App::ReleaseSectionWindows() {
  first_draw_.disconnect();
  release_idle_.disconnect();
  release_timer_.disconnect();
  if (m_bClosing || !m_pDesktop) return;
  m_pDesktop->HoldSectionWindows(false);
}

bool CQV_App::CheckEncryptionEngine() {
  const unsigned long code = EnsureKeyContainer();
  if (code == 0) return true;
  // There is no key container to make here, so the text for a missing key set never applies.
  Prompts().Warning(nullptr, FormatText(44165, static_cast<unsigned>(code)), false, true);
  return false;
}

bool CQV_App::CreateMonitorWindow() {
  if (m_pProgressMonitor && m_pProgressMonitor->IsWindowCreated()) return true;
  m_pProgressMonitor.reset();
  EnableSplash(true);
  if (!TheSplash) CreateSplash(m_pMainFrame.get(), false);
  Gtk::Window* parent = TheSplash ? static_cast<Gtk::Window*>(TheSplash) : m_pMainFrame.get();
  auto monitor = std::make_unique<CQV_ProgressMonitorDlg>(parent);
  monitor->SetTextColor(RGB(0, 0, 128));
  if (!monitor->Create(m_pMainFrame.get())) {
    DestroySplash();
    monitor.reset();
    Prompts().Message(nullptr, LoadString(IDS_MONITOR_WINDOW_FAILED), LoadString(IDS_APP_TITLE),
                      MB_ICONWARNING);
    return false;
  }
  m_pProgressMonitor = std::move(monitor);
  if (TheSplash) TheSplash->HostChild(*m_pProgressMonitor);
  return true;
}

void CQV_App::DestroyMonitorWindow() {
  // The monitor takes itself out of the splash window or its own window as it goes.
  m_pProgressMonitor.reset();
}

bool CQV_App::LoadStartupLibrary() {
  if (!CreateMonitorWindow()) return false;
  CQV_ProgressSink* sink = m_pProgressMonitor.get();
  sink->SetTitleText(IDS_INITIALIZING);
  sink->SetStatusText(IDS_PLEASE_WAIT);
  sink->SetDetailText("");
  m_pDesktop = std::make_unique<CQVO_Desktop>();
  if (!m_pDesktop->Init(this, m_pMainFrame.get(), sink)) {
    m_pDesktop->DeleteObjects();
    m_pDesktop.reset();
    return false;
  }
  ChooseStartupLibraryPath();
  bool loaded = false;
  {
    LoadingScope loading(this);
    loaded = OpenLibrary(m_pProgressMonitor.get());
  }
  if (!loaded && !m_strLibraryPath.empty()) {
    // A Library that does not open at start-up never keeps the user out of the program: one
    // that is damaged or cannot be read (the desktop has named it), and one whose password the
    // user cancelled (one who forgot it, say). The program starts with the built-in empty
    // Library, as when the last Library is missing. Neither the file nor the recent list is
    // touched, and the next start opens what this one would have opened without a Library on
    // its command line: the last Library, once more, so that a file put right or readable again
    // opens as it did.
    m_strLibraryPath.clear();
    m_pDesktop->KeepLibraryOpenFlagForNextStart();
    LoadingScope loading(this);
    loaded = m_pDesktop->OpenEmptyLibrary(m_pProgressMonitor.get());
  }
  if (!loaded) return false;
  // A Library opened at start-up, from the command line too, heads the recent list.
  if (!m_strLibraryPath.empty()) RememberRecentLibrary(m_strLibraryPath);
  ActivateAfterLoad();
  return true;
}

void CQV_App::ChooseStartupLibraryPath() {
  // The command line is where the desktop hands over the addresses of other programs: one that
  // would run a script in the page shown is not opened.
  if (IsScriptAddress(m_cmdInfo.text)) m_cmdInfo.text.clear();
  m_cmdInfo.text = AbsoluteCommandLinePath(m_cmdInfo.text);
  m_strLibraryPath = m_cmdInfo.text;
  if (EqualsIgnoringCase(PathExtensionPart(m_strLibraryPath), kLibraryExtension)) {
    m_cmdInfo.text.clear();
  } else {
    m_strLibraryPath.clear();
  }
  if (FileExists(m_strLibraryPath)) return;
  // A Library named on the command line that is not there is a Library that cannot be loaded:
  // the user learns which file it was, and the start goes on as without it.
  const std::string missing = std::exchange(m_strLibraryPath, std::string());
  if (!missing.empty()) {
    Prompts().Warning(m_pMainFrame.get(),
                      FormatText(44163, PathNamePart(missing), LoadString(IDS_LIBRARY_FILE_MISSING)),
                      false, true);
  }
  const bool library_was_open = m_pDesktop && m_pDesktop->IsLibraryLoaded();
  if (!m_bFirstRun && !(library_was_open && RegReadDword(HKEY_CURRENT_USER, kOptionsKeyPath,
                                                         "Open Last Library", 1) != 0)) {
    return;
  }
  RecentFileList* recent = GetRecentFileList();
  if (!recent || (*recent)[0].empty()) return;
  m_strLibraryPath = (*recent)[0];
  if (FileExists(m_strLibraryPath)) return;
  // The last Library is gone too; it is named, unless it is the file just named.
  if (m_strLibraryPath != missing) {
    Prompts().Warning(m_pMainFrame.get(), FormatText(44113, PathNamePart(m_strLibraryPath)), false,
                      true);
  }
  m_strLibraryPath.clear();
}

bool CQV_App::OpenLibrary(CQV_ProgressSink* sink) {
  if (!m_pDesktop) return false;
  if (!m_strLibraryPath.empty()) return m_pDesktop->OpenLibrary(m_strLibraryPath, sink);
  return m_pDesktop->OpenEmptyLibrary(sink);
}

void CQV_App::ActivateAfterLoad() {
  // The main window comes up before the first Section's web view is made (see
  // WatchFirstDraw). An address from the command line needs that view at once.
  if (m_cmdInfo.text.empty()) m_pDesktop->HoldSectionWindows(true);
  m_pDesktop->OnLibraryLoaded();
  if (!m_cmdInfo.text.empty()) m_pDesktop->OpenAddress(m_cmdInfo.text, 0x4);
  DestroyMonitorWindow();
  DestroySplash();
  if (m_bFirstRun) {
    m_pMainFrame->SendSysCommand(SC_MAXIMIZE);
  } else {
    m_pMainFrame->ShowWindow(SW_SHOW);
  }
  m_pMainFrame->present();
}

// ---------------------------------------------------------------------------------------------
// Input and commands

bool CQV_App::PreTranslateMessage(GdkEvent* event) {
  if (m_bClosing || !m_pDesktop) return false;
  return m_pDesktop->PreTranslateMessage(event);
}

bool CQV_App::OnAppCommand(unsigned id, int source) {
  id &= 0xFFFF;
  const bool library_command = id == ID_LIBRARY_CLOSE || id == ID_LIBRARY_OPEN ||
                               (id >= ID_RECENT_LIBRARY_FIRST && id <= ID_RECENT_LIBRARY_LAST);
  if (library_command && (IsLoading() || m_bClosing || !m_pDesktop)) {
    // Taken and refused: nothing may start while a Library loads or the program closes.
    return true;
  }
  if (id == ID_LIBRARY_CLOSE) {
    m_strLibraryPath.clear();
    LoadingScope loading(this);
    m_pDesktop->CloseLibrary();
    return true;
  }
  if (id == ID_LIBRARY_OPEN) {
    OpenLibraryDialog();
    return true;
  }
  if (id >= ID_RECENT_LIBRARY_FIRST && id <= ID_RECENT_LIBRARY_LAST) {
    OpenRecentLibrary(static_cast<int>(id - ID_RECENT_LIBRARY_FIRST));
    return true;
  }
  if (!m_pDesktop || m_bClosing) return false;
  return m_pDesktop->OnCommand(id, source);
}

void CQV_App::UpdateCommandUI(CCmdUI& ui) {
  if (!m_pDesktop || m_bClosing) return;
  const unsigned id = ui.m_nID;
  if (IsLoading() && (id == ID_LIBRARY_CLOSE || id == ID_LIBRARY_OPEN ||
                      (id >= ID_RECENT_LIBRARY_FIRST && id <= ID_RECENT_LIBRARY_LAST))) {
    ui.Enable(false);
    return;
  }
  // Close Library needs a Library file; a recent Library needs its entry.
  if (id == ID_LIBRARY_CLOSE) {
    ui.Enable(m_pDesktop->IsLibraryLoaded());
    return;
  }
  if (id >= ID_RECENT_LIBRARY_FIRST && id <= ID_RECENT_LIBRARY_LAST) {
    RecentFileList* recent = GetRecentFileList();
    const int index = static_cast<int>(id - ID_RECENT_LIBRARY_FIRST);
    ui.Enable(recent && index < recent->GetSize() && !(*recent)[index].empty());
    return;
  }
  // The side-bar pages are the desktop's; the command manager answers for everything else.
  if ((id >= ID_SIDE_BAR_PAGE_FIRST && id <= ID_SIDE_BAR_PAGE_LAST) ||
      !m_pDesktop->GetCommandManager()) {
    m_pDesktop->UpdateCommandUI(ui);
    return;
  }
  m_pDesktop->GetCommandManager()->UpdateCommandUI(ui);
}

bool CQV_App::OpenLibraryDialog() {
  std::string path;
  if (!Prompts().ChooseLibraryFile(m_pMainFrame.get(), &path)) return false;
  LoadingScope loading(this);
  PumpPendingMessages(100);
  // A name typed into the dialog need not exist. The user learns which file was not found, and
  // the open Library stays.
  if (!FileExists(path)) {
    Prompts().Warning(m_pMainFrame.get(),
                      FormatText(44163, PathNamePart(path), LoadString(IDS_LIBRARY_FILE_MISSING)),
                      false, true);
    return false;
  }
  return OpenLibraryInPlace(path);
}

bool CQV_App::OpenRecentLibrary(int index) {
  RecentFileList* recent = GetRecentFileList();
  if (!recent || index < 0 || index >= recent->GetSize() || (*recent)[index].empty()) {
    return false;
  }
  const std::string entry = (*recent)[index];
  if (!EqualsIgnoringCase(entry, m_strLibraryPath) && !FileExists(entry)) {
    const int answer = Prompts().Message(
        m_pMainFrame.get(), FormatText(44123, entry, LoadString(IDS_LIBRARY_FILE_MISSING)),
        LoadString(IDS_ERROR_CAPTION), MB_ICONERROR | MB_YESNO);
    if (answer == IDYES) {
      if (RecentFileList* list = GetRecentFileList()) {
        list->Remove(index);
        list->WriteList();
      }
    }
    return false;
  }
  LoadingScope loading(this);
  return OpenLibraryInPlace(entry);
}

bool CQV_App::OpenLibraryInPlace(const std::string& path) {
  if (!CreateMonitorWindow()) return false;
  const bool loaded = m_pDesktop->OpenLibrary(path, m_pProgressMonitor.get());
  if (loaded) {
    // The path changes only with a successful load, so the title and the recent list never
    // name a file that is not shown.
    m_strLibraryPath = path;
    m_pDesktop->OnLibraryLoaded();
    RememberRecentLibrary(path);
  }
  DestroyMonitorWindow();
  DestroySplash();
  return loaded;
}

void CQV_App::RememberRecentLibrary(const std::string& path) {
  if (RecentFileList* recent = GetRecentFileList()) {
    recent->Add(path);
    recent->WriteList();
  }
}

bool CQV_App::BuildRecentLibrariesMenu(Gtk::Menu* menu, unsigned firstId, unsigned lastId) {
  if (!menu) return false;
  ClearMenu(*menu);
  RecentFileList* recent = GetRecentFileList();
  const int size = recent ? recent->GetSize() : 0;
  int count = 0;
  for (int i = 0; i < size && firstId + i <= lastId; ++i) {
    const std::string& name = (*recent)[i];
    if (name.empty()) break;
    // The number is the item's mnemonic; '&' in the path is shown as it is.
    std::string escaped;
    for (char c : name) {
      escaped += c;
      if (c == '&') escaped += '&';
    }
    std::string text = "&" + std::to_string((i + 1) % 10) + " " + escaped;
    // The extension is left out of the shown text.
    const std::string extension = PathExtensionPart(name);
    if (!extension.empty() && text.size() > extension.size()) {
      text.resize(text.size() - extension.size());
    }
    AppendCommandItem(*menu, firstId + i, text, i == 0);
    ++count;
  }
  auto items = menu->get_children();
  if (count == 0) {
    Gtk::MenuItem* item = AppendCommandItem(*menu, firstId, LoadString(IDS_NO_LIBRARIES));
    item->set_sensitive(false);
  } else {
    SetBoundCheck(*items.front(), m_pDesktop && m_pDesktop->IsLibraryLoaded() ? 1 : 0);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Closing

bool CQV_App::CanClose(bool force) {
  if (!m_pDesktop) return true;
  // A close in the middle of a Library load would delete what the load is building; it is
  // carried out when the load ends.
  if (IsLoading()) {
    close_pending_ = true;
    return false;
  }
  if (!QueryClose() && !force) return false;
  if (m_pDesktop->IsFullScreen()) m_pDesktop->ToggleFullScreen();
  return true;
}

int CQV_App::CountProcessWindows() const {
  int count = 0;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window == m_pMainFrame.get() || !window->get_visible()) continue;
    // Menus, tooltips and the drop-down lists of combo boxes are not windows the user opened.
    if (window->get_window_type() == Gtk::WINDOW_POPUP) continue;
    ++count;
  }
  return count;
}

bool CQV_App::QueryClose() {
  bool result = false;
  const int popups = popups_ ? popups_->GetPopupCount() : 0;
  if (!m_bCloseConfirmed) {
    const int busy = popups_ ? popups_->CountBusyPopups() : 0;
    if (busy > 0) {
      Prompts().Warning(m_pMainFrame.get(), FormatText(44153, busy), false, false);
      return false;
    }
    m_nOpenWindows = CountProcessWindows();
    if (m_nOpenWindows > 0) {
      std::string text;
      if (popups == 0) {
        text = FormatText(44154, m_nOpenWindows);
      } else if (popups == m_nOpenWindows) {
        text = FormatText(44155, popups);
      } else {
        // Hidden popup windows are not counted as open windows; never show a negative count.
        text = FormatText(44156, std::max(0, m_nOpenWindows - popups), popups);
      }
      if (Prompts().Warning(m_pMainFrame.get(), text, true, false) != IDOK) return false;
    }
    result = popups_ ? popups_->CloseAllPopups() : true;
  } else {
    // The user has agreed to close: a popup window that kept a dialog open at the last attempt
    // is asked again, not only counted, so that the program ends once it can.
    result = popups == 0 || popups_->CloseAllPopups();
  }
  m_bCloseConfirmed = true;
  if (!result && m_pMainFrame) m_pMainFrame->StartCloseRetryTimer();
  return result;
}

bool CQV_App::ShutdownDesktop(bool) {
  if (m_bClosing) return true;
  m_bClosing = true;
  ReleaseSectionWindows();
  SetInputPreFilter({});
  if (m_pDesktop) {
    if (m_pDesktop->SaveState()) ++state_saves_;
    m_pDesktop->UnloadLibrary(nullptr);
    m_pDesktop->DeleteObjects();
  }
  return true;
}

int CQV_App::ExitInstance() {
  // Page-icon downloads still running are cancelled, so no worker outlives the run.
  ShutdownPageIconFetcher();
  m_pDesktop.reset();
  DropEarlyWebProcess();
  DestroyMonitorWindow();
  DestroySplash();
  SaveStdProfileSettings();
  return 0;
}

void CQV_App::OnSysColorChange() {
  if (m_pDesktop && !m_bClosing) m_pDesktop->OnSysColorChange();
}

std::string CQV_App::GetLibraryDisplayName() const {
  if (m_strLibraryPath.empty()) return LoadString(IDS_NO_LIBRARY);
  std::string name = PathNamePart(m_strLibraryPath);
  const std::size_t at = name.find(kLibraryExtension);
  if (at != std::string::npos && at != 0) name.resize(at);
  return name;
}

int CQV_App::CheckLibraryFile(const std::string& path) { return FileExists(path) ? 0 : -1; }
