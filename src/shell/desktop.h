#pragma once

// The desktop singleton: the root of the program's object tree, owner of the long-lived
// objects, keeper of the desktop state, and the desktop's behaviour while the program runs
// (its commands and keys, the window title, the status-bar panes, full screen, and loading,
// unloading and closing Libraries for the application).

#include <gdk/gdk.h>

#include <array>
#include <memory>
#include <string>

#include "cabinet/cabinet_host.h"
#include "cabinet/ctrl_tab_2d.h"
#include "library/base_object.h"
#include "library/object_uid.h"
#include "platform/commands.h"
#include "platform/image_lists.h"
#include "platform/main_loop.h"
#include "shell/desktop_state.h"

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

// Where the desktop state lives.
inline constexpr const char* kOptionsKeyPath = "Software\\Corvanta\\Brenvo\\Options";
inline constexpr const char* kDesktopValueName = "Desktop";

class CQVO_Desktop : public CQVO_BaseObject, public CabinetHost {
 public:
  // Status-bar indicators, in pane order.
  static constexpr unsigned kIndicators[] = {103, 0, 104, 106, 105, 107};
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
  void DeleteObjects();

  bool IsClosing() const override;
  static ObjectUid GetDefaultImageId(const CQVO_BaseObject* object);
  CQVO_Book* FindCabinetByUid(const ObjectUid& uid, bool first) const;
  void SetSectionsQueueSize(int size);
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
  void StartAddressSync() override;
  void UpdateTitle(const char* page_title) override;
  void SetSecureIcon(bool on) override;
  void SetBusyAnimation(bool on) override;
  void SetSecurityZone(int zone) override;
  // The rest of what the cabinet controller asks of its host.
  void SetStatusText(const std::string& text) override;
  void SetProgress(long position, long maximum) override;
  bool IsLibraryLoaded() const override { return m_bLibraryOpen != 0; }
  int SectionsQueueSize() const override { return m_nSectionsQueueSize; }
  CQVO_Library* GetLibrary() const override { return m_pLibrary; }
  void ShowWarning(const std::string& text) override;
  void ToggleFullScreen();
  bool OpenLibrary(const std::string& path, CQV_ProgressSink* sink);
  void UnloadLibrary(CQV_ProgressSink* sink);
  void CloseLibrary();
  void OnLibraryLoaded();

  // ---- members ----
  CQV_App* m_pApp = nullptr;
  CQV_MainFrame* m_pMainFrame = nullptr;
  CWnd_DesktopChildFrame* m_pChildFrame = nullptr;
  std::unique_ptr<CCtrlTab2DEx> m_pTabControl;
  std::unique_ptr<CQV_Images> m_pImages;
  CQVO_Library* m_pLibrary = nullptr;          // a child of the desktop, deleted by DeleteObjects
  CQVO_LinkManager* m_pLinkManager = nullptr;  // likewise
  CQVO_SkinManager* m_pSkinManager = nullptr;  // likewise
  std::unique_ptr<CQV_WebOptions> m_pOptions;
  std::unique_ptr<CQV_CabinetController> m_pCabinetController;
  CXBCGPStatusBar* m_pStatusBar = nullptr;
  CXBCGPToolbarComboBoxButton_Address* m_pAddressCombo = nullptr;
  std::unique_ptr<CQV_URLHistory> m_pUrlHistory;
  CImageList m_smallSystemImages;
  CImageList m_largeSystemImages;
  int m_nUrlHistorySize = 30;
  int m_bLibraryOpen = 0;
  int m_bSideBarPagesPending = 1;
  std::string m_strStoredText;
  int m_nSectionsQueueSize = 10;
  int m_nTreeNavigationMode = 1;
  int m_nActiveSideBarPage = -1;
  int m_nZoomFactor = 100;
  int m_bUsePreviousZoom = 0;
  int m_nFullScreen = 0;
  std::array<std::array<int, 8>, 2> m_barLayouts{};
  int m_nSecurityZone = -2;
  // The saved block of the cabinet view, kept whole until the cabinet controller owns it.
  CQV_CabinetViewState m_cabinetViewState;

  // The next link of the command chain after the desktop, where the cabinet controller's
  // commands join. Not owned.
  CommandTarget* m_pNextCommandTarget = nullptr;

  // The index of the side bar's current page (-1 none); the side bar keeps it once it exists.
  int m_nCurrentSideBarPage = -1;

 private:
  // Whether the options' new-Page-Tab switch of a single-bit new-page cause is on.
  bool NewPageTabSwitchOn(unsigned cause) const;
  // The cabinet view's saved block and the cabinet controller's switches, both ways.
  void ApplyCabinetViewState();
  void CaptureCabinetViewState();
  void OnAddressSyncTimer();
  void UpdateViewCheckMark(CCmdUI& ui);

  unsigned m_nAddressSyncTimer = 0;
  TimerSet timers_;
};

// The desktop while it exists, else null.
extern CQVO_Desktop* TheDesktop;

// The desktop's skin manager, or null.
CQVO_SkinManager* GetSkinManager();

// Program-wide switches kept in the desktop state: every web view reports script errors, and
// what a new popup window shows first (1 the home page, anything else a blank page).
extern int ScriptErrorNoticeSwitch;
extern int NewPopupContentSwitch;
