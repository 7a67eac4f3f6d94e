#pragma once

// The record of one Page-Tab of an open Section: what the Page-Tab bar shows for it (title,
// address, icons) and the web view that shows its page. The page's title and address are the
// view's: the record asks the view for them and keeps a text only while the Page-Tab shows one
// of its own.
// Records are shared (reference-counted) between the Section's array, the bar and any code that
// must keep one across a call that may close it; the view inside is borrowed and checked before
// each use, since it belongs to the widget tree (see CQV_WEBView::CreateView), which may destroy it
// at any time.

#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cabinet/page_queue.h"
#include "platform/weak_ref.h"

class CQV_SectionPages;
class CQV_WEBView;

// What picture a Page-Tab shows.
enum PageTabIconKind : int {
  kPageIconNone = 0,
  kPageIconProgress20 = 1,
  kPageIconProgress40 = 2,
  kPageIconProgress60 = 3,
  kPageIconProgress80 = 4,
  kPageIconProgress100 = 5,
  kPageIconPage = 7,
  kPageIconLocked = 8,
  kPageIconBlank = 9,
};

class PageTabEntry final : public CQV_QueuedPage {
 public:
  explicit PageTabEntry(CQV_SectionPages* owner);
  ~PageTabEntry();
  PageTabEntry(const PageTabEntry&) = delete;
  PageTabEntry& operator=(const PageTabEntry&) = delete;

  // The view while it is alive and not yet closed, else null.
  CQV_WEBView* View() const;
  // Takes `view` as this Page-Tab's view (null forgets it).
  void SetView(CQV_WEBView* view);
  // Asks the owner to close this Page-Tab; false when there is no owner.
  bool Close();
  // Called by a page queue that drops this Page-Tab.
  void OnPageQueueEvict() override;

  // The title the Page-Tab shows: its page's title, asked of the view each time, unless the
  // Page-Tab shows a text of its own (ShowTitleText).
  std::string Title() const;
  // Shows `text` in place of the page's title until the page reports its next one: the
  // "Default" of Page-Tab 0 before its first page, "Blank", a file's name, the address asked
  // for, or nothing, which makes the label show the address.
  void ShowTitleText(std::string text);
  // The page reported a new title: the Page-Tab shows its page's title again.
  void ShowPageTitle();
  // The address the Page-Tab shows (its tooltip, and its label while it has no title): its
  // page's address as the view reported it, unless the Page-Tab shows a text of its own.
  std::string Address() const;
  // Shows `text` as the address until the page reports its next one: the "Default" of
  // Page-Tab 0 before its first page, a file's path, or the browser's address when the
  // Page-Tab was added or became current.
  void ShowAddressText(std::string text);
  // The page reported its address: the Page-Tab shows it again.
  void ShowPageAddress();

  // A number that no other Page-Tab of this run has; the bar keeps it as the tab's data so that
  // a tab can never be matched to another Page-Tab whose view happens to reuse an address.
  const uint64_t id;
  Glib::RefPtr<Gdk::Pixbuf> small_icon;
  Glib::RefPtr<Gdk::Pixbuf> large_icon;
  // 1 when the icons are the page's own, 0 when they are the bar's shared page-state icons.
  int owns_icons = 0;
  int locked = 0;
  int close_mark = 0;
  int icon_kind = kPageIconNone;
  CQV_SectionPages* owner;
  // Set once the Page-Tab is being closed, so that a second close of it does nothing.
  bool closing = false;

 private:
  // The Page-Tab's own text when it has one, else the view's text for the page.
  std::string Shown(const std::optional<std::string>& own,
                    const std::string& (CQV_WEBView::*of_page)() const) const;

  WeakRef<CQV_WEBView> view_;
  // Set while the Page-Tab shows a text of its own in place of its page's title or address.
  std::optional<std::string> title_text_;
  std::optional<std::string> address_text_;
};

using PageTabRef = std::shared_ptr<PageTabEntry>;
using PageTabList = std::vector<PageTabRef>;
