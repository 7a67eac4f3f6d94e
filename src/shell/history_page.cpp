#include "shell/history_page.h"

#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/treeselection.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/string_table.h"
#include "res/resource_ids.h"
#include "shell/desktop.h"

namespace {

constexpr unsigned kHistoryCaption = 44022;
constexpr unsigned kThisComputer = 44023;
constexpr unsigned kWeeksAgo = 44024;
constexpr unsigned kLastWeek = 44025;
constexpr unsigned kToday = 44026;  // 44027 Sunday to 44033 Saturday follow it

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Page titles and addresses come from pages: what is not UTF-8 is shown with replacement
// characters instead of being refused by the toolkit.
std::string ValidText(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::string(text);
  }
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

std::string Folded(const std::string& text) {
  gchar* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
  std::string out(folded);
  g_free(folded);
  return out;
}

// The calendar date of `time` in its own time zone.
guint32 JulianDay(GDateTime* time) {
  int year = 0, month = 0, day = 0;
  g_date_time_get_ymd(time, &year, &month, &day);
  GDate date;
  g_date_clear(&date, 1);
  g_date_set_dmy(&date, static_cast<GDateDay>(day), static_cast<GDateMonth>(month),
                 static_cast<GDateYear>(year));
  return g_date_valid(&date) ? g_date_get_julian(&date) : 0;
}

// The first second of the local day of `time` and the first second of the next day, in the
// time zone of `zone_of`. False (and nothing set) when the calendar cannot say, or when the day
// does not hold `time`.
bool LocalDayBounds(std::int64_t time, GDateTime* zone_of, std::int64_t* from, std::int64_t* to) {
  GDateTime* utc = g_date_time_new_from_unix_utc(time);
  if (!utc) return false;
  GTimeZone* zone = g_date_time_get_timezone(zone_of);
  GDateTime* local = g_date_time_to_timezone(utc, zone);
  g_date_time_unref(utc);
  if (!local) return false;
  int year = 0, month = 0, day = 0;
  g_date_time_get_ymd(local, &year, &month, &day);
  g_date_time_unref(local);
  GDateTime* start = g_date_time_new(zone, year, month, day, 0, 0, 0);
  GDateTime* next = start ? g_date_time_add_days(start, 1) : nullptr;
  bool ok = false;
  if (start && next) {
    const std::int64_t first = g_date_time_to_unix(start);
    // The next day's midnight, found the same way, so that a day of 23 or 25 hours ends where
    // the calendar says.
    int next_year = 0, next_month = 0, next_day = 0;
    g_date_time_get_ymd(next, &next_year, &next_month, &next_day);
    GDateTime* end = g_date_time_new(zone, next_year, next_month, next_day, 0, 0, 0);
    if (end) {
      const std::int64_t last = g_date_time_to_unix(end);
      ok = first <= time && time < last;
      if (ok) {
        *from = first;
        *to = last;
      }
      g_date_time_unref(end);
    }
  }
  if (next) g_date_time_unref(next);
  if (start) g_date_time_unref(start);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Grouping

int HistoryDayNumber(GDateTime* time) {
  // The calendar counts Monday 1 to Sunday 7; the page counts Sunday 1 to Saturday 7.
  return g_date_time_get_day_of_week(time) % 7 + 1;
}

bool HistoryPeriodKey(std::int64_t visit_time, GDateTime* now, int* key) {
  GDateTime* utc = g_date_time_new_from_unix_utc(visit_time);
  if (!utc) return false;
  GDateTime* visit = g_date_time_to_timezone(utc, g_date_time_get_timezone(now));
  g_date_time_unref(utc);
  if (!visit) return false;
  const guint32 day = JulianDay(visit);
  const int day_number = HistoryDayNumber(visit);
  g_date_time_unref(visit);
  const guint32 today = JulianDay(now);
  if (day == 0 || today == 0) return false;
  // This week starts on its Monday, six days back on a Sunday.
  const guint32 week_start = today - static_cast<guint32>(g_date_time_get_day_of_week(now) - 1);
  if (day < week_start) {
    const std::int64_t days = static_cast<std::int64_t>(week_start) - day;
    const std::int64_t weeks = (days + 6) / 7;
    *key = weeks == 1 ? kLastWeekKey : static_cast<int>(-7 - weeks);
    return true;
  }
  *key = day_number == 1 ? -1 : day_number - 9;
  return true;
}

std::string HistoryPeriodLabel(int key, int today) {
  if (key == kLastWeekKey) return LoadString(kLastWeek);
  if (key < kLastWeekKey)
    return std::to_string(-7 - static_cast<std::int64_t>(key)) + LoadString(kWeeksAgo);
  const int day_number = key == -1 ? 1 : key + 9;
  if (day_number < 1 || day_number > 7) return std::string();
  return LoadString(day_number == today ? kToday : kToday + static_cast<unsigned>(day_number));
}

namespace {

enum class SiteKind { kNone, kLocal, kHost };

// The site text of an address as the address spells it (its bytes need not be UTF-8).
SiteKind RawSiteOf(std::string_view url, std::string_view* raw) {
  std::size_t skip = 0;
  if (StartsWithNoCase(url, "https")) {
    skip = 8;
  } else if (StartsWithNoCase(url, "http:")) {
    skip = 7;
  } else if (StartsWithNoCase(url, "ftp:/")) {
    skip = 6;
  } else if (StartsWithNoCase(url, "file:")) {
    return SiteKind::kLocal;
  } else {
    return SiteKind::kNone;
  }
  // An address no longer than its scheme's prefix has no site text at all.
  std::string_view rest = url.size() > skip ? url.substr(skip) : std::string_view();
  const std::size_t slash = rest.find('/');
  if (slash != std::string_view::npos && slash != 0) rest = rest.substr(0, slash);
  *raw = rest;
  return SiteKind::kHost;
}

// The label of a page whose title is `title`, taking the title's text when it can be shown as
// it is.
std::string TakePageLabel(std::string_view url, std::string& title) {
  if (!title.empty() && g_utf8_validate(title.data(), static_cast<gssize>(title.size()), nullptr))
    return std::move(title);
  return HistoryPageLabel(url, title);
}

}  // namespace

bool HistorySiteOf(std::string_view url, const std::string& local_name, std::string* site) {
  std::string_view raw;
  switch (RawSiteOf(url, &raw)) {
    case SiteKind::kNone:
      return false;
    case SiteKind::kLocal:
      *site = local_name;
      return true;
    case SiteKind::kHost:
      *site = ValidText(raw);
      return true;
  }
  return false;
}

std::string HistoryPageLabel(std::string_view url, std::string_view title) {
  if (!title.empty()) return ValidText(title);
  const std::size_t slash = url.rfind('/');
  return ValidText(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

HistoryListing BuildHistoryListing(const std::vector<HistoryEntry>& entries, GDateTime* now,
                                   const std::string& local_name) {
  HistoryListingBuilder builder(now, local_name);
  HistoryEntry entry;
  for (const HistoryEntry& given : entries) {
    entry = given;
    builder.Add(entry);
  }
  return builder.Finish();
}

struct HistoryListingBuilder::PeriodSites {
  std::vector<HistoryListing::Site> sites;
  // The id of a site's name ignoring case to its place in `sites`.
  std::unordered_map<int, std::size_t> by_folded;
  // The places of the sites in the order they are listed, once the period is complete.
  std::vector<std::size_t> order;
  bool closed = false;
};

HistoryListingBuilder::HistoryListingBuilder(GDateTime* now, std::string local_name,
                                             Watcher* watcher)
    : now_(g_date_time_ref(now)), watcher_(watcher), local_name_(std::move(local_name)) {
  listing_.today = HistoryDayNumber(now_);
  local_site_.shown = local_name_;
  local_site_.folded = -1;  // given its id when a local page is first met
}

HistoryListingBuilder::~HistoryListingBuilder() { g_date_time_unref(now_); }

const HistoryListingBuilder::SiteText& HistoryListingBuilder::SiteOf(std::string_view raw_site) {
  auto found = site_texts_.find(raw_site);
  if (found != site_texts_.end()) return found->second;
  SiteText text;
  text.shown = ValidText(raw_site);
  std::string folded = Folded(text.shown);
  auto [id, added] = folded_ids_.emplace(folded, static_cast<int>(folded_names_.size()));
  if (added) folded_names_.push_back(std::move(folded));
  text.folded = id->second;
  return site_texts_.emplace(std::string(raw_site), std::move(text)).first->second;
}

HistoryListingBuilder::PeriodSites& HistoryListingBuilder::PeriodOf(int key) {
  if (last_period_ && key == last_key_) return *last_period_;
  if (last_period_ && in_order_) {
    if (key < last_key_) {
      // An older period begins: the newer one is complete.
      Close(last_key_, *last_period_);
    } else {
      in_order_ = false;
      if (watcher_) watcher_->OrderBroken();
    }
  }
  std::unique_ptr<PeriodSites>& period = periods_[key];
  if (!period) period = std::make_unique<PeriodSites>();
  last_period_ = period.get();
  last_key_ = key;
  return *period;
}

void HistoryListingBuilder::SortSites(PeriodSites& period) const {
  // Sites in the order of their names ignoring case.
  period.order.clear();
  period.order.reserve(period.by_folded.size());
  std::vector<std::pair<const std::string*, std::size_t>> names;
  names.reserve(period.by_folded.size());
  for (const auto& [folded, index] : period.by_folded) {
    names.emplace_back(&folded_names_[static_cast<std::size_t>(folded)], index);
  }
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return *a.first < *b.first; });
  for (const auto& [name, index] : names) period.order.push_back(index);
}

void HistoryListingBuilder::Close(int key, PeriodSites& period) {
  if (period.closed) return;
  period.closed = true;
  SortSites(period);
  if (!watcher_) return;
  std::vector<const HistoryListing::Site*> sites;
  sites.reserve(period.order.size());
  for (std::size_t index : period.order) sites.push_back(&period.sites[index]);
  watcher_->PeriodDone(key, std::move(sites));
}

void HistoryListingBuilder::Add(HistoryEntry& entry) {
  std::string_view raw;
  const SiteKind kind = RawSiteOf(entry.url, &raw);
  if (kind == SiteKind::kNone) return;
  int key = 0;
  // Entries come newest first, so runs of them share a day: the day's bounds are kept with its
  // period, and only a visit outside them is looked up in the calendar.
  if (entry.last_visit >= day_from_ && entry.last_visit < day_to_) {
    key = day_key_;
  } else {
    if (!HistoryPeriodKey(entry.last_visit, now_, &key)) return;
    day_from_ = 1;
    day_to_ = 0;
    if (LocalDayBounds(entry.last_visit, now_, &day_from_, &day_to_)) day_key_ = key;
  }
  const SiteText* site = nullptr;
  if (kind == SiteKind::kLocal) {
    if (local_site_.folded < 0) {
      std::string folded = Folded(local_name_);
      auto [id, added] = folded_ids_.emplace(folded, static_cast<int>(folded_names_.size()));
      if (added) folded_names_.push_back(std::move(folded));
      local_site_.folded = id->second;
    }
    site = &local_site_;
  } else {
    site = &SiteOf(raw);
  }
  PeriodSites& period = PeriodOf(key);
  if (period.closed) {
    // Only an entry out of order comes back to a complete period, and the watcher has let go
    // of it by now.
    period.closed = false;
  }
  auto [found, added] = period.by_folded.emplace(site->folded, period.sites.size());
  // A site keeps the spelling it was met with first in its period.
  if (added) period.sites.push_back({site->shown, {}});
  std::string label = TakePageLabel(entry.url, entry.title);
  listing_.addresses.push_back(std::move(entry.url));
  period.sites[found->second].pages.push_back(
      {std::move(label), static_cast<int>(listing_.addresses.size())});
}

void HistoryListingBuilder::Complete() {
  if (!in_order_) return;
  // Newest first, as the periods would have been completed by older entries.
  for (auto period = periods_.rbegin(); period != periods_.rend(); ++period) {
    Close(period->first, *period->second);
  }
}

HistoryListing HistoryListingBuilder::Finish() {
  HistoryListing listing = std::move(listing_);
  listing.periods.reserve(periods_.size());
  for (auto& [key, period] : periods_) {
    if (!period->closed) SortSites(*period);
    HistoryListing::Period out;
    out.key = key;
    out.sites.reserve(period->order.size());
    for (std::size_t index : period->order) out.sites.push_back(std::move(period->sites[index]));
    listing.periods.push_back(std::move(out));
  }
  periods_.clear();
  last_period_ = nullptr;
  in_order_ = true;
  listing_ = HistoryListing();
  listing_.today = listing.today;
  return listing;
}

// ---------------------------------------------------------------------------------------------
// The tree

const CQV_HistoryTree::Columns& CQV_HistoryTree::TheColumns() {
  static const Columns columns;
  return columns;
}

CQV_HistoryTree::CQV_HistoryTree() {
  if (images_.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 1)) {
    images_.AddMasked(LoadBitmapResource(IDB_HISTORY_TREE), kMaskMagenta);
  }
  SetStore(Gtk::TreeStore::create(TheColumns()));
}

void CQV_HistoryTree::SetStore(const Glib::RefPtr<Gtk::TreeStore>& store) {
  store_ = store;
  set_model(store_);
}

std::string CQV_HistoryTree::AddressOf(int data) const {
  // A page whose address is unknown has data 0; nothing past the list is read either.
  if (data < 1 || static_cast<std::size_t>(data) > addresses_.size()) return std::string();
  return addresses_[static_cast<std::size_t>(data) - 1];
}

namespace {

GtkTreeStore* NewHistoryStore() {
  const CQV_HistoryTree::Columns& columns = CQV_HistoryTree::TheColumns();
  return gtk_tree_store_newv(static_cast<gint>(columns.size()),
                             const_cast<GType*>(columns.types()));
}

// Puts a period's row, with its sites and their pages, in front of the rows of `store`'s top
// level. Rows are put in front of their siblings, last first: putting a row at the end walks
// all its siblings, which a site with thousands of pages cannot afford.
template <typename Sites, typename SiteOfItem>
void PrependPeriodRows(GtkTreeStore* store, int key, int today, const Sites& sites,
                       SiteOfItem site_of) {
  const CQV_HistoryTree::Columns& columns = CQV_HistoryTree::TheColumns();
  gint column_numbers[] = {columns.text.index(), columns.image.index(), columns.data.index()};
  // The values are set row after row; the text is lent to the store, which keeps its own copy,
  // so that it is copied once instead of once into the value and again into the store.
  GValue values[3] = {G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT};
  g_value_init(&values[0], G_TYPE_STRING);
  g_value_init(&values[1], G_TYPE_INT);
  g_value_init(&values[2], G_TYPE_INT);
  auto prepend = [&](GtkTreeIter* parent, GtkTreeIter* row, const std::string& label,
                     int picture_index, int value) {
    g_value_set_static_string(&values[0], label.c_str());
    g_value_set_int(&values[1], picture_index);
    g_value_set_int(&values[2], value);
    gtk_tree_store_insert_with_valuesv(store, row, parent, 0, column_numbers, values, 3);
  };
  GtkTreeIter period_row;
  prepend(nullptr, &period_row, HistoryPeriodLabel(key, today), CQV_HistoryTree::kPeriodImage, key);
  for (auto item = sites.rbegin(); item != sites.rend(); ++item) {
    const HistoryListing::Site& site = site_of(*item);
    GtkTreeIter site_row;
    prepend(&period_row, &site_row, site.name, CQV_HistoryTree::kSiteImage, 0);
    for (auto page = site.pages.rbegin(); page != site.pages.rend(); ++page) {
      GtkTreeIter page_row;
      prepend(&site_row, &page_row, page->label, CQV_HistoryTree::kPageImage, page->number);
    }
  }
  for (GValue& value : values) g_value_unset(&value);
}

// Builds the History tree's model on a thread of its own from the periods a listing builder
// reports complete, while the builder goes on reading. Periods come newest first, and each is
// put in front of the ones before it, so that the top level is in the order of the keys.
class HistoryModelBuilder : public HistoryListingBuilder::Watcher {
 public:
  explicit HistoryModelBuilder(int today) : today_(today), store_(NewHistoryStore()) {
    thread_ = std::thread([this] { Run(); });
  }
  ~HistoryModelBuilder() override {
    Stop(true);
    if (store_) g_object_unref(store_);
  }
  HistoryModelBuilder(const HistoryModelBuilder&) = delete;
  HistoryModelBuilder& operator=(const HistoryModelBuilder&) = delete;

