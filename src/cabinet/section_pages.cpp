/*
 * Runs the Page-Tabs of one Section. CreateWindows makes the host frame and Page-Tab 0, which is
 * locked. Every later Page-Tab enters through AddPageTab, reached from NewPageTab or from a view's
 * OnNewWindow. Each PageTabEntry holds a weak view and may override the view's title and address
 * with its own text; pages_ is the one source for indexes, and current_ with current_view_ track
 * the selection. Unlocked Page-Tabs other than 0 live in page_queue_, whose limit is the options'
 * maximum less the locked count, and the queue closes its oldest through OnPageQueueEvict.
 * Selecting, adding or touching the queue can close other Page-Tabs, so callers hold a SectionRef
 * and find their entry again by pointer or view afterwards.
 */
#include "cabinet/section_pages.h"

#include <gdk/gdk.h>
#include <glib.h>

#include <algorithm>
#include <atomic>

#include "browser/new_window_policy.h"
#include "cabinet/tab_bar.h"
#include "cabinet/web_options.h"
#include "engine/page_icons.h"
#include "library/link.h"
#include "library/page.h"
#include "platform/icons.h"
#include "platform/string_table.h"
#include "platform/text_helpers.h"
#include "res/string_ids.h"

namespace {

// The comparison ignores ASCII case, so "ABOUT:BLANK" counts as blank too; such an address is
// still loaded but is never made a home link.
bool IsBlankAddress(const std::string& address) {
  return g_ascii_strcasecmp(address.c_str(), "about:blank") == 0;
}

// The text kept as the current address: a "file:" address becomes its local path.
std::string StoredAddress(const std::string& address) {
  // An empty result from the helper leaves the address as given.
  std::string path = LocalPathOfFileUri(address);
  return path.empty() ? address : path;
}

// Reads the live modifier state of the default display's keymap; without a display or keymap, Ctrl
// counts as not held.
bool CtrlHeld() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  return keymap && (gdk_keymap_get_modifier_state(keymap) & GDK_CONTROL_MASK) != 0;
}

// Ids start at 1 and rise by one for each entry made, across all Sections. OnPageIcons matches a
// late icon reply to its entry by this id rather than by index, which may have moved.
uint64_t NextEntryId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PageTabEntry

PageTabEntry::PageTabEntry(CQV_SectionPages* owner_section)
    : id(NextEntryId()), owner(owner_section) {}

PageTabEntry::~PageTabEntry() = default;

// A view that has been told to close counts as gone, so callers get null rather than a closing
// view.
CQV_WEBView* PageTabEntry::View() const {
  CQV_WEBView* view = view_.get();
  return view && !view->IsClosed() ? view : nullptr;
}

void PageTabEntry::SetView(CQV_WEBView* view) {
  // A Page-Tab that loses its view goes on showing the title and address the page had.
  if (!view) {
    // The view's text is copied only where the entry has no text of its own, so an override
    // already set is kept.
    if (CQV_WEBView* old = view_.get()) {
      if (!title_text_) title_text_ = old->GetTitle();
      if (!address_text_) address_text_ = old->GetAddress();
    }
  }
  // A null view clears the weak reference; any other view replaces it.
  view_.reset(view);
}

// Returns the entry's own text when one is set, else the view's text through the member pointer,
// else an empty string when there is no view.
std::string PageTabEntry::Shown(const std::optional<std::string>& own,
                                const std::string& (CQV_WEBView::*of_page)() const) const {
  if (own) return *own;
  // A view told to close keeps the title and address it had; only its events are ignored.
  CQV_WEBView* view = view_.get();
  return view ? (view->*of_page)() : std::string();
}

std::string PageTabEntry::Title() const { return Shown(title_text_, &CQV_WEBView::GetTitle); }

void PageTabEntry::ShowTitleText(std::string text) { title_text_ = std::move(text); }

void PageTabEntry::ShowPageTitle() { title_text_.reset(); }

std::string PageTabEntry::Address() const { return Shown(address_text_, &CQV_WEBView::GetAddress); }

void PageTabEntry::ShowAddressText(std::string text) { address_text_ = std::move(text); }

void PageTabEntry::ShowPageAddress() { address_text_.reset(); }

// Returns false once the Section has let go of the entry, since the destructor clears owner.
// Otherwise the Section decides, and it may keep the Page-Tab open.
bool PageTabEntry::Close() {
  if (!owner) return false;
  owner->OnPageQueueEvict(this);
  return true;
}

// The page queue's eviction goes through Close, so an entry whose Section is gone ignores it.
void PageTabEntry::OnPageQueueEvict() { Close(); }

// ---------------------------------------------------------------------------------------------
// Lifetime

CQV_SectionPages::CQV_SectionPages(CQV_SectionOwner* owner) : owner_(owner) {}

// Entries are taken out of the queue and cut off from this Section from last to first, so an entry
// still held elsewhere cannot call back into a destroyed Section.
CQV_SectionPages::~CQV_SectionPages() {
  // No queue may keep a Page-Tab of a Section that is gone.
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    page_queue_.Remove(it->get());
    (*it)->owner = nullptr;
  }
  // The bar is released before the entries and host go, so the bar keeps no pointer to this
  // Section's list.
  if (bar_) ReleaseBar();
  pages_.clear();
  host_.reset();
}

// The limit starts at the maximum less one, leaving room for Page-Tab 0. Without options the
// maximum is 10, giving a limit of 9; a maximum of 0 is clamped to a limit of 0.
bool CQV_SectionPages::Bind(CQVO_Page* section) {
  section_ = section;
  CQV_WebOptions* options = GetWebOptions();
  // Without options the queue is made with nothing to chain to.
  page_queue_.Create(options ? &options->globalPageQueue : nullptr);
  page_queue_.SetLimit(std::max(0, (options ? options->maxPageTabs : 10) - 1));
  return true;
}

