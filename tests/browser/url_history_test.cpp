// The typed-address history: its stored form, the most-recently-used list and the profile.

#include "browser/url_history.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "engine/web_browser.h"
#include "platform/app_services.h"
#include "platform/icons.h"
#include "platform/text_helpers.h"
#include "support/pictures.h"

namespace {

using brenvo_test::SamePixels;

std::vector<std::string> Entries(const CQV_URLHistory& history) {
  std::vector<std::string> entries;
  for (int i = 0; i < history.list()->GetSize(); ++i) entries.push_back((*history.list())[i]);
  return entries;
}

// The profile's "URL History" values by name.
std::map<std::string, std::string> Stored(int up_to) {
  std::map<std::string, std::string> values;
  for (int n = 1; n <= up_to; ++n) {
    std::string name = "URL" + std::to_string(n);
    std::string value = GetProfileString("URL History", name.c_str(), "");
    if (!value.empty()) values[name] = value;
  }
  return values;
}

class URLHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRegistryKey("Corvanta"); }

  // A history made as at start-up, sized to 30 slots and recording as after a Library load.
  void Start(CQV_URLHistory& history) {
    ASSERT_TRUE(history.Create());
    history.SetMaxEntries(30);
    history.SetRecording(true);
  }
};

TEST(URLHistoryStoredFormTest, TypedTextIsNormalisedExceptLocalPaths) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"intranet", "http://intranet/"},
      {"intranet/docs", "http://intranet/docs"},
      {"http://intranet", "http://intranet"},
      {"www.example.com", "http://www.example.com/"},
      {":odd", "http://:odd/"},
      {"intranet:8080", "intranet:8080/"},
      // A scheme without a path gets no '/': it would change what the address names.
      {"mailto:someone", "mailto:someone"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"about:blank", "about:blank"},
      {"data:,hello", "data:,hello"},
      {"intranet:", "intranet:"},
      {"https://example.com/a", "https://example.com/a"},
      {"/home/user/page.html", "/home/user/page.html"},
      {"file:///home/user/page.html", "file:///home/user/page.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CQV_URLHistory::StoredForm(c.typed), c.stored) << c.typed;
  }
}

// The history keeps as typed exactly what the loader opens as a local file, so that the entry
// opens the same file again.
TEST(URLHistoryStoredFormTest, WhatTheLoaderOpensAsALocalFileIsKeptAsTyped) {
  // Writes ~/notes.html so that "~/notes.html" names an existing file. "~/missing.html" names no
  // file and is still expected to load as local, so being local depends on the text's form, not on
  // the file being there.
  std::string home = std::getenv("HOME");
  // The -1 length makes g_file_set_contents write the whole NUL-terminated text, five bytes here.
  ASSERT_TRUE(g_file_set_contents((home + "/notes.html").c_str(), "notes", -1, nullptr));
  struct Case {
    const char* typed;
    bool local;
  } cases[] = {
      {"~/notes.html", true},
      {" ~/notes.html", true},
      {"~/missing.html", true},
      {"~", true},
      {"/home/user/page.html", true},
      {"FILE:///home/user/page.html", true},
      {"file://localhost/tmp/page.html", true},
      {"~user/page.html", false},
      {"notes.html", false},
      {"intranet", false},
      {"http://example.com/~/notes.html", false},
  };
  for (const Case& c : cases) {
    std::string loaded = MakeLoadableUri(c.typed);
    EXPECT_EQ(IsFileUri(loaded), c.local) << c.typed << " loads " << loaded;
    if (c.local) {
      EXPECT_EQ(CQV_URLHistory::StoredForm(c.typed), c.typed);
    } else {
      EXPECT_EQ(CQV_URLHistory::StoredForm(c.typed).rfind("http", 0), 0u) << c.typed;
    }
  }
  EXPECT_EQ(MakeLoadableUri("~/notes.html"), "file://" + home + "/notes.html");
}