  void PeriodDone(int key, std::vector<const HistoryListing::Site*> sites) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({key, std::move(sites)});
    }
    wake_.notify_one();
  }
  void OrderBroken() override { Stop(true); }

  // Waits until every period told is in the model, and gives the model; null when the order
  // was broken and the model is not whole.
  GtkTreeStore* Take() {
    Stop(false);
    if (abandoned_) return nullptr;
    GtkTreeStore* store = store_;
    store_ = nullptr;
    return store;
  }

 private:
  struct Period {
    int key = 0;
    std::vector<const HistoryListing::Site*> sites;
  };

  // Ends the thread once the queue is done, or at once when `abandon`.
  void Stop(bool abandon) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
      if (abandon) abandoned_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void Run() {
    for (;;) {
      Period period;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return abandoned_ || ending_ || !queue_.empty(); });
        if (abandoned_ || queue_.empty()) return;
        period = std::move(queue_.front());
        queue_.pop_front();
      }
      PrependPeriodRows(
          store_, period.key, today_, period.sites,
          [](const HistoryListing::Site* site) -> const HistoryListing::Site& { return *site; });
    }
  }

  const int today_;
  GtkTreeStore* store_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Period> queue_;
  bool ending_ = false;
  bool abandoned_ = false;
};

}  // namespace

