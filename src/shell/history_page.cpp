#include "shell/history_page.h"

#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/treeselection.h>

#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/string_table.h"
#include "res/resource_ids.h"
#include "shell/desktop.h"

namespace {

constexpr unsigned kHistoryCaption = 44022;
constexpr unsigned kMyComputer = 44023;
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

bool HistorySiteOf(std::string_view url, const std::string& local_name, std::string* site) {
  std::size_t skip = 0;
  if (StartsWithNoCase(url, "https")) {
    skip = 8;
  } else if (StartsWithNoCase(url, "http:")) {
    skip = 7;
  } else if (StartsWithNoCase(url, "ftp:/")) {
    skip = 6;
  } else if (StartsWithNoCase(url, "file:")) {
    *site = local_name;
    return true;
  } else {
    return false;
  }
  // An address no longer than its scheme's prefix has no site text at all.
  std::string_view rest = url.size() > skip ? url.substr(skip) : std::string_view();
  const std::size_t slash = rest.find('/');
  if (slash != std::string_view::npos && slash != 0) rest = rest.substr(0, slash);
  *site = ValidText(rest);
  return true;
}

std::string HistoryPageLabel(std::string_view url, std::string_view title) {
  if (!title.empty()) return ValidText(title);
  const std::size_t slash = url.rfind('/');
  return ValidText(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

HistoryListing BuildHistoryListing(const std::vector<HistoryEntry>& entries, GDateTime* now,
                                   const std::string& local_name) {
  HistoryListing listing;
  listing.today = HistoryDayNumber(now);
  struct PeriodSites {
    std::vector<HistoryListing::Site> sites;
    std::map<std::string, std::size_t> by_folded_name;
  };
  std::map<int, PeriodSites> periods;
  std::unordered_map<std::string, std::string> folded_names;
  std::string site;
  // Entries come newest first, so runs of them share a day: the day's bounds are kept with its
  // period, and only a visit outside them is looked up in the calendar.
  std::int64_t day_from = 1, day_to = 0;
  int day_key = 0;
  for (const HistoryEntry& entry : entries) {
    int key = 0;
    if (!HistorySiteOf(entry.url, local_name, &site)) continue;
    if (entry.last_visit >= day_from && entry.last_visit < day_to) {
      key = day_key;
    } else {
      if (!HistoryPeriodKey(entry.last_visit, now, &key)) continue;
      day_from = 1;
      day_to = 0;
      if (LocalDayBounds(entry.last_visit, now, &day_from, &day_to)) day_key = key;
    }
    listing.addresses.push_back(entry.url);
    PeriodSites& period = periods[key];
    // Most entries repeat a site text met before; only a new text is folded.
    auto folded = folded_names.find(site);
    if (folded == folded_names.end()) folded = folded_names.emplace(site, Folded(site)).first;
    auto [found, added] = period.by_folded_name.emplace(folded->second, period.sites.size());
    if (added) period.sites.push_back({site, {}});
    period.sites[found->second].pages.push_back(
        {HistoryPageLabel(entry.url, entry.title), static_cast<int>(listing.addresses.size())});
  }
  for (auto& [key, period] : periods) {
    HistoryListing::Period out;
    out.key = key;
    out.sites.reserve(period.sites.size());
    // Sites in the order of their names ignoring case.
    for (const auto& [folded, index] : period.by_folded_name) {
      out.sites.push_back(std::move(period.sites[index]));
    }
    listing.periods.push_back(std::move(out));
  }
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
  tree_.signal_key_press_event().connect(sigc::mem_fun(*this, &CQV_HistoryPage::OnKeyPress), false);
  window_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  window_.add(tree_);
  window_.show_all();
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
  tree_.SetStore(Gtk::TreeStore::create(CQV_HistoryTree::TheColumns()));
  tree_.Addresses().clear();
}

void CQV_HistoryPage::Refresh(CQV_SideBar* pane) {
  (void)pane;
  Fill();
}

bool CQV_HistoryPage::Fill() {
  JoinWorker();
  Clear();
  filling_ = true;
  const unsigned generation = generation_;
  // The store is opened here first, so that it has dropped its old entries before they are
  // read; the worker reads through a connection of its own.
  const std::string path = TheHistoryStore().path();
  GDateTime* now = g_date_time_new_now_local();
  const std::string local_name = LoadString(kMyComputer);
  std::weak_ptr<const void> alive = lifeline_.Watch();
  CQV_HistoryTree::TheColumns();  // made here, read by the worker
  worker_ = std::thread([this, path, now, local_name, alive, generation] {
    std::vector<HistoryEntry> entries;
    {
      HistoryStore store(path);
      store.Enumerate([&](const HistoryEntry& entry) {
        entries.push_back(entry);
        return true;
      });
    }
    HistoryListing listing = BuildHistoryListing(entries, now, local_name);
    g_date_time_unref(now);
    entries.clear();
    // The tree's model is built here too: no view shows it and no other thread touches it
    // until the user-interface thread takes it over, which then only has to show it.
    std::shared_ptr<GtkTreeStore> store(BuildHistoryStore(listing), g_object_unref);
    auto addresses = std::make_shared<std::vector<std::string>>(std::move(listing.addresses));
    InvokeOnUiThread(alive, [this, store, addresses, generation] {
      if (generation != generation_) return;
      ShowStore(Glib::wrap(GTK_TREE_STORE(g_object_ref(store.get()))), std::move(*addresses));
    });
  });
  return true;
}

void CQV_HistoryPage::ShowListing(HistoryListing listing) {
  ShowStore(Glib::wrap(BuildHistoryStore(listing)), std::move(listing.addresses));
}

void CQV_HistoryPage::ShowStore(const Glib::RefPtr<Gtk::TreeStore>& store,
                                std::vector<std::string> addresses) {
  tree_.Addresses() = std::move(addresses);
  tree_.SetStore(store);
  filling_ = false;
}

GtkTreeStore* BuildHistoryStore(const HistoryListing& listing) {
  const CQV_HistoryTree::Columns& columns = CQV_HistoryTree::TheColumns();
  GtkTreeStore* store =
      gtk_tree_store_newv(static_cast<gint>(columns.size()), const_cast<GType*>(columns.types()));
  const int text = columns.text.index(), image = columns.image.index(), data = columns.data.index();
  // Rows are put in front of their siblings, last first: putting a row at the end walks all
  // its siblings, which a site with thousands of pages cannot afford.
  auto prepend = [&](GtkTreeIter* parent, GtkTreeIter* row, const std::string& label,
                     int picture_index, int value) {
    gtk_tree_store_insert_with_values(store, row, parent, 0, text, label.c_str(), image,
                                      picture_index, data, value, -1);
  };
  for (auto period = listing.periods.rbegin(); period != listing.periods.rend(); ++period) {
    GtkTreeIter period_row;
    prepend(nullptr, &period_row, HistoryPeriodLabel(period->key, listing.today),
            CQV_HistoryTree::kPeriodImage, period->key);
    for (auto site = period->sites.rbegin(); site != period->sites.rend(); ++site) {
      GtkTreeIter site_row;
      prepend(&period_row, &site_row, site->name, CQV_HistoryTree::kSiteImage, 0);
      for (auto page = site->pages.rbegin(); page != site->pages.rend(); ++page) {
        GtkTreeIter page_row;
        prepend(&site_row, &page_row, page->label, CQV_HistoryTree::kPageImage, page->number);
      }
    }
  }
  return store;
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

bool CQV_HistoryPage::OnKeyPress(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Delete && event->keyval != GDK_KEY_KP_Delete) return false;
  Gtk::TreeModel::iterator row = tree_.get_selection()->get_selected();
  if (!row) return false;
  DeleteItem(tree_.Store()->get_path(row));
  return true;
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

int CQV_HistoryPage::DeleteItem(const Gtk::TreeModel::Path& path) {
  Glib::RefPtr<Gtk::TreeStore> store = tree_.Store();
  Gtk::TreeModel::iterator row = store ? store->get_iter(path) : Gtk::TreeModel::iterator();
  if (!row || filling_) return 0;
  const CQV_HistoryTree::Columns& columns = CQV_HistoryTree::TheColumns();
  std::vector<std::string> urls;
  int pages = 0;
  std::function<void(const Gtk::TreeModel::Row&)> collect = [&](const Gtk::TreeModel::Row& r) {
    if (r[columns.image] == CQV_HistoryTree::kPageImage) {
      ++pages;
      const std::string address = tree_.AddressOf(r[columns.data]);
      if (!address.empty()) urls.push_back(address);
    }
    for (const Gtk::TreeModel::Row& child : r.children()) collect(child);
  };
  collect(*row);
  // Periods and sites left without pages go with the row.
  Gtk::TreeModel::iterator parent = row->parent();
  store->erase(row);
  while (parent && parent->children().empty()) {
    Gtk::TreeModel::iterator up = parent->parent();
    store->erase(parent);
    parent = up;
  }
  if (!urls.empty()) {
    // Removing many entries takes a while: it happens beside the user-interface thread, after
    // any reading still under way.
    JoinWorker();
    const std::string path_of_store = TheHistoryStore().path();
    worker_ = std::thread([path_of_store, urls = std::move(urls)] {
      HistoryStore store(path_of_store);
      store.RemoveUrls(urls);
    });
  }
  return pages;
}
