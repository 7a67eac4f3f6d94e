#include "platform/file_dialog.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

TEST(FileFilter, ParsesNamesAndPatterns) {
  auto entries = ParseFileFilter(
      "HTML Files|*.htm;*.html|Text Files| *.txt ; |Empty||All Files|*.*||ignored|*.x");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "HTML Files");
  EXPECT_EQ(entries[0].patterns, (std::vector<std::string>{"*.htm", "*.html"}));
  EXPECT_EQ(entries[1].name, "Text Files");
  EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.txt"}));

  // Without the closing "||" the text runs to its end; a name without patterns is dropped.
  entries = ParseFileFilter("Library (bvl)|*.bvl|Dangling");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Library (bvl)");
  EXPECT_TRUE(ParseFileFilter("").empty());
  EXPECT_TRUE(ParseFileFilter("||").empty());
}

TEST(FileFilter, MatchesWithoutRegardToCase) {
  FileFilterEntry library{"Library", {"*.bvl"}};
  FileFilterEntry html{"HTML", {"*.htm", "*.html"}};
  FileFilterEntry all{"All", {"*.*"}};
  struct Case {
    const FileFilterEntry* entry;
    const char* name;
    bool matches;
  } cases[] = {
      {&library, "X.BVL", true},      {&library, "my lib.Bvl", true},
      {&library, "x.bvl.bak", false}, {&library, "bvl", false},
      {&html, "Index.HTML", true},    {&html, "page.htm", true},
      {&html, "page.shtml", false},   {&all, "README", true},
      {&all, ".hidden", true},        {&html, "\xc3\x89T\xc3\x89.HTM", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileFilterMatches(*c.entry, c.name), c.matches) << c.name;
  }
}

// Runs the dialog and, from the main loop, calls `step` with the running dialog on every check
// once it shows, until `step` answers true. The chooser works asynchronously (it loads folders
// and checks names in the background), so a step may wait for it over several checks, and the
// steps of a test together have several waits' time. A dialog whose steps do not end, or that
// still runs a wait's time after they did, is cancelled so that the test fails instead of
// hanging.
int RunWith(CFileDialogEx& file_dialog, std::function<bool(Gtk::FileChooserDialog&)> step) {
  bool done = false;
  auto cancel = [&file_dialog] {
    if (Gtk::FileChooserDialog* running = file_dialog.running_dialog())
      running->response(Gtk::RESPONSE_CANCEL);
  };
  sigc::connection closing;
  sigc::connection steps = brenvo_test::CallWhenReady(
      [&] {
        Gtk::FileChooserDialog* running = file_dialog.running_dialog();
        return running && running->get_mapped() && step(*running);
      },
      [&] {
        done = true;
        closing = brenvo_test::CallWhenReady([&] { return !file_dialog.running_dialog(); }, [] {},
                                             "the dialog was left running",
                                             brenvo_test::kWaitDeadline, cancel);
      },
      "the dialog's steps did not end", 4 * brenvo_test::kWaitDeadline, cancel);
  int result = file_dialog.DoModal();
  steps.disconnect();
  closing.disconnect();
  EXPECT_TRUE(done);
  return result;
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();
    home_ = std::getenv("HOME");
  }
  std::string home_;
};