// The entries are grouped as they are read, each entry's texts moving into the listing, and
// every period goes into the model as soon as it is complete, beside the reading.
GtkTreeStore* ReadHistoryModel(const std::string& path, GDateTime* now,
                               const std::string& local_name, std::vector<std::string>* addresses) {
  HistoryModelBuilder model(HistoryDayNumber(now));
  HistoryListingBuilder builder(now, local_name, &model);
  {
    HistoryStore history(path);
    history.Enumerate([&](HistoryEntry& entry) {
      builder.Add(entry);
      return true;
    });
  }
  builder.Complete();
  GtkTreeStore* store = model.Take();
  HistoryListing listing = builder.Finish();
  // Entries out of order leave the model unfinished: it is built again from the listing.
  if (!store) store = BuildHistoryStore(listing);
  *addresses = std::move(listing.addresses);
  // The listing's texts are freed here, before the model is handed over.
  return store;
}

namespace {

// A row as the user knows it: the texts of the rows from its period down to it, a page's with
// its address, since two pages of a site may bear the same title.
using RowKey = std::vector<std::string>;

std::string KeyPart(const CQV_HistoryTree& tree, const Gtk::TreeModel::iterator& row) {
  const CQV_HistoryTree::Columns& columns = CQV_HistoryTree::TheColumns();
  std::string part = Glib::ustring((*row)[columns.text]);
  if ((*row)[columns.image] == CQV_HistoryTree::kPageImage) {
    part += '\n' + tree.AddressOf((*row)[columns.data]);
  }
  return part;
}

RowKey KeyOfRow(const CQV_HistoryTree& tree, Gtk::TreeModel::iterator row) {
  RowKey key;
  for (; row; row = row->parent()) key.insert(key.begin(), KeyPart(tree, row));
  return key;
}

Gtk::TreeModel::iterator RowOfKey(const CQV_HistoryTree& tree, const RowKey& key) {
  Glib::RefPtr<Gtk::TreeStore> store = tree.Store();
  if (!store || key.empty()) return {};
  Gtk::TreeModel::iterator found;
  Gtk::TreeModel::Children rows = store->children();
  for (const std::string& part : key) {
    found = Gtk::TreeModel::iterator();
    for (Gtk::TreeModel::iterator row = rows.begin(); row != rows.end(); ++row) {
      if (KeyPart(tree, row) == part) {
        found = row;
        break;
      }
    }
    if (!found) return {};
    rows = found->children();
  }
  return found;
}

}  // namespace

