#pragma once

// The History page of the side bar: the pages the user visited, from the browser's history
// store, grouped by period (older weeks, last week, the days of this week, today) and by site.
// A click on a period or a site opens or closes it; a click on a page opens its address
// through the desktop. The periods and sites the user opened, and the row chosen, stay as they
// are while the page is out of view and when it lists new visits.
//
// The store may hold a great many entries, so it is read and grouped on a worker thread with
// its own connection, and the tree's model is built on one more thread, each period as soon as
// the reading has passed it; the user-interface thread only shows the finished model. The model
// the tree showed before is freed beside it too.

#include <glib.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelcolumn.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/history_store.h"
#include "platform/image_lists.h"
#include "platform/main_loop.h"
#include "shell/side_bar.h"

class CQVO_Desktop;

// ---- grouping (no toolkit; any thread) ----

// The key of the period a visit falls in. Periods sort by key: older weeks first (-7 - n for n
// weeks before this week), then last week (-8), then this week's days, Monday (-7) to Saturday
// (-2) and Sunday (-1).
inline constexpr int kLastWeekKey = -8;

// The day number of a date: 1 for Sunday to 7 for Saturday.
int HistoryDayNumber(GDateTime* time);

// The period key of a visit at `visit_time` (seconds since the epoch), seen from `now` and in
// `now`'s time zone. Days are counted in calendar days, so a change of the clocks between the
// visit and this week does not move the visit into another period. False for a time the
// calendar cannot hold.
bool HistoryPeriodKey(std::int64_t visit_time, GDateTime* now, int* key);

// The text of a period: "Today" for today's day (`today`, a day number), the day's name for
// the other days of this week, "Last Week", or the number of weeks directly followed by
// "weeks ago".
std::string HistoryPeriodLabel(int key, int today);

// The site an address is listed under: the host part of an http, https or ftp address, or
// `local_name` for a file: address. False for any other address, which the page does not list.
bool HistorySiteOf(std::string_view url, const std::string& local_name, std::string* site);

// A page's label: its title, or when it has none the text after the last '/' of its address
// (the whole address when there is no '/').
std::string HistoryPageLabel(std::string_view url, std::string_view title);

// The History page's content, grouped: periods by key, sites by name ignoring case (a site
// keeps the spelling met first), pages in the order of the entries given (newest first).
struct HistoryListing {
  struct PageItem {
    std::string label;
    int number = 0;  // the page's address is addresses[number - 1]
  };
  struct Site {
    std::string name;
    std::vector<PageItem> pages;
  };
  struct Period {
    int key = 0;
    std::vector<Site> sites;
  };
  std::vector<Period> periods;
  std::vector<std::string> addresses;
  int today = 0;  // the day number of "now"
};
HistoryListing BuildHistoryListing(const std::vector<HistoryEntry>& entries, GDateTime* now,
                                   const std::string& local_name);

// Groups entries one at a time, as they are read, into the listing BuildHistoryListing gives
// for the same entries in the same order.
//
// Entries read newest first fill the periods one after the other, newest period first. A
// watcher, when there is one, is told of each period as soon as an entry of an older period
// shows that no more entries can fall in it, so that it can show the period while the rest is
// still being read. The sites it is given are those of the period, in their final order, and
// stay as they are until Finish. An entry that comes out of that order (a newer period after
// an older one, as a visit with a time in the future gives) makes the builder withdraw what it
// told: the watcher's OrderBroken is called before anything it was given changes, and it is
// told of no more periods.
class HistoryListingBuilder {
 public:
  class Watcher {
   public:
    virtual ~Watcher() = default;
    virtual void PeriodDone(int key, std::vector<const HistoryListing::Site*> sites) = 0;
    virtual void OrderBroken() = 0;
  };

  // `now` is referenced until the builder is gone.
  HistoryListingBuilder(GDateTime* now, std::string local_name, Watcher* watcher = nullptr);
  ~HistoryListingBuilder();
  HistoryListingBuilder(const HistoryListingBuilder&) = delete;
  HistoryListingBuilder& operator=(const HistoryListingBuilder&) = delete;

  // Adds the next entry. Its texts are taken (moved away) when it is listed.
  void Add(HistoryEntry& entry);
  // Tells the watcher of the periods not yet told, newest first: no more entries follow.
  void Complete();
  // The listing of the entries added so far; the builder starts over empty. A watcher must be
  // done with the sites it was given.
  HistoryListing Finish();

 private:
  struct PeriodSites;
  struct SiteText {
    int folded = 0;     // the id of the site's name ignoring case
    std::string shown;  // the site's name as it is shown
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  const SiteText& SiteOf(std::string_view raw_site);
  PeriodSites& PeriodOf(int key);
  void Close(int key, PeriodSites& period);
  void SortSites(PeriodSites& period) const;

