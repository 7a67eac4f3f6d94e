/*
 * Manages a two-row tab control: one row of Drawer tabs for the shown Cabinet, one row of Section
 * tabs for a Drawer, plus a Page-Tab bar and a queue of active Sections. Each Section tab holds
 * only an integer key. The key maps in sections_ to a shared Section runtime, which owns the page
 * windows and is built lazily when its tab is first selected. The control reports changes through
 * OnTabEvent. The busy_, refilling_, tab_events_off_ and windows_held_ flags keep those handlers
 * from acting while tabs are being rebuilt or torn down. Attach must succeed before anything else
 * acts. Relays from Sections reach the host only for the current Section.
 */
#include "cabinet/cabinet_controller.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtkmm/icontheme.h>

#include <algorithm>

#include "cabinet/web_options.h"
#include "library/book.h"
#include "library/chapter.h"
#include "library/library.h"
#include "library/page.h"
#include "platform/drawing.h"
#include "platform/icons.h"
#include "platform/main_loop.h"
#include "platform/text_helpers.h"
#include "platform/warning_dialog.h"

namespace {

// Texts of 259 characters or more are dropped rather than cut: a 258-character caption is kept, a
// 259-character one leaves the tab without text.
constexpr std::size_t kMaxTabText = 259;

// A text used for a tab only when it is shorter than the tab's limit, in characters.
std::string TabText(const std::string& text) { return Utf8Length(text) < kMaxTabText ? text : ""; }

// The item of a Drawer or Section tab: texts and the object's own colours (-1 where unset).
CtrlTabExItem TabItemOf(const CQVO_BaseObject* object) {
  // Colour slots 1 to 5 of the object feed text, tab, selected text, selected tab and fly-by in
  // that order; callers compare the tab slots against kDefaultColor to see which ones were left
  // unset.
  CtrlTabExItem item;
  item.uMask = CTIF_TEXT | CTIF_TOOLTIP | CTIF_CLRTAB | CTIF_CLRSELTAB | CTIF_CLRTEXT |
               CTIF_CLRSELTEXT | CTIF_CLRFLYBY;
  item.text = TabText(object->GetCaptionOrName());
  item.tooltip = TabText(object->GetTooltip());
  item.clrText = object->GetColor(1);
  item.clrTab = object->GetColor(2);
  item.clrSelectedText = object->GetColor(3);
  item.clrSelectedTab = object->GetColor(4);
  item.clrFlyby = object->GetColor(5);
  return item;
}

}  // namespace

// Shows the dialog modally and ignores its result.
void CabinetHost::ShowWarning(const std::string& text) {
  CQV_WarningDlg dialog;
  dialog.SetMessageMode(true, false);
  dialog.m_strMessage = text;
  dialog.DoModal();
}

// Returns true only when the dialog answers 1. The "don't show" choice is kept only if the answer
// is not 2, so a box ticked before answering 2 is reported as false.
bool CabinetHost::AskQuestion(const std::string& text, bool* dont_show) {
  CQV_WarningDlg dialog;
  dialog.m_strMessage = text;
  int answer = dialog.DoModal();
  if (dont_show) *dont_show = answer != 2 && dialog.m_bDontShow;
  return answer == 1;
}

// ---------------------------------------------------------------------------------------------
// Construction and set-up

CQV_CabinetController::CQV_CabinetController() : host_(&default_host_) {}

// DetachAll runs first, while control_ is still set, so the Section windows are released against
// the tabs that name them.
CQV_CabinetController::~CQV_CabinetController() {
  DetachAll();
  // Whatever the tabs no longer named goes before the bar and the queue it may still refer to.
  sections_.clear();
  // The owner is cleared only while it is still this controller, so another owner set meanwhile is
  // left alone.
  if (control_ && control_->Owner() == this) control_->SetOwner(nullptr);
  if (bar_) bar_->Reparent(nullptr);
}

// Fails at once, changing nothing, on a null control. A null host falls back to the built-in
// default host.
bool CQV_CabinetController::Attach(CabinetHost* host, CCtrlTab2DEx* control,
                                   Gtk::Container* main_frame) {
  if (!control) return false;
  // The queue starts with a fixed limit; ShowSavedCabinet later replaces it with the host's
  // setting.
  host_ = host ? host : &default_host_;
  control_ = control;
  main_frame_ = main_frame;
  control_->SetOwner(this);
  queue_ = std::make_unique<CQV_ActiveSectionsQueue>(kInitialSectionQueueLimit);
  bar_ = std::make_unique<CCtrlWEBBar>();
  bool ok = queue_->Create();
  if (ok) {
    // Drops are enabled before the bar's window is created.
    bar_->EnableDrop(this);
    ok = bar_->Create(main_frame, kTabBarId);
  }
  if (!ok) {
    // Only what was made here goes; the control belongs to the caller.
    control_->SetOwner(nullptr);
    queue_.reset();
    bar_.reset();
    return false;
  }
  // Tabs, image callbacks and styles are set up only once both the queue and the bar exist.
  bar_->BuildTabs();
  bar_->SetImageCallbacks(this);
  bar_->TabWindow().SetGradient(true, kDefaultColor);
  bar_->TabWindow().SetTabStyle(kTabStylePageTab);
  // The Page-Tab mouse shortcuts see the bar's clicks before the bar does.
  if (auto* row = dynamic_cast<TabRowWidget*>(bar_->TabWindow().widget()))
    row->signal_button_prefilter().connect(
        [this](GdkEventButton* event) { return OnTabMouse(event); });
  return true;
}