GtkTreeStore* BuildHistoryStore(const HistoryListing& listing) {
  GtkTreeStore* store = NewHistoryStore();
  for (auto period = listing.periods.rbegin(); period != listing.periods.rend(); ++period) {
    PrependPeriodRows(
        store, period->key, listing.today, period->sites,
        [](const HistoryListing::Site& site) -> const HistoryListing::Site& { return site; });
  }
  return store;
}

// ---------------------------------------------------------------------------------------------
// The page

CQV_HistoryPage::CQV_HistoryPage() = default;

CQV_HistoryPage::~CQV_HistoryPage() { JoinWorker(); }

void CQV_HistoryPage::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

bool CQV_HistoryPage::Create(CQV_SideBar& parent) {
  (void)parent;
  tree_.set_headers_visible(false);
  tree_.set_enable_search(false);
  // The tree has no expander arrows: a click on a period or a site opens or closes it, and an
  // arrow would toggle the row once more.
  tree_.set_show_expanders(false);
  tree_.set_level_indentation(16);
  tree_.set_tooltip_column(CQV_HistoryTree::TheColumns().text.index());
  auto* column = Gtk::manage(new Gtk::TreeViewColumn());
  auto* picture = Gtk::manage(new Gtk::CellRendererPixbuf());
  auto* text = Gtk::manage(new Gtk::CellRendererText());
  text->property_ellipsize() = Pango::ELLIPSIZE_END;
  column->pack_start(*picture, false);
  column->pack_start(*text, true);
  column->add_attribute(text->property_text(), CQV_HistoryTree::TheColumns().text);
  // A site shows its open picture while it is the chosen row.
  column->set_cell_data_func(
      *picture, [this, picture](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& row) {
        int image = (*row)[CQV_HistoryTree::TheColumns().image];
        if (image == CQV_HistoryTree::kSiteImage && tree_.get_selection()->is_selected(row)) {
          image = CQV_HistoryTree::kOpenSiteImage;
        }
        picture->property_pixbuf() = tree_.Images().GetImage(image);
      });
  tree_.append_column(*column);
  tree_.signal_button_press_event().connect(sigc::mem_fun(*this, &CQV_HistoryPage::OnButtonPress),
                                            false);
  window_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  window_.add(tree_);
  window_.show_all();
  // Whenever the page comes into view (its side-bar page is chosen, or the side bar or the
  // window shows again), it lists the visits made meanwhile.
  window_.signal_map().connect([this] { Refresh(nullptr); });
  return true;
}