// Reads the browser's live location, which may differ from the address the view keeps; the result
// is empty without a view or a browser.
std::string CQV_SectionPages::AddressOf(const CQV_WEBView* view) {
  if (!view || !view->browser()) return {};
  return view->browser()->LocationURL();
}

CQV_WEBView* CQV_SectionPages::CurrentView() const {
  CQV_WEBView* view = current_view_.get();
  return view && !view->IsClosed() ? view : nullptr;
}

void CQV_SectionPages::SetCurrentView(CQV_WEBView* view) { current_view_.reset(view); }

// ---------------------------------------------------------------------------------------------
// Windows

bool CQV_SectionPages::CreateWindows() {
  // A second call does nothing and reports success.
  if (host_) return true;
  auto host = std::make_unique<CWnd_BrowserFrame>(this);
  // On failure nothing is kept and no Page-Tab is made.
  if (!host->Create("Browser Frame", kBrowserFrameId)) return false;
  host_ = std::move(host);
  auto entry = std::make_shared<PageTabEntry>(this);
  // If no view can be made, Page-Tab 0 is still added, without a view.
  if (CQV_WEBView* view = CQV_WEBView::CreateView(this, *host_)) {
    view->set_name("WEB View");
    entry->SetView(view);
    host_->ShowView(view);
  }
  // Both texts show the Default string until the first page reports its own.
  entry->ShowTitleText(LoadString(IDS_DEFAULT));
  entry->ShowAddressText(LoadString(IDS_DEFAULT));
  // Page-Tab 0 is locked and so stays outside the page queue.
  entry->locked = 1;
  pages_.push_back(std::move(entry));
  // The limit is recomputed with one locked entry, e.g. 10 - 1 = 9.
  UpdatePageQueueLimit();
  return true;
}

// Returns false only without Page-Tabs, a bound Section or a link; it returns true even when no
// view can be found to load into.
bool CQV_SectionPages::LoadSectionLink() {
  if (pages_.empty() || !section_) return false;
  CQVO_Link* link = section_->GetLink();
  if (!link) return false;
  if (!CurrentView()) {
    // An index out of range falls back to Page-Tab 0.
    if (current_ < 0 || current_ >= PageTabCount()) current_ = 0;
    CQV_WEBView* view = pages_[current_]->View();
    SetCurrentView(view);
    if (!view) return true;
    view->Activate(true);
  }
  CQV_WEBView* view = CurrentView();
  if (!view) return true;
  std::string address = link->GetAddress();
  // A link without an address is loaded by its path text.
  if (address.empty()) address = link->GetPathText();
  current_address_ = StoredAddress(address);
  const std::string& script = link->GetScript();
  const std::string& frames = link->GetFrames();
  // about:blank is navigated to but never made the home link.
  if (!IsBlankAddress(address)) view->SetHomeLink(address, script, frames);
  view->NavigateLink(address, script, frames);
  return true;
}

void CQV_SectionPages::ClosePages() {
  // Held until the end, so the calls below that may release the Section, ForgetSection among them,
  // cannot destroy it midway.
  SectionRef keep = Keep();
  // The bar leaves first: it must never go down with the host window.
  if (bar_ && owner_) owner_->DetachBarFrom(this);
  if (bar_) ReleaseBar();
  if (CQV_WEBView* view = CurrentView()) view->Activate(false);
  // Closes every Page-Tab except 0 without asking. Page-Tab 0 loses its view with the others in
  // the loop below.
  CloseAll(false, false, false);
  for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
    page_queue_.Remove(it->get());
    (*it)->SetView(nullptr);
  }
  pages_.clear();
  // -1 means nothing is selected; AttachBar turns it back to 0.
  current_ = -1;
  SetCurrentView(nullptr);
  if (owner_) owner_->ForgetSection(this);
  host_.reset();
}

// Unlike ClosePages, this keeps the entries and the queue and drops only their views. The
// Page-Tabs therefore keep their last titles and addresses (see SetView).
void CQV_SectionPages::DestroyHost() {
  if (bar_ && owner_) owner_->DetachBarFrom(this);
  if (bar_) ReleaseBar();
  for (auto& entry : pages_) entry->SetView(nullptr);
  SetCurrentView(nullptr);
  host_.reset();
}

void CQV_SectionPages::Activate(bool on) {
  if (CQV_WEBView* view = CurrentView()) view->Activate(on);
}

void CQV_SectionPages::OnSectionQueueEvict() { ClosePages(); }

// ---------------------------------------------------------------------------------------------
// The bar

void CQV_SectionPages::AttachBar(CCtrlWEBBar* bar, bool show) {
  // A null bar only clears bar_.
  bar_ = bar;
  if (!bar) return;
  bar->SetOwner(this);
  // With nothing selected, attaching selects Page-Tab 0.
  if (current_ == -1) current_ = 0;
  ShowBar(show);
}

void CQV_SectionPages::ShowBar(bool show) {
  if (!bar_) return;
  // The bar gets the item list even without a host, so its items are current before any layout.
  bar_->SetItems(&pages_, current_);
  if (!host_) return;
  // The bar is hosted or dropped only when its visibility has to change.
  if (show != host_->HasVisibleBar()) {
    if (show)
      host_->HostBar(bar_);
    else
      host_->DropBar(false);
  }
  // With the bar hidden, the host shows the selected view directly.
  if (!show) {
    if (current_ >= 0 && current_ < PageTabCount())
      if (CQV_WEBView* view = pages_[current_]->View()) host_->ShowView(view);
  }
  host_->Layout(-1, -1);
}