bool CQV_CabinetController::IsClosing() const { return host_->IsClosing(); }

// ---------------------------------------------------------------------------------------------
// Colours

COLORREF CQV_CabinetController::NextCycleColor(int& index) {
  // Advances index in place and wraps it. With a four-colour cycle, index 1 gives entry 2, index 3
  // (the last) or any out-of-range value such as -7 restarts at entry 0.
  if (index < 0 || index >= static_cast<int>(kColorCycle.size()) - 1) index = -1;
  ++index;
  return kColorCycle[index];
}

// The next colour of a Section tab without one of its own (normal or selected): the visual
// style's when it gives Section tabs their colours, else the next of the Section cycle.
static COLORREF NextSectionColor(int& cycle, bool selected) {
  // Style colours, when given, are returned without advancing the cycle.
  COLORREF normal = kDefaultColor, chosen = kDefaultColor;
  if (GetVisualStyleSectionColors(&normal, &chosen)) return selected ? chosen : normal;
  return CQV_CabinetController::NextCycleColor(cycle);
}

// ---------------------------------------------------------------------------------------------
// Showing a Cabinet

bool CQV_CabinetController::ShowCabinet(CQVO_Book* cabinet, int drawer, int section) {
  // Both colour cycles restart so a refilled Cabinet is coloured from the first cycle entry.
  drawer_color_ = section_color_ = -1;
  // busy_ refuses a nested call made while a Cabinet is being shown.
  if (busy_ || !control_) return false;
  // The Cabinet already shown is not rebuilt; a null Cabinet instead rebuilds the shown one.
  if (cabinet && cabinet == shown_) return false;
  if (!cabinet) {
    if (!shown_) return false;
    cabinet = shown_;
  }
  busy_ = 1;
  ForgetTargets();
  menu_cabinet_ = ObjectUid{};
  const int drawers = cabinet->GetChildCount();
  // Invalid indices become -1. Sections are checked against the requested Drawer, or against
  // Drawer 0 when none was given: with 3 Drawers, drawer 5 becomes -1 and the section is checked
  // against Drawer 0.
  if (drawer < 0 || drawer >= drawers) drawer = -1;
  // A Cabinet without Drawers has no Section to check against.
  int sections = 0;
  if (drawers > 0) sections = cabinet->GetChildAt(drawer >= 0 ? drawer : 0)->GetChildCount();
  if (section < 0 || section >= sections) section = -1;

  WaitCursor wait;
  // refilling_ and disabled events make the control's own notifications during ClearTabs and
  // FillTabs return early.
  refilling_ = 1;
  EnableTabEvents(false);
  control_->SetRedraw(false);
  ClearTabs();
  shown_ = cabinet;
  shown_uid_ = cabinet->GetUid();
  FillTabs();
  control_->SetRedraw(true);
  // The wanted tabs are stored only after the fill, so insertion bookkeeping cannot shift them.
  // EnableTabEvents(true) then selects them.
  current_drawer_ = drawer;
  current_section_ = section;
  refilling_ = 0;
  EnableTabEvents(true);
  if (control_->widget()) {
    control_->widget()->queue_draw();
    control_->widget()->grab_focus();
  }
  busy_ = 0;
  // The Cabinets tree is synced only after busy_ is cleared.
  host_->SyncCabinetsTree();
  return true;
}

// Registers this controller as a viewer of the shown Cabinet; ClearTabs and DetachAll remove it
// again.
void CQV_CabinetController::FillTabs() {
  drawer_color_ = section_color_ = -1;
  if (!shown_) return;
  shown_->AddViewer(this);
  shown_uid_ = shown_->GetUid();
  control_->SetRedraw(false);
  const auto& drawers = shown_->GetChildren();
  for (int i = 0; i < static_cast<int>(drawers.size()); ++i) {
    auto* drawer = dynamic_cast<CQVO_Chapter*>(drawers[i]);
    // A child that is not a Chapter, or a Drawer tab refused or placed elsewhere than i, gets no
    // Section tabs.
    if (!drawer || !InsertDrawerTab(i, drawer)) continue;
    const auto& sections = drawer->GetChildren();
    for (int j = 0; j < static_cast<int>(sections.size()); ++j)
      if (auto* section = dynamic_cast<CQVO_Page*>(sections[j])) InsertSectionTab(i, j, section);
  }
  control_->SetRedraw(true);
}

