// Reads a history file as the program does when it starts and when the History page lists it:
// the process's own store opens the file (checking it whole, keeping a damaged one aside and
// starting anew), drops the entries older than the history keeps and records a visit, and the
// page reads the entries through a connection of its own and groups them into its tree.
//
// An input that starts as an SQLite file does is the file itself, damaged any way. Any other
// input describes rows, which are put into a new file's visits table as they are: values of any
// type (none, numbers of any size, texts and blobs of any bytes) in any column, in a table made
// by the program or in a bare one that another writer could have made, without the program's
// constraints.
//
// Whatever the file, nothing crashes, and the page's tree is the one the grouping gives for the
// entries read one by one: periods, their sites, the sites' pages, each page naming its own
// address of the listing.
#include "platform/history_store.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store_file.h"
#include "shell/history_page.h"
#include "support/target_support.h"

namespace {

// The time the history is seen from, 4 June 2025 at 12:00 UTC, in the process's time zone; the
// seeds' visits lie around it.
constexpr std::int64_t kNow = 1749038400;

// Binds the next value of the input to parameter `index` of `insert`.
void BindValue(sqlite3_stmt* insert, int index, FuzzInput& in) {
  static constexpr const char* kSchemes[] = {"http://", "https://", "ftp://", "file:///",
                                             "HTTP://", "about:",   "",       "http://[::1]"};
  switch (in.Byte() % 8) {
    case 0:
      sqlite3_bind_null(insert, index);
      break;
    case 1: {
      const std::string_view text = in.Bytes(static_cast<std::size_t>(in.Byte()));
      sqlite3_bind_text(insert, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
      break;
    }
    case 2: {
      const std::string_view blob = in.Bytes(static_cast<std::size_t>(in.Byte()));
      sqlite3_bind_blob(insert, index, blob.data(), static_cast<int>(blob.size()),
                        SQLITE_TRANSIENT);
      break;
    }
    case 3:
      sqlite3_bind_int64(insert, index, static_cast<sqlite3_int64>(in.Number(8)));
      break;
    case 4: {
      const std::uint64_t bits = in.Number(8);
      double real;
      std::memcpy(&real, &bits, sizeof real);
      sqlite3_bind_double(insert, index, real);
      break;
    }
    case 5:
      // A time within about 45 days before or after the history's now, to the minute.
      sqlite3_bind_int64(insert, index,
                         kNow + (static_cast<std::int64_t>(in.Number(2)) - 32768) * 120);
      break;
    case 6:
      sqlite3_bind_int64(insert, index, static_cast<std::int8_t>(in.Byte()));
      break;
    default: {
      const std::string text =
          std::string(kSchemes[in.Byte() % 8]) + std::string(in.Bytes(in.Byte() % 64));
      sqlite3_bind_text(insert, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
      break;
    }
  }
}

// Writes a history file of the rows the input describes: a byte that chooses the program's own
// table or a bare one, then rows of five values each.
void WriteRows(const std::string& path, FuzzInput in) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  const char* table =
      in.Byte() & 1
          ? "CREATE TABLE visits(url, title, first_visit, last_visit, visit_count)"
          : "CREATE TABLE visits(url TEXT PRIMARY KEY NOT NULL, title TEXT NOT NULL DEFAULT '',"
            " first_visit INTEGER NOT NULL, last_visit INTEGER NOT NULL,"
            " visit_count INTEGER NOT NULL DEFAULT 1)";
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(db, table, nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO visits VALUES(?1, ?2, ?3, ?4, ?5)", -1, &insert,
                     nullptr);
  for (int row = 0; row < 64 && !in.rest.empty(); ++row) {
    for (int column = 1; column <= 5; ++column) BindValue(insert, column, in);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Whether the rows below `a` and `b` (the top level for null) are the same, row by row.
bool SameRows(GtkTreeModel* a, GtkTreeIter* a_parent, GtkTreeModel* b, GtkTreeIter* b_parent) {
  GtkTreeIter a_row, b_row;
  bool a_more = gtk_tree_model_iter_children(a, &a_row, a_parent);
  bool b_more = gtk_tree_model_iter_children(b, &b_row, b_parent);
  for (; a_more && b_more;
       a_more = gtk_tree_model_iter_next(a, &a_row), b_more = gtk_tree_model_iter_next(b, &b_row)) {
    gchar* a_text = nullptr;
    gchar* b_text = nullptr;
    int a_image = 0, b_image = 0, a_data = 0, b_data = 0;
    gtk_tree_model_get(a, &a_row, 0, &a_text, 1, &a_image, 2, &a_data, -1);
    gtk_tree_model_get(b, &b_row, 0, &b_text, 1, &b_image, 2, &b_data, -1);
    const bool same = g_strcmp0(a_text, b_text) == 0 && a_image == b_image && a_data == b_data;
    g_free(a_text);
    g_free(b_text);
    if (!same || !SameRows(a, &a_row, b, &b_row)) return false;
  }
  return a_more == b_more;
}

// Checks the rows below `parent` at `depth` (0 periods, 1 sites, 2 pages): each row's picture
// is that of its depth, its text valid, and each page names an address of the listing, once.
void CheckRows(GtkTreeModel* model, GtkTreeIter* parent, int depth, std::vector<bool>* named) {
  const int pictures[] = {CQV_HistoryTree::kPeriodImage, CQV_HistoryTree::kSiteImage,
                          CQV_HistoryTree::kPageImage};
  GtkTreeIter row;
  for (bool more = gtk_tree_model_iter_children(model, &row, parent); more;
       more = gtk_tree_model_iter_next(model, &row)) {
    FUZZ_CHECK(depth < 3);
    gchar* text = nullptr;
    int image = 0, data = 0;
    gtk_tree_model_get(model, &row, 0, &text, 1, &image, 2, &data, -1);
    FUZZ_CHECK(text != nullptr && g_utf8_validate(text, -1, nullptr));
    g_free(text);
    FUZZ_CHECK(image == pictures[depth]);
    if (depth == 2) {
      FUZZ_CHECK(data >= 1 && static_cast<std::size_t>(data) <= named->size());
      FUZZ_CHECK(!(*named)[data - 1]);
      (*named)[data - 1] = true;
    } else {
      // A period or a site always holds something.
      FUZZ_CHECK(gtk_tree_model_iter_has_child(model, &row));
    }
    CheckRows(model, &row, depth + 1, named);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EmptyFolder(ScratchFolder());
  const std::string path = ScratchFolder() + "/history.sqlite3";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.substr(0, 16) == std::string_view("SQLite format 3\0", 16)) {
    FUZZ_CHECK(g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                                   nullptr));
  } else {
    WriteRows(path, FuzzInput{bytes});
  }
  GDateTime* now = g_date_time_new_from_unix_local(kNow);
  const std::string local_name = "This Computer";
  {
    // The process's own store, open while the page reads, as in the program.
    HistoryStore own(path, StoreOpening::kOwn);
    own.ExpireOld(kNow);
    own.RecordVisit("https://visited.example/page", kNow);

    std::vector<std::string> addresses;
    GtkTreeStore* model = ReadHistoryModel(path, now, local_name, &addresses);
    FUZZ_CHECK(model != nullptr);
    // The same entries, read one by one and grouped at once.
    std::vector<HistoryEntry> entries;
    {
      HistoryStore reader(path);
      reader.Enumerate([&](HistoryEntry& entry) {
        entries.push_back(entry);
        return true;
      });
    }
    const HistoryListing listing = BuildHistoryListing(entries, now, local_name);
    GtkTreeStore* grouped = BuildHistoryStore(listing);
    FUZZ_CHECK(addresses == listing.addresses);
    FUZZ_CHECK(SameRows(GTK_TREE_MODEL(model), nullptr, GTK_TREE_MODEL(grouped), nullptr));
    std::vector<bool> named(addresses.size(), false);
    CheckRows(GTK_TREE_MODEL(model), nullptr, 0, &named);
    for (bool page_listed : named) FUZZ_CHECK(page_listed);
    g_object_unref(grouped);
    g_object_unref(model);
  }
  g_date_time_unref(now);
  TakeStoreFileNotices();
  return 0;
}
