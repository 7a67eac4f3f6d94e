#pragma once

// The view logic of the workspace: shows one Cabinet of the open Library at a time in the main
// two-row tab control (its Drawers as the outer row, the current Drawer's Sections as the inner
// row), gives every Section tab a Section runtime, creates a Section's windows the first time it
// becomes current, lends the one Page-Tab bar to the current Section, keeps the queue of recently
// used Sections, and relays the current Page-Tab's state to the desktop.

#include <gdkmm/pixbuf.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "cabinet/cabinet_host.h"
#include "cabinet/cabinet_view_state.h"
#include "cabinet/ctrl_tab_2d.h"
#include "cabinet/page_queue.h"
#include "cabinet/section_pages.h"
#include "cabinet/tab_bar.h"
#include "library/object_uid.h"
#include "platform/commands.h"

class CQVO_BaseObject;
class CQVO_Book;
class CQVO_Chapter;
class CQVO_Page;

inline constexpr int kMaxDrawerTabs = 30;
inline constexpr int kMaxSectionTabs = 30;

class CQV_CabinetController : public CQV_SectionOwner, public CommandTarget {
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
  // The controller's link, after the desktop's: a command it does not take goes on to the
  // current Section's current view.
  bool OnCommand(unsigned id, int source) override;

  // ---- the saved block ----
  // The controller's part of the desktop state, read and written in place.
  CQV_CabinetViewState& ViewState() { return view_state_; }
  const CQV_CabinetViewState& ViewState() const { return view_state_; }
  // Brings the block's saved place up to date: the shown Cabinet's position in the Library and
  // the current Drawer and Section. A run that shows no Cabinet keeps the place it read, so a
  // start that failed does not lose the user's place.
  void CaptureViewState();
  // The switches of the two tab rows and of the Page-Tab bar, as full screen sets them.
  void SetRowSwitches(int drawer_row_visible, int section_row_visible, int page_tabs_shown);

  // ---- CQV_SectionOwner ----
  bool PageTabsEnabled() const override { return view_state_.pageTabsEnabled != 0; }
  bool PageTabsShown() const override { return view_state_.pageTabsShown != 0; }
  int TargetedPageTab() const override { return targeted_page_tab; }
  void SetTargetedPageTab(int index) override { targeted_page_tab = index; }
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
  void ShowPageTabMenu(CQV_SectionPages* section, int index, int x, int y) override;
  bool ChoosePageTabsToClose(CQV_SectionPages* section, const PageTabList& pages) override;

  // The two-row control's owner callback.
  static int OnTabEvent(void* user, CCtrlTab2DEx* control, int code, int a, int b, uint32_t c);
  // The Page-Tab bar's image functions.
  static void GetPageTabImageSize(CCtrlTabEx* wnd, void* user, int key, int large, int* cx,
                                  int* cy);
  static void DrawPageTabImage(CCtrlTabEx* wnd, void* user, intptr_t key, Canvas& dc, int x, int y,
                               unsigned enabled, int large);

  // Targets of the context menus and mouse shortcuts.
  int targeted_page_tab = -1;
  int clicked_drawer = -1;
  int clicked_section = -1;

 private:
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
};