// Returns true only when the tab lands exactly at index.
bool CQV_CabinetController::InsertDrawerTab(int index, CQVO_Chapter* drawer) {
  if (control_->GetDrawerCount() >= kMaxDrawerTabs) return false;
  CtrlTabExItem item = TabItemOf(drawer);
  // Before the Drawer cycle advances, the Section cycle is set to the same position. With
  // drawer_color_ at 1, this Drawer gets cycle entry 2, and its first uncoloured Section also
  // starts from entry 2 unless the visual style colours Sections.
  if (item.clrTab == kDefaultColor) {
    section_color_ = drawer_color_;
    item.clrTab = NextCycleColor(drawer_color_);
  }
  // An unset selected colour repeats the tab colour.
  if (item.clrSelectedTab == kDefaultColor) item.clrSelectedTab = item.clrTab;
  int at = control_->InsertItem(index, item);
  if (at < 0) return false;
  // Keeps current_drawer_ on the same Drawer after an insertion at or before it. With current 2
  // and an insertion at 1, current becomes 3; the count checked already includes the new tab.
  if (current_drawer_ >= index && current_drawer_ < control_->GetDrawerCount() - 1)
    ++current_drawer_;
  return at == index;
}

// Returns the new runtime, or null on any failure; the shared runtime itself stays owned by
// sections_.
CQV_SectionPages* CQV_CabinetController::InsertSectionTab(int drawer, int position,
                                                          CQVO_Page* section) {
  int count = control_->GetSectionCount(drawer);
  if (count >= kMaxSectionTabs) return nullptr;
  // A position outside 0..count appends at the end.
  if (position < 0 || position > count) position = count;
  SectionRef pages;
  // The key is taken before anything can fail, so keys are never reused, even after a failed
  // insertion.
  const intptr_t key = next_section_key_++;
  try {
    pages = std::make_shared<CQV_SectionPages>(this);
    pages->Bind(section);
    CtrlTabExItem item = TabItemOf(section);
    if (item.clrTab == kDefaultColor) item.clrTab = NextSectionColor(section_color_, false);
    if (item.clrSelectedTab == kDefaultColor)
      item.clrSelectedTab = NextSectionColor(section_color_, true);
    // The tab keeps the key only; the runtime stays in the table, so a tab can never hand out
    // a Section that is gone.
    item.uMask |= CTIF_PARAM;
    item.lParam = key;
    // The runtime is in the table before the tab exists, and the insertion result decides whether
    // it stays.
    sections_[key] = pages;
    int at = control_->InsertSubItem(drawer, position, item, nullptr);
    // A tab placed elsewhere than asked is treated as a failure and its runtime is dropped.
    if (at != position) {
      sections_.erase(key);
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    sections_.erase(key);
    return nullptr;
  }
  // Same shift rule as for Drawers, applied only when the insertion is in the current Drawer.
  if (drawer == current_drawer_ && current_section_ >= position &&
      current_section_ < control_->GetSectionCount(drawer) - 1)
    ++current_section_;
  return pages.get();
}

// Saved index 0 is not looked up here because the fallback below already picks Cabinet 0. When no
// index is saved, an already shown Cabinet is kept.
void CQV_CabinetController::ShowSavedCabinet() {
  if (!control_) return;
  CQVO_Library* library = host_->GetLibrary();
  if (view_state_.savedCabinet > 0 && library) {
    shown_ = dynamic_cast<CQVO_Book*>(library->GetChildAt(view_state_.savedCabinet));
  }
  if (!shown_) {
    shown_uid_ = ObjectUid{};
    shown_ = library ? dynamic_cast<CQVO_Book*>(library->GetChildAt(0)) : nullptr;
  }
  if (shown_ && !(shown_uid_ == shown_->GetUid())) shown_uid_ = shown_->GetUid();
  refilling_ = 1;
  control_->SetRedraw(false);
  FillTabs();
  // The host's queue size takes effect only once the tabs are filled.
  queue_->SetLimit(host_->SectionsQueueSize());
  control_->SetRedraw(true);
  refilling_ = 0;
  control_->ShowDrawerRow(true);
  control_->ShowSectionRow(true);
  int drawers = control_->GetDrawerCount();
  // Saved positions out of range fall back to the first Drawer and Section, or to -1 when there
  // are none.
  if (current_drawer_ < 0 || current_drawer_ >= drawers) current_drawer_ = drawers > 0 ? 0 : -1;
  int sections = SectionCountOf(current_drawer_);
  if (current_section_ < 0 || current_section_ >= sections)
    current_section_ = sections > 0 ? 0 : -1;
  // Selects the stored Drawer and Section through the normal change handlers.
  EnableTabEvents(true);
  bool loaded = host_->IsLibraryLoaded();
  // Rows stay hidden until the library is loaded, whatever the saved switches say.
  control_->ShowDrawerRow(view_state_.drawerRowVisible && loaded);
  control_->ShowSectionRow(view_state_.sectionRowVisible && loaded);
  if (SectionRef current = current_pages_.lock())
    if (CQV_WEBView* view = current->CurrentView()) view->grab_focus();
}

// Maps a Page to Drawer and Section indices, a Chapter to a Drawer index, and a Book to none. A
// different Cabinet is shown with those indices; within the shown Cabinet, a Book alone selects
// nothing, and a Chapter reopens its Drawer's remembered Section.
bool CQV_CabinetController::ShowObject(CQVO_BaseObject* object) {
  CQVO_Book* cabinet = nullptr;
  int drawer = -1, section = -1;
  if (auto* page = dynamic_cast<CQVO_Page*>(object)) {
    CQVO_BaseObject* chapter = page->GetParentObject();
    cabinet = page->GetCabinet();
    if (!cabinet || !chapter) return false;
    drawer = cabinet->IndexOfChild(chapter);
    section = chapter->IndexOfChild(page);
  } else if (auto* chapter = dynamic_cast<CQVO_Chapter*>(object)) {
    cabinet = dynamic_cast<CQVO_Book*>(chapter->GetParentObject());
    if (!cabinet) return false;
    drawer = cabinet->IndexOfChild(chapter);
  } else if (auto* book = dynamic_cast<CQVO_Book*>(object)) {
    cabinet = book;
  } else {
    return false;
  }
  if (cabinet != shown_) return ShowCabinet(cabinet, drawer, section);
  if (drawer < 0) return false;
  if (section < 0) section = control_->GetDrawerSection(drawer);
  return SelectTab(drawer, section, false);
}

bool CQV_CabinetController::SelectTab(int drawer, int section, bool stay_in_drawer) {
  if (!control_) return false;
  // Asking for a Section in a Drawer without Sections fails.
  if (section >= 0 && SectionCountOf(drawer) <= 0) return false;
  // While events are off, only the wish is recorded and false is returned; EnableTabEvents(true)
  // applies it later.
  if (tab_events_off_) {
    current_drawer_ = drawer;
    current_section_ = section;
    return false;
  }
  // A Drawer with a selected Section is first cleared to no Section before the request itself is
  // made.
  if (section == -1 && drawer >= 0 && control_->GetDrawerSection(drawer) >= 0)
    control_->SelectSection(drawer, -1, true);
  int result = control_->SelectSection(drawer, section, stay_in_drawer);
  host_->SyncCabinetsTree();
  return result != 0;
}

// Passing true also brings the control in line with current_drawer_ and current_section_, after
// clamping them to the Drawers and Sections that exist.
void CQV_CabinetController::EnableTabEvents(bool on) {
  tab_events_off_ = on ? 0 : 1;
  if (!on || !control_) return;
  int drawers = control_->GetDrawerCount();
  if (drawers <= 0) {
    // A Cabinet without Drawers shows nothing. No Section change follows to say so, so the
    // address bar and the window title are told here that no page is shown.
    current_drawer_ = current_section_ = -1;
    host_->StartAddressSync();
    RefreshTitle();
    return;
  }
  if (current_drawer_ < 0) current_drawer_ = 0;
  if (current_drawer_ >= drawers) current_drawer_ = 0;
  int sections = SectionCountOf(current_drawer_);
  if (current_section_ >= sections || current_section_ < 0)
    current_section_ = sections > 0 ? 0 : -1;
  // Nothing is reselected when the control already shows the wanted tabs and their runtime is
  // alive.
  if (control_->GetCurrentDrawer() == current_drawer_ &&
      control_->GetCurrentSection() == current_section_ && !current_pages_.expired())
    return;
  int drawer = current_drawer_, section = current_section_;
  // The stored position is cleared so the change handlers, which compare against it, treat the
  // selection as a change.
  current_drawer_ = current_section_ = -1;
  if (section < 0) {
    control_->SelectDrawer(drawer);
    // When selecting the Drawer raised no Drawer change to record it, it is recorded here.
    if (current_drawer_ < 0) current_drawer_ = drawer;
    return;
  }
  SelectTab(drawer, section, false);
}

// A hold lets tab changes proceed without building windows. Releasing it builds, loads and
// activates the current Section only if a hold was pending and that Section still has no windows.
void CQV_CabinetController::HoldSectionWindows(bool hold) {
  if (hold) {
    windows_held_ = true;
    return;
  }
  if (!windows_held_) return;
  windows_held_ = false;
  SectionRef pages = current_pages_.lock();
  if (!control_ || tab_events_off_ || !pages || pages->HasWindows()) return;
  if (!EnsureWindows(current_drawer_, current_section_)) return;
  if (!LoadLink(current_drawer_, current_section_)) {
    // A Section that cannot show its link keeps no windows, as when it is selected.
    pages->ClosePages();
    return;
  }
  if (pages != bar_holder_.lock()) {
    DetachBar();
    AttachBarTo(pages.get());
  }
  pages->Activate(true);
  host_->StartAddressSync();
  RefreshTitle();
  if (CQV_WEBView* view = pages->CurrentView()) view->grab_focus();
}

// ---------------------------------------------------------------------------------------------
// Tab events

int CQV_CabinetController::OnTabEvent(CCtrlTab2DEx& control, Tab2DEvent event, int drawer,
                                      int section, Point point) {
  // Returning 1 lets the change go ahead. Events from any other control are allowed unhandled.
  if (&control != control_) return 1;
  switch (event) {
    case kTab2DDrawerChanging:
      return OnDrawerChanging(drawer);
    case kTab2DDrawerChanged:
      OnDrawerChanged(drawer);
      return 1;
    case kTab2DSectionChanging:
      return OnSectionChanging(drawer, section);
    case kTab2DSectionChanged:
      OnSectionChanged(drawer, section);
      return 1;
    case kTab2DContextMenu:
      return OnTabContextMenu(&control, point.x, point.y) ? 1 : 0;
  }
  return 1;
}

void CQV_CabinetController::SetControlEnabled(bool on) {
  if (control_ && control_->widget()) control_->widget()->set_sensitive(on);
}

int CQV_CabinetController::SectionCountOf(int drawer) const {
  if (!control_ || drawer < 0 || drawer >= control_->GetDrawerCount()) return 0;
  return control_->GetSectionCount(drawer);
}

// Builds the Section's windows once and hands their host to the tab. An existing set counts as
// success.
bool CQV_CabinetController::EnsureWindows(int a, int b) {
  CQV_SectionPages* pages = SectionAt(a, b);
  if (!pages) return false;
  if (pages->HasWindows()) return true;
  if (!pages->CreateWindows()) return false;
  control_->SetPageWindow(a, b, pages->Host());
  return true;
}

bool CQV_CabinetController::LoadLink(int a, int b) {
  CQV_SectionPages* pages = SectionAt(a, b);
  return pages && pages->LoadSectionLink();
}

// Never refuses a Drawer change. The control is disabled while the target Section is prepared.
int CQV_CabinetController::OnDrawerChanging(int a) {
  if (refilling_ || a < 0 || a == current_drawer_) return 1;
  SetControlEnabled(false);
  int b = control_->GetDrawerSection(a);
  // With no remembered Section the first one is prepared. Windows are not built while held.
  if (b == -1) {
    if (SectionCountOf(a) <= 0) {
      // A Drawer without Sections has nothing to open.
      SetControlEnabled(true);
      return 1;
    }
    b = 0;
    if (!windows_held_ && EnsureWindows(a, b)) LoadLink(a, b);
  } else if (CQV_SectionPages* pages = SectionAt(a, b);
             pages && !pages->HasWindows() && !windows_held_) {
    if (EnsureWindows(a, b)) LoadLink(a, b);
  }
  SectionRef pages = RefAt(a, b);
  // The bar only goes to a Section that has its windows.
  if (pages && pages->HasWindows() && pages.get() != BarHolder()) {
    DetachBar();
    AttachBarTo(pages.get());
  }
  SetControlEnabled(true);
  return 1;
}

void CQV_CabinetController::OnDrawerChanged(int a) {
  if (refilling_) return;
  current_drawer_ = a;
  SetControlEnabled(true);
  host_->SyncCabinetsTree();
}

// Returns 0 to refuse. Changes are refused while events are off, allowed without work while
// refilling, and allowed at once when the target is the current Section with a live runtime.
int CQV_CabinetController::OnSectionChanging(int a, int b) {
  if (refilling_) return 1;
  if (tab_events_off_) return 0;
  if (a == current_drawer_ && b == current_section_ && (b < 0 || !current_pages_.expired()))
    return 1;
  SetControlEnabled(false);
  int result = 1;
  if (b >= 0) {
    SectionRef pages = RefAt(a, b);
    // A tab whose key has no runtime cannot be selected.
    if (!pages) {
      result = 0;
    } else if (!pages->HasWindows() && !windows_held_) {
      // Success needs both the windows and the link; either failing refuses the change.
      result = EnsureWindows(a, b) ? (LoadLink(a, b) ? 1 : 0) : 0;
      if (!result && pages->HasWindows()) {
        // A Section that cannot show its link keeps no windows.
        pages->ClosePages();
      }
    }
    if (result && pages && pages->HasWindows() && pages.get() != BarHolder()) {
      DetachBar();
      AttachBarTo(pages.get());
    }
  } else {
    // Clearing the Section is allowed only in the current Drawer, and then hides the bar only when
    // Page-Tabs are shown.
    if (a != current_drawer_)
      result = 0;
    else if (view_state_.pageTabsShown)
      DetachBar();
  }
  // A refused change leaves the control usable.
  if (!result) SetControlEnabled(true);
  return result;
}

void CQV_CabinetController::OnSectionChanged(int a, int b) {
  if (refilling_ || tab_events_off_) return;
  SectionRef before = current_pages_.lock();
  // A Section change reported for another Drawer leaves the current Section as it was.
  if (a == current_drawer_ || current_drawer_ < 0) {
    if (current_drawer_ < 0) current_drawer_ = a;
    current_section_ = b;
    current_pages_ = b >= 0 ? RefAt(a, b) : SectionRef();
  } else {
    current_pages_ = RefAt(current_drawer_, current_section_);
  }
  SectionRef current = current_pages_.lock();
  // Activation moves only when the runtime really changed. The old one is deactivated only if it
  // still has a tab.
  if (current != before) {
    // A target chosen in another Section is no choice for this one.
    ForgetTargets();
    if (before) {
      int d = -1, s = -1;
      if (FindSection(before.get(), &d, &s)) before->Activate(false);
    }
    if (current) current->Activate(true);
  }
  host_->StartAddressSync();
  RefreshTitle();
  if (a >= 0 && b >= 0)
    if (CQV_SectionPages* pages = SectionAt(a, b)) queue_->Touch(pages);
  SetControlEnabled(true);
  host_->SyncCabinetsTree();
  if (bar_) {
    bar_->TabWindow().SetGradient(true, kDefaultColor);
    if (a >= 0)
      bar_->TabWindow().SetBackgroundColor(control_->GetDrawerTabColor(a, CTIF_CLRSELTAB, true));
  }
}

// The holder is kept weakly, so a released Section leaves the bar with no holder rather than a
// stale one.
void CQV_CabinetController::AttachBarTo(CQV_SectionPages* section) {
  if (!bar_ || !section || !section->HasWindows()) return;
  bar_holder_ = section->weak_from_this();
  section->AttachBar(bar_.get(), view_state_.pageTabsShown && view_state_.pageTabsEnabled);
}

// Focus moves to the holder's page before the bar leaves it, so keyboard focus is not lost with
// the bar. The bar returns to the main frame and is hidden even when nothing held it.
void CQV_CabinetController::DetachBar() {
  if (SectionRef holder = bar_holder_.lock()) {
    bool had_focus = bar_ && bar_->HasFocus();
    bar_holder_.reset();
    if (had_focus)
      if (CQV_WEBView* view = holder->CurrentView()) view->grab_focus();
    holder->ReleaseBar();
    if (bar_) bar_->Reparent(main_frame_);
  }
  if (bar_) bar_->Show(false);
}

void CQV_CabinetController::DetachBarFrom(CQV_SectionPages* section) {
  if (section && section == BarHolder()) DetachBar();
}

// ---------------------------------------------------------------------------------------------
// Tearing down

void CQV_CabinetController::ReleaseAllSections(bool close_windows) {
  if (!control_) return;
  for (int d = control_->GetDrawerCount() - 1; d >= 0; --d) {
    for (int s = control_->GetSectionCount(d) - 1; s >= 0; --s) {
      SectionRef pages = RefAt(d, s);
      if (!pages) continue;
      if (close_windows) pages->ClosePages();
      pages->DestroyHost();
      control_->SetPageWindow(d, s, nullptr);
      // The Section leaves the Sections queue as it goes (see CQV_QueuedSection).
      sections_.erase(control_->GetSectionData(d, s));
    }
  }
  // Every runtime went with its tab; none may outlive the Cabinet it was made for.
  sections_.clear();
}

// Also unregisters from the Cabinet and leaves no Cabinet shown.
void CQV_CabinetController::ClearTabs() {
  DetachBar();
  if (!shown_ || !control_) return;
  // Nothing may re-enter while the Cabinet's Sections go: no events are handled meanwhile, and
  // no messages are let through (a click could otherwise re-create a Section being released).
  const int was_refilling = refilling_;
  // Flags are saved and restored so a call from ShowCabinet, which already set them, keeps them
  // set.
  const int was_off = tab_events_off_;
  refilling_ = 1;
  tab_events_off_ = 1;
  current_drawer_ = current_section_ = -1;
  current_pages_.reset();
  ReleaseAllSections(true);
  bool closing = host_->IsClosing();
  // Redraw is switched off here only when closing; ShowCabinet switches it off itself.
  if (closing) control_->SetRedraw(false);
  control_->RemoveAll(false, true);
  if (closing) control_->SetRedraw(true);
  shown_->RemoveViewer(this);
  shown_ = nullptr;
  refilling_ = was_refilling;
  tab_events_off_ = was_off;
}

void CQV_CabinetController::DetachCabinet() {
  ForgetTargets();
  menu_cabinet_ = ObjectUid{};
  bool closing = host_->IsClosing();
  if (closing && control_) control_->SetRedraw(false);
  DetachBar();
  ClearTabs();
  if (closing && control_) control_->SetRedraw(true);
}

// Unlike ClearTabs, this leaves tab events off afterwards until EnableTabEvents(true) is called.
void CQV_CabinetController::DetachAll() {
  current_pages_.reset();
  DetachBar();
  if (control_ && shown_) {
    refilling_ = 1;
    tab_events_off_ = 1;
    ReleaseAllSections(true);
    control_->RemoveAll(false, false);
    refilling_ = 0;
  }
  if (shown_) shown_->RemoveViewer(this);
  shown_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Queries

SectionRef CQV_CabinetController::RefAt(int drawer, int section) const {
  // Looks the runtime up by the key stored in the tab; a tab without a table entry yields null.
  if (!control_ || drawer < 0 || section < 0) return nullptr;
  auto found = sections_.find(control_->GetSectionData(drawer, section));
  return found == sections_.end() ? nullptr : found->second;
}

CQV_SectionPages* CQV_CabinetController::SectionAt(int drawer, int section) const {
  return RefAt(drawer, section).get();
}

// Linear scan over every tab; both outputs are -1 when nothing matches.
bool CQV_CabinetController::FindSection(const CQV_SectionPages* section, int* drawer,
                                        int* index) const {
  *drawer = *index = -1;
  if (!control_ || !section) return false;
  for (int d = 0; d < control_->GetDrawerCount(); ++d)
    for (int s = 0; s < control_->GetSectionCount(d); ++s)
      if (SectionAt(d, s) == section) {
        *drawer = d;
        *index = s;
        return true;
      }
  return false;
}

CQVO_Page* CQV_CabinetController::GetCurrentSection() const {
  SectionRef current = current_pages_.lock();
  return current ? current->Section() : nullptr;
}

CQVO_Chapter* CQV_CabinetController::GetCurrentDrawer() const {
  CQVO_Page* page = GetCurrentSection();
  return page ? dynamic_cast<CQVO_Chapter*>(page->GetParentObject()) : nullptr;
}

// The icon comes from the page's own small icon if it owns one, otherwise from the theme icon of
// an existing local file at 16 pixels, otherwise from the named icon "text-html". Without a view
// or an icon pointer only the address is returned.
std::string CQV_CabinetController::GetCurrentAddress(Glib::RefPtr<Gdk::Pixbuf>* icon) const {
  if (icon) icon->reset();
  SectionRef current = current_pages_.lock();
  if (!current) return {};
  std::string address = current->CurrentAddress();
  if (!current->CurrentView() || !icon) return address;
  // A page whose own icon has arrived shows it beside its address.
  const int index = current->CurrentIndex();
  if (index >= 0 && index < current->PageTabCount()) {
    const PageTabEntry& entry = *current->PageTabs()[index];
    if (entry.owns_icons && entry.small_icon) {
      *icon = entry.small_icon;
      return address;
    }
  }
  if (IsExistingFile(address)) {
    GFile* file = g_file_new_for_path(address.c_str());
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON,
                                        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (info) {
      if (GIcon* gicon = g_file_info_get_icon(info)) {
        GtkIconInfo* found = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), gicon, 16,
                                                            GTK_ICON_LOOKUP_FORCE_SIZE);
        if (found) {
          if (GdkPixbuf* pix = gtk_icon_info_load_icon(found, nullptr)) *icon = Glib::wrap(pix);
          g_object_unref(found);
        }
      }
      g_object_unref(info);
    }
    g_object_unref(file);
  }
  if (!*icon) *icon = LoadNamedIcon("text-html", 16);
  return address;
}