// Each step checks that the bar is still tied to this Section or its host, so a bar already taken
// elsewhere keeps its new owner.
void CQV_SectionPages::ReleaseBar() {
  CCtrlWEBBar* bar = bar_;
  if (!bar) return;
  if (bar->Owner() == this) bar->SetOwner(nullptr);
  if (host_ && host_->bar() == bar) host_->DropBar(false);
  bar->ClearItems();
  bar->Show(false);
  bar_ = nullptr;
}

void CQV_SectionPages::SyncBar() {
  // An empty list is passed as null.
  if (bar_) bar_->SetItems(pages_.empty() ? nullptr : &pages_, current_);
}

void CQV_SectionPages::UpdateBarImage(int index) {
  if (bar_) bar_->UpdateItemImage(index);
}

void CQV_SectionPages::UpdateBarLabel(int index) {
  if (bar_) bar_->UpdateItemLabel(index);
}

// Any other code is ignored, and so is a context menu when there is no owner.
void CQV_SectionPages::OnBarEvent(CCtrlTabBar&, int code, int index, CQV_WEBView*, Point point) {
  if (code == kBarChanged) {
    OnBarChanged(index);
  } else if (code == kBarContextMenu && owner_) {
    owner_->SetTargetedPageTab(this, index);
    owner_->ShowPageTabMenu(this, index, point.x, point.y);
  }
}

void CQV_SectionPages::OnBarChanged(int index) {
  SectionRef keep = Keep();
  current_ = index;
  // The view comes from this Section's own array, never from the bar's tab: while the bar's
  // updates are suspended its tabs may still name a Page-Tab that has just been closed.
  PageTabRef entry;
  // An index outside the array leaves both entry and view null, though current_ still takes the
  // index.
  if (index >= 0 && index < PageTabCount()) entry = pages_[index];
  CQV_WEBView* view = entry ? entry->View() : nullptr;
  // A negative index leaves the host showing what it showed.
  if (host_ && index >= 0) host_->ShowView(view);
  // Page-Tab 0 and locked Page-Tabs stay outside the queue, so only other Page-Tabs are touched,
  // which makes this one the newest.
  if (entry && !entry->locked && index > 0) page_queue_.Touch(entry.get());
  // The touch may have closed Page-Tabs: find this one again.
  if (entry) {
    int now = IndexOfEntry(entry.get());
    // The selected Page-Tab itself was closed, so nothing more is done.
    if (now < 0) return;
    current_ = now;
    view = entry->View();
  }
  bool is_current = owner_ && owner_->IsCurrentSection(this);
  // Activation moves only when the view really changes, and only the current Section's views are
  // activated or deactivated.
  if (view != CurrentView()) {
    if (CQV_WEBView* old = CurrentView(); old && is_current) old->Activate(false);
    SetCurrentView(view);
    if (view) {
      view->ReportAddress();
      // Only the current Section's view becomes the frame's active view.
      if (is_current && CurrentView() == view) view->Activate(true);
    } else {
      // With no view, this call reaches the branch in OnURLChanged that asks the owner to resync
      // the address.
      OnURLChanged(nullptr, {});
    }
  }
  if (owner_ && owner_->IsCurrentSection(this)) owner_->RefreshTitle();
}

// ---------------------------------------------------------------------------------------------
// Page-Tabs

void CQV_SectionPages::UpdatePageQueueLimit() {
  // With a maximum of 10 and three locked Page-Tabs (0 among them), the queue may hold 7. With no
  // Page-Tabs yet, the locked count is taken as 1, giving 9.
  CQV_WebOptions* options = GetWebOptions();
  int maximum = options ? options->maxPageTabs : 10;
  // Page-Tab 0 always counts as locked, also before the Section has windows.
  page_queue_.SetLimit(std::max(0, maximum - std::max(1, CountLocked())));
}

// Returns -1 for a null view; otherwise the index is found again by view after the queue touch,
// which may have closed older Page-Tabs.
int CQV_SectionPages::AddPageTab(int position, CQV_WEBView* view) {
  if (!view) return -1;
  auto entry = std::make_shared<PageTabEntry>(this);
  entry->SetView(view);
  // The page's title when it has one; until then its location's name, else "Blank".
  const std::string title = view->GetPageTitle();
  // The entry keeps a title of its own only when it differs from the view's; otherwise it follows
  // the view.
  if (title.empty())
    entry->ShowTitleText(LoadString(IDS_BLANK));
  else if (title != view->GetTitle())
    entry->ShowTitleText(title);
  TakeSharedIcons(*entry, kPageIconBlank);
  // Likewise, the browser's location is kept as the entry's address only when it differs from the
  // view's address.
  if (const std::string address = AddressOf(view); address != view->GetAddress())
    entry->ShowAddressText(address);
  int count = PageTabCount();
  // Any position outside 0..count appends; e.g. -1 with 3 Page-Tabs inserts at 3.
  if (position < 0 || position > count) position = count;
  pages_.insert(pages_.begin() + position, entry);
  // Inserting at or before the selection shifts it right, so current_ keeps naming the same
  // Page-Tab.
  if (current_ >= position) ++current_;
  // The bar's updates are held while the queue may close older Page-Tabs, and the list is then
  // pushed once.
  if (bar_) bar_->SuspendUpdates();
  page_queue_.Touch(entry.get());
  if (bar_) {
    bar_->ResumeUpdates();
    SyncBar();
  }
  return IndexOfView(view);
}

