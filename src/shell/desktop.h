#pragma once

// The desktop singleton: the root of the program's object tree, owner of the long-lived
// objects, keeper of the desktop state, and the desktop's behaviour while the program runs
// (its commands and keys, the window title, the status-bar panes, full screen, and loading,
// unloading and closing Libraries for the application).

#include <gdk/gdk.h>
#include <glibmm/refptr.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/cabinet_host.h"
#include "cabinet/ctrl_tab_2d.h"
#include "library/base_object.h"
#include "library/object_uid.h"
#include "platform/commands.h"
#include "platform/image_lists.h"
#include "platform/main_loop.h"
#include "shell/desktop_state.h"

namespace Gtk {
class MessageDialog;
}

struct DownloadReport;
class CQV_App;
class CQV_MainFrame;
class CQV_ProgressSink;
class CQV_Images;
class CQV_WebOptions;
class CQVO_Library;
class CQVO_LinkManager;
class CQVO_Book;
class CQV_CabinetController;
class CQVO_SkinManager;
class CWnd_DesktopChildFrame;
class CXBCGPStatusBar;
class CXBCGPToolbarComboBoxButton_Address;
class CQV_URLHistory;
class CQV_CommandManager;
class CQV_HistoryPage;
class CQV_SideBar;
class CQV_PopupManager;
namespace Gtk {
class TreeView;
class TreeStore;
class Window;
}  // namespace Gtk

// Where the desktop state lives.
inline constexpr const char* kOptionsKeyPath = "Software\\Corvanta\\Brenvo\\Options";
inline constexpr const char* kDesktopValueName = "Desktop";

class CQVO_Desktop : public CQVO_BaseObject, public CabinetHost {
 public:
  // The one-shot address-bar refresh.
  static constexpr unsigned kAddressSyncMs = 100;

  CQVO_Desktop();
  ~CQVO_Desktop() override;

  int GetTreeImage(bool selected) const override;

  // ---- creation, deletion, state ----
  bool Init(CQV_App* app, CQV_MainFrame* frame, CQV_ProgressSink* sink);
  bool CreateSystemImageLists();
  bool CreateTabControl();
  bool CreateDesktopObjects(CQV_ProgressSink* sink);
  bool AddBuiltInImages();
  void SetupStatusBar();
  bool LoadState();
  bool SaveState();
  void Serialize(ArchiveWriter& archive) override;
  // Reads the state; false when the value was cut short or damaged (what was read stays).
  bool Serialize(ArchiveReader& archive);
  // Releases the Library, the images, the options and the other objects CreateDesktopObjects
  // makes, with what refers to them, and stops the desktop's timers.
  void DeleteObjects();

  bool IsClosing() const override;
  static ObjectUid GetDefaultImageId(const CQVO_BaseObject* object);
  CQVO_Book* FindCabinetByUid(const ObjectUid& uid, bool first) const;
  void SetSectionsQueueSize(int size);
  // While held, selecting a Section makes no windows for it (see the cabinet controller).
  void HoldSectionWindows(bool hold);
  void ApplyVisualStyle();
  void OnSysColorChange();

  // ---- behaviour ----
  bool PreTranslateMessage(GdkEvent* event);
  bool OnCommand(unsigned id, int source);
  // The states the desktop knows: the side-bar page commands 32843-32846, full screen, and the
  // check marks of the tab rows, the Page-Tabs and the current page's zoom and text size.
  void UpdateCommandUI(CCmdUI& ui);
  // Go: the given text, or the address edit's text when none is given, opens in a new Page-Tab
  // or in the current one as the address-bar switch of the options says.
  void NavigateToAddress(const char* text);
  // An address from outside the address bar. `cause` is a new-page cause (0x4 external shortcut,
  // 0x200 History link), optionally with 0x40000000 to make a new Page-Tab the current one.
  void OpenAddress(const std::string& text, unsigned cause);
  // Runs the About box modally, owned by `owner` (the main window when null): a popup browser
  // window passes itself.
  void ShowAbout(Gtk::Window* owner);
  void StartAddressSync() override;
  void UpdateTitle(const char* page_title) override;
  void SetSecureIcon(bool on) override;
  void SetBusyAnimation(bool on) override;
  void SetSecurityZone(int zone) override;
  // The rest of what the cabinet controller asks of its host.
  void SetStatusText(const std::string& text) override;
  void SetProgress(long position, long maximum) override;
  bool IsLibraryLoaded() const override { return m_state.libraryOpen != 0; }
  bool IsLoadingLibrary() const override;
  int SectionsQueueSize() const override { return m_state.sectionsQueueSize; }
  CQVO_Library* GetLibrary() const override { return m_pLibrary.get(); }
  void ShowWarning(const std::string& text) override;
  void ToggleFullScreen();
  // Selects the current Cabinet's current Section in the side bar's Cabinets tree.
  void SyncCabinetsTree() override;
  // A row of the side bar's Favorites tree (kFavoritesTreeId) or Cabinets tree
  // (kCabinetsTreeId) was chosen; `path` is the row's place in its tree, empty when no row is
  // chosen (the Cabinets tree then takes its selected row, if any).
  void OnSideBarTreeNotify(unsigned tree_id, const std::string& path);
  static constexpr unsigned kFavoritesTreeId = 101;
  static constexpr unsigned kCabinetsTreeId = 103;
  // Makes side-bar page `page` (0 Desktop Manager, 1 Favorites, 2 History, 3 Cabinets) current
  // when the side bar has it.
  void ShowSideBarPage(int page);
  bool OpenLibrary(const std::string& path, CQV_ProgressSink* sink);
  // Shows the built-in Library that has no file; the Library no longer counts as open.
  bool OpenEmptyLibrary(CQV_ProgressSink* sink);
  // The start-up Library was not opened (its password was cancelled), yet the next start opens
  // what this one would have: the flag read at start-up is saved again in place of the built-in
  // Library's, until the user opens or closes a Library. Call it before OpenEmptyLibrary.
  void KeepLibraryOpenFlagForNextStart();
  void UnloadLibrary(CQV_ProgressSink* sink);
  void CloseLibrary();
  void OnLibraryLoaded();