// The profile holds URL1 to URL25, but Create() reads only twenty of them. SetMaxEntries(30) then
// pads the list to thirty slots, and SetMaxEntries(0) leaves that size alone.
TEST_F(URLHistoryTest, StartUpReadsTwentyAndSaveRenumbersWhatIsKept) {
  for (int n = 1; n <= 25; ++n) {
    std::string name = "URL" + std::to_string(n);
    std::string value = "http://site" + std::to_string(n) + ".example/";
    ASSERT_TRUE(WriteProfileString("URL History", name.c_str(), value.c_str()));
  }
  CQV_URLHistory history;
  ASSERT_TRUE(history.Create());
  EXPECT_EQ(history.list()->GetSize(), 20);
  EXPECT_EQ((*history.list())[19], "http://site20.example/");
  history.SetMaxEntries(30);
  history.SetMaxEntries(0);  // Ignored.
  EXPECT_EQ(history.list()->GetSize(), 30);
  history.SetRecording(true);
  history.AddURL("typed.example");
  // Close() saves and then frees the list, which leaves list() null. The saved names are
  // renumbered from the top: the typed entry becomes URL1, the twenty entries read move to URL2 to
  // URL21, and the old URL22 to URL25 are gone.
  history.Close();
  EXPECT_EQ(history.list(), nullptr);

  std::map<std::string, std::string> stored = Stored(30);
  ASSERT_EQ(stored.size(), 21u);
  EXPECT_EQ(stored["URL1"], "http://typed.example/");
  EXPECT_EQ(stored["URL2"], "http://site1.example/");
  EXPECT_EQ(stored["URL21"], "http://site20.example/");
  EXPECT_EQ(stored.count("URL22"), 0u);

  // The next run reads what was saved.
  CQV_URLHistory next;
  ASSERT_TRUE(next.Create());
  EXPECT_EQ((*next.list())[0], "http://typed.example/");
}

// Matching ignores letter case and a final '/', and the newer text always wins.
TEST_F(URLHistoryTest, TypingMovesEntriesToTheTopAndReplacesTheirForm) {
  CQV_URLHistory history;
  Start(history);
  history.AddURL("http://intranet");
  history.AddURL("http://a.example/");
  history.AddURL("http://b.example/");
  // Another letter case: moved to the top with the new text.
  history.AddURL("HTTP://A.EXAMPLE/");
  // The form without the final '/' is replaced by the new stored form.
  history.AddURL("intranet");
  std::vector<std::string> entries = Entries(history);
  EXPECT_EQ(entries[0], "http://intranet/");
  EXPECT_EQ(entries[1], "HTTP://A.EXAMPLE/");
  EXPECT_EQ(entries[2], "http://b.example/");
  EXPECT_EQ(entries[3], "");
}

// Thirty additions fill every slot, with s1 last. The thirty-first addition goes to the front,
// drops s1, leaves s2 last and keeps the size at 30.
TEST_F(URLHistoryTest, AFullListDropsItsOldestAndRecordingOffRecordsNothing) {
  CQV_URLHistory history;
  Start(history);
  for (int n = 1; n <= 30; ++n) history.AddURL("http://s" + std::to_string(n) + ".example/");
  EXPECT_EQ(Entries(history).back(), "http://s1.example/");
  history.AddURL("http://new.example/");
  std::vector<std::string> entries = Entries(history);
  ASSERT_EQ(entries.size(), 30u);
  EXPECT_EQ(entries.front(), "http://new.example/");
  EXPECT_EQ(entries.back(), "http://s2.example/");

  // With recording off, AddURL records nothing. An empty text records nothing even with recording
  // on, so the list stays as it was compared above.
  history.SetRecording(false);
  history.AddURL("http://while-unloading.example/");
  history.SetRecording(true);
  history.AddURL("");
  EXPECT_EQ(Entries(history), entries);
}

// URL2 is absent from the profile. Slot 1 therefore stays empty instead of URL3 moving up, and
// Close() writes back only the two non-empty values under their old names.
TEST_F(URLHistoryTest, GapsInTheProfileStayEmptySlots) {
  ASSERT_TRUE(WriteProfileString("URL History", "URL1", "http://one.example/"));
  ASSERT_TRUE(WriteProfileString("URL History", "URL3", "http://three.example/"));
  CQV_URLHistory history;
  ASSERT_TRUE(history.Create());
  EXPECT_EQ((*history.list())[1], "");
  EXPECT_EQ((*history.list())[2], "http://three.example/");
  history.Close();
  std::map<std::string, std::string> stored = Stored(20);
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored["URL3"], "http://three.example/");
}

// Records each InsertItem call with its position and whether a non-null icon came with it.
// DeleteAllItems empties the record, which shows that a fill replaces what the combo held.
class RecordingItems : public AddressComboItems {
 public:
  struct Item {
    int position;
    std::string text;
    bool has_icon;
  };
  std::vector<Item> items;
  int cleared = 0;
  void DeleteAllItems() override {
    items.clear();
    ++cleared;
  }
  void InsertItem(int position, const std::string& text,
                  const Glib::RefPtr<Gdk::Pixbuf>& icon) override {
    // Converting the RefPtr to bool tests whether it holds a pixbuf.
    items.push_back({position, text, static_cast<bool>(icon)});
  }
};