int CQV_SectionPages::NewPageTab(int position, NewPageTabKind kind, const std::string& address) {
  // Does nothing when the owner has Page-Tabs disabled.
  if (owner_ && !owner_->PageTabsEnabled()) return -1;
  CQV_WebOptions* options = GetWebOptions();
  int maximum = options ? options->maxPageTabs : 10;
  // When locked Page-Tabs, 0 included, fill the maximum, the request is refused even if queued
  // Page-Tabs could be closed.
  if (CountLocked() >= maximum) {
    if (owner_) owner_->ShowWarning(LoadString(IDS_TOO_MANY_LOCKED_PAGETABS));
    return -1;
  }
  if (!host_) return -1;
  NewWindowResult made;
  // The window policy is forced to make a Page-Tab, and any other outcome counts as failure.
  if (OpenNewWindow(host_.get(), this, nullptr, kNewPageCauseForcePageTab, NewTabSwitches(),
                    nullptr, &made) != kNewWindowPageTab) {
    return -1;
  }
  auto* view = static_cast<CQV_WEBView*>(made.view);
  (void)position;
  // With insertNextToCurrent, the new Page-Tab goes right after the selected one, e.g. at 3 when 2
  // is selected; otherwise -1 appends.
  int where = options && options->insertNextToCurrent ? current_ + 1 : -1;
  std::string target;
  switch (kind) {
    case NewPageTabKind::kBlank:
      view->Navigate2("about:blank");
      break;
    case NewPageTabKind::kHome:
      // The home page of the program's options, which Home loads in any Page-Tab but the
      // Section's own; a new view has no home link of its own yet.
      if (WebBrowser* browser = view->browser()) browser->GoHome();
      break;
    case NewPageTabKind::kCopyOfTargeted: {
      int targeted = owner_ ? owner_->TargetedPageTab(this) : -1;
      // Falls back to the selected Page-Tab when none is targeted.
      int from = targeted >= 0 ? targeted : current_;
      CQV_WEBView* source = ViewAt(from);
      // When there is no source view, about:blank is copied.
      target = source ? AddressOf(source) : "about:blank";
      break;
    }
    case NewPageTabKind::kAddress:
      target = address;
      break;
  }
  // kBlank and kHome leave target empty, so the navigation they started above stands.
  if (!target.empty()) {
    view->Navigate2(target);
    if (!IsBlankAddress(target)) view->SetHomeLink(target, {}, {});
  }
  // A weak watch on the view, because adding or selecting may end it.
  std::weak_ptr<const void> alive = view->Watch();
  int index = AddPageTab(where, view);
  if (index < 0) return -1;
  // A new Page-Tab at index 0 is never switched to here. When there is no switch, the owner only
  // resyncs the address.
  if (index > 0 && options && options->switchToNewTab)
    SelectPageTab(index);
  else if (owner_)
    owner_->StartAddressSync();
  if (!target.empty() && !alive.expired()) {
    std::string path = StoredAddress(target);
    // A target that names an existing local file is labelled with its file name and shows its path
    // as the address.
    if (IsExistingFile(path)) {
      gchar* base = g_path_get_basename(path.c_str());
      std::string name = base;
      g_free(base);
      // The file's own icons, as the desktop shows them; the page picture stands in for a
      // file the desktop has none for.
      Glib::RefPtr<Gdk::Pixbuf> large = GetShellFileIcon(path, true, ShellIconLookup::kItemFirst);
      Glib::RefPtr<Gdk::Pixbuf> small = GetShellFileIcon(path, false, ShellIconLookup::kItemFirst);
      // Both sizes or neither: a single desktop icon is discarded for the page pictures.
      if (!large || !small) {
        large = GetPageStateIcon(kPageIconPage, true);
        small = GetPageStateIcon(kPageIconPage, false);
      }
      SetPageInfo(view, name, path, large, small);
    } else {
      // Targets that are not files get the given address as their title for kAddress, and empty
      // text for the other kinds.
      SetTitle(view, kind == NewPageTabKind::kAddress ? address : std::string());
    }
  }
  // Found again by its view: selecting may have closed other Page-Tabs.
  return alive.expired() ? -1 : IndexOfView(view);
}

void CQV_SectionPages::SelectPageTab(int index) {
  // Selecting the Page-Tab that is already selected does nothing.
  if (index == current_) return;
  // Once something is selected, an out-of-range index or disabled Page-Tabs refuse the change.
  // With nothing selected (-1), the index goes through unchecked.
  if (current_ >= 0 &&
      ((owner_ && !owner_->PageTabsEnabled()) || index < 0 || index >= PageTabCount()))
    return;
  bool shown = owner_ && owner_->PageTabsShown();
  // While the bar is shown and live, the change goes through its tab window so that the bar and
  // the Section agree.
  if (bar_ && shown && !bar_->UpdatesSuspended() && bar_->TabWindow().HasWindow()) {
    if (index >= 0 && index < bar_->TabWindow().GetTabsNum()) {
      bar_->TabWindow().SetActiveTab(index);
      // The bar reports the change unless its tab was already the active one.
      if (current_ != index) OnBarChanged(index);
    }
    return;
  }
  // Otherwise the Section changes itself and then pushes the list to the bar.
  OnBarChanged(index);
  SyncBar();
}