TEST_F(FileDialogTest, SaveGivesTheTypedNameWithTheDefaultExtension) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window owner;
  owner.show();
  CFileDialogEx file_dialog(false, "xml", "draft.txt", OFN_OVERWRITEPROMPT,
                            "Brenvo Library Files (bvl)|*.bvl||", &owner);
  bool set_up = false;
  int result = RunWith(file_dialog, [&](Gtk::FileChooserDialog& dialog) {
    if (set_up) {
      // Accept once the chooser has taken the folder and the name, as a click on Save does.
      if (dialog.get_filename() != home_ + "/report") return false;
      dialog.response(Gtk::RESPONSE_OK);
      return true;
    }
    set_up = true;
    EXPECT_EQ(dialog.get_transient_for(), &owner);
    EXPECT_TRUE(dialog.get_modal());
    EXPECT_EQ(dialog.get_action(), Gtk::FILE_CHOOSER_ACTION_SAVE);
    EXPECT_EQ(dialog.get_title(), "Save As");
    EXPECT_EQ(dialog.get_current_name(), "draft.txt");
    EXPECT_TRUE(dialog.get_do_overwrite_confirmation());
    auto filters = dialog.list_filters();
    EXPECT_EQ(filters.size(), 1u);
    if (!filters.empty()) {
      EXPECT_EQ(filters[0]->get_name(), "Brenvo Library Files (bvl)");
    }
    dialog.set_current_folder(home_);
    dialog.set_current_name("report");
    return false;
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(file_dialog.GetPathName(), home_ + "/report.xml");
  EXPECT_EQ(file_dialog.GetFileName(), "report.xml");
}

// A save whose name comes without a folder starts in the user's Downloads folder as the
// desktop names it (never in the folder the program was started from), then in the folder the
// last save went to while that folder is there.
TEST_F(FileDialogTest, SaveStartsInTheDownloadsFolderThenWhereTheLastSaveWent) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string downloads = home_ + "/Fetched";
  const std::string elsewhere = home_ + "/Elsewhere";
  ASSERT_EQ(g_mkdir_with_parents(downloads.c_str(), 0700), 0);
  ASSERT_EQ(g_mkdir_with_parents(elsewhere.c_str(), 0700), 0);
  // The desktop's names of the user's folders, taken away again when the test ends. GLib reads
  // them from the configuration folder it has kept since the toolkit started (the test
  // program's own) or, in later versions, from the one the environment names now (the test's).
  struct Restore {
    std::vector<std::string> paths;
    ~Restore() {
      for (const std::string& path : paths) g_remove(path.c_str());
      g_reload_user_special_dirs_cache();
    }
  } restore;
  for (const char* config : {g_get_user_config_dir(), g_getenv("XDG_CONFIG_HOME")}) {
    if (!config) continue;
    ASSERT_EQ(g_mkdir_with_parents(config, 0700), 0);
    const std::string user_dirs = std::string(config) + "/user-dirs.dirs";
    ASSERT_TRUE(g_file_set_contents(
        user_dirs.c_str(), ("XDG_DOWNLOAD_DIR=\"" + downloads + "\"\n").c_str(), -1, nullptr));
    restore.paths.push_back(user_dirs);
  }
  g_reload_user_special_dirs_cache();

  // Shows where the dialog starts, then saves into `save_in` or, when that is empty, cancels.
  auto save = [&](const std::string& save_in, std::string* started_in) {
    CFileDialogEx file_dialog(false, "htm", "Page.htm", 0, nullptr, nullptr);
    bool seen = false;
    return RunWith(file_dialog, [&](Gtk::FileChooserDialog& dialog) {
      if (!seen) {
        *started_in = dialog.get_current_folder();
        if (started_in->empty()) return false;
        seen = true;
        if (save_in.empty()) {
          dialog.response(Gtk::RESPONSE_CANCEL);
          return true;
        }
        dialog.set_current_folder(save_in);
        dialog.set_current_name("Kept.htm");
        return false;
      }
      if (dialog.get_filename() != save_in + "/Kept.htm") return false;
      dialog.response(Gtk::RESPONSE_OK);
      return true;
    });
  };
  std::string started_in;
  EXPECT_EQ(save("", &started_in), IDCANCEL);
  EXPECT_EQ(started_in, downloads);
  EXPECT_EQ(save(elsewhere, &started_in), IDOK);
  EXPECT_EQ(started_in, downloads) << "a cancelled save is no folder used";
  EXPECT_EQ(save("", &started_in), IDCANCEL);
  EXPECT_EQ(started_in, elsewhere);
  // A folder that has gone since is not offered.
  ASSERT_EQ(g_rmdir(elsewhere.c_str()), 0);
  EXPECT_EQ(save("", &started_in), IDCANCEL);
  EXPECT_EQ(started_in, downloads);
}