bool CQV_CabinetController::IsCurrentPageBlank() const {
  SectionRef current = current_pages_.lock();
  if (!current) return false;
  CQV_WEBView* view = current->CurrentView();
  if (!view) return false;
  std::string address = view->browser() ? view->browser()->LocationURL() : std::string();
  // An empty location counts as blank, as does "about:blank" in any letter case.
  return address.empty() || g_ascii_strcasecmp(address.c_str(), "about:blank") == 0;
}

void CQV_CabinetController::NavigateCurrent(const std::string& address) {
  if (SectionRef current = current_pages_.lock()) current->Navigate(address);
}

// ---------------------------------------------------------------------------------------------
// Relays

void CQV_CabinetController::RelayAddress(CQV_SectionPages* section, const std::string&) {
  // Relays from any Section other than the current one are ignored, here and in the relays below.
  if (!IsCurrentCaller(section)) return;
  host_->StartAddressSync();
  // The window title names a page without a title by its address, which no title change
  // follows when the next page has no title either.
  RefreshTitle();
}

void CQV_CabinetController::RelayTitle(CQV_SectionPages* section, const std::string& title) {
  if (IsCurrentCaller(section)) host_->UpdateTitle(title.c_str());
}

void CQV_CabinetController::RelayStatusText(CQV_SectionPages* section, const std::string& text) {
  if (IsCurrentCaller(section)) host_->SetStatusText(text);
}