bool CQV_SectionPages::ClosePageTab(int index) {
  // Page-Tab 0 and out-of-range indexes are refused.
  if (index <= 0 || index >= PageTabCount()) return false;
  SectionRef keep = Keep();
  PageTabRef entry = pages_[index];
  // The closing flag refuses a second close of the same entry while the first is under way, e.g.
  // an eviction during the select below.
  if (entry->closing) return false;
  entry->closing = true;
  if (index == current_) {
    // The selection moves to the right-hand neighbour, or to the left one for the last Page-Tab.
    // With 5 Page-Tabs, closing 4 selects 3 and closing 2 selects 3.
    SelectPageTab(index == PageTabCount() - 1 ? index - 1 : index + 1);
    // Selecting touches the queues, which may have closed other Page-Tabs meanwhile.
    index = IndexOfEntry(entry.get());
    if (index <= 0) return false;
  }
  // A locked entry is not in the queue, so it only frees its locked slot; an unlocked one leaves
  // the queue.
  if (entry->locked) {
    entry->locked = 0;
    UpdatePageQueueLimit();
  } else {
    page_queue_.Remove(entry.get());
  }
  // The entry is found again, since the limit change or the removal may have closed Page-Tabs.
  index = IndexOfEntry(entry.get());
  if (index <= 0) return false;
  CQV_WEBView* view = entry->View();
  // The view is cleared from the entry first, so the entry keeps the page's last title and
  // address.
  entry->SetView(nullptr);
  if (host_ && view && host_->ShownView() == view) host_->ShowView(nullptr);
  if (view && view == current_view_.get()) SetCurrentView(nullptr);
  if (view) view->ClosePage();
  pages_.erase(pages_.begin() + index);
  // A selection to the right of the removed Page-Tab shifts left with the entries.
  if (current_ > index) --current_;
  SyncBar();
  return true;
}

void CQV_SectionPages::CloseAll(bool keep_current, bool show_list, bool confirm) {
  CQV_WebOptions* options = GetWebOptions();
  // The question is asked only when confirming, with no list to show, the option set and an owner
  // to ask. "Don't show again" turns the option off even on No.
  if (confirm && !show_list && options && options->confirmCloseAllPageTabs && owner_) {
    bool dont_show = false;
    bool yes = owner_->AskQuestion(LoadString(IDS_REMOVE_ALL_PAGETABS_QUESTION), &dont_show);
    if (dont_show) options->confirmCloseAllPageTabs = 0;
    if (!yes) return;
  }
  SectionRef keep = Keep();
  // Every Page-Tab except 0 is marked.
  for (int i = 0; i < PageTabCount(); ++i) pages_[i]->close_mark = i > 0;
  if (keep_current && current_ >= 0 && current_ < PageTabCount()) pages_[current_]->close_mark = 0;
  // A cancelled list, or an owner that shows no list, clears the marks and closes nothing.
  if (show_list && !(owner_ && owner_->ChoosePageTabsToClose(this, pages_))) {
    for (auto& entry : pages_) entry->close_mark = 0;
    return;
  }
  if (bar_) bar_->SuspendUpdates();
  // Re-scanned every round: each close may close or move other Page-Tabs.
  for (;;) {
    // Each round takes the highest marked index, so closing it leaves the lower indexes where they
    // are.
    int found = -1;
    for (int i = PageTabCount() - 1; i > 0 && found < 0; --i)
      if (pages_[i]->close_mark) found = i;
    if (found < 0) break;
    PageTabRef entry = pages_[found];
    // The mark is cleared before closing, so a refused close is not picked again and the loop
    // ends.
    entry->close_mark = 0;
    ClosePageTab(found);
  }
  if (bar_) {
    bar_->ResumeUpdates();
    // The host drops the bar only when no Page-Tab is left.
    if (bar_->IsVisible() && pages_.empty() && host_) {
      host_->DropBar(true);
    }
    SyncBar();
  }
}

void CQV_SectionPages::SetLocked(int index, int lock) {
  // -1 stands for the targeted Page-Tab, else the selected one; Page-Tab 0 is never picked this
  // way.
  if (index == -1) {
    int targeted = owner_ ? owner_->TargetedPageTab(this) : -1;
    index = targeted >= 1 ? targeted : current_;
    if (index < 1) return;
  }
  if (index < 0 || index >= PageTabCount()) return;
  PageTabRef entry = pages_[index];
  // -1 toggles, and any other nonzero value locks.
  if (lock == -1) lock = entry->locked ? 0 : 1;
  lock = lock ? 1 : 0;
  // Nothing changes when the state is already as asked, and Page-Tab 0 cannot be unlocked.
  if (entry->locked == lock || (index == 0 && !lock)) return;
  // The entry leaves the queue first; then the limit drops by one, which may close the oldest
  // queued Page-Tab.
  if (lock) {
    page_queue_.Remove(entry.get());
    entry->locked = 1;
    UpdatePageQueueLimit();
  } else {
    // Unlocking raises the limit before the entry rejoins the queue as newest, so its return does
    // not push an older Page-Tab out.
    entry->locked = 0;
    UpdatePageQueueLimit();
    page_queue_.Touch(entry.get());
  }
  // The view's icon follows the new lock state.
  if (CQV_WEBView* view = entry->View()) SetPageIcon(view, lock ? kPageIconLocked : kPageIconPage);
}

