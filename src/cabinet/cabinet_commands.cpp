// The command side of the cabinet controller: its commands and their states, the run-time menus
// of Cabinets, Drawers, Sections and Page-Tabs, the two context menus of the workspace, the
// Page-Tab mouse shortcuts, closing Sections and Page-Tabs with their questions, the switches of
// the tab rows and the Page-Tab bar, and the saved block.

#include <glib.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menuitem.h>

#include <algorithm>

#include "browser/favorites_folder.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/web_options.h"
#include "library/book.h"
#include "library/chapter.h"
#include "library/library.h"
#include "library/page.h"
#include "platform/command_bars.h"
#include "platform/drawing.h"
#include "platform/string_table.h"
#include "platform/text_helpers.h"
#include "res/command_ids.h"
#include "res/string_ids.h"
#include "res/tab_menus.h"

namespace {

// Names of Library objects and page titles are cut to this many characters (never bytes, so no
// character is split) before they go into a menu or a question.
constexpr std::size_t kMaxNameChars = 259;

// Outside text made fit to show: valid UTF-8, cut by characters. It is only ever inserted as an
// argument or as a label of its own, never used as markup or as a format.
std::string PlainName(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = Utf8Prefix(valid ? valid : "", kMaxNameChars);
  g_free(valid);
  return out;
}

// A menu label showing `text` literally: no character of it becomes a mnemonic.
std::string MenuLabel(std::string_view text) { return EscapeMenuAmpersands(PlainName(text)); }

// The placements of a tab row, in the order of its six commands.
constexpr int kRowPlaces[6] = {1, 3, 0, 2, 5, 4};

int DrawerPlaceIndex(unsigned id) {
  if (id >= ID_DRAWER_TABS_TOP && id <= ID_DRAWER_TABS_LEFT_VERTICAL)
    return static_cast<int>(id - ID_DRAWER_TABS_TOP);
  return -1;
}

int SectionPlaceIndex(unsigned id) {
  if (id >= ID_SECTION_TABS_TOP && id <= ID_SECTION_TABS_RIGHT_VERTICAL)
    return static_cast<int>(id - ID_SECTION_TABS_TOP);
  if (id == ID_SECTION_TABS_LEFT_VERTICAL) return 5;
  return -1;
}

// Whether Page-Tabs are on and the current Section has its windows, where new Page-Tabs open and
// the current Section's close.
bool PageTabsOpenHere(const CQV_CabinetController& c) {
  const CQV_SectionPages* current = c.CurrentSectionPages();
  return c.PageTabsEnabled() && current && current->HasWindows();
}

// Whether the Drawers and Sections menus list the shown Cabinet's (no other Cabinet's Drawers
// menu is open).
bool MenuOnShownCabinet(const CQV_CabinetController& c) {
  const CQVO_Book* cabinet = c.MenuCabinet();
  return !cabinet || cabinet == c.ShownCabinet();
}

// A disabled item that only says something (no command).
void AppendNote(Gtk::Menu& menu, const std::string& text) {
  auto* item = Gtk::manage(new Gtk::MenuItem(text, false));
  item->set_sensitive(false);
  item->show();
  menu.append(*item);
}

// Whether the view answers `id` as enabled. A view that does not answer leaves it disabled.
bool ViewEnables(CQV_WEBView* view, unsigned id) {
  if (!view) return false;
  CCmdUI ui(id);
  ui.Enable(false);
  view->OnUpdateCommandUI(ui);
  return ui.enabled();
}

// Appends the item of a Library object (a Cabinet or a Drawer) with `id`, checked when it is the
// shown one, and its submenu: a placeholder until the submenu opens, when `fill` fills it.
void AppendObjectItem(Gtk::Menu& menu, unsigned id, const std::string& name, bool checked,
                      const char* placeholder, std::function<void(Gtk::Menu&)> fill) {
  Gtk::MenuItem* item = AppendCommandItem(menu, id, MenuLabel(name), true);
  if (checked) SetBoundCheck(*item, 1);
  auto* submenu = Gtk::manage(new Gtk::Menu());
  AppendNote(*submenu, placeholder);
  submenu->signal_show().connect([submenu, fill] { fill(*submenu); }, false);
  item->set_submenu(*submenu);
  item->show();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Small helpers

CQVO_Library* CQV_CabinetController::Library() const { return host_->GetLibrary(); }

bool CQV_CabinetController::LibraryLoaded() const {
  return host_->IsLibraryLoaded() && Library() != nullptr;
}

int CQV_CabinetController::CabinetIndexOf(const CQVO_Book* cabinet) const {
  CQVO_Library* library = Library();
  return library && cabinet ? library->IndexOfChild(cabinet) : -1;
}

CQVO_Book* CQV_CabinetController::MenuCabinet() const {
  CQVO_Library* library = Library();
  if (!library || menu_cabinet_.IsZero()) return nullptr;
  return dynamic_cast<CQVO_Book*>(library->FindChildByUid(menu_cabinet_));
}

bool CQV_CabinetController::AskWithDontShow(const std::string& text, int* flag) {
  bool dont_show = false;
  const bool yes = host_->AskQuestion(text, &dont_show);
  if (dont_show && flag) *flag = 0;
  return yes;
}

// ---------------------------------------------------------------------------------------------
// Targets

void CQV_CabinetController::SetTargetedPageTab(CQV_SectionPages* section, int index) {
  ++target_serial_;
  page_target_ = PageTabTarget{};
  if (!section) return;
  page_target_.set = true;
  page_target_.section = section->weak_from_this();
  if (index >= 0 && index < section->PageTabCount())
    page_target_.entry = section->PageTabs()[index]->id;
}

int CQV_CabinetController::TargetedPageTab(const CQV_SectionPages* section) const {
  if (!page_target_.set || page_target_.entry == 0) return -1;
  SectionRef owner = page_target_.section.lock();
  if (!owner || owner.get() != section) return -1;
  const PageTabList& pages = owner->PageTabs();
  for (int i = static_cast<int>(pages.size()) - 1; i >= 0; --i)
    if (pages[i]->id == page_target_.entry) return i;
  return -1;
}

bool CQV_CabinetController::PageTabTargetGone() const {
  if (!page_target_.set) return false;
  SectionRef owner = page_target_.section.lock();
  if (!owner || owner.get() != CurrentSectionPages()) return true;
  return page_target_.entry != 0 && TargetedPageTab(owner.get()) < 0;
}

int CQV_CabinetController::CommandPageTab() const {
  CQV_SectionPages* current = CurrentSectionPages();
  if (!current) return -1;
  if (page_target_.set && page_target_.entry != 0) return TargetedPageTab(current);
  if (PageTabTargetGone()) return -1;
  return current->CurrentIndex();
}

void CQV_CabinetController::SetClickedTab(int drawer, int section) {
  ++target_serial_;
  row_target_ = TabRowTarget{};
  if (!shown_ || drawer < 0) return;
  CQVO_BaseObject* object = shown_->GetChildAt(drawer);
  if (!object) return;
  row_target_.set = true;
  row_target_.drawer = object->GetUid();
  if (section >= 0) {
    row_target_.has_section = true;
    row_target_.section = RefAt(drawer, section);
  }
}

bool CQV_CabinetController::ClickedDrawer(int* drawer) const {
  *drawer = current_drawer_;
  if (!row_target_.set) return true;
  if (!shown_) return false;
  CQVO_BaseObject* object =
      row_target_.drawer.IsZero() ? nullptr : shown_->FindChildByUid(row_target_.drawer);
  *drawer = object ? shown_->IndexOfChild(object) : -1;
  return *drawer >= 0 && *drawer < (control_ ? control_->GetDrawerCount() : 0);
}

bool CQV_CabinetController::ClickedSection(int* drawer, int* section) const {
  *drawer = current_drawer_;
  *section = current_section_;
  if (!row_target_.set) return true;
  // A Drawer tab was clicked: no Section of its own was chosen.
  if (!row_target_.has_section) return true;
  SectionRef pages = row_target_.section.lock();
  return pages && FindSection(pages.get(), drawer, section);
}

void CQV_CabinetController::ForgetTargets() {
  page_target_ = PageTabTarget{};
  row_target_ = TabRowTarget{};
}

void CQV_CabinetController::ForgetTargetsLater() {
  // A chosen item runs its command right after its menu closes; the targets stay for that and
  // go afterwards, unless another menu or shortcut has set new ones meanwhile.
  const unsigned serial = target_serial_;
  PostCall(lifeline_, [this, serial] {
    if (serial == target_serial_) ForgetTargets();
  });
}

// ---------------------------------------------------------------------------------------------
// The command chain

bool CQV_CabinetController::LibraryChanging() const { return busy_ || host_->IsLoadingLibrary(); }

// What the controller's commands do and how they show; the table below puts them together. The
// Page-Tab commands that act on the targeted (else current) Page-Tab forget the target once they
// have run; so do the tab-row commands with the tab-row target.
struct CQV_CabinetController::Cmd {
  using C = CQV_CabinetController;
  using State = CommandRow::State;
  using RunFn = void (*)(C& c, unsigned id, int source);
  using StateFn = State (*)(const C& c, unsigned id);

  // The rows of one id and of a run of ids.
  static constexpr CommandRow One(unsigned id, bool library, RunFn run, StateFn state) {
    return CommandRow{id, id, library, run, state};
  }
  static constexpr CommandRow Run(unsigned first, unsigned last, bool library, RunFn run,
                                  StateFn state) {
    return CommandRow{first, last, library, run, state};
  }
  static const CommandRow kTable[];

  // Closing Sections. Greyed where they would close nothing, as Close Section is: closing every
  // Section leaves the current one open with the Page-Tab of its link, and the list offers only
  // the Sections that can close.
  static void CloseCabinetSections(C& c, unsigned, int) { c.CloseAllSectionsInCabinet(true, true); }
  static void CloseOtherSections(C& c, unsigned, int) { c.CloseOtherSections(true); }
  static void ListSections(C& c, unsigned, int) { c.ShowSectionTabsList(); }
  static State CloseSectionsState(const C& c, unsigned id) {
    const CQV_SectionPages* current = c.CurrentSectionPages();
    bool any = false;
    const int drawers = c.control_ && c.shown_ ? c.control_->GetDrawerCount() : 0;
    for (int d = 0; d < drawers && !any; ++d) {
      for (int s = 0; s < c.SectionCountOf(d) && !any; ++s) {
        CQV_SectionPages* pages = c.SectionAt(d, s);
        if (id == ID_CLOSE_SECTIONS_SHOW_LIST)
          any = c.CanCloseSection(pages);
        else if (pages && pages->HasWindows())
          any = pages != current ||
                (id == ID_CLOSE_ALL_SECTIONS_IN_CABINET && pages->PageTabCount() > 1);
      }
    }
    return State{any, 0};
  }
  static void CloseSection(C& c, unsigned, int) {
    int drawer = -1, section = -1;
    if (c.ClickedSection(&drawer, &section) && drawer == c.current_drawer_)
      c.CloseSections(c.current_drawer_, section);
    c.ForgetTargets();
  }
  static State CloseSectionState(const C& c, unsigned) {
    int drawer = -1, section = -1;
    const bool found = c.ClickedSection(&drawer, &section) && drawer == c.current_drawer_;
    // Greyed when it would close nothing, as for the current Section while it is the only one
    // with windows and nothing could take its place.
    return State{found && c.CanCloseSection(c.SectionAt(drawer, section)), 0};
  }
  static void CloseDrawerSections(C& c, unsigned, int) {
    int drawer = -1;
    if (c.ClickedDrawer(&drawer)) c.CloseSections(drawer, -1);
    c.ForgetTargets();
  }
  static State DrawerSectionsState(const C& c, unsigned) {
    int drawer = -1;
    bool any = false;
    if (c.ClickedDrawer(&drawer))
      for (int s = 0; s < c.SectionCountOf(drawer) && !any; ++s)
        any = c.CanCloseSection(c.SectionAt(drawer, s));
    return State{any, 0};
  }

  // The switches of the tab rows and of the Page-Tabs.
  static void ToggleDrawerRow(C& c, unsigned, int) {
    c.ShowDrawerTabs(!c.view_state_.drawerRowVisible);
  }
  static State DrawerRowState(const C& c, unsigned) {
    const bool loaded = c.LibraryLoaded();
    return State{loaded, loaded && c.view_state_.drawerRowVisible};
  }
  static void ToggleSectionRow(C& c, unsigned, int) {
    c.ShowSectionTabs(!c.view_state_.sectionRowVisible);
  }
  static State SectionRowState(const C& c, unsigned) {
    const bool loaded = c.LibraryLoaded();
    return State{loaded, loaded && c.view_state_.sectionRowVisible};
  }
  static void ToggleBothRows(C& c, unsigned, int) {
    c.ShowDrawerTabs(!c.view_state_.drawerRowVisible);
    c.ShowSectionTabs(c.view_state_.drawerRowVisible != 0);
  }
  static State BothRowsState(const C& c, unsigned) {
    const bool loaded = c.LibraryLoaded();
    return State{loaded,
                 loaded && c.view_state_.drawerRowVisible && c.view_state_.sectionRowVisible};
  }
  static void TogglePageTabs(C& c, unsigned, int) { c.EnablePageTabs(!c.PageTabsEnabled()); }
  static State PageTabsState(const C& c, unsigned) { return State{true, c.PageTabsEnabled()}; }
  static void TogglePageTabBar(C& c, unsigned, int) { c.ShowPageTabs(!c.PageTabsShown(), true); }
  static State PageTabBarState(const C& c, unsigned) {
    const bool tabs_on = c.PageTabsEnabled();
    return State{tabs_on, tabs_on && c.PageTabsShown()};
  }

  // New Page-Tabs open where Page-Tabs are on and the current Section has its windows; a copy
  // of the targeted Page-Tab only while that Page-Tab is still there.
  static void NewBlankTab(C& c, unsigned, int) { c.NewPageTab(-1, NewPageTabKind::kBlank, {}); }
  static void NewHomeTab(C& c, unsigned, int) { c.NewPageTab(-1, NewPageTabKind::kHome, {}); }
  static void NewCopyTab(C& c, unsigned, int) {
    if (!c.PageTabTargetGone()) c.NewPageTab(-1, NewPageTabKind::kCopyOfTargeted, {});
    c.ForgetTargets();
  }
  static State NewTabState(const C& c, unsigned id) {
    return State{PageTabsOpenHere(c) && !(id == ID_NEW_TAB_CURRENT && c.PageTabTargetGone()), 0};
  }

  // The commands of one Page-Tab.
  static void LockTab(C& c, unsigned, int) {
    SectionRef current = c.current_pages_.lock();
    if (current && c.PageTabsEnabled()) {
      const int index = c.CommandPageTab();
      if (index >= 1) current->SetLocked(index, -1);
    }
    c.ForgetTargets();
  }
  static State LockTabState(const C& c, unsigned) {
    const int index = c.PageTabsEnabled() ? c.CommandPageTab() : -1;
    return State{index >= 1, index >= 1 && c.CurrentSectionPages()->PageTabs()[index]->locked};
  }
  static void AddTabFavorite(C& c, unsigned, int source) {
    if (SectionRef current = c.current_pages_.lock())
      if (CQV_WEBView* view = current->ViewAt(c.CommandPageTab()))
        view->OnCommand(ID_WEB_ADD_FAVORITE, source);
    c.ForgetTargets();
  }
  static State AddTabFavoriteState(const C& c, unsigned) {
    // Enabled when the Page-Tab's view can add its page.
    CQV_SectionPages* current = c.CurrentSectionPages();
    CQV_WEBView* view = current ? current->ViewAt(c.CommandPageTab()) : nullptr;
    return State{ViewEnables(view, ID_WEB_ADD_FAVORITE), 0};
  }
  static void CloseTab(C& c, unsigned, int) {
    c.CloseTargetedPageTab();
    c.ForgetTargets();
  }
  static State CloseTabState(const C& c, unsigned) {
    const int index = c.PageTabsEnabled() ? c.CommandPageTab() : -1;
    return State{index >= 1, 0};
  }
  static void ClearTab(C& c, unsigned, int) {
    SectionRef current = c.current_pages_.lock();
    if (current && c.PageTabsEnabled()) {
      const int index = c.CommandPageTab();
      if (index >= 0) current->ClearPageTab(index);
    }
    c.ForgetTargets();
  }
  static State ClearTabState(const C& c, unsigned) {
    const int index = c.PageTabsEnabled() ? c.CommandPageTab() : -1;
    return State{index >= 0 && c.CurrentSectionPages()->ViewAt(index) != nullptr, 0};
  }

  // Closing Page-Tabs: greyed where they would close nothing: Page-Tab 0 never closes, nor, for
  // "Keep Current", the current one. Closing the Page-Tabs of a Drawer or of the Cabinet also
  // closes the other Sections that have windows.
  static void CloseSectionTabs(C& c, unsigned id, int) {
    SectionRef current = c.current_pages_.lock();
    if (current && c.PageTabsEnabled())
      current->CloseAll(id == ID_TAB_CLOSE_ALL_KEEP_CURRENT, id == ID_TAB_CLOSE_SHOW_LIST,
                        id != ID_TAB_CLOSE_SHOW_LIST);
    c.ForgetTargets();
  }
  static void CloseWiderTabs(C& c, unsigned id, int) {
    if (c.PageTabsEnabled()) c.CloseAllPageTabs(id == ID_TAB_CLOSE_ALL_IN_DRAWER, true);
    c.ForgetTargets();
  }
  static State ClosePageTabsState(const C& c, unsigned id) {
    const CQV_SectionPages* current = c.CurrentSectionPages();
    const auto closes_here = [&](const CQV_SectionPages* pages) {
      if (!pages || !pages->HasWindows()) return false;
      if (pages != current) return true;
      const int kept = id == ID_TAB_CLOSE_ALL_KEEP_CURRENT && pages->CurrentIndex() > 0 ? 2 : 1;
      return pages->PageTabCount() > kept;
    };
    if (!c.PageTabsEnabled()) return State{false, 0};
    if (InRange(id, ID_TAB_CLOSE_ALL, ID_TAB_CLOSE_SHOW_LIST))
      return State{closes_here(current), 0};
    bool any = false;
    const int drawers = c.control_ && c.shown_ ? c.control_->GetDrawerCount() : 0;
    for (int d = 0; d < drawers && !any; ++d) {
      if (id == ID_TAB_CLOSE_ALL_IN_DRAWER && d != c.current_drawer_) continue;
      for (int s = 0; s < c.SectionCountOf(d) && !any; ++s) any = closes_here(c.SectionAt(d, s));
    }
    return State{any, 0};
  }

  // The placements of the two tab rows; the place a row lies in now is ticked.
  static void PlaceDrawerRow(C& c, unsigned id, int) {
    if (c.control_) c.control_->SetDrawerPosition(kRowPlaces[DrawerPlaceIndex(id)]);
  }
  static State DrawerPlaceState(const C& c, unsigned id) {
    return State{c.control_ != nullptr && c.LibraryLoaded(),
                 c.control_ && c.control_->GetDrawerPosition() == kRowPlaces[DrawerPlaceIndex(id)]};
  }
  static void PlaceSectionRow(C& c, unsigned id, int) {
    if (c.control_) c.control_->SetSectionPosition(kRowPlaces[SectionPlaceIndex(id)]);
  }
  static State SectionPlaceState(const C& c, unsigned id) {
    return State{
        c.control_ != nullptr && c.LibraryLoaded(),
        c.control_ && c.control_->GetSectionPosition() == kRowPlaces[SectionPlaceIndex(id)]};
  }

  // The entries of the run-time menus: Cabinets, Drawers, Sections, Favorites and Page-Tabs.
  static void ShowCabinet(C& c, unsigned id, int) {
    // Only a Cabinet that is there: any other number leaves the shown Cabinet alone.
    CQVO_Library* library = c.LibraryLoaded() ? c.Library() : nullptr;
    const int n = static_cast<int>(id - ID_CABINET_FIRST);
    if (library && n < library->GetChildCount())
      if (auto* cabinet = dynamic_cast<CQVO_Book*>(library->GetChildAt(n)))
        c.ShowCabinet(cabinet, -1, -1);
  }
  static State CabinetState(const C& c, unsigned id) {
    const bool loaded = c.LibraryLoaded();
    return State{loaded, loaded && c.shown_ &&
                             static_cast<int>(id - ID_CABINET_FIRST) == c.CabinetIndexOf(c.shown_)};
  }
  static void ShowDrawer(C& c, unsigned id, int) {
    const int n = static_cast<int>(id - ID_DRAWER_FIRST);
    CQVO_Book* cabinet = c.MenuCabinet();
    if (cabinet && cabinet != c.shown_) {
      if (n < cabinet->GetChildCount()) c.ShowCabinet(cabinet, n, 0);
    } else if (c.control_ && n < c.control_->GetDrawerCount()) {
      c.control_->SelectDrawer(n);
    }
  }
  static State DrawerState(const C& c, unsigned id) {
    return State{
        true, MenuOnShownCabinet(c) && static_cast<int>(id - ID_DRAWER_FIRST) == c.current_drawer_};
  }
  static void ShowSection(C& c, unsigned id, int) {
    const int number = static_cast<int>(id);
    CQVO_Book* cabinet = c.MenuCabinet();
    int drawer = -1, section = -1;
    if (cabinet && cabinet != c.shown_) {
      if (cabinet->FindSectionByIndex(ID_SECTION_FIRST, number, &drawer, &section))
        c.ShowCabinet(cabinet, drawer, section);
    } else if (c.shown_ &&
               c.shown_->FindSectionByIndex(ID_SECTION_FIRST, number, &drawer, &section) &&
               !(drawer == c.current_drawer_ && section == c.current_section_)) {
      c.SelectTab(drawer, section, false);
    }
  }
  static State SectionState(const C& c, unsigned id) {
    int drawer = -1, section = -1;
    const bool decoded = c.shown_ && c.shown_->FindSectionByIndex(
                                         ID_SECTION_FIRST, static_cast<int>(id), &drawer, &section);
    return State{true, MenuOnShownCabinet(c) && decoded && drawer == c.current_drawer_ &&
                           section == c.current_section_};
  }
  // A Favorites item of a menu: its address as the Favorites folder holds it now. Only an item
  // that leads somewhere is offered, and only where it can open.
  static void OpenFavorite(C& c, unsigned id, int) { c.OpenFavorite(GetFavoriteUrlByCommand(id)); }
  static State FavoriteState(const C& c, unsigned id) {
    return State{c.CurrentSectionPages() != nullptr && !GetFavoriteUrlByCommand(id).empty(), 0};
  }
  static void SelectPageTab(C& c, unsigned id, int) {
    if (SectionRef holder = c.bar_holder_.lock())
      holder->SelectPageTab(static_cast<int>(id - ID_PAGETAB_ENTRY_FIRST));
  }
  static State PageTabEntryState(const C& c, unsigned id) {
    CQV_SectionPages* holder = c.BarHolder();
    const int n = static_cast<int>(id - ID_PAGETAB_ENTRY_FIRST);
    return State{holder && n < holder->PageTabCount(), holder && n == holder->CurrentIndex()};
  }
};

// The controller's commands: the ids of each row, whether the row acts on the Library's objects
// (it is refused while the Library changes), what it does and how it shows. The Section row's
// placements lie in two runs of ids.
const CQV_CabinetController::CommandRow CQV_CabinetController::Cmd::kTable[] = {
    // clang-format off
    // one id                                   Library  run                   state
    One(ID_CLOSE_ALL_SECTIONS_IN_CABINET,        true,  CloseCabinetSections, CloseSectionsState),
    One(ID_CLOSE_ALL_SECTIONS_KEEP_CURRENT,      true,  CloseOtherSections,   CloseSectionsState),
    One(ID_CLOSE_SECTIONS_SHOW_LIST,             true,  ListSections,         CloseSectionsState),
    One(ID_TOGGLE_DRAWER_TABS,                   true,  ToggleDrawerRow,      DrawerRowState),
    One(ID_TOGGLE_SECTION_TABS,                  true,  ToggleSectionRow,     SectionRowState),
    One(ID_TOGGLE_BOTH_TAB_ROWS,                 true,  ToggleBothRows,       BothRowsState),
    One(ID_CLOSE_SECTION,                        true,  CloseSection,         CloseSectionState),
    One(ID_CLOSE_SECTIONS_IN_DRAWER,             true,  CloseDrawerSections,  DrawerSectionsState),
    One(ID_PAGETABS_ENABLE,                      true,  TogglePageTabs,       PageTabsState),
    One(ID_PAGETABS_SHOW,                        true,  TogglePageTabBar,     PageTabBarState),
    One(ID_NEW_TAB_BLANK,                        true,  NewBlankTab,          NewTabState),
    One(ID_NEW_TAB_HOME,                         true,  NewHomeTab,           NewTabState),
    One(ID_NEW_TAB_CURRENT,                      true,  NewCopyTab,           NewTabState),
    One(ID_TAB_LOCK,                             true,  LockTab,              LockTabState),
    One(ID_TAB_ADD_FAVORITE,                     true,  AddTabFavorite,       AddTabFavoriteState),
    One(ID_TAB_CLOSE,                            true,  CloseTab,             CloseTabState),
    One(ID_TAB_CLEAR,                            true,  ClearTab,             ClearTabState),
    One(ID_SECTION_TABS_LEFT_VERTICAL,           false, PlaceSectionRow,      SectionPlaceState),
    // a run of ids
    Run(ID_TAB_CLOSE_ALL, ID_TAB_CLOSE_SHOW_LIST,
                                                 true,  CloseSectionTabs,     ClosePageTabsState),
    Run(ID_TAB_CLOSE_ALL_IN_DRAWER, ID_TAB_CLOSE_ALL_IN_CABINET,
                                                 true,  CloseWiderTabs,       ClosePageTabsState),
    Run(ID_DRAWER_TABS_TOP, ID_DRAWER_TABS_LEFT_VERTICAL,
                                                 false, PlaceDrawerRow,       DrawerPlaceState),
    Run(ID_SECTION_TABS_TOP, ID_SECTION_TABS_RIGHT_VERTICAL,
                                                 false, PlaceSectionRow,      SectionPlaceState),
    Run(ID_CABINET_FIRST, ID_CABINET_LAST,       true,  ShowCabinet,          CabinetState),
    Run(ID_DRAWER_FIRST, ID_DRAWER_LAST,         true,  ShowDrawer,           DrawerState),
    Run(ID_SECTION_FIRST, ID_SECTION_LAST,       true,  ShowSection,          SectionState),
    Run(ID_FAVORITE_FIRST, ID_FAVORITE_LAST,     true,  OpenFavorite,         FavoriteState),
    Run(ID_PAGETAB_ENTRY_FIRST, ID_PAGETAB_ENTRY_LAST,
                                                 true,  SelectPageTab,        PageTabEntryState),
    // clang-format on
};

bool CQV_CabinetController::OnCommand(unsigned id, int source) {
  id &= 0xFFFF;
  const CommandRow* row = FindCommandRow(Cmd::kTable, id);
  // Taken and refused: it may run again once the Library has settled.
  if (row && row->acts_on_library && LibraryChanging()) return true;
  // The current Section stays while any command runs, whatever the command closes.
  SectionRef current = current_pages_.lock();
  if (row) {
    row->run(*this, id, source);
    return true;
  }
  const bool browser_command = InRange(id, ID_BROWSER_ROUTED_FIRST, ID_BROWSER_ROUTED_LAST) ||
                               InRange(id, ID_HISTORY_ENTRY_FIRST, ID_ENCODING_LAST);
  if (browser_command) {
    if (!current) return true;
    CQV_WebOptions* options = GetWebOptions();
    if (id == ID_WEB_SEARCH && PageTabsEnabled() && options && options->newTabSwitches[6]) {
      // The search opens in a Page-Tab of its own.
      const int index = current->NewPageTab(-1, NewPageTabKind::kBlank, {});
      if (CQV_WEBView* view = current->ViewAt(index)) view->OnCommand(id, source);
      return true;
    }
    CQV_WEBView* view = current->CurrentView();
    if (view) view->OnCommand(id, source);
    return true;
  }
  // Anything else is the current view's, when it wants it.
  CQV_WEBView* view = current ? current->CurrentView() : nullptr;
  return view && view->OnCommand(id, source);
}

bool CQV_CabinetController::OnUpdateCommandUI(CCmdUI& ui) {
  const unsigned id = ui.m_nID;
  if (const CommandRow* row = FindCommandRow(Cmd::kTable, id)) {
    const CommandRow::State state = row->acts_on_library && LibraryChanging()
                                        ? CommandRow::State{false, 0}
                                        : row->state(*this, id);
    ui.Enable(state.enabled);
    ui.SetCheck(state.check);
    return true;
  }
  if (InRange(id, ID_BROWSER_ROUTED_FIRST, ID_BROWSER_ROUTED_LAST) ||
      InRange(id, ID_ENCODING_FIRST, ID_ENCODING_LAST)) {
    CQV_SectionPages* current = CurrentSectionPages();
    CQV_WEBView* view = current ? current->CurrentView() : nullptr;
    if (view && view->OnUpdateCommandUI(ui)) return true;
    // The zoom and text-size marks stand for the current page's; with no page to answer for
    // them, none is ticked. Whether they are enabled is left to the rest of the chain.
    if (InRange(id, ID_WEB_ZOOM_25, ID_WEB_ZOOM_200) ||
        InRange(id, ID_WEB_TEXT_SIZE_FIRST, ID_WEB_TEXT_SIZE_LAST))
      ui.SetCheck(0);
    return false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Run-time menus

void CQV_CabinetController::FillCabinetsMenu(Gtk::Menu& menu) {
  ClearMenu(menu);
  CQVO_Library* library = LibraryLoaded() ? Library() : nullptr;
  if (!library) {
    AppendNote(menu, LoadString(IDS_NO_CABINETS_LOADED));
    return;
  }
  // The Drawers menu's Cabinet is forgotten once the whole menu has closed; a chosen item has
  // run its command by then.
  if (!menu.get_data("brenvo-cabinets-menu")) {
    menu.set_data("brenvo-cabinets-menu", GINT_TO_POINTER(1));
    menu.signal_hide().connect(
        [this] { PostCall(lifeline_, [this] { menu_cabinet_ = ObjectUid{}; }); });
  }
  const int limit = static_cast<int>(ID_CABINET_LAST - ID_CABINET_FIRST - 1);
  const int shown = CabinetIndexOf(shown_);
  const auto& cabinets = library->GetChildren();
  for (int i = 0; i < static_cast<int>(cabinets.size()) && i < limit; ++i) {
    AppendObjectItem(menu, ID_CABINET_FIRST + i, cabinets[i]->GetCaptionOrName(), i == shown,
                     "Chapter in Book Dummy",
                     [this, i](Gtk::Menu& drawers) { FillDrawersMenu(drawers, i); });
  }
}

void CQV_CabinetController::FillDrawersMenu(Gtk::Menu& menu, int cabinet_index) {
  ClearMenu(menu);
  CQVO_Library* library = Library();
  auto* cabinet = library ? dynamic_cast<CQVO_Book*>(library->GetChildAt(cabinet_index)) : nullptr;
  if (!cabinet) cabinet = shown_;
  menu_cabinet_ = cabinet ? cabinet->GetUid() : ObjectUid{};
  if (!cabinet) return;
  const int limit = static_cast<int>(ID_DRAWER_LAST - ID_DRAWER_FIRST - 1);
  const bool shown = cabinet == shown_;
  const auto& drawers = cabinet->GetChildren();
  for (int i = 0; i < static_cast<int>(drawers.size()) && i < limit; ++i) {
    AppendObjectItem(menu, ID_DRAWER_FIRST + i, drawers[i]->GetCaptionOrName(),
                     shown && i == current_drawer_, "Page in Chapter Dummy",
                     [this, i](Gtk::Menu& sections) { FillSectionsMenu(sections, i); });
  }
}

void CQV_CabinetController::FillSectionsMenu(Gtk::Menu& menu, int drawer_index) {
  ClearMenu(menu);
  if (drawer_index < 0) drawer_index = current_drawer_;
  CQVO_Book* cabinet = MenuCabinet();
  if (!cabinet) cabinet = shown_;
  if (!cabinet || drawer_index < 0 || drawer_index >= cabinet->GetChildCount()) return;
  // Every Section of a Cabinet has its own running number, counted over the Drawers.
  unsigned first = ID_SECTION_FIRST;
  for (int d = 0; d < drawer_index; ++d)
    first += static_cast<unsigned>(cabinet->GetChildAt(d)->GetChildCount());
  const bool shown = cabinet == shown_;
  const auto& sections = cabinet->GetChildAt(drawer_index)->GetChildren();
  for (int j = 0; j < static_cast<int>(sections.size()); ++j) {
    const unsigned id = first + static_cast<unsigned>(j);
    if (id >= ID_SECTION_LAST) break;
    Gtk::MenuItem* item =
        AppendCommandItem(menu, id, MenuLabel(sections[j]->GetCaptionOrName()), true);
    if (shown && drawer_index == current_drawer_ && j == current_section_) SetBoundCheck(*item, 1);
    item->show();
  }
}

void CQV_CabinetController::FillPageTabsMenu(Gtk::Menu& menu) {
  ClearMenu(menu);
  SectionRef holder = bar_holder_.lock();
  if (!holder || holder->PageTabCount() == 0) {
    AppendNote(menu, LoadString(IDS_EMPTY));
    return;
  }
  const int limit = static_cast<int>(ID_PAGETAB_ENTRY_LAST - ID_PAGETAB_ENTRY_FIRST - 1);
  const PageTabList& pages = holder->PageTabs();
  for (int i = 0; i < static_cast<int>(pages.size()) && i < limit; ++i) {
    const std::string title = pages[i]->Title();
    Gtk::MenuItem* item =
        AppendCommandItem(menu, ID_PAGETAB_ENTRY_FIRST + i,
                          title.empty() ? LoadString(IDS_EMPTY) : MenuLabel(title), true);
    if (i == holder->CurrentIndex()) SetBoundCheck(*item, 1);
    item->show();
  }
}

void CQV_CabinetController::FillFromCurrentView(Gtk::Menu& menu,
                                                const std::function<void(CQV_WEBView&)>& fill) {
  SectionRef current = current_pages_.lock();
  CQV_WEBView* view = current ? current->CurrentView() : nullptr;
  if (view) {
    fill(*view);
  } else {
    ClearMenu(menu);
    AppendNote(menu, LoadString(IDS_EMPTY));
  }
}

void CQV_CabinetController::FillEncodingMenu(Gtk::Menu& menu) {
  FillFromCurrentView(menu,
                      [&](CQV_WEBView& view) { view.FillEncodingMenu(menu, ID_ENCODING_FIRST); });
}

void CQV_CabinetController::FillTravelMenu(Gtk::Menu& menu, bool back) {
  FillFromCurrentView(menu, [&](CQV_WEBView& view) { view.FillHistoryMenu(menu, back); });
}

bool CQV_CabinetController::FillRuntimeMenu(Gtk::Menu& menu, unsigned placeholder) {
  if (placeholder == ID_CABINETS_MENU_PLACEHOLDER) {
    FillCabinetsMenu(menu);
  } else if (InRange(placeholder, ID_CABINET_DRAWERS_PLACEHOLDER_FIRST,
                     ID_CABINET_DRAWERS_PLACEHOLDER_LAST)) {
    FillDrawersMenu(menu, static_cast<int>(placeholder - ID_CABINET_DRAWERS_PLACEHOLDER_FIRST));
  } else if (InRange(placeholder, ID_DRAWER_SECTIONS_PLACEHOLDER_FIRST,
                     ID_DRAWER_SECTIONS_PLACEHOLDER_LAST)) {
    FillSectionsMenu(menu, static_cast<int>(placeholder - ID_DRAWER_SECTIONS_PLACEHOLDER_FIRST));
  } else if (placeholder == ID_PAGETABS_MENU_PLACEHOLDER) {
    FillPageTabsMenu(menu);
  } else if (placeholder == ID_ENCODING_MENU_PLACEHOLDER) {
    FillEncodingMenu(menu);
  } else if (placeholder == ID_BACK_HISTORY_PLACEHOLDER ||
             placeholder == ID_FORWARD_HISTORY_PLACEHOLDER) {
    FillTravelMenu(menu, placeholder == ID_BACK_HISTORY_PLACEHOLDER);
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Context menus

void CQV_CabinetController::HookRuntimeMenus(Gtk::Menu& menu) {
  for (Gtk::Widget* child : menu.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    Gtk::Menu* sub = item ? item->get_submenu() : nullptr;
    if (!sub) continue;
    if (const unsigned placeholder = MenuPlaceholder(*sub))
      sub->signal_show().connect([this, sub, placeholder] { FillRuntimeMenu(*sub, placeholder); },
                                 false);
    else
      HookRuntimeMenus(*sub);
  }
}

void CQV_CabinetController::ShowPopup(std::unique_ptr<Gtk::Menu>& slot,
                                      std::unique_ptr<Gtk::Menu> menu, Gtk::Widget& widget, int x,
                                      int y) {
  slot = std::move(menu);
  Gtk::Menu& shown = *slot;
  shown.attach_to_widget(widget);
  // Targets that no command used go once the menu has closed.
  shown.signal_deactivate().connect([this] { ForgetTargetsLater(); });
  PopUpMenuAt(shown, widget, x, y);
}

bool CQV_CabinetController::OnTabContextMenu(CCtrlTab2DEx* control, int x, int y) {
  if (!control || control != control_ || !control_->widget()) return false;
  int tab = -1, area = 0;
  if (!control_->HitTest(x, y, &tab, &area)) return false;
  const bool drawer_tab = tab >= 0 && (area == 1 || area == 2);
  const bool section_tab = tab >= 0 && (area == 4 || area == 0x1004);
  if (section_tab)
    SetClickedTab(control_->GetCurrentDrawer(), tab);
  else if (drawer_tab)
    SetClickedTab(tab, -1);
  else
    SetClickedTab(-1, -1);
  std::unique_ptr<Gtk::Menu> menu = BuildPopupMenu(TabRowMenuEntries(), nullptr, MainWindowKeys());
  if (!section_tab) {
    // "Close Section" belongs to a Section tab only.
    for (Gtk::Widget* child : menu->get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child);
          item && MenuItemCommand(*item) == ID_CLOSE_SECTION)
        menu->remove(*item);
  }
  HookRuntimeMenus(*menu);
  ShowPopup(tab_row_menu_, std::move(menu), *control_->widget(), x, y);
  return true;
}

void CQV_CabinetController::ShowPageTabMenu(CQV_SectionPages* section, int index, int x, int y) {
  if (!bar_ || !section || section != BarHolder()) return;
  Gtk::Widget* row = bar_->TabWindow().widget();
  if (!row) return;
  SetTargetedPageTab(section, index);
  std::unique_ptr<Gtk::Menu> menu = BuildPopupMenu(PageTabMenuEntries(), nullptr, MainWindowKeys());
  ShowPopup(page_tab_menu_, std::move(menu), *row, x, y);
}

// ---------------------------------------------------------------------------------------------
// Mouse shortcuts

void CQV_CabinetController::PostTabCommand(unsigned id, int index) {
  // The command runs once the click is over, on the Page-Tab that was clicked: it carries its
  // own target, so a Page-Tab that went meanwhile is not mistaken for another one.
  SectionRef holder = bar_holder_.lock();
  if (!holder) return;
  PageTabTarget target;
  target.set = true;
  target.section = holder;
  target.entry = holder->PageTabs()[index]->id;
  PostCall(lifeline_, [this, id, target] {
    ++target_serial_;
    page_target_ = target;
    Dispatch(id, kCommandFromMenu);
    page_target_ = PageTabTarget{};
  });
}

bool CQV_CabinetController::RunShortcut(int action, int x, int y, bool act) {
  static constexpr unsigned kActionCommands[] = {
      0, ID_TAB_CLOSE, ID_TAB_LOCK, ID_TAB_CLEAR, ID_WEB_REFRESH, ID_WEB_STOP};
  if (action <= 0 || action > CQV_WebOptions::kLastAction) return false;
  SectionRef holder = bar_holder_.lock();
  if (!holder || !bar_) return false;
  int index = -1;
  const int hit = bar_->TabWindow().HitTest(x, y, &index);
  if ((hit != 1 && hit != 2) || index < 0 || index >= holder->PageTabCount()) return false;
  const unsigned id = kActionCommands[action];
  if (index == 0 && (id == ID_TAB_CLOSE || id == ID_TAB_LOCK)) return false;
  if (act) PostTabCommand(id, index);
  return true;
}

bool CQV_CabinetController::OnTabMouse(GdkEventButton* event) {
  if (!event || !bar_) return false;
  // An open menu has the mouse.
  if (GtkWidget* grab = gtk_grab_get_current(); grab && GTK_IS_MENU_SHELL(grab)) return false;
  CQV_WebOptions* options = GetWebOptions();
  if (!options) return false;
  const unsigned mods = event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
  const int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
  if (event->type == GDK_BUTTON_PRESS && event->button == 1 && mods == GDK_CONTROL_MASK)
    return RunShortcut(options->ctrlLeftClick, x, y, true);
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && mods == 0)
    return RunShortcut(options->leftDoubleClick, x, y, true);
  if (event->type == GDK_BUTTON_PRESS && event->button == 2 && mods == 0)
    return RunShortcut(options->middleClick, x, y, true);
  if (event->button == 3) {
    const int action = options->ctrlRightClick;
    if (event->type == GDK_BUTTON_PRESS && mods == GDK_CONTROL_MASK) {
      // Close waits for the button to come up; every other action runs now. Either way the
      // other half of the click is swallowed too.
      swallow_right_release_ = RunShortcut(action, x, y, action != CQV_WebOptions::kClose);
      return swallow_right_release_;
    }
    if (event->type == GDK_BUTTON_RELEASE && swallow_right_release_) {
      swallow_right_release_ = false;
      if (action == CQV_WebOptions::kClose) RunShortcut(action, x, y, true);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Closing Sections and Page-Tabs

void CQV_CabinetController::CloseAllSectionsInCabinet(bool select_first, bool confirm) {
  if (CloseCabinetSections(false, confirm) && select_first) SelectTab(0, 0, false);
}

void CQV_CabinetController::CloseOtherSections(bool confirm) {
  CloseCabinetSections(true, confirm);
}

bool CQV_CabinetController::CloseCabinetSections(bool keep_current, bool confirm) {
  if (!shown_ || !control_) return false;
  if (confirm && view_state_.confirmCloseCabinetSections &&
      !AskWithDontShow(LoadString(IDS_CLOSE_CABINET_SECTIONS_QUESTION),
                       &view_state_.confirmCloseCabinetSections))
    return false;
  SectionRef current = current_pages_.lock();
  for (int d = 0; d < control_->GetDrawerCount(); ++d) {
    for (int s = 0; s < control_->GetSectionCount(d); ++s) {
      SectionRef pages = RefAt(d, s);
      if (!pages || !pages->HasWindows()) continue;
      if (pages != current)
        pages->ClosePages();
      else if (!keep_current)
        // The current Section keeps its windows and the Page-Tab of its link.
        pages->CloseAll(false, false, false);
    }
  }
  return true;
}

void CQV_CabinetController::CloseSections(int drawer, int section) {
  if (!shown_ || !control_ || drawer < 0 || drawer >= control_->GetDrawerCount()) return;
  if (section < 0) {
    CQVO_BaseObject* object = shown_->GetChildAt(drawer);
    if (!object) return;
    // Nothing is asked about when nothing would close.
    bool any = false;
    for (int s = 0; s < SectionCountOf(drawer) && !any; ++s)
      any = CanCloseSection(SectionAt(drawer, s));
    if (!any) return;
    if (view_state_.confirmCloseDrawerSections &&
        !AskWithDontShow(FormatText(TextOrId(IDS_CLOSE_DRAWER_SECTIONS_QUESTION),
                                    PlainName(object->GetCaptionOrName())),
                         &view_state_.confirmCloseDrawerSections))
      return;
    // The Sections are held while they close: closing one may make another current.
    std::vector<SectionRef> sections;
    for (int s = SectionCountOf(drawer) - 1; s >= 0; --s)
      if (SectionRef pages = RefAt(drawer, s)) sections.push_back(pages);
    for (const SectionRef& pages : sections) CloseSection(pages.get());
    return;
  }
  CQVO_Page* page = shown_->GetSection(drawer, section);
  SectionRef pages = RefAt(drawer, section);
  if (!page || !pages || !CanCloseSection(pages.get())) return;
  if (view_state_.confirmCloseSection &&
      !AskWithDontShow(
          FormatText(TextOrId(IDS_CLOSE_SECTION_QUESTION), PlainName(page->GetCaptionOrName())),
          &view_state_.confirmCloseSection))
    return;
  CloseSection(pages.get());
}

void CQV_CabinetController::SuccessorOfCurrent(int* drawer, int* section) const {
  // One with windows in the current Drawer, else in the other Drawers, else the very first
  // Section.
  auto has_windows = [this](int d, int s) {
    CQV_SectionPages* pages = SectionAt(d, s);
    return pages && pages->HasWindows();
  };
  *drawer = -1;
  *section = -1;
  for (int s = 0; s < SectionCountOf(current_drawer_) && *section < 0; ++s)
    if (s != current_section_ && has_windows(current_drawer_, s)) {
      *drawer = current_drawer_;
      *section = s;
    }
  for (int d = 0; control_ && d < control_->GetDrawerCount() && *section < 0; ++d)
    for (int s = 0; d != current_drawer_ && s < SectionCountOf(d) && *section < 0; ++s)
      if (has_windows(d, s)) {
        *drawer = d;
        *section = s;
      }
  if (*section < 0) {
    *drawer = 0;
    *section = 0;
  }
}

bool CQV_CabinetController::CanCloseSection(CQV_SectionPages* section) const {
  if (!section || !control_ || !section->HasWindows()) return false;
  int drawer = -1, index = -1;
  if (!FindSection(section, &drawer, &index)) return false;
  if (section != CurrentSectionPages()) return true;
  // The current Section closes only when another one can take its place.
  int to_drawer = -1, to_section = -1;
  SuccessorOfCurrent(&to_drawer, &to_section);
  return to_drawer != drawer || to_section != index;
}

bool CQV_CabinetController::CloseSection(CQV_SectionPages* section) {
  if (!section || !control_) return false;
  SectionRef keep = section->weak_from_this().lock();
  if (!keep) return false;
  if (!CanCloseSection(section)) return false;
  if (section == CurrentSectionPages()) {
    int to_drawer = -1, to_section = -1;
    SuccessorOfCurrent(&to_drawer, &to_section);
    SelectTab(to_drawer, to_section, false);
    // The change may be refused (a Section without a link, windows that cannot be made): the
    // Section that is still current keeps its windows and the Page-Tab bar.
    if (section == CurrentSectionPages()) return false;
  }
  section->ClosePages();
  return true;
}

void CQV_CabinetController::CloseAllPageTabs(bool current_drawer_only, bool confirm) {
  if (!control_) return;
  CQV_WebOptions* options = GetWebOptions();
  if (confirm && options && options->confirmCloseAllPageTabs &&
      !AskWithDontShow(LoadString(IDS_REMOVE_ALL_PAGETABS_QUESTION),
                       &options->confirmCloseAllPageTabs))
    return;
  SectionRef current = current_pages_.lock();
  for (int d = control_->GetDrawerCount() - 1; d >= 0; --d) {
    if (current_drawer_only && d != current_drawer_) continue;
    for (int s = control_->GetSectionCount(d) - 1; s >= 0; --s) {
      SectionRef pages = RefAt(d, s);
      if (!pages || !pages->HasWindows()) continue;
      if (pages == current)
        pages->CloseAll(false, false, false);
      else
        pages->ClosePages();
    }
  }
}

void CQV_CabinetController::CloseTargetedPageTab() {
  SectionRef current = current_pages_.lock();
  if (!current || !PageTabsEnabled()) return;
  const int index = CommandPageTab();
  if (index < 1) return;
  // The Page-Tab is held by its record: the question below runs a loop in which it may close.
  PageTabRef entry = current->PageTabs()[index];
  CQV_WebOptions* options = GetWebOptions();
  if (options && options->confirmClosePageTab &&
      !AskWithDontShow(FormatText(TextOrId(IDS_REMOVE_PAGETAB_QUESTION), PlainName(entry->Title())),
                       &options->confirmClosePageTab))
    return;
  if (current != current_pages_.lock()) return;
  const PageTabList& pages = current->PageTabs();
  for (int i = static_cast<int>(pages.size()) - 1; i >= 1; --i)
    if (pages[i] == entry) {
      current->ClosePageTab(i);
      break;
    }
}

// ---------------------------------------------------------------------------------------------
// Switches

int CQV_CabinetController::CountPageTabs() const {
  if (!control_) return 0;
  int count = 0;
  for (int d = 0; d < control_->GetDrawerCount(); ++d)
    for (int s = 0; s < control_->GetSectionCount(d); ++s)
      if (CQV_SectionPages* pages = SectionAt(d, s)) count += pages->ExtraPageTabCount();
  return count;
}

void CQV_CabinetController::EnablePageTabs(bool on) {
  if (on == PageTabsEnabled()) return;
  if (!on) {
    const int count = CountPageTabs();
    CQV_WebOptions* options = GetWebOptions();
    if (count > 0 && options && options->confirmDisablePageTabs &&
        !AskWithDontShow(FormatText(TextOrId(IDS_DISABLE_PAGETABS_QUESTION), count),
                         &options->confirmDisablePageTabs))
      return;
    CloseAllPageTabs(false, false);
  }
  view_state_.pageTabsEnabled = on ? 1 : 0;
  if (PageTabsShown())
    if (SectionRef holder = bar_holder_.lock()) {
      holder->ShowBar(false);
      if (on) holder->ShowBar(true);
    }
}

void CQV_CabinetController::ShowPageTabs(bool show, bool by_toggle) {
  if (!PageTabsEnabled() || show == PageTabsShown()) return;
  view_state_.pageTabsShown = show ? 1 : 0;
  if (SectionRef holder = bar_holder_.lock()) holder->ShowBar(show);
  CQV_WebOptions* options = GetWebOptions();
  if (!show && by_toggle && options && options->closePageTabsOnHide) CloseAllPageTabs(false, false);
}

void CQV_CabinetController::ShowDrawerTabs(bool show) {
  if (!host_->IsLibraryLoaded() || show == (view_state_.drawerRowVisible != 0)) return;
  view_state_.drawerRowVisible = show ? 1 : 0;
  if (control_) control_->ShowDrawerRow(show);
  RefreshTitle();
}

void CQV_CabinetController::ShowSectionTabs(bool show) {
  if (!host_->IsLibraryLoaded() || show == (view_state_.sectionRowVisible != 0)) return;
  view_state_.sectionRowVisible = show ? 1 : 0;
  if (control_) control_->ShowSectionRow(show);
  RefreshTitle();
}

int CQV_CabinetController::NewPageTab(int position, NewPageTabKind kind,
                                      const std::string& address) {
  SectionRef current = current_pages_.lock();
  return current ? current->NewPageTab(position, kind, address) : -1;
}

void CQV_CabinetController::OpenFavorite(const std::string& address) {
  SectionRef current = current_pages_.lock();
  if (!current || address.empty()) return;
  CQV_WebOptions* options = GetWebOptions();
  if (PageTabsEnabled() && options && options->newTabSwitches[1]) {
    current->NewPageTab(-1, NewPageTabKind::kAddress, address);
    return;
  }
  if (CQV_WEBView* view = current->CurrentView()) view->Navigate2(address);
}

// ---------------------------------------------------------------------------------------------
// The saved block

void CQV_CabinetController::Serialize(ArchiveWriter& archive) {
  CaptureViewState();
  view_state_.Write(archive);
}

void CQV_CabinetController::Serialize(ArchiveReader& archive) {
  // The place read is shown after the next Library load, also when the block ended early.
  struct TakePlace {
    CQV_CabinetController& self;
    ~TakePlace() {
      self.current_drawer_ = self.view_state_.currentDrawer;
      self.current_section_ = self.view_state_.currentSection;
    }
  } take{*this};
  view_state_.Read(archive);
}