  // ---- the long-lived objects and what the desktop shows ----
  CQV_App* GetApp() const { return m_pApp; }
  CQV_MainFrame* GetMainFrame() const { return m_pMainFrame; }
  CCtrlTab2DEx* GetTabControl() const { return m_pTabControl.get(); }
  CQV_WebOptions* GetOptions() const { return m_pOptions.get(); }
  CQV_CabinetController* GetCabinetController() const { return m_pCabinetController.get(); }
  CXBCGPStatusBar* GetStatusBar() const { return m_pStatusBar; }
  CQV_URLHistory* GetUrlHistory() const { return m_pUrlHistory.get(); }
  CQV_CommandManager* GetCommandManager() const { return m_pCommandManager.get(); }
  CQV_PopupManager* GetPopupManager() const { return m_pPopupManager.get(); }
  // The side bar and the trees of its pages, null until the first Library load made them.
  CQV_SideBar* GetSideBar() const { return m_pSideBar; }
  Gtk::TreeView* GetFavoritesTree() const { return m_pFavoritesTree; }
  Gtk::TreeView* GetCabinetsTree() const { return m_pCabinetsTree; }
  const Glib::RefPtr<Gtk::TreeStore>& GetFavoritesStore() const { return m_favoritesStore; }
  CQV_HistoryPage* GetHistoryPage() const { return m_pHistoryPage.get(); }
  // 1 while the main window is in full screen, else 0.
  int IsFullScreen() const { return m_nFullScreen; }
  // The next link of the command chain after the desktop (the cabinet controller), or null.
  CommandTarget* GetNextCommandTarget() const { return m_pNextCommandTarget; }
  // The index of the side bar's current page, -1 for none.
  int GetCurrentSideBarPage() const { return m_nCurrentSideBarPage; }

  // What the desktop keeps between runs: the values of the "Desktop" value that are the
  // desktop's own (library open, Sections-queue size, zoom, ...) live here and nowhere else.
  const CQV_DesktopState& State() const { return m_state; }
  // What the settings sheet writes of the desktop's own values (they are saved after it): the
  // library-tree navigation mode, the script-error notice switch and the content of new popup
  // windows, and the zoom defaults of new views (the factor brought into range).
  void SetTreeNavigationMode(int32_t mode) { m_state.treeNavigationMode = mode; }
  void SetPageSwitches(int32_t script_error_notice, int32_t new_popup_content);
  void SetZoomDefaults(int32_t zoom_factor, int32_t use_previous_zoom);
  // Runs the settings sheet, then saves the desktop state.
  void ShowSettings();