void CQV_SectionPages::ApplyOptions() {
  CQV_WebOptions* options = GetWebOptions();
  int maximum = options ? options->maxPageTabs : 10;
  // When the new maximum is below the locked count, every Page-Tab except 0 is unlocked; e.g. a
  // maximum of 3 with 5 locked leaves only Page-Tab 0 locked.
  if (maximum < CountLocked()) {
    for (int i = 1; i < PageTabCount(); ++i) {
      PageTabEntry& entry = *pages_[i];
      if (!entry.locked) continue;
      entry.locked = 0;
      if (CQV_WEBView* view = entry.View()) SetPageIcon(view, kPageIconPage);
    }
  }
  // Only a shrinking queue closes Page-Tabs, and only Page-Tabs that were already in it. The
  // Page-Tabs just unlocked stay out of the queue until the user selects them: putting them in
  // now would close the ones beyond the new limit at once, without a word, though the user had
  // locked them to keep them.
  UpdatePageQueueLimit();
  if (bar_) {
    // Labels are refreshed because option changes can alter how items read.
    bar_->RefreshItemTexts();
    SyncBar();
  }
}

// Drops the entry's icons, marks it as owning none, and loads about:blank. An entry without a live
// view is left alone.
void CQV_SectionPages::ClearPageTab(int index) {
  if (index < 0 || index >= PageTabCount()) return;
  PageTabEntry& entry = *pages_[index];
  CQV_WEBView* view = entry.View();
  if (!view) return;
  entry.small_icon.reset();
  entry.large_icon.reset();
  entry.owns_icons = 1;
  entry.icon_kind = kPageIconNone;
  UpdateBarImage(index);
  view->Navigate2("about:blank");
}

// Does nothing without a current view. For a file: address the stored address is its local path,
// and that is what is relayed.
void CQV_SectionPages::Navigate(const std::string& address) {
  CQV_WEBView* view = CurrentView();
  if (!view) return;
  view->Navigate2(address);
  current_address_ = StoredAddress(address);
  if (owner_) owner_->RelayAddress(this, current_address_);
}

// ---------------------------------------------------------------------------------------------
// Queries

int CQV_SectionPages::IndexOfView(const CQV_WEBView* view) const { return FindEntry(view); }

// Searches from the last entry; an entry whose view is closing has View() null and matches
// nothing.
int CQV_SectionPages::FindEntry(const CQV_WEBView* view) const {
  if (!view) return -1;
  for (int i = PageTabCount() - 1; i >= 0; --i)
    if (pages_[i]->View() == view) return i;
  return -1;
}

// Matches by entry pointer, which stays the same across inserts and erases while indexes move.
int CQV_SectionPages::IndexOfEntry(const PageTabEntry* entry) const {
  for (int i = PageTabCount() - 1; i >= 0; --i)
    if (pages_[i].get() == entry) return i;
  return -1;
}

CQV_WEBView* CQV_SectionPages::ViewAt(int index) const {
  if (index < 0 || index >= PageTabCount()) return nullptr;
  return pages_[index]->View();
}

// Page-Tab 0 is counted whenever it is locked, which CreateWindows sets.
int CQV_SectionPages::CountLocked() const {
  int n = 0;
  for (const auto& entry : pages_) n += entry->locked ? 1 : 0;
  return n;
}

// The Page-Tabs besides Page-Tab 0, or 0 when there are none.
int CQV_SectionPages::ExtraPageTabCount() const { return std::max(0, PageTabCount() - 1); }

// ---------------------------------------------------------------------------------------------
// Entry updates

void CQV_SectionPages::SetTitle(CQV_WEBView* view, const std::string& title) {
  // The title becomes the entry's own text, even when empty, until ShowPageTitle clears it.
  int i = FindEntry(view);
  if (i < 0) return;
  pages_[i]->ShowTitleText(title);
  UpdateBarLabel(i);
}

void CQV_SectionPages::SetAddress(CQV_WEBView* view, const std::string& address) {
  int i = FindEntry(view);
  if (i < 0) return;
  // An address equal to the view's own lets the entry follow the view again; any other address is
  // kept as the entry's own text.
  if (address == view->GetAddress())
    pages_[i]->ShowPageAddress();
  else
    pages_[i]->ShowAddressText(address);
  // The label shows the address while the page has no title.
  UpdateBarLabel(i);
}

void CQV_SectionPages::SetPageInfo(CQV_WEBView* view, const std::string& title,
                                   const std::string& address, Glib::RefPtr<Gdk::Pixbuf> large,
                                   Glib::RefPtr<Gdk::Pixbuf> small) {
  int i = FindEntry(view);
  if (i < 0) return;
  PageTabEntry& entry = *pages_[i];
  entry.ShowTitleText(title);
  entry.ShowAddressText(address);
  // Icons are replaced only when at least one is given and they differ from the page icons the
  // entry already owns.
  if ((large || small) && !(entry.owns_icons && entry.large_icon == large &&
                            entry.small_icon == small && entry.icon_kind == kPageIconPage)) {
    entry.large_icon = std::move(large);
    entry.small_icon = std::move(small);
    entry.owns_icons = 1;
    entry.icon_kind = kPageIconPage;
  }
  UpdateBarLabel(i);
  UpdateBarImage(i);
}

// Takes the shared state pictures and marks them as not the entry's own. Nothing changes when the
// entry already holds exactly these for this kind.
void CQV_SectionPages::TakeSharedIcons(PageTabEntry& entry, int kind) {
  auto small = GetPageStateIcon(kind, false);
  auto large = GetPageStateIcon(kind, true);
  if (!entry.owns_icons && entry.small_icon == small && entry.large_icon == large &&
      entry.icon_kind == kind)
    return;
  entry.small_icon = small;
  entry.large_icon = large;
  entry.owns_icons = 0;
  entry.icon_kind = kind;
}