Gtk::Widget* CQV_HistoryPage::GetWindow() { return &window_; }

std::string CQV_HistoryPage::GetCaption() const { return LoadString(kHistoryCaption); }

void CQV_HistoryPage::OpenLink(const std::string& address) {
  CQVO_Desktop* desktop = TheDesktop;
  if (desktop && desktop == desktop_ && !address.empty()) {
    desktop->OpenAddress(address, kHistoryCause);
  }
}

void CQV_HistoryPage::Clear() {
  ++generation_;
  filling_ = false;
  refresh_pending_ = false;
  read_stamp_.clear();
  // A full tree takes a while to free, so the old model and addresses are kept aside and the
  // next reading frees them beside the user-interface thread. Once the view has let go of the
  // model, nothing but this page holds it.
  retired_.push_back({tree_.Store(), std::move(tree_.Addresses())});
  tree_.SetStore(Gtk::TreeStore::create(CQV_HistoryTree::TheColumns()));
  tree_.Addresses().clear();
}

std::string CQV_HistoryPage::ReadingStamp() const {
  GDateTime* now = g_date_time_new_now_local();
  gchar* day = now ? g_date_time_format(now, "%Y-%m-%d") : nullptr;
  std::string stamp = TheHistoryStore().ChangeStamp() + '\n' + (day ? day : "");
  g_free(day);
  if (now) g_date_time_unref(now);
  return stamp;
}

