// Drops on the Page-Tab bar of a real workspace, with the drag data made here: what is read out
// of each format, which Page-Tab shows it, the feedback during the drag against the drop itself,
// the right-button menu, and the script links that only the program's own page may drop.

#include <glib/gstdio.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "cabinet/drop_data.h"
#include "engine/web_browser.h"
#include "support/wait.h"
#include "workspace_fixture.h"

namespace {

using brenvo_test::WaitUntil;

// Bytes in a buffer of exactly their own length, so that a read past the end is caught.
class ExactBytes {
 public:
  explicit ExactBytes(const std::string& text) : size_(text.size()), data_(new char[size_ + 1]) {
    std::memcpy(data_.get(), text.data(), size_);
    // What follows the data must never be read as part of it.
    data_[size_] = 'X';
  }
  std::string_view view() const { return std::string_view(data_.get(), size_); }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

std::string Utf16(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

class TabDropTest : public cabinet_test::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    folder_ = profile_.root() + "/drops";
    g_mkdir_with_parents(folder_.c_str(), 0700);
  }
  std::string WriteFile(const std::string& name, const std::string& contents) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  static std::string FileUri(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
  }
  // A point of the bar where HitTestTab gives `want` (-1: the bar beside the tabs).
  std::optional<std::pair<int, int>> BarPoint(int want) {
    CCtrlWEBBar* bar = controller_.Bar();
    if (!WaitUntil([&] { return bar->IsVisible() && bar->Width() > 40; })) return std::nullopt;
    for (int y = 0; y < bar->Height(); ++y)
      for (int x = bar->Width() - 1; x >= 0; x -= 2)
        if (bar->HitTestTab(x, y) == want) return std::make_pair(x, y);
    return std::nullopt;
  }
  DragInfo At(int tab, bool ctrl = false) {
    DragInfo info;
    auto point = BarPoint(tab);
    EXPECT_TRUE(point) << "no point over " << tab;
    if (point) {
      info.x = point->first;
      info.y = point->second;
    }
    info.ctrl = ctrl;
    info.format = DropFormat::kUriList;
    return info;
  }
  int Drop(DragInfo info, const std::string& target, const std::string& bytes) {
    info.format = DropFormatOfTarget(target);
    ExactBytes exact(bytes);
    return controller_.Bar()->DropTarget().Deliver(info, target, exact.view());
  }
  // What the view of Page-Tab `index` of the current Section was last asked to load.
  std::string Loading(int index) {
    CQV_WEBView* view = Current()->ViewAt(index);
    return view && view->browser() ? view->browser()->LocationURL() : std::string("<no view>");
  }
  bool TitleOf(int index, const std::string& title) {
    return WaitUntil([&] {
      CQV_WEBView* view = Current()->ViewAt(index);
      return view && view->browser() && view->browser()->Title() == title;
    });
  }
  bool MenuShown() {
    Gtk::Menu* menu = controller_.DropMenu();
    return menu && menu->get_mapped();
  }
  // The drop menu's item with `label` (as shown, without its mnemonic mark).
  Gtk::MenuItem* MenuItem(const std::string& label) {
    Gtk::Menu* menu = controller_.DropMenu();
    if (!menu) return nullptr;
    for (Gtk::Widget* child : menu->get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child))
        if (auto* text = dynamic_cast<Gtk::Label*>(item->get_child());
            text && text->get_text() == label)
          return item;
    return nullptr;
  }
  // Drops with the right button and waits for the menu that asks what to do.
  bool RightDrop(DragInfo info, const std::string& bytes) {
    info.right_button = true;
    return brenvo_test::OpenUntilShown(
        [&] { EXPECT_EQ(Drop(info, "text/uri-list", bytes), kDropCopy); },
        [&] {
          Settle();
          return MenuShown();
        });
  }

  brenvo_test::TestProfile profile_;
  std::string folder_;
};

// The bar's own widget takes drags of the formats the bar reads, and only of those.
TEST_F(TabDropTest, TheBarTakesDragsOfItsFormats) {
  Start(1, 1, 1);
  GtkTargetList* targets =
      gtk_drag_dest_get_target_list(GTK_WIDGET(controller_.Bar()->widget()->gobj()));
  ASSERT_NE(targets, nullptr);
  for (const char* name : kDropTargetNames) {
    SCOPED_TRACE(name);
    guint info = 0;
    EXPECT_TRUE(gtk_target_list_find(targets, gdk_atom_intern(name, FALSE), &info));
  }
  EXPECT_FALSE(gtk_target_list_find(targets, gdk_atom_intern("text/html", FALSE), nullptr));
}