void CQV_SectionPages::SetPageIcon(CQV_WEBView* view, int kind) {
  int i = FindEntry(view);
  if (i < 0) return;
  PageTabEntry& entry = *pages_[i];
  // A blank view shows the blank icon unless it is locked.
  if (view->IsBlank() && !entry.locked) kind = kPageIconBlank;
  if (entry.icon_kind == kind) return;
  if (kind == kPageIconPage) {
    // Page-Tab 0 and unlocked Page-Tabs get the page icon; other locked Page-Tabs keep the locked
    // icon.
    if (i == 0 || !entry.locked) {
      // The page's own icon, when there is one, replaces this picture later: it arrives
      // through OnPageIcons from the page-icon fetcher.
      if (view->browser()) {
        StartPageIconFetch(entry, view);
      } else {
        // Without a browser no icon is shown.
        kind = kPageIconNone;
      }
    } else {
      kind = kPageIconLocked;
    }
    // Checked again, since kind may have changed above.
    if (entry.icon_kind == kind) return;
  }
  TakeSharedIcons(entry, kind);
  UpdateBarImage(i);
}

void CQV_SectionPages::StartPageIconFetch(const PageTabEntry& entry, CQV_WEBView* view) {
  CQV_WebOptions* options = GetWebOptions();
  // No fetch without a host, options and the site-icon option.
  if (!host_ || !options || !options->showSiteIconsInTabs) return;
  PageIconRequest request;
  request.owner = weak_from_this();
  request.entry_id = entry.id;
  // The fetcher calls back only while the host window lives, so the pointer is good then.
  CWnd_BrowserFrame* frame = host_.get();
  // The callback carries a copy of the request, so the Section and the entry are checked again, by
  // weak pointer and by id, when the icons arrive.
  StartFaviconFetch(view->browser(), entry.id, frame->Watch(),
                    [frame, request](std::uint64_t, WebIconPair icons) {
                      frame->OnPageIconNotify(std::make_unique<PageIconRequest>(request),
                                              std::move(icons.large), std::move(icons.small));
                    });
}

void CQV_SectionPages::OnPageIcons(std::unique_ptr<PageIconRequest> request,
                                   Glib::RefPtr<Gdk::Pixbuf> large,
                                   Glib::RefPtr<Gdk::Pixbuf> small) {
  // A reply for another Section, or for one that is gone, is dropped.
  if (!request || request->owner.lock().get() != this) return;
  // Both sizes are needed, otherwise the current icons stay.
  if (!large || !small) return;
  for (int i = PageTabCount() - 1; i >= 0; --i) {
    PageTabEntry& entry = *pages_[i];
    // Matching by id lets a Page-Tab that moved still get its icons, and one that was closed gets
    // none.
    if (entry.id != request->entry_id) continue;
    entry.large_icon = large;
    entry.small_icon = small;
    entry.owns_icons = 1;
    entry.icon_kind = kPageIconPage;
    UpdateBarImage(i);
    // The address bar shows the current page's icon too.
    if (i == current_ && owner_) owner_->StartAddressSync();
  }
}

void CQV_SectionPages::OnPageQueueEvict(PageTabEntry* entry) {
  int i = IndexOfEntry(entry);
  // Page-Tab 0, entries not found and locked entries are never closed here.
  if (i < 1 || entry->locked) return;
  // The Page-Tab the user is reading is never the one closed, though it can be the oldest in
  // its queue (Page-Tabs opened behind it are newer, and a lower maximum closes the oldest). It
  // becomes the newest instead, and the next oldest goes in its place.
  if (i == current_ && owner_ && owner_->IsCurrentSection(this)) {
    page_queue_.Touch(entry);
    return;
  }
  ClosePageTab(i);
}

// ---------------------------------------------------------------------------------------------
// The views' events

void CQV_SectionPages::OnURLChanged(CQV_WEBView* view, const std::string& url) {
  // Any view's URL updates its own Page-Tab's address.
  if (view && !url.empty()) SetAddress(view, url);
  // With no current view, the owner resyncs the address from scratch.
  if (!CurrentView()) {
    if (owner_) owner_->StartAddressSync();
    return;
  }
  // Only the current view's URL becomes the Section's address.
  if (view != CurrentView()) return;
  std::string text = url;
  bool file = IsFileUri(text);
  if (file) text = StoredAddress(text);
  bool changed = text != current_address_;
  current_address_ = text;
  // Relayed when changed, and always for a file address; e.g. the same local path reported twice
  // is relayed both times.
  if ((file || changed) && owner_) owner_->RelayAddress(this, current_address_);
}

void CQV_SectionPages::OnTitleChanged(CQV_WEBView* view, const std::string& title) {
  // The Page-Tab shows the title the view now keeps.
  if (view && title == view->GetTitle()) {
    if (int i = FindEntry(view); i >= 0) {
      pages_[i]->ShowPageTitle();
      UpdateBarLabel(i);
    }
  } else {
    SetTitle(view, title);
  }
  // Only the current view's title is relayed.
  if (view && view == CurrentView() && owner_) owner_->RelayTitle(this, title);
}