void CQV_CabinetController::RelayProgress(CQV_SectionPages* section, long progress, long maximum) {
  if (!IsCurrentCaller(section)) return;
  // Progress is clamped into 0..maximum: 150 of 100 gives 100, -5 gives 0, and a maximum of 0 or
  // less reports 0 of 0.
  long position = maximum > 0 ? std::clamp(progress, 0L, maximum) : 0;
  host_->SetProgress(position, std::max(0L, maximum));
}

void CQV_CabinetController::RelayBusy(CQV_SectionPages* section, bool busy) {
  if (IsCurrentCaller(section)) host_->SetBusyAnimation(busy);
}

void CQV_CabinetController::RelaySecure(CQV_SectionPages* section, bool secure) {
  if (IsCurrentCaller(section)) host_->SetSecureIcon(secure);
}

void CQV_CabinetController::RelayZone(CQV_SectionPages* section, int zone) {
  if (IsCurrentCaller(section)) host_->SetSecurityZone(zone);
}

void CQV_CabinetController::ForgetSection(CQV_SectionPages* section) {
  // Any Section, current or not: the Sections queue only ever drops the others.
  int d = -1, s = -1;
  // Unlinks the tab from the Section's host window, drops the Section from the queue and takes the
  // bar away if it held it.
  if (FindSection(section, &d, &s)) control_->SetPageWindow(d, s, nullptr);
  if (queue_) queue_->Remove(section);
  if (section && section == BarHolder()) DetachBar();
}