  GDateTime* now_;
  Watcher* watcher_;
  // Whether the watcher is still told of periods; it stops at the first entry out of order.
  bool in_order_ = true;
  std::string local_name_;
  HistoryListing listing_;
  std::map<int, std::unique_ptr<PeriodSites>> periods_;
  PeriodSites* last_period_ = nullptr;
  int last_key_ = 0;
  // Every site text met, as the addresses spell it, with its name ignoring case (by id);
  // most entries repeat a site met before, and only a new text is checked and folded.
  std::unordered_map<std::string, SiteText, TextHash, std::equal_to<>> site_texts_;
  std::unordered_map<std::string, int> folded_ids_;
  std::vector<std::string> folded_names_;
  SiteText local_site_;
  // The bounds of the day of the last visit looked up in the calendar, and its period key.
  std::int64_t day_from_ = 1, day_to_ = 0;
  int day_key_ = 0;
};

// ---- the page ----

// A new tree model of the History tree's columns holding `listing`: periods, their sites, the
// sites' pages. It touches no display, so a worker thread may build it for the page.
GtkTreeStore* BuildHistoryStore(const HistoryListing& listing);

// Reads the history store at `path` as the History page does, through a connection of its own,
// and gives the History tree's model of its entries, seen from `now`, with the addresses of its
// pages in `addresses`. Any thread; the caller owns the model.
GtkTreeStore* ReadHistoryModel(const std::string& path, GDateTime* now,
                               const std::string& local_name, std::vector<std::string>* addresses);

// The tree of the History page and the addresses of its page items.
class CQV_HistoryTree : public Gtk::TreeView {
 public:
  // The pictures of bitmap 163.
  static constexpr int kPeriodImage = 0;
  static constexpr int kSiteImage = 1;
  static constexpr int kPageImage = 2;
  static constexpr int kOpenSiteImage = 3;

  class Columns : public Gtk::TreeModelColumnRecord {
   public:
    Columns() {
      add(text);
      add(image);
      add(data);
    }
    Gtk::TreeModelColumn<Glib::ustring> text;
    // The row's picture: a period, a site or a page.
    Gtk::TreeModelColumn<int> image;
    // A period's or site's key; a page's number in the address list (from 1), 0 for none.
    Gtk::TreeModelColumn<int> data;
  };
  static const Columns& TheColumns();

  CQV_HistoryTree();

  // The address of a page item's data, empty for data outside the list.
  std::string AddressOf(int data) const;
  std::vector<std::string>& Addresses() { return addresses_; }
  Glib::RefPtr<Gtk::TreeStore> Store() const { return store_; }
  void SetStore(const Glib::RefPtr<Gtk::TreeStore>& store);
  const CImageList& Images() const { return images_; }

 private:
  Glib::RefPtr<Gtk::TreeStore> store_;
  std::vector<std::string> addresses_;
  CImageList images_;
};

class CQV_HistoryPage : public ISideBarPage {
 public:
  // The cause of an address opened from the History page.
  static constexpr unsigned kHistoryCause = 0x200;
  static constexpr unsigned kTreeId = 100;

  CQV_HistoryPage();
  ~CQV_HistoryPage() override;
  CQV_HistoryPage(const CQV_HistoryPage&) = delete;
  CQV_HistoryPage& operator=(const CQV_HistoryPage&) = delete;

  // Reads the history again when it changed since the last reading (or the day did), keeping
  // the tree as it is until the reading is done; called whenever the page comes into view.
  // During a reading, another one follows it.
  void Refresh(CQV_SideBar* pane) override;
  void Clear() override;
  // Starts reading the history; the tree fills when the reading is done (IsFilling is false
  // again). Always true: a store that cannot be read gives an empty tree.
  bool Fill() override;
  bool Create(CQV_SideBar& parent) override;
  Gtk::Widget* GetWindow() override;
  std::string GetCaption() const override;
  void OpenLink(const std::string& address) override;

  void SetDesktop(CQVO_Desktop* desktop) { desktop_ = desktop; }
  CQV_HistoryTree& Tree() { return tree_; }
  bool IsFilling() const { return filling_; }

  // What a click on the row at `path` does: a row with rows below opens or closes; a page
  // opens its address; anything else does nothing.
  void OnItemClicked(const Gtk::TreeModel::Path& path);

  // Fills the tree from a finished grouping.
  void ShowListing(HistoryListing listing);

 private:
  void ShowStore(const Glib::RefPtr<Gtk::TreeStore>& store, std::vector<std::string> addresses);
  bool OnButtonPress(GdkEventButton* event);
  // The history's state and the day of the last reading, or empty: a reading of the same
  // state on the same day would list the same.
  std::string ReadingStamp() const;
  void JoinWorker();
  void StartReading();

  // A model and addresses the tree no longer shows, waiting to be freed by the next reading.
  struct Retired {
    Glib::RefPtr<Gtk::TreeStore> store;
    std::vector<std::string> addresses;
  };

  // The page's window: the tree in a scrolled window. The tree goes first, out of its window.
  Gtk::ScrolledWindow window_;
  CQV_HistoryTree tree_;
  CQVO_Desktop* desktop_ = nullptr;
  bool filling_ = false;
  bool refresh_pending_ = false;
  std::string read_stamp_;
  unsigned generation_ = 0;
  std::thread worker_;
  std::vector<Retired> retired_;
  Lifeline lifeline_;
};