// Each drop goes on the bar beside the tabs, where it opens a new Page-Tab; a drop that may not
// be shown opens nothing.
TEST_F(TabDropTest, EachFormatOpensWhatItNamesAndRefusesTheRest) {
  Start(1, 1, 1);
  server_.AddPage("/dropped", "<html><head><title>Dropped</title></head><body>d</body></html>");
  const std::string page = server_.Url("/dropped");
  const std::string one = WriteFile("one.html", "<html><title>One</title></html>");
  const std::string two = WriteFile("two.html", "<html><title>Two</title></html>");
  const std::string valid = WriteFile("valid.url", "[InternetShortcut]\r\nURL=" + page + "\r\n");
  const std::string no_header = WriteFile("no header.url", "URL=" + page + "\r\n");
  const std::string no_line_end = WriteFile("no line end.url", "[InternetShortcut]\r\nURL=" + page);
  const std::string lf_only = WriteFile("lf.url", "[InternetShortcut]\nURL=" + page + "\n");
  const std::string script =
      WriteFile("script.url", "[InternetShortcut]\r\nURL=JaVaScRiPt:x()\r\n");
  const std::string big = WriteFile("big.url", "[InternetShortcut]\r\nURL=" + page + "\r\n" +
                                                   std::string(70 * 1024, ';') + "\r\n");
  g_mkdir_with_parents((folder_ + "/folder").c_str(), 0700);

  struct Case {
    const char* what;
    std::string target;
    std::string bytes;
    std::string opens;  // empty: nothing opens
  };
  const Case cases[] = {
      {"valid shortcut", "text/uri-list", FileUri(valid) + "\r\n", page},
      {"shortcut without its section", "text/uri-list", FileUri(no_header) + "\r\n", ""},
      {"shortcut without a last line end", "text/uri-list", FileUri(no_line_end), page},
      {"shortcut with LF line ends", "text/uri-list", FileUri(lf_only) + "\n", page},
      {"shortcut to a script, any case", "text/uri-list", FileUri(script) + "\r\n", ""},
      {"shortcut larger than 64 KiB", "text/uri-list", FileUri(big) + "\r\n", ""},
      {"uri-list with a comment and two files", "text/uri-list",
       "# dragged from a file manager\r\n" + FileUri(one) + "\r\n" + FileUri(two) + "\r\n",
       MakeLoadableUri(one)},
      {"a folder", "text/uri-list", FileUri(folder_ + "/folder") + "\r\n", ""},
      {"a missing file", "text/uri-list", FileUri(folder_ + "/missing.html") + "\r\n", ""},
      {"a file of another computer", "text/uri-list", "file://elsewhere/etc/hostname\r\n", ""},
      {"uri-list of a web address", "text/uri-list", page + "\r\n", page},
      {"netscape url with its title", "_NETSCAPE_URL", page + "\nDropped", page},
      {"moz url in UTF-16", "text/x-moz-url", Utf16(page + "\nDropped"), page},
      {"moz url with a byte-order mark", "text/x-moz-url",
       std::string("\xFF\xFE", 2) + Utf16(page + "\nDropped"), page},
      {"moz url without an address", "text/x-moz-url", Utf16("\nDropped"), ""},
      {"moz url of a byte-order mark alone", "text/x-moz-url", std::string("\xFF\xFE", 2), ""},
      {"text http", "UTF8_STRING", "  " + page + "\n", page},
      {"text https", "text/plain", "https://example.invalid/a", "https://example.invalid/a"},
      {"text ftp", "text/plain", "ftp://example.invalid/f", "ftp://example.invalid/f"},
      {"text file", "text/plain;charset=utf-8", FileUri(one), FileUri(one)},
      {"text about", "text/plain", "about:blank", "about:blank"},
      {"text data", "text/plain", "data:text/html,<title>x</title>", ""},
      {"text script", "text/plain", "javascript:document.title='x'", ""},
      {"text script in mixed case", "_NETSCAPE_URL", "JavaScript:document.title='x'\nt", ""},
      {"text of another scheme", "text/plain", "mailto:someone@example.invalid", ""},
      {"text without a scheme", "text/plain", "example.invalid", ""},
      {"two addresses in one text", "text/plain", page + "\n" + page, ""},
      {"address longer than 2 KiB", "text/plain", page + "?" + std::string(2100, 'a'), ""},
      {"only blanks", "text/plain", " \r\n\t", ""},
      {"nothing", "text/uri-list", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = Current()->PageTabCount();
    const int effect = Drop(At(-1), c.target, c.bytes);
    if (c.opens.empty()) {
      EXPECT_EQ(effect, kDropNone);
      EXPECT_EQ(Current()->PageTabCount(), before);
      continue;
    }
    EXPECT_EQ(effect, kDropCopy);
    ASSERT_EQ(Current()->PageTabCount(), before + 1);
    EXPECT_EQ(Loading(before), c.opens);
    Current()->ClosePageTab(before);
  }
}

// A drag's data ends where its length says, whatever follows it in memory.
TEST_F(TabDropTest, DataIsReadOnlyUpToItsLength) {
  Start(1, 1, 1);
  const std::string page = server_.Url("/c0d0s0");
  for (const char* target : {"text/plain", "_NETSCAPE_URL", "text/uri-list"}) {
    SCOPED_TRACE(target);
    const std::string buffer = page + "evil";
    DragInfo info = At(-1);
    info.format = DropFormatOfTarget(target);
    EXPECT_EQ(controller_.Bar()->DropTarget().Deliver(info, target,
                                                      std::string_view(buffer.data(), page.size())),
              kDropCopy);
    EXPECT_EQ(Loading(Current()->PageTabCount() - 1), page);
  }
}

// What the drag shows is what the drop does: over a Page-Tab the Page-Tab shows the drop, with
// Ctrl or beside the tabs a new Page-Tab does.
TEST_F(TabDropTest, FeedbackAndDropFollowOneRule) {
  Start(1, 1, 1);
  AddPageTabs(2);
  server_.AddPage("/dropped", "<html><head><title>Dropped</title></head><body>d</body></html>");
  const std::string page = server_.Url("/dropped");
  struct Case {
    const char* what;
    int tab;
    bool ctrl;
    int effect;
  };
  const Case cases[] = {
      {"over a Page-Tab", 1, false, kDropLink},
      {"over a Page-Tab with Ctrl", 1, true, kDropCopy},
      {"beside the tabs", -1, false, kDropCopy},
      {"beside the tabs with Ctrl", -1, true, kDropCopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint64_t> before = EntryIds(Current());
    DragInfo info = At(c.tab, c.ctrl);
    info.format = DropFormat::kUriList;
    CQV_DropTarget& target = controller_.Bar()->DropTarget();
    EXPECT_EQ(target.Motion(info), c.effect) << "entering";
    EXPECT_EQ(target.Motion(info), c.effect) << "moving";
    EXPECT_EQ(Drop(info, "text/uri-list", page + "\r\n"), c.effect);
    const std::vector<uint64_t> after = EntryIds(Current());
    if (c.effect == kDropLink) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(Loading(c.tab), page);
    } else {
      ASSERT_EQ(after.size(), before.size() + 1);
      EXPECT_EQ(Loading(static_cast<int>(after.size()) - 1), page);
    }
  }
  // A drag that offers nothing the bar takes shows that it cannot be dropped.
  DragInfo info = At(1);
  info.format = DropFormat::kNone;
  EXPECT_EQ(controller_.Bar()->DropTarget().Motion(info), kDropNone);
}

// A dropped file shown in a Page-Tab gives that Page-Tab its name.
TEST_F(TabDropTest, FileShownInAPageTabTakesItsName) {
  Start(1, 1, 1);
  AddPageTabs(1);
  const std::string file = WriteFile("notes.html", "<html><body>n</body></html>");
  EXPECT_EQ(Drop(At(1), "text/uri-list", FileUri(file) + "\r\n"), kDropLink);
  EXPECT_EQ(Loading(1), MakeLoadableUri(file));
  const PageTabRef entry = Current()->PageTabs()[1];
  EXPECT_EQ(entry->Title(), "notes.html");
  EXPECT_EQ(entry->Address(), file);
}

// A script link runs only when it was dragged from the program's own current page, and then
// in that page; from anywhere else it is refused and no Page-Tab loads it.
TEST_F(TabDropTest, ScriptLinksRunOnlyFromTheProgramsOwnPage) {
  Start(1, 1, 1);
  ASSERT_TRUE(TitleOf(0, cabinet_test::SectionTitle(0, 0, 0)));
  AddPageTabs(1);
  Current()->SelectPageTab(0);
  const std::string script = "JavaScript:void(document.title='ran')";
  const std::string source_page = Current()->CurrentAddress();
  ASSERT_FALSE(source_page.empty());

  // From another program, and from a page of the program that is not the current one.
  CQV_WEBView* other_view = Current()->ViewAt(1);
  ASSERT_NE(other_view, nullptr);
  for (Gtk::Widget* source :
       {static_cast<Gtk::Widget*>(nullptr), static_cast<Gtk::Widget*>(other_view)}) {
    DragInfo info = At(0);
    info.source = source;
    EXPECT_EQ(Drop(info, "_NETSCAPE_URL", script + "\nlink"), kDropNone);
    info = At(-1);
    info.source = source;
    EXPECT_EQ(Drop(info, "text/plain", script), kDropNone);
    EXPECT_EQ(Current()->PageTabCount(), 2);
  }

  // From the current page: that page is loaded again in the Page-Tab and runs the script.
  CQV_WEBView* own = Current()->CurrentView();
  ASSERT_NE(own, nullptr);
  Gtk::Widget* inside = Glib::wrap(own->browser()->widget());
  DragInfo info = At(0);
  info.source = inside;
  EXPECT_EQ(Drop(info, "_NETSCAPE_URL", script + "\nlink"), kDropLink);
  EXPECT_EQ(Loading(0), source_page);
  EXPECT_TRUE(TitleOf(0, "ran"));
}

// The right button asks with the drop menu once the drop is over; the choice acts on the
// Page-Tab the drop was made on, even after other Page-Tabs closed, and on nothing once that
// Page-Tab has closed.
TEST_F(TabDropTest, RightButtonDropAsksAndActsOnThePageTabDroppedOn) {
  Start(1, 1, 1);
  AddPageTabs(3);
  server_.AddPage("/dropped", "<html><head><title>Dropped</title></head><body>d</body></html>");
  const std::string bytes = server_.Url("/dropped") + "\r\n";

  // Beside the tabs "Create New Tab" is offered first.
  ASSERT_TRUE(RightDrop(At(-1), bytes));
  ASSERT_NE(MenuItem("Create New Tab"), nullptr);
  ASSERT_NE(MenuItem("Show in Tab"), nullptr);
  ASSERT_NE(MenuItem("Cancel"), nullptr);
  EXPECT_EQ(controller_.DropMenu()->get_active(), MenuItem("Create New Tab"));
  // Nothing happens before the choice, and nothing when the menu is dismissed.
  EXPECT_EQ(Current()->PageTabCount(), 4);
  controller_.DropMenu()->deactivate();
  Settle();
  EXPECT_EQ(Current()->PageTabCount(), 4);

  // Over Page-Tab 2 "Show in Tab" is offered first; Page-Tab 1 closes before the choice, and
  // the Page-Tab dropped on (now at 1) shows the drop.
  const uint64_t dropped_on = Current()->PageTabs()[2]->id;
  ASSERT_TRUE(RightDrop(At(2), bytes));
  EXPECT_EQ(controller_.DropMenu()->get_active(), MenuItem("Show in Tab"));
  ASSERT_TRUE(Current()->ClosePageTab(1));
  controller_.DropMenu()->activate_item(*MenuItem("Show in Tab"), true);
  Settle();
  ASSERT_EQ(Current()->PageTabs()[1]->id, dropped_on);
  EXPECT_TRUE(TitleOf(1, "Dropped"));
  EXPECT_EQ(Current()->PageTabCount(), 3);

  // This time the Page-Tab dropped on closes before the choice: nothing else shows the drop.
  const std::vector<std::string> before = {Loading(0), Loading(1)};
  ASSERT_TRUE(RightDrop(At(2), bytes));
  ASSERT_TRUE(Current()->ClosePageTab(2));
  controller_.DropMenu()->activate_item(*MenuItem("Show in Tab"), true);
  Settle();
  EXPECT_EQ(Current()->PageTabCount(), 2);
  EXPECT_EQ((std::vector<std::string>{Loading(0), Loading(1)}), before);

  // "Create New Tab" over a Page-Tab opens a new one.
  ASSERT_TRUE(RightDrop(At(1), bytes));
  controller_.DropMenu()->activate_item(*MenuItem("Create New Tab"), true);
  Settle();
  ASSERT_EQ(Current()->PageTabCount(), 3);
  EXPECT_EQ(Loading(2), server_.Url("/dropped"));
}

}  // namespace