void CQV_CabinetController::RefreshTitle() { host_->UpdateTitle(nullptr); }

void CQV_CabinetController::StartAddressSync() { host_->StartAddressSync(); }

void CQV_CabinetController::ShowWarning(const std::string& text) { host_->ShowWarning(text); }

bool CQV_CabinetController::AskQuestion(const std::string& text, bool* dont_show) {
  return host_->AskQuestion(text, dont_show);
}

// ---------------------------------------------------------------------------------------------
// The saved block

void CQV_CabinetController::CaptureViewState() {
  CQVO_Library* library = host_->GetLibrary();
  if (!shown_ || !library) return;
  const auto& cabinets = library->GetChildren();
  // The saved index is the shown Cabinet's position among the library's children, or -1 when it is
  // absent.
  const auto at = std::find(cabinets.begin(), cabinets.end(), shown_);
  view_state_.savedCabinet =
      at == cabinets.end() ? -1 : static_cast<int32_t>(at - cabinets.begin());
  view_state_.currentDrawer = current_drawer_;
  view_state_.currentSection = current_section_;
}

void CQV_CabinetController::SetRowSwitches(int drawer_row_visible, int section_row_visible,
                                           int page_tabs_shown) {
  view_state_.drawerRowVisible = drawer_row_visible;
  view_state_.sectionRowVisible = section_row_visible;
  // The bar follows at once; hiding it this way never closes a Page-Tab.
  const bool shown = page_tabs_shown != 0;
  // Switch values are compared as booleans. Changing from 1 to 2 changes nothing, and then the
  // stored value also stays 1.
  if (shown != (view_state_.pageTabsShown != 0)) {
    view_state_.pageTabsShown = page_tabs_shown;
    if (SectionRef holder = bar_holder_.lock())
      holder->ShowBar(shown && view_state_.pageTabsEnabled);
  }
}

