#pragma once

// The view logic of the workspace: shows one Cabinet of the open Library at a time in the main
// two-row tab control (its Drawers as the outer row, the current Drawer's Sections as the inner
// row), gives every Section tab a Section runtime, creates a Section's windows the first time it
// becomes current, lends the one Page-Tab bar to the current Section, keeps the queue of recently
// used Sections, and relays the current Page-Tab's state to the desktop.

#include <gdkmm/pixbuf.h>
#include <gtkmm/menu.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "cabinet/cabinet_host.h"
#include "cabinet/cabinet_view_state.h"
#include "cabinet/ctrl_tab_2d.h"
#include "cabinet/drop_target.h"
#include "cabinet/page_queue.h"
#include "cabinet/section_pages.h"
#include "cabinet/tab_bar.h"
#include "library/object_uid.h"
#include "platform/byte_archive.h"
#include "platform/commands.h"
#include "platform/main_loop.h"

class CQVO_BaseObject;
class CQVO_Book;
class CQVO_Chapter;
class CQVO_Page;

inline constexpr int kMaxDrawerTabs = 30;
inline constexpr int kMaxSectionTabs = 30;

class CQV_CabinetController : public CQV_SectionOwner,
                              public CommandTarget,
                              public CQV_TabDropHandler,
                              public CCtrlTab2DOwner,
                              public TabImagePainter {
 public:
  static constexpr std::array<COLORREF, 12> kColorCycle = {0xE6AF94, 0x75DBFF, 0x9FCDBD, 0x9F9EF0,
                                                           0xE1A6BA, 0xB4BF9A, 0x83B6F7, 0xBBA4D5,
                                                           0xF0CAA6, 0xA0A0FF, 0x00C0FF, 0xFF97C0};
  static constexpr int kInitialSectionQueueLimit = 50;

  CQV_CabinetController();
  ~CQV_CabinetController() override;
  CQV_CabinetController(const CQV_CabinetController&) = delete;
  CQV_CabinetController& operator=(const CQV_CabinetController&) = delete;

  // Takes the two-row control (owned by the caller), becomes its owner callback, creates the
  // Section queue and the Page-Tab bar, which waits in `main_frame` while no Section holds it.
  // On failure frees only what it created.
  bool Attach(CabinetHost* host, CCtrlTab2DEx* control, Gtk::Container* main_frame);

  // ---- showing and selecting ----
  // The Drawer and Section to show first, read from the saved state before a Library loads.
  void SetSavedSelection(int drawer, int section) {
    current_drawer_ = drawer;
    current_section_ = section;
  }
  void ShowSavedCabinet();
  bool ShowCabinet(CQVO_Book* cabinet, int drawer, int section);
  bool ShowObject(CQVO_BaseObject* object);
  bool SelectTab(int drawer, int section, bool stay_in_drawer);
  void EnableTabEvents(bool on);
  // While held, selecting a Section makes no windows for it; when the hold ends, the Section
  // that is current then gets its windows and loads its link. The program holds them while it
  // starts, so that its window appears before the first web view is made: that view takes
  // longer to make than everything else the start does.
  void HoldSectionWindows(bool hold);
  bool SectionWindowsHeld() const { return windows_held_; }
  void ClearTabs();
  void DetachCabinet();
  void DetachAll();

  // ---- queries ----
  CQVO_Page* GetCurrentSection() const;
  CQVO_Chapter* GetCurrentDrawer() const;
  // The current Section's current address and an icon for it (null without a current view).
  std::string GetCurrentAddress(Glib::RefPtr<Gdk::Pixbuf>* icon) const;
  bool IsCurrentPageBlank() const;
  void NavigateCurrent(const std::string& address);
  // The runtime of a Section tab, for use within the caller's own call: whoever keeps it across
  // a call that may release it holds a SectionRef (RefAt).
  CQV_SectionPages* SectionAt(int drawer, int section) const;
  SectionRef RefAt(int drawer, int section) const;
  // (-1, -1) when the Section is not one of the shown Cabinet's.
  bool FindSection(const CQV_SectionPages* section, int* drawer, int* index) const;
  CQV_SectionPages* CurrentSectionPages() const { return current_pages_.lock().get(); }
  CQV_SectionPages* BarHolder() const { return bar_holder_.lock().get(); }
  CCtrlWEBBar* Bar() const { return bar_.get(); }
  CQV_ActiveSectionsQueue* SectionQueue() const { return queue_.get(); }
  CQVO_Book* ShownCabinet() const { return shown_; }
  int CurrentDrawerIndex() const { return current_drawer_; }
  int CurrentSectionIndex() const { return current_section_; }
  CCtrlTab2DEx* Control() const { return control_; }

  // ---- options and appearance ----
  void ApplyPageTabOptions();
  void ResetTabColors();
  // The next colour of a cycle index (which it advances, wrapping after the last colour).
  static COLORREF NextCycleColor(int& index);

  // ---- the command chain ----
  // The controller's link, after the desktop's: the Cabinet, Drawer, Section and Page-Tab
  // commands are its own; a command it does not take goes on to the current Section's current
  // view.
  bool OnCommand(unsigned id, int source) override;
  // The states of the same commands; the browser commands are asked of the current view.
  bool OnUpdateCommandUI(CCmdUI& ui) override;

  // ---- run-time menus ----
  // Each fill empties the menu and lists what is there now; filling never runs a command, only
  // choosing an item does. Names are shown as plain text.
  void FillCabinetsMenu(Gtk::Menu& menu);
  void FillDrawersMenu(Gtk::Menu& menu, int cabinet_index);
  void FillSectionsMenu(Gtk::Menu& menu, int drawer_index);
  void FillPageTabsMenu(Gtk::Menu& menu);
  void FillEncodingMenu(Gtk::Menu& menu);
  void FillTravelMenu(Gtk::Menu& menu, bool back);
  // Fills the run-time menu of `placeholder` when it is one of the controller's (Cabinets,
  // Drawers of a Cabinet, Sections of a Drawer, Page-Tabs, encodings, back and forward
  // history); false for any other placeholder.
  bool FillRuntimeMenu(Gtk::Menu& menu, unsigned placeholder);
  // The Cabinet whose Drawers the Drawers menu listed last, while its menu is open.
  CQVO_Book* MenuCabinet() const;

  // ---- context menus and mouse shortcuts ----
  // The tab-row menu at a point of the two-row control (in its own coordinates); false when
  // the point is not on the control's rows or page.
  bool OnTabContextMenu(CCtrlTab2DEx* control, int x, int y);
  // The Page-Tab menu over Page-Tab `index` of `section` (-1 for none), at a point of the
  // bar's tab row.
  void ShowPageTabMenu(CQV_SectionPages* section, int index, int x, int y) override;
  // The menus last shown, while they exist (for their owner and for tests).
  Gtk::Menu* TabRowMenu() const { return tab_row_menu_.get(); }
  Gtk::Menu* PageTabMenu() const { return page_tab_menu_.get(); }
  // A button event of the Page-Tab bar's tab row; true swallows it. The shortcut's command is
  // posted and runs once the click is over.
  bool OnTabMouse(GdkEventButton* event);

  // ---- targets ----
  // A Page-Tab target names its Section and its Page-Tab, never a bare position: once that
  // Page-Tab is gone the commands that would act on it do nothing. Targets last until the
  // command they were set for has run, the menu that set them closed without a command, or
  // another Section or Cabinet became current.
  void SetTargetedPageTab(CQV_SectionPages* section, int index) override;
  int TargetedPageTab(const CQV_SectionPages* section) const override;
  // The tab-row menu's target: a Drawer tab, or a Section tab (with its Drawer).
  void SetClickedTab(int drawer, int section);
  void ForgetTargets();
  // The Drawer and Section the tab-row commands act on now: the clicked ones, else the current
  // ones; false when the clicked one has gone.
  bool ClickedDrawer(int* drawer) const;
  bool ClickedSection(int* drawer, int* section) const;

  // ---- closing ----
  void CloseAllSectionsInCabinet(bool select_first, bool confirm);
  // Every Section but the current one closes its windows.
  void CloseOtherSections(bool confirm);
  // The loop of both: every Section of the shown Cabinet with windows closes them, but the
  // current one, which closes all its Page-Tabs but the first, or is left alone when
  // `keep_current` is set. False when there was nothing shown or the user said no.
  bool CloseCabinetSections(bool keep_current, bool confirm);
  void CloseSections(int drawer, int section);
  bool CloseSection(CQV_SectionPages* section);
  // Whether CloseSection would close `section`: it has windows, and when it is the current
  // Section another one can become current in its place.
  bool CanCloseSection(CQV_SectionPages* section) const;
  void CloseAllPageTabs(bool current_drawer_only, bool confirm);
  // The Page-Tab command's close of the targeted (else current) Page-Tab, with its question.
  void CloseTargetedPageTab();

  // Opens the list of the shown Cabinet's Sections that have windows and closes those the user
  // checks there.
  void ShowSectionTabsList();
  // Closes `sections` (those still open) so that none of them is left current: the others
  // first, then the current one once an unchosen Section has been made current. The current
  // one stays open when every other Section is among them or cannot be shown.
  void CloseChosenSections(const std::vector<std::weak_ptr<CQV_SectionPages>>& sections);
  // A Yes/No question; "don't show this dialog again" clears `flag`. True for Yes.
  bool AskWithDontShow(const std::string& text, int* flag);

  // ---- drops on the Page-Tab bar ----
  // One rule gives both the feedback and the drop: a new Page-Tab (copy) when Ctrl is held or
  // no Page-Tab is under the point, else the Page-Tab under the point shows the drop (link).
  // A drag made with the right button asks which, with the drop menu, once the drop is over.
  int OnDragEnter(const DragInfo& info, int* effect) override;
  int OnDragLeave() override;
  int OnDragOver(const DragInfo& info, int* effect) override;
  int OnDrop(const DragInfo& info, const DropData& data, int* effect) override;
  std::string DragSourceAddress(Gtk::Widget* source) const override;
  // The drop menu last shown, while it exists.
  Gtk::Menu* DropMenu() const { return drop_menu_.get(); }

  // ---- switches ----
  void EnablePageTabs(bool on);
  // Shows or hides the Page-Tab bar. Only the user's own toggle (`by_toggle`) closes the
  // Page-Tabs when the options ask for that on hiding; full screen never does.
  void ShowPageTabs(bool show, bool by_toggle = false);
  void ShowDrawerTabs(bool show);
  void ShowSectionTabs(bool show);
  // The Page-Tabs of all Sections of the shown Cabinet beyond each Section's Page-Tab 0.
  int CountPageTabs() const;
  int NewPageTab(int position, NewPageTabKind kind, const std::string& address);
  // A Favorites link chosen in a menu or on a toolbar: a new Page-Tab when the options ask for
  // one, else the current Page-Tab shows it.
  void OpenFavorite(const std::string& address);

  // ---- the saved block ----
  // The controller's part of the desktop state, read and written in place.
  CQV_CabinetViewState& ViewState() { return view_state_; }
  const CQV_CabinetViewState& ViewState() const { return view_state_; }
  // Writes the block (after bringing its saved place up to date) and reads it; a read takes
  // the saved Drawer and Section as the place to show after the next Library load.
  void Serialize(ArchiveWriter& archive);
  void Serialize(ArchiveReader& archive);
  // Brings the block's saved place up to date: the shown Cabinet's position in the Library and
  // the current Drawer and Section. A run that shows no Cabinet keeps the place it read, so a
  // start that failed does not lose the user's place.
  void CaptureViewState();
  // The switches of the two tab rows and of the Page-Tab bar, as full screen sets them.
  void SetRowSwitches(int drawer_row_visible, int section_row_visible, int page_tabs_shown);

  // ---- CQV_SectionOwner ----
  bool PageTabsEnabled() const override { return view_state_.pageTabsEnabled != 0; }
  bool PageTabsShown() const override { return view_state_.pageTabsShown != 0; }
  bool IsCurrentSection(const CQV_SectionPages* section) const override {
    return section && section == CurrentSectionPages();
  }
  bool IsClosing() const override;
  void RelayAddress(CQV_SectionPages* section, const std::string& address) override;
  void RelayTitle(CQV_SectionPages* section, const std::string& title) override;
  void RelayStatusText(CQV_SectionPages* section, const std::string& text) override;
  void RelayProgress(CQV_SectionPages* section, long progress, long maximum) override;
  void RelayBusy(CQV_SectionPages* section, bool busy) override;
  void RelaySecure(CQV_SectionPages* section, bool secure) override;
  void RelayZone(CQV_SectionPages* section, int zone) override;
  void ForgetSection(CQV_SectionPages* section) override;
  void RefreshTitle() override;
  void StartAddressSync() override;
  void DetachBarFrom(CQV_SectionPages* section) override;
  void ShowWarning(const std::string& text) override;
  bool AskQuestion(const std::string& text, bool* dont_show) override;
  bool ChoosePageTabsToClose(CQV_SectionPages* section, const PageTabList& pages) override;

  // The two-row control's events.
  int OnTabEvent(CCtrlTab2DEx& control, Tab2DEvent event, int drawer, int section,
                 Point point) override;
  // The Page-Tab bar's images: each Page-Tab's page icon.
  void GetPageTabImageSize(CCtrlTabEx& row, intptr_t key, bool large, int* cx, int* cy) override;
  void DrawPageTabImage(CCtrlTabEx& row, intptr_t key, Canvas& dc, int x, int y, unsigned enabled,
                        int large) override;

 private:
  // A command of the controller, or a run of them: what it does, and whether it is enabled and
  // checked now. `acts_on_library` marks the commands that show, close or switch the Library's
  // Cabinets, Drawers, Sections and Page-Tabs: while a Library loads or unloads, or a Cabinet is
  // being shown, the objects they would act on are about to go, so they are refused then and
  // shown greyed.
  struct CommandRow {
    struct State {
      bool enabled;
      int check;
    };
    unsigned first, last;
    bool acts_on_library;
    void (*run)(CQV_CabinetController& c, unsigned id, int source);
    State (*state)(const CQV_CabinetController& c, unsigned id);
  };
  // The controller's own commands: one table, so that a command's action and its state are
  // written side by side, with the functions its rows name (see cabinet_commands.cpp).
  struct Cmd;
  // Fills a menu of the current page through `fill` with the current view, or shows it "Empty"
  // when no page is current.
  void FillFromCurrentView(Gtk::Menu& menu, const std::function<void(CQV_WEBView&)>& fill);
  // A Page-Tab chosen by the Page-Tab menu or a mouse shortcut.
  struct PageTabTarget {
    bool set = false;
    std::weak_ptr<CQV_SectionPages> section;
    uint64_t entry = 0;  // 0: the bar beside the tabs, no Page-Tab
  };
  // The tab under the tab-row menu.
  struct TabRowTarget {
    bool set = false;
    ObjectUid drawer;
    bool has_section = false;  // false for a Drawer tab
    std::weak_ptr<CQV_SectionPages> section;
  };
  // The Page-Tab a Page-Tab command acts on: the target when one is set (-1 when it is gone or
  // belongs to another Section), else the current Page-Tab; -1 without a current Section.
  int CommandPageTab() const;
  bool PageTabTargetGone() const;
  // Clears targets once the menu that set them has closed, unless a newer menu set them since.
  void ForgetTargetsLater();
  void ShowPopup(std::unique_ptr<Gtk::Menu>& slot, std::unique_ptr<Gtk::Menu> menu,
                 Gtk::Widget& widget, int x, int y);
  void HookRuntimeMenus(Gtk::Menu& menu);
  void PostTabCommand(unsigned id, int index);
  bool RunShortcut(int action, int x, int y, bool act);
  CQVO_Library* Library() const;
  bool LibraryLoaded() const;
  // Whether a Library is loading or unloading, or a Cabinet is being shown.
  bool LibraryChanging() const;
  int CabinetIndexOf(const CQVO_Book* cabinet) const;
  // The effect of a drag at its point and the Page-Tab under it (-1 for none).
  int DropEffectAt(const DragInfo& info, int* tab) const;
  void ShowDropMenu(const DragInfo& info, int tab, uint64_t entry, const DropData& data);
  // Shows a drop in a new Page-Tab (copy) or in Page-Tab `entry`, else the current one (link),
  // of `section` while it still holds the bar.
  void RunDrop(int effect, const std::weak_ptr<CQV_SectionPages>& section, uint64_t entry,
               const DropData& data);

  int OnDrawerChanging(int a);
  void OnDrawerChanged(int a);
  int OnSectionChanging(int a, int b);
  void OnSectionChanged(int a, int b);
  bool EnsureWindows(int a, int b);
  bool LoadLink(int a, int b);
  void AttachBarTo(CQV_SectionPages* section);
  void DetachBar();
  void FillTabs();
  bool InsertDrawerTab(int index, CQVO_Chapter* drawer);
  CQV_SectionPages* InsertSectionTab(int drawer, int position, CQVO_Page* section);
  void ReleaseAllSections(bool close_windows);
  void SetControlEnabled(bool on);
  int SectionCountOf(int drawer) const;
  // The Section that becomes current when the current one closes.
  void SuccessorOfCurrent(int* drawer, int* section) const;
  bool IsCurrentCaller(const CQV_SectionPages* section) const {
    return section && section == CurrentSectionPages();
  }

  CabinetHost* host_ = nullptr;
  CabinetHost default_host_;
  CQV_CabinetViewState view_state_;
  CCtrlTab2DEx* control_ = nullptr;
  Gtk::Container* main_frame_ = nullptr;
  ObjectUid shown_uid_{};
  CQVO_Book* shown_ = nullptr;
  // The runtimes of the shown Cabinet's Section tabs, by the key each tab keeps as its data.
  // Keys are never used twice in a run, so a stale key finds nothing.
  std::unordered_map<intptr_t, SectionRef> sections_;
  intptr_t next_section_key_ = 1;
  // The current Section and the one that holds the Page-Tab bar: borrowed from the table.
  std::weak_ptr<CQV_SectionPages> current_pages_;
  int current_drawer_ = -1;
  int current_section_ = -1;
  std::unique_ptr<CQV_ActiveSectionsQueue> queue_;
  int tab_events_off_ = 0;
  int refilling_ = 0;
  int busy_ = 0;
  bool windows_held_ = false;
  int drawer_color_ = -1;
  int section_color_ = -1;
  std::unique_ptr<CCtrlWEBBar> bar_;
  std::weak_ptr<CQV_SectionPages> bar_holder_;
  PageTabTarget page_target_;
  TabRowTarget row_target_;
  unsigned target_serial_ = 0;
  // The Cabinet the Drawers menu listed, by its id: it is looked up in the Library each time,
  // so a Cabinet unloaded meanwhile is simply not found.
  ObjectUid menu_cabinet_{};
  std::unique_ptr<Gtk::Menu> tab_row_menu_;
  std::unique_ptr<Gtk::Menu> page_tab_menu_;
  std::unique_ptr<Gtk::Menu> drop_menu_;
  // Which half of a Ctrl+right click is swallowed: set by a handled press.
  bool swallow_right_release_ = false;
  Lifeline lifeline_;
};
