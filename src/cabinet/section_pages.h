#pragma once

// The run-time object of one Section of the shown Cabinet. It stays without windows until the
// Section is first activated; then it owns the Section's host window and its Page-Tabs, each a
// shared PageTabEntry with one web view. Page-Tab 0 shows the Section's link and is never
// closed. The views belong to the widget tree (see CQV_WEBView::CreateView); the Section starts
// their end with ClosePage, and relays what concerns the current Page-Tab to whoever shows it
// (the cabinet controller).
//
// The cabinet controller owns every Section runtime through a shared pointer (SectionRef); code
// that makes a call which may release the Section holds a SectionRef of its own until the call
// is over, and whatever must find a Section later keeps a weak pointer or the controller's key.
// A Section that goes while it is in the Sections queue takes itself out (CQV_QueuedSection).

#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <memory>
#include <string>

#include "browser/page_tab_view.h"
#include "cabinet/browser_frame.h"
#include "cabinet/page_queue.h"
#include "cabinet/section_pages_entry.h"
#include "cabinet/tab_bar.h"
#include "platform/weak_ref.h"

class CCtrlWEBBar;
class CQVO_Page;
class CQV_SectionPages;

// What a new Page-Tab shows. The values are those of the three New Tab commands, in their order,
// and the given address.
enum class NewPageTabKind {
  kBlank = 0,           // about:blank
  kHome = 1,            // the home page of the program's options
  kCopyOfTargeted = 2,  // the address of the targeted Page-Tab (else the current one)
  kAddress = 3,         // the address given
};

// What a Section needs of the object that shows it. The cabinet controller implements it.
class CQV_SectionOwner {
 public:
  virtual ~CQV_SectionOwner() = default;
  virtual bool PageTabsEnabled() const = 0;
  virtual bool PageTabsShown() const = 0;
  // The Page-Tab of `section` chosen by a context menu or mouse shortcut, as its index now (-1
  // for none, or when the choice was made in another Section).
  virtual int TargetedPageTab(const CQV_SectionPages* section) const = 0;
  virtual void SetTargetedPageTab(CQV_SectionPages* section, int index) = 0;
  virtual bool IsCurrentSection(const CQV_SectionPages* section) const = 0;
  virtual bool IsClosing() const = 0;
  // Relays; each does nothing unless `section` is the current one.
  virtual void RelayAddress(CQV_SectionPages* section, const std::string& address) = 0;
  virtual void RelayTitle(CQV_SectionPages* section, const std::string& title) = 0;
  virtual void RelayStatusText(CQV_SectionPages* section, const std::string& text) = 0;
  virtual void RelayProgress(CQV_SectionPages* section, long progress, long maximum) = 0;
  virtual void RelayBusy(CQV_SectionPages* section, bool busy) = 0;
  virtual void RelaySecure(CQV_SectionPages* section, bool secure) = 0;
  virtual void RelayZone(CQV_SectionPages* section, int zone) = 0;
  // The Section closed its windows: its tab loses its page window and it leaves the queue.
  virtual void ForgetSection(CQV_SectionPages* section) = 0;
  virtual void RefreshTitle() = 0;
  virtual void StartAddressSync() = 0;
  // Takes the Page-Tab bar away from `section` (back to where it waits while nobody holds it).
  virtual void DetachBarFrom(CQV_SectionPages* section) = 0;
  // The one-button warning with `text`.
  virtual void ShowWarning(const std::string& text) = 0;
  // A Yes/No question with "don't show this dialog again"; true for Yes.
  virtual bool AskQuestion(const std::string& text, bool* dont_show) = 0;
  // The Page-Tab context menu at a point of the bar.
  virtual void ShowPageTabMenu(CQV_SectionPages* section, int index, int x, int y) = 0;
  // Lets the user pick, from the list, which of the marked Page-Tabs to close (the close marks
  // are the choice); false when the list is cancelled. Without a list nothing is closed.
  virtual bool ChoosePageTabsToClose(CQV_SectionPages* section, const PageTabList& pages) {
    (void)section;
    (void)pages;
    return false;
  }
};

// A page-icon request: which Section and which Page-Tab the icons are for. The Section may be
// gone by the time the icons arrive, so it is named by a weak pointer.
struct PageIconRequest {
  std::weak_ptr<CQV_SectionPages> owner;
  uint64_t entry_id = 0;
};