void CQV_HistoryPage::Refresh(CQV_SideBar* pane) {
  (void)pane;
  // A reading under way may have begun before the latest visits: another one follows it.
  if (filling_) {
    refresh_pending_ = true;
    return;
  }
  // Nothing new to list: the tree stays as the user left it.
  if (!read_stamp_.empty() && read_stamp_ == ReadingStamp()) return;
  // The tree shows what it has until the new reading is done.
  StartReading();
}

bool CQV_HistoryPage::Fill() {
  Clear();
  StartReading();
  return true;
}

void CQV_HistoryPage::StartReading() {
  JoinWorker();
  filling_ = true;
  // Taken before the reading: what changes while it runs is read the next time.
  read_stamp_ = ReadingStamp();
  const unsigned generation = generation_;
  // The store is opened here first, so that it has dropped its old entries before they are
  // read; the worker reads through a connection of its own.
  const std::string path = TheHistoryStore().path();
  GDateTime* now = g_date_time_new_now_local();
  const std::string local_name = LoadString(kThisComputer);
  std::weak_ptr<const void> alive = lifeline_.Watch();
  CQV_HistoryTree::TheColumns();  // made here, read by the worker
  std::vector<Retired> retired = std::move(retired_);
  retired_.clear();
  worker_ = std::thread(
      [this, path, now, local_name, alive, generation, retired = std::move(retired)]() mutable {
        // What the page showed before is freed meanwhile, on a thread of its own.
        std::thread freeing([retired = std::move(retired)]() mutable { retired.clear(); });
        auto addresses = std::make_shared<std::vector<std::string>>();
        std::shared_ptr<GtkTreeStore> store(
            ReadHistoryModel(path, now, local_name, addresses.get()), g_object_unref);
        g_date_time_unref(now);
        freeing.join();
        InvokeOnUiThread(alive, [this, store, addresses, generation] {
          if (generation != generation_) return;
          ShowStore(Glib::wrap(GTK_TREE_STORE(g_object_ref(store.get()))), std::move(*addresses));
        });
      });
}