// ---------------------------------------------------------------------------------------------
// Options and appearance

void CQV_CabinetController::ApplyPageTabOptions() {
  if (!control_) return;
  // Each existing runtime re-reads the Page-Tab options.
  for (int d = control_->GetDrawerCount() - 1; d >= 0; --d)
    for (int s = control_->GetSectionCount(d) - 1; s >= 0; --s)
      if (CQV_SectionPages* pages = SectionAt(d, s)) pages->ApplyOptions();
}

void CQV_CabinetController::ResetTabColors() {
  // One colour, the next selected one, for the bar and every Section tab alike.
  const COLORREF selected = NextSectionColor(section_color_, true);
  if (bar_) bar_->TabWindow().SetSelectedTabBkColor(selected);
  if (!control_) return;
  for (int d = control_->GetDrawerCount() - 1; d >= 0; --d)
    for (int s = control_->GetSectionCount(d) - 1; s >= 0; --s)
      control_->SetSectionTabSelColor(d, s, selected);
}

// ---------------------------------------------------------------------------------------------
// Page-Tab images

void CQV_CabinetController::GetPageTabImageSize(CCtrlTabEx& row, intptr_t key, bool large,
                                                int* cx, int* cy) {
  *cx = *cy = 0;
  if (!bar_ || &row != &bar_->TabWindow()) return;
  // Key 0 always gets an image size. Any other key gets one only if the bar's holder has a
  // Page-Tab with that id and a small icon. The size is 32 for large images and 16 otherwise.
  bool answer = key == 0;
  SectionRef holder = bar_holder_.lock();
  if (!answer && holder)
    for (const auto& entry : holder->PageTabs())
      if (static_cast<intptr_t>(entry->id) == key && entry->small_icon) answer = true;
  if (answer) *cx = *cy = large ? 32 : 16;
}

void CQV_CabinetController::DrawPageTabImage(CCtrlTabEx& row, intptr_t key, Canvas& dc, int x,
                                             int y, unsigned enabled, int large) {
  // Only the bar's own row is drawn, and only for a Section that still holds the bar.
  if (!bar_ || &row != &bar_->TabWindow()) return;
  SectionRef holder = bar_holder_.lock();
  if (!holder) return;
  for (const auto& entry : holder->PageTabs()) {
    if (static_cast<intptr_t>(entry->id) != key) continue;
    const auto& image = large ? entry->large_icon : entry->small_icon;
    // Every Page-Tab matching the key is drawn, and the call is told whether the tab is disabled.
    if (image) dc.DrawImage(image, x, y, enabled == 0);
  }
}