class CQV_SectionPages : public IQV_WEBViewOwner,
                         public CQV_QueuedSection,
                         public CCtrlTabBarOwner,
                         public std::enable_shared_from_this<CQV_SectionPages> {
 public:
  // Made with std::make_shared: the Section keeps itself alive through its own calls that may
  // release it, which needs the shared pointer it is held by.
  explicit CQV_SectionPages(CQV_SectionOwner* owner);
  ~CQV_SectionPages() override;
  CQV_SectionPages(const CQV_SectionPages&) = delete;
  CQV_SectionPages& operator=(const CQV_SectionPages&) = delete;

  // Keeps the Section and sets the page queue up, chained to the global page queue.
  bool Bind(CQVO_Page* section);
  CQVO_Page* Section() const { return section_; }

  // ---- windows ----
  bool CreateWindows();
  bool HasWindows() const { return host_ != nullptr; }
  CWnd_BrowserFrame* Host() const { return host_.get(); }
  bool LoadSectionLink();
  void ClosePages();
  void DestroyHost();
  void Activate(bool on);
  void AttachBar(CCtrlWEBBar* bar, bool show);
  void ReleaseBar();
  void ShowBar(bool show);
  CCtrlWEBBar* Bar() const { return bar_; }

  // ---- Page-Tabs ----
  int AddPageTab(int position, CQV_WEBView* view);
  int NewPageTab(int position, NewPageTabKind kind, const std::string& address);
  void SelectPageTab(int index);
  bool ClosePageTab(int index);
  void CloseAll(bool keep_current, bool show_list, bool confirm);
  void SetLocked(int index, int lock);
  void ClearPageTab(int index);
  void Navigate(const std::string& address);
  void ApplyOptions();

  // ---- queries ----
  int IndexOfView(const CQV_WEBView* view) const;
  CQV_WEBView* ViewAt(int index) const;
  int CountLocked() const;
  int ExtraPageTabCount() const;
  int PageTabCount() const { return static_cast<int>(pages_.size()); }
  const PageTabList& PageTabs() const { return pages_; }
  int CurrentIndex() const { return current_; }
  CQV_WEBView* CurrentView() const;
  const std::string& CurrentAddress() const { return current_address_; }
  CQV_PageQueue& PageQueue() { return page_queue_; }

  // ---- entry updates (found by view, from the last) ----
  void SetTitle(CQV_WEBView* view, const std::string& title);
  void SetAddress(CQV_WEBView* view, const std::string& address);
  void SetPageInfo(CQV_WEBView* view, const std::string& title, const std::string& address,
                   Glib::RefPtr<Gdk::Pixbuf> large, Glib::RefPtr<Gdk::Pixbuf> small);
  void SetPageIcon(CQV_WEBView* view, int kind);
  void OnPageIcons(std::unique_ptr<PageIconRequest> request, Glib::RefPtr<Gdk::Pixbuf> large,
                   Glib::RefPtr<Gdk::Pixbuf> small);
  // The page queue dropped `entry`.
  void OnPageQueueEvict(PageTabEntry* entry);

  // ---- IQV_WEBViewOwner ----
  void OnURLChanged(CQV_WEBView* view, const std::string& url) override;
  void OnURLChanged2(CQV_WEBView*, const std::string&) override {}
  void OnTitleChanged(CQV_WEBView* view, const std::string& title) override;
  CQVH_HTMLView* OnNewWindow(CQV_WEBView* view, WebBrowser** browser, unsigned cause) override;
  // The options' new-Page-Tab switches as the policy reads them (bit i for switch i; all on
  // without options).
  static unsigned NewTabSwitches();
  void OnViewState(CQV_WEBView* view, int code, long value, const std::string& text,
                   long extra) override;
  // A Page-Tab that was opened for an address that turned out to be a file to save, and so shows
  // nothing, closes once the download has ended; Page-Tab 0 stays.
  void OnFileDownloadEnded(CQV_WEBView* view) override;

  // The Sections queue dropped this Section.
  void OnSectionQueueEvict() override;

  // What the user did with the bar, while this Section holds it.
  void OnBarEvent(CCtrlTabBar& bar, int code, int index, CQV_WEBView* view, Point point) override;
  // The icon kind for a progress report (`value` of `maximum`).
  static int ProgressIconKind(long value, long maximum);

  // Expires when the Section runtime is gone.
  std::weak_ptr<const void> Watch() const { return weak_from_this(); }

 private:
  void OnBarChanged(int index);
  int FindEntry(const CQV_WEBView* view) const;
  int IndexOfEntry(const PageTabEntry* entry) const;
  void UpdatePageQueueLimit();
  void SyncBar();
  void TakeSharedIcons(PageTabEntry& entry, int kind);
  // Asks for the page's own icon of `entry`, shown by `view`, when the options want site icons.
  void StartPageIconFetch(const PageTabEntry& entry, CQV_WEBView* view);
  void UpdateBarImage(int index);
  void UpdateBarLabel(int index);
  void SetCurrentView(CQV_WEBView* view);
  static std::string AddressOf(const CQV_WEBView* view);
  // A reference that keeps this Section alive until the caller's work is done (null while the
  // Section is being destroyed).
  std::shared_ptr<CQV_SectionPages> Keep() { return weak_from_this().lock(); }

  CQV_SectionOwner* owner_;
  CQVO_Page* section_ = nullptr;
  std::unique_ptr<CWnd_BrowserFrame> host_;
  CQV_PageQueue page_queue_;
  PageTabList pages_;
  // The Page-Tab bar while this Section holds it. The bar belongs to the cabinet controller,
  // which lets go of its Sections before the bar; the Section takes itself off the bar and takes
  // its Page-Tab list back (ReleaseBar) when it lets go of the bar or goes, so neither points to
  // the other after that.
  CCtrlWEBBar* bar_ = nullptr;
  int current_ = -1;
  WeakRef<CQV_WEBView> current_view_;
  std::string current_address_;
};

// A counted reference to a Section runtime: the cabinet controller's own, or one held across a
// call that may release the Section.
using SectionRef = std::shared_ptr<CQV_SectionPages>;