void CQV_HistoryPage::ShowListing(HistoryListing listing) {
  ShowStore(Glib::wrap(BuildHistoryStore(listing)), std::move(listing.addresses));
}

void CQV_HistoryPage::ShowStore(const Glib::RefPtr<Gtk::TreeStore>& store,
                                std::vector<std::string> addresses) {
  // The periods and sites the user opened, and the row chosen, are found again in the new
  // model by what they show.
  std::vector<RowKey> expanded;
  tree_.map_expanded_rows([&](Gtk::TreeView*, const Gtk::TreeModel::Path& path) {
    expanded.push_back(KeyOfRow(tree_, tree_.Store()->get_iter(path)));
  });
  Gtk::TreeModel::iterator chosen = tree_.get_selection()->get_selected();
  const RowKey selected = chosen ? KeyOfRow(tree_, chosen) : RowKey();
  // The model shown until now is freed by the next reading, beside the user-interface thread.
  retired_.push_back({tree_.Store(), std::move(tree_.Addresses())});
  tree_.Addresses() = std::move(addresses);
  tree_.SetStore(store);
  for (const RowKey& key : expanded) {
    if (Gtk::TreeModel::iterator row = RowOfKey(tree_, key)) {
      tree_.expand_row(store->get_path(row), false);
    }
  }
  if (Gtk::TreeModel::iterator row = selected.empty() ? Gtk::TreeModel::iterator()
                                                      : RowOfKey(tree_, selected)) {
    tree_.get_selection()->select(row);
  }
  filling_ = false;
  if (refresh_pending_) {
    refresh_pending_ = false;
    PostCall(lifeline_, [this] { Refresh(nullptr); });
  }
}

bool CQV_HistoryPage::OnButtonPress(GdkEventButton* event) {
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
  if (event->window != tree_.get_bin_window()->gobj()) return false;
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cell_x = 0, cell_y = 0;
  if (!tree_.get_path_at_pos(static_cast<int>(event->x), static_cast<int>(event->y), path, column,
                             cell_x, cell_y)) {
    return false;
  }
  OnItemClicked(path);
  // The tree still moves its selection to the row.
  return false;
}

void CQV_HistoryPage::OnItemClicked(const Gtk::TreeModel::Path& path) {
  Glib::RefPtr<Gtk::TreeStore> store = tree_.Store();
  Gtk::TreeModel::iterator row = store ? store->get_iter(path) : Gtk::TreeModel::iterator();
  if (!row) return;
  if (!row->children().empty()) {
    if (tree_.row_expanded(path)) {
      tree_.collapse_row(path);
    } else {
      tree_.expand_row(path, false);
    }
    return;
  }
  const CQV_HistoryTree::Columns& columns = CQV_HistoryTree::TheColumns();
  if ((*row)[columns.image] != CQV_HistoryTree::kPageImage) return;
  // A page without a known address does nothing.
  const std::string address = tree_.AddressOf((*row)[columns.data]);
  if (!address.empty()) OpenLink(address);
}