 private:
  CQV_App* m_pApp = nullptr;
  CQV_MainFrame* m_pMainFrame = nullptr;
  CWnd_DesktopChildFrame* m_pChildFrame = nullptr;
  std::unique_ptr<CCtrlTab2DEx> m_pTabControl;
  std::unique_ptr<CQV_Images> m_pImages;
  // Children of the desktop in the object tree. The desktop deletes them itself (DeleteObjects),
  // in the order their objects depend on each other, before the tree would; deleting one takes
  // it out of the tree.
  std::unique_ptr<CQVO_Library> m_pLibrary;
  std::unique_ptr<CQVO_LinkManager> m_pLinkManager;
  std::unique_ptr<CQVO_SkinManager> m_pSkinManager;
  std::unique_ptr<CQV_WebOptions> m_pOptions;
  std::unique_ptr<CQV_CabinetController> m_pCabinetController;
  CXBCGPStatusBar* m_pStatusBar = nullptr;
  CXBCGPToolbarComboBoxButton_Address* m_pAddressCombo = nullptr;
  std::unique_ptr<CQV_URLHistory> m_pUrlHistory;
  // The toolbars, the run-time menus, the update-UI answers and the Favorites.
  std::unique_ptr<CQV_CommandManager> m_pCommandManager;
  // The popup browser windows; registered with the application for its close query.
  std::unique_ptr<CQV_PopupManager> m_pPopupManager;
  // The side bar once its pages are made at the first Library load (the main frame owns it),
  // and the trees on its pages, which belong to the side bar.
  CQV_SideBar* m_pSideBar = nullptr;
  Gtk::TreeView* m_pFavoritesTree = nullptr;
  Gtk::TreeView* m_pCabinetsTree = nullptr;
  Glib::RefPtr<Gtk::TreeStore> m_favoritesStore;
  // The History page; its window is shown on the side bar's History page.
  std::unique_ptr<CQV_HistoryPage> m_pHistoryPage;
  // Set while the program itself selects rows of the Cabinets tree.
  bool m_bTreeSyncing = false;
  CImageList m_smallSystemImages;
  CImageList m_largeSystemImages;
  int m_nUrlHistorySize = 30;
  int m_bSideBarPagesPending = 1;
  int m_nFullScreen = 0;
  std::array<std::array<int, 8>, 2> m_barLayouts{};
  int m_nSecurityZone = -2;

  // The next link of the command chain after the desktop: the cabinet controller, set when the
  // controller is made. Not owned.
  CommandTarget* m_pNextCommandTarget = nullptr;

  // The index of the side bar's current page (-1 none); the side bar keeps it once it exists.
  int m_nCurrentSideBarPage = -1;

  // Whether the options' new-Page-Tab switch of a single-bit new-page cause is on.
  bool NewPageTabSwitchOn(unsigned cause) const;
  // Points the state at the live options record and the cabinet controller's block.
  void BindStateRecords();
  // Releases what CreateDesktopObjects made, in the one order they depend on each other.
  void ReleaseDesktopObjects();
  void OnAddressSyncTimer();
  // The desktop's command table (see desktop.cpp), and the hand-over to the next link.
  using CommandRow = CommandTableRow<CQVO_Desktop>;
  static const CommandRow kCommandTable[];
  bool PassCommandOn(unsigned id, int source);
  void CreateSideBarPages();
  // Sends the current page to the home page once it has a view (see OnLibraryLoaded).
  void GoHomeWhenShown();
  bool m_bGoHomePending = false;
  void ClearCabinetsTree();
  // Moves to the next (+1) or previous (-1) Page-Tab of the current Section, round the end.
  bool SwitchPageTab(int step);
  // Installs (and takes back) the desktop's zoom defaults and script-error switch, which every
  // web view reads, and the receiver of the downloads' reports.
  void ConnectViewSettings();
  void DisconnectViewSettings();
  bool m_bViewSettingsConnected = false;
  // Shows the downloads that run in the status bar's progress pane and tells the user where a
  // finished one went or why one failed.
  void OnDownloadReport(const DownloadReport& report);
  void ShowProgressPane(long position, long maximum, bool with_text);
  std::map<std::uint64_t, double> m_downloads;  // Running downloads and their part done.
  std::unique_ptr<Gtk::MessageDialog> m_pDownloadNotice;

  CQV_DesktopState m_state;
  // The library-open flag the next start reads, while it is not the flag of what is shown
  // (KeepLibraryOpenFlagForNextStart); -1 otherwise.
  int32_t m_nLibraryOpenAtNextStart = -1;

  unsigned m_nAddressSyncTimer = 0;
  TimerSet timers_;
};

// The desktop while it exists, else null.
extern CQVO_Desktop* TheDesktop;

// The commands of the desktop's own keys (Ctrl or Ctrl+Shift with a letter, the keypad's zoom
// keys), in the order of its key table.
std::vector<unsigned> DesktopKeyCommands();

// Program-wide switches kept in the desktop state (0 while there is no desktop): every web view
// reports script errors, and what a new popup window shows first (1 the home page, anything
// else a blank page).
int ScriptErrorNoticeSwitch();
int NewPopupContentSwitch();