TEST_F(URLHistoryTest, FillsTheAddressListWithAnIconForEachEntry) {
  // g_mkdtemp overwrites the XXXXXX in place inside folder's buffer, so afterwards the string
  // holds the real directory name.
  std::string folder = g_get_tmp_dir() + std::string("/brenvo-history-XXXXXX");
  ASSERT_NE(g_mkdtemp(folder.data()), nullptr);
  CQV_URLHistory history;
  Start(history);
  history.AddURL("http://web.example/");
  history.AddURL(folder);
  // Each AddURL goes to the top. The final order is other.example, then the folder, then
  // web.example, which puts the folder at position 1.
  history.AddURL("other.example");

  RecordingItems combo;
  combo.items.push_back({0, "stale", false});
  // The "stale" item is gone after the fill, leaving only the three history entries.
  history.FillAddressCombo(&combo, true);
  ASSERT_EQ(combo.items.size(), 3u);
  EXPECT_EQ(combo.items[1].text, folder);
  EXPECT_EQ(combo.items[1].position, 1);
  for (const auto& item : combo.items) EXPECT_TRUE(item.has_icon) << item.text;
  // A local folder shows its own icon; every address, and a path that is not there, the
  // shortcut icon.
  const auto shortcut = GetShortcutIcon(false);
  EXPECT_TRUE(SamePixels(HistoryEntryIcon("http://web.example/"), shortcut));
  EXPECT_TRUE(SamePixels(HistoryEntryIcon(folder + "/missing.htm"), shortcut));
  EXPECT_TRUE(SamePixels(HistoryEntryIcon(folder),
                         GetShellFileIcon(folder, false, ShellIconLookup::kItemFirst)));
  EXPECT_FALSE(SamePixels(HistoryEntryIcon(folder), shortcut));

  // With icons turned off, the items get a null icon.
  history.FillAddressCombo(&combo, false);
  EXPECT_FALSE(combo.items[0].has_icon);
  // g_rmdir succeeds only on an empty folder, and this one stays empty because missing.htm is
  // never created.
  g_rmdir(folder.c_str());
}

// Behaves like an address combo held in plain members. SetCurSel copies the chosen item into the
// edit text, ResetContent clears the selection to -1, and IsWindow reports alive, so a test can
// make the window vanish.
class FakeCombo : public MRUComboBox {
 public:
  std::vector<std::string> items;
  std::string text;
  int selection = -1;
  bool alive = true;
  bool IsWindow() const override { return alive; }
  int GetCurSel() const override { return selection; }
  std::string GetItemText(int index) const override { return items[index]; }
  std::string GetWindowText() const override { return text; }
  void SetWindowText(const std::string& value) override { text = value; }
  void ResetContent() override {
    items.clear();
    selection = -1;
  }
  int AddString(const std::string& value) override {
    items.push_back(value);
    return static_cast<int>(items.size()) - 1;
  }
  void SetCurSel(int index) override {
    selection = index;
    text = items[index];
  }
};

// The list holds three entries, the newest first. The attached combo is refilled on each change
// and keeps its selection on the same text.
TEST_F(URLHistoryTest, AttachedCombosFollowTheListAndKeepTheirSelection) {
  CComboMRUList list("Test MRU", "Item%d");
  ASSERT_TRUE(list.SetSize(3));
  FakeCombo combo;
  EXPECT_TRUE(list.ToggleCombo(&combo, true));
  list.AddToTop("a");
  list.AddToTop("b");
  EXPECT_EQ(combo.items, (std::vector<std::string>{"b", "a"}));
  combo.SetCurSel(1);  // "a"
  list.AddToTop("c");
  EXPECT_EQ(combo.items, (std::vector<std::string>{"c", "b", "a"}));
  // The selected "a" moved from index 1 to index 2 after "c" went in.
  EXPECT_EQ(combo.selection, 2);
  list.RemoveAt(2);  // "a" goes: the selection's text is put back.
  EXPECT_EQ(combo.items, (std::vector<std::string>{"c", "b"}));
  // No item holds "a" any more, yet its text is put back into the edit field.
  EXPECT_EQ(combo.text, "a");
  // A combo whose window is gone is detached at the next refresh.
  combo.alive = false;
  // The refresh after AddToTop finds IsWindow() false and detaches the combo. DetachCombo then
  // finds nothing to detach and returns false.
  list.AddToTop("d");
  EXPECT_FALSE(list.DetachCombo(&combo));
  // Toggling attaches, toggling again detaches.
  EXPECT_TRUE(list.ToggleCombo(&combo, false));
  EXPECT_FALSE(list.ToggleCombo(&combo, false));
  EXPECT_FALSE(list.DetachCombo(&combo));
}

}  // namespace