TEST_F(FileDialogTest, OpenUsesFiltersThatIgnoreCaseAndReturnsTheChosenFile) {
  BRENVO_REQUIRE_DISPLAY();
  std::string library = home_ + "/Shared.BVL";
  std::ofstream(library) << "x";
  Gtk::Window owner;
  owner.show();
  CFileDialogEx file_dialog(true, nullptr, nullptr, OFN_HIDEREADONLY,
                            "Brenvo Library Files (bvl)|*.bvl|All Files|*.*||", &owner);
  file_dialog.SetTitle("Open Library");
  bool set_up = false;
  int result = RunWith(file_dialog, [&](Gtk::FileChooserDialog& dialog) {
    if (set_up) {
      if (dialog.get_filename() != library) return false;
      dialog.response(Gtk::RESPONSE_OK);
      return true;
    }
    set_up = true;
    EXPECT_EQ(dialog.get_title(), "Open Library");
    EXPECT_EQ(dialog.get_action(), Gtk::FILE_CHOOSER_ACTION_OPEN);
    auto filters = dialog.list_filters();
    EXPECT_EQ(filters.size(), 2u);
    if (filters.size() != 2) return false;
    // The toolkit's own filter call must accept the upper-case name through the first filter.
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = "Shared.BVL";
    EXPECT_TRUE(gtk_file_filter_filter(filters[0]->gobj(), &info));
    info.display_name = "notes.txt";
    EXPECT_FALSE(gtk_file_filter_filter(filters[0]->gobj(), &info));
    EXPECT_TRUE(gtk_file_filter_filter(filters[1]->gobj(), &info));
    // The toolkit fills in only the fields the filter asks for (the display name); the others
    // may hold anything and are never read, and the display name may still be null.
    const char* const unset = reinterpret_cast<const char*>(0x1);
    struct Partial {
      const char* what;
      GtkFileFilterInfo info;
      bool kept;
    } partials[] = {
        {"display name alone", {GTK_FILE_FILTER_DISPLAY_NAME, unset, unset, "a.BVL", unset}, true},
        {"display name alone, other type",
         {GTK_FILE_FILTER_DISPLAY_NAME, unset, unset, "a.bvl.bak", unset},
         false},
        {"null display name", {GTK_FILE_FILTER_DISPLAY_NAME, unset, unset, nullptr, unset}, true},
        {"every field",
         {GtkFileFilterFlags(15), "/a/b.txt", "file:///a/b.txt", "b.txt", "x/y"},
         false},
    };
    for (Partial& partial : partials) {
      EXPECT_EQ(gtk_file_filter_filter(filters[0]->gobj(), &partial.info) != FALSE, partial.kept)
          << partial.what;
    }
    EXPECT_TRUE(dialog.select_filename(library));
    return false;
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(file_dialog.GetPathName(), library);
}

// Whether the chooser has finished listing the folder it shows: while it lists one, its window
// has the busy cursor.
bool FolderListed(Gtk::FileChooserDialog& dialog) {
  return dialog.get_window() && gdk_window_get_cursor(dialog.get_window()->gobj()) == nullptr;
}

// Queues the key press of a printable character with its text, as the display delivers it: the
// chooser reads the text of a key to open its location entry.
void TypeCharacter(GdkWindow* window, char c) {
  GdkEvent* event = brenvo_test::NewKeyEvent(window, GDK_KEY_PRESS,
                                             gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
  event->key.string = g_strndup(&c, 1);
  event->key.length = 1;
  gdk_event_put(event);
  gdk_event_free(event);
}

// The chooser's typing road: "/" typed into the dialog opens its location entry, Tab in the
// entry completes the typed name once the folder is listed, through the dialog's filter (which
// the chooser gives only the fields of each file that the filter asks for), and Enter chooses
// the file. Of the files whose names begin with "Mine.b" only "Mine.bvl" passes the filter
// (folders always do), so the completion finishing the name shows that the filter judged them.
TEST_F(FileDialogTest, APathTypedIntoTheOpenDialogIsCompletedThroughTheFilterAndChosen) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string folder = home_ + "/x";
  g_mkdir_with_parents((folder + "/Mine.bvl.d").c_str(), 0700);
  for (const char* name : {"/Mine.bvl", "/Mine.bak", "/Mine.b.txt", "/Other.bvl"}) {
    std::ofstream(folder + name) << "x";
  }
  const std::string library = folder + "/Mine.bvl";
  Gtk::Window owner;
  owner.show();
  CFileDialogEx file_dialog(true, "bvl", nullptr, 0,
                            "Brenvo Library Files (bvl)|*.bvl|All Files|*.*||", &owner);
  enum { kSlash, kRest, kCompleted, kEntered } stage = kSlash;
  const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
  int result = RunWith(file_dialog, [&](Gtk::FileChooserDialog& dialog) {
    if (g_get_monotonic_time() > deadline) {
      ADD_FAILURE() << "the dialog stopped at step " << stage;
      dialog.response(Gtk::RESPONSE_CANCEL);
      return true;
    }
    GdkWindow* window = dialog.get_window()->gobj();
    auto* entry = dynamic_cast<Gtk::Entry*>(dialog.get_focus());
    switch (stage) {
      case kSlash:
        // Typed once the chooser has given its file list the keyboard and listed its folder:
        // the toolkit leaks the error of a folder listing that a change of folder cancels.
        if (!dialog.get_focus() || !FolderListed(dialog)) return false;
        TypeCharacter(window, '/');
        stage = kRest;
        return false;
      case kRest: {
        // The location entry has the keyboard; the rest of the path arrives as a paste does.
        if (!entry || entry->get_text() != "/") return false;
        // The entry lists the top folder for its completion first; the rest of the path is given
        // once the first folder of the path is among what it offers, so that the listing is not
        // cancelled halfway.
        GtkEntryCompletion* completion = gtk_entry_get_completion(entry->gobj());
        if (!completion) return false;
        gtk_entry_completion_complete(completion);
        const std::string top = library.substr(0, library.find('/', 1));
        gchar* offered = gtk_entry_completion_compute_prefix(completion, top.c_str());
        const bool listed = offered && g_str_has_prefix(offered, top.c_str());
        g_free(offered);
        if (!listed) return false;
        int position = 1;
        const std::string rest = library.substr(1, library.size() - 3);  // up to "Mine.b"
        entry->insert_text(rest, static_cast<int>(rest.size()), position);
        entry->set_position(-1);
        stage = kCompleted;
        return false;
      }
      case kCompleted: {
        // The entry's completion judges the folder's names as it does when the typing pauses,
        // until the folder is listed and the only name it offers is the Library's.
        GtkEntryCompletion* completion = entry ? gtk_entry_get_completion(entry->gobj()) : nullptr;
        if (!completion) return false;
        gtk_entry_completion_complete(completion);
        gchar* prefix = gtk_entry_completion_compute_prefix(completion, entry->get_text().c_str());
        const bool completed = prefix && library == prefix;
        g_free(prefix);
        if (!completed) return false;
        if (!FolderListed(dialog)) return false;
        entry->set_text(library);
        entry->set_position(-1);
        // Enter in the entry activates it, which chooses the dialog's default button. The
        // entry is activated directly: a key press put on the shared display can reach another
        // window's grab instead while other tests run.
        entry->activate();
        stage = kEntered;
        return true;
      }
      case kEntered:
        return true;
    }
    return true;
  });
  EXPECT_EQ(stage, kEntered);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(file_dialog.GetPathName(), library);
}

TEST_F(FileDialogTest, CancelAndTheCloseBoxGiveNothing) {
  BRENVO_REQUIRE_DISPLAY();
  CFileDialogEx cancelled(true, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(RunWith(cancelled,
                    [](Gtk::FileChooserDialog& d) {
                      d.response(Gtk::RESPONSE_CANCEL);
                      return true;
                    }),
            IDCANCEL);
  EXPECT_EQ(cancelled.GetPathName(), "");

  // The owner's close protocol closes the dialogs it owns.
  Gtk::Window owner;
  owner.show();
  CFileDialogEx closed(false, nullptr, "name.htm", 0, nullptr, &owner);
  EXPECT_EQ(RunWith(closed,
                    [&](Gtk::FileChooserDialog&) {
                      auto owned = OwnedDialogs(owner);
                      EXPECT_EQ(owned.size(), 1u);
                      if (owned.empty()) return false;
                      CloseDialog(*owned[0]);
                      return true;
                    }),
            IDCANCEL);
  EXPECT_EQ(closed.GetPathName(), "");
}

}  // namespace