CQVH_HTMLView* CQV_SectionPages::OnNewWindow(CQV_WEBView* opener, WebBrowser** browser,
                                             unsigned cause) {
  // The out-parameter is null on every path that makes nothing.
  if (browser) *browser = nullptr;
  bool enabled = !owner_ || owner_->PageTabsEnabled();
  // Ctrl held now, or held on the click that asked for the window.
  const WebBrowser* opener_browser = opener ? opener->browser() : nullptr;
  bool ctrl =
      CtrlHeld() || (opener_browser && (opener_browser->NewWindowKeyState() & kNewWindowKeyCtrl));
  CQV_WebOptions* options = GetWebOptions();
  int maximum = options ? options->maxPageTabs : 10;
  // With Page-Tabs disabled or Ctrl held, the request is forced to become a popup.
  if (!(enabled && !ctrl)) cause |= kNewPageCauseForcePopup;
  // The policy decides first: only a request that would become a Page-Tab meets the locked
  // maximum, and is then refused with the warning.
  if (ChooseNewWindowKind(cause, NewTabSwitches()) == kNewWindowPageTab &&
      CountLocked() >= maximum) {
    if (owner_) owner_->ShowWarning(LoadString(IDS_TOO_MANY_LOCKED_PAGETABS));
    return nullptr;
  }
  SectionRef keep = Keep();
  NewWindowResult made;
  WebBrowser* made_browser = nullptr;
  const int kind =
      OpenNewWindow(host_.get(), this, opener, cause, NewTabSwitches(), &made_browser, &made);
  // A popup goes back with its own browser and never becomes a Page-Tab.
  if (kind == kNewWindowPopup) {
    if (browser) *browser = made_browser;
    return made.view;
  }
  if (kind != kNewWindowPageTab) return nullptr;
  auto* view = static_cast<CQV_WEBView*>(made.view);
  std::weak_ptr<const void> alive = view->Watch();
  int index = AddPageTab(options && options->insertNextToCurrent ? current_ + 1 : -1, view);
  if (index > 0 && options && options->switchToNewTab) SelectPageTab(index);
  // The view may have ended while it was being added or selected.
  if (alive.expired()) return nullptr;
  if (browser) *browser = view->browser();
  return view;
}

// Sets bit i for each switch that is on; without options every switch counts as on, e.g. 0b111 for
// three switches.
unsigned CQV_SectionPages::NewTabSwitches() {
  CQV_WebOptions* options = GetWebOptions();
  unsigned switches = 0;
  for (int i = 0; i < CQV_WebOptions::kNewTabSwitchCount; ++i)
    if (!options || options->newTabSwitches[i]) switches |= 1u << i;
  return switches;
}

// A negative value gives the page icon, and 0 of a nonzero maximum gives the blank icon. Otherwise
// the percentage picks a step: 30 of 200 is 15% giving Progress20, 150 of 200 is 75% giving
// Progress80, and 200 of 200 gives the page icon.
int CQV_SectionPages::ProgressIconKind(long value, long maximum) {
  if (value < 0) return kPageIconPage;
  if (value == 0 || maximum <= 0)
    return maximum != 0 && value == 0 ? kPageIconBlank : kPageIconPage;
  // Widened to long long so value * 100 cannot overflow long.
  long long percent = static_cast<long long>(value) * 100 / maximum;
  if (percent < 20) return kPageIconProgress20;
  if (percent < 40) return kPageIconProgress40;
  if (percent < 60) return kPageIconProgress60;
  if (percent < 80) return kPageIconProgress80;
  if (percent < 100) return kPageIconProgress100;
  return kPageIconPage;
}

void CQV_SectionPages::OnViewState(CQV_WEBView* view, int code, long value, const std::string& text,
                                   long extra) {
  // Nothing is done while the owner is closing.
  if (owner_ && owner_->IsClosing()) return;
  SectionRef keep = Keep();
  bool current = view && view == CurrentView();
  // Pages that are local files keep their file icon, so state icons are never applied to them.
  bool file_page = IsExistingFile(StoredAddress(AddressOf(view)));
  switch (code) {
    case kViewStateStatusText:
      if (current && owner_) owner_->RelayStatusText(this, text);
      break;
    case kViewStateProgress: {
      long shown = value;
      long of = extra;
      // Progress is rescaled to percent and capped at 100, e.g. 3 of 4 is relayed as 75 of 100;
      // other values pass through as given.
      if (value > 0 && extra > 0) {
        shown = static_cast<long>(
            std::min<long long>(100, static_cast<long long>(value) * 100 / extra));
        of = 100;
      }
      if (current && owner_) owner_->RelayProgress(this, shown, of);
      // The icon is chosen from the raw values, not from the rescaled ones.
      if (!file_page) SetPageIcon(view, ProgressIconKind(value, extra));
      break;
    }
    case kViewStateBusy:
      if (current && owner_) owner_->RelayBusy(this, value != 0);
      break;
    case kViewStateSecure:
      if (current && owner_) owner_->RelaySecure(this, value != 0);
      break;
    case kViewStateZone:
      if (current && owner_) owner_->RelayZone(this, static_cast<int>(value));
      break;
    case kViewStateNavigating:
      if (!file_page) SetPageIcon(view, kPageIconBlank);
      break;
    case kViewStateComplete:
      if (!file_page) SetPageIcon(view, kPageIconPage);
      // A page that has no title of its own is labelled by its address, Page-Tab 0 too, whose
      // "Default" stands only until its first page is there.
      if (view && view->browser() && !view->IsBlank() && view->browser()->Title().empty())
        SetTitle(view, std::string());
      break;
    case kViewStateClosed: {
      int i = IndexOfView(view);
      // A closed view ends its Page-Tab, except for Page-Tab 0.
      if (i > 0) ClosePageTab(i);
      break;
    }
    default:
      break;
  }
}

void CQV_SectionPages::OnFileDownloadEnded(CQV_WEBView* view) {
  // Nothing is done while the owner is closing.
  if (owner_ && owner_->IsClosing()) return;
  // A Page-Tab whose page started a download, or that was since given another page, keeps it.
  if (!view || !view->ShowsNoPage()) return;
  // Page-Tab 0 and views that are not found stay.
  if (int i = IndexOfView(view); i > 0) ClosePageTab(i);
}
