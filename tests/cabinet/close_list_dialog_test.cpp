// The lists of open Sections and of Page-Tabs to close, run by their commands on a real
// workspace: what they list, their check keys and buttons, their questions, and that they close
// what was checked and nothing else, also when Sections and pages close while the list is open.

#include "cabinet/close_list_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/settings.h>

#include <set>

#include "engine/web_browser.h"
#include "library/book.h"
#include "library/page.h"
#include "platform/commands.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/string_ids.h"
#include "support/key_events.h"
#include "workspace_fixture.h"

namespace {

using brenvo_test::CallWhenReady;
using brenvo_test::WaitUntil;

template <typename Dialog>
Dialog* OpenList() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels())
    if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->get_mapped()) return dialog;
  return nullptr;
}

// A click on a toolbar button: its inner button is clicked.
void Click(Gtk::ToolButton& button) {
  gtk_button_clicked(GTK_BUTTON(gtk_bin_get_child(GTK_BIN(button.gobj()))));
}

// Saves the dialog as the screen shows it.
void SavePicture(Gtk::Window& window, const std::string& name) {
  // Buttons fade between their states; the picture shows the state they are in.
  Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
  const bool animations = settings->property_gtk_enable_animations();
  settings->property_gtk_enable_animations() = false;
  // A frame is on the screen once the next one has begun to be drawn.
  int drawn = 0;
  auto watch = window.signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        ++drawn;
        return false;
      },
      true);
  bool painted = true;
  for (int frame = 1; frame <= 2 && painted; ++frame) {
    window.queue_draw();
    painted = WaitUntil([&] { return drawn >= frame; });
  }
  watch.disconnect();
  Glib::RefPtr<Gdk::Window> gdk = window.get_window();
  if (painted && gdk) {
    brenvo_test::DrainEvents();
    gdk_display_sync(gdk_display_get_default());
    int x = 0, y = 0;
    gdk->get_origin(x, y);
    if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y,
                                                     gdk->get_width(), gdk->get_height())) {
      gdk_pixbuf_save(shot, brenvo_test::ScreenshotPath(name + ".png").c_str(), "png", nullptr,
                      nullptr);
      g_object_unref(shot);
    }
  }
  settings->property_gtk_enable_animations() = animations;
}

class CloseListTest : public cabinet_test::WorkspaceTest {
 protected:
  // Gives Section (d, s) its windows and makes (0, 0) current again.
  void OpenSections(std::initializer_list<std::pair<int, int>> sections) {
    for (auto [d, s] : sections) ASSERT_TRUE(controller_.SelectTab(d, s, false));
    ASSERT_TRUE(controller_.SelectTab(0, 0, false));
    for (const std::pair<int, int>& section : sections) {
      const int d = section.first;
      const int s = section.second;
      ASSERT_TRUE(WaitUntil([&] {
        return controller_.SectionAt(d, s)->CurrentAddress() ==
               server_.Url(cabinet_test::SectionPath(0, d, s));
      }));
    }
  }
  bool HasWindows(int d, int s) {
    CQV_SectionPages* pages = controller_.SectionAt(d, s);
    return pages && pages->HasWindows();
  }
  // Runs `act` on the list once it is on the screen, while the command runs it.
  template <typename Dialog>
  void WithList(std::function<void(Dialog&)> act) {
    CallWhenReady([] { return OpenList<Dialog>() != nullptr; }, [act] { act(*OpenList<Dialog>()); },
                  "the list did not open");
  }
  // A key pressed in the list, handed to the dialog as the display would hand it.
  static bool PressKey(Gtk::Dialog& dialog, guint keyval, guint state) {
    GdkEvent* event = brenvo_test::NewKeyEvent(dialog.get_window()->gobj(), GDK_KEY_PRESS, keyval,
                                               static_cast<GdkModifierType>(state));
    const bool handled = gtk_widget_event(GTK_WIDGET(dialog.gobj()), event);
    gdk_event_free(event);
    return handled;
  }
};

TEST_F(CloseListTest, SectionListShowsTheOpenSectionsAndClosesTheCheckedOnes) {
  Start(1, 2, 3);
  OpenSections({{0, 1}, {1, 0}, {1, 2}});
  SetCommandChainHead(&controller_);
  EXPECT_TRUE(IsCommandEnabled(ID_CLOSE_SECTIONS_SHOW_LIST));
  int asked = 0;
  WithList<CQV_SectionTabsDlg>([&](CQV_SectionTabsDlg& list) {
    // The Sections with windows, Drawer by Drawer; the current one stands out.
    ASSERT_EQ(list.RowCount(), 4);
    const std::pair<int, int> listed[] = {{0, 0}, {0, 1}, {1, 0}, {1, 2}};
    for (int row = 0; row < 4; ++row) {
      SCOPED_TRACE(row);
      CQVO_Book* cabinet = controller_.ShownCabinet();
      EXPECT_EQ(list.RowText(row, 0), cabinet->GetChildAt(listed[row].first)->GetCaptionOrName());
      EXPECT_EQ(list.RowText(row, 1),
                cabinet->GetSection(listed[row].first, listed[row].second)->GetCaptionOrName());
      EXPECT_EQ(list.RowText(row, 2),
                server_.Url(cabinet_test::SectionPath(0, listed[row].first, listed[row].second)));
      EXPECT_EQ(list.RowText(row, 3), "0");
      EXPECT_EQ(list.RowHighlighted(row), row == 0);
    }
    EXPECT_FALSE(list.CloseEnabled());
    EXPECT_FALSE(list.CloseButton()->is_sensitive());
    list.ToggleRow(1);
    list.ToggleRow(2);
    EXPECT_TRUE(list.CloseButton()->is_sensitive());
    SavePicture(list, "section-tabs-list");
    // No to the question keeps the list open with its checks.
    host_.answer_yes = false;
    list.CloseButton()->clicked();
    CallWhenReady([&] { return !host_.questions.empty(); },
                  [&] {
                    asked = static_cast<int>(host_.questions.size());
                    EXPECT_TRUE(list.get_mapped());
                    EXPECT_TRUE(list.IsChecked(1) && list.IsChecked(2));
                    host_.answer_yes = true;
                    list.CloseButton()->clicked();
                  },
                  "no question");
  });
  EXPECT_TRUE(Dispatch(ID_CLOSE_SECTIONS_SHOW_LIST, kCommandFromMenu));
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(host_.questions.size(), 2u);
  EXPECT_EQ(host_.questions[0], "Close all Sections in selected Cabinet?");
  EXPECT_FALSE(HasWindows(0, 1));
  EXPECT_FALSE(HasWindows(1, 0));
  EXPECT_TRUE(HasWindows(0, 0));
  EXPECT_TRUE(HasWindows(1, 2));
  EXPECT_EQ(controller_.CurrentDrawerIndex(), 0);
  EXPECT_EQ(controller_.CurrentSectionIndex(), 0);
}

// When the current Section is among the checked ones, the user's choice still holds: every
// checked Section closes and none of them is left current or opened again.
TEST_F(CloseListTest, CheckedCurrentSectionClosesWithTheOthers) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> open;    // besides (0, 0), the current one
    std::vector<int> checked;                 // rows
    std::vector<std::pair<int, int>> closed;  // Sections without windows afterwards
    std::vector<std::pair<int, int>> kept;    // Sections still with windows
  };
  const Case cases[] = {
      {"no other open Section left", {{0, 1}}, {0, 1}, {{0, 0}, {0, 1}}, {}},
      {"an open Section in another Drawer left",
       {{0, 1}, {1, 1}},
       {0, 1},
       {{0, 0}, {0, 1}},
       {{1, 1}}},
      {"the first other Section checked", {{0, 1}, {0, 2}}, {0, 1}, {{0, 0}, {0, 1}}, {{0, 2}}},
  };
  Start(1, 2, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(controller_.SelectTab(0, 0, false));
    for (int d = 0; d < 2; ++d)
      for (int s = 0; s < 3; ++s)
        if ((d || s) && HasWindows(d, s)) controller_.SectionAt(d, s)->ClosePages();
    for (auto [d, s] : c.open) ASSERT_TRUE(controller_.SelectTab(d, s, false));
    ASSERT_TRUE(controller_.SelectTab(0, 0, false));
    env_.options.confirmCloseAllPageTabs = 0;
    controller_.ViewState().confirmSectionList = 0;
    WithList<CQV_SectionTabsDlg>([&](CQV_SectionTabsDlg& list) {
      for (int row : c.checked) list.ToggleRow(row);
      list.CloseButton()->clicked();
    });
    controller_.ShowSectionTabsList();
    for (auto [d, s] : c.closed) EXPECT_FALSE(HasWindows(d, s)) << d << "," << s;
    for (auto [d, s] : c.kept) EXPECT_TRUE(HasWindows(d, s)) << d << "," << s;
    const std::pair<int, int> now{controller_.CurrentDrawerIndex(),
                                  controller_.CurrentSectionIndex()};
    for (auto closed : c.closed) EXPECT_NE(now, closed);
  }
}

// Sections that close while the list is open are skipped; the others go as checked.
TEST_F(CloseListTest, SectionsClosingDuringTheListAreSkipped) {
  Start(1, 1, 4);
  OpenSections({{0, 1}, {0, 2}, {0, 3}});
  controller_.ViewState().confirmSectionList = 0;
  WithList<CQV_SectionTabsDlg>([&](CQV_SectionTabsDlg& list) {
    ASSERT_EQ(list.RowCount(), 4);
    list.ToggleRow(1);
    list.ToggleRow(3);
    // Section 1 (checked) and Section 2 (not checked) close by themselves meanwhile.
    controller_.SectionAt(0, 1)->ClosePages();
    controller_.SectionAt(0, 2)->ClosePages();
    list.CloseButton()->clicked();
  });
  controller_.ShowSectionTabsList();
  EXPECT_TRUE(HasWindows(0, 0));
  EXPECT_FALSE(HasWindows(0, 1));
  EXPECT_FALSE(HasWindows(0, 2));
  EXPECT_FALSE(HasWindows(0, 3));
  EXPECT_EQ(controller_.CurrentSectionIndex(), 0);
}

TEST_F(CloseListTest, PageTabListMarksTheCheckedPageTabsAndClosesOnlyThem) {
  Start(1, 1, 1);
  server_.AddPage("/p", "<html><head><title>Page &lt;b&gt;</title></head><body>p</body></html>");
  for (int i = 0; i < 4; ++i)
    ASSERT_GT(Current()->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/p")), 0);
  ASSERT_TRUE(WaitUntil([&] { return Current()->PageTabs()[4]->Title() == "Page <b>"; }));
  const std::vector<uint64_t> ids = EntryIds(Current());
  SetCommandChainHead(&controller_);
  EXPECT_TRUE(IsCommandEnabled(ID_TAB_CLOSE_SHOW_LIST));
  WithList<CQV_PageTabsDlg>([&](CQV_PageTabsDlg& list) {
    // Every Page-Tab but the first, with its title and address as they are.
    ASSERT_EQ(list.RowCount(), 4);
    EXPECT_EQ(list.RowText(3, 0), "Page <b>");
    EXPECT_EQ(list.RowText(3, 1), server_.Url("/p"));
    list.ToggleRow(0);
    list.ToggleRow(2);
    EXPECT_TRUE(list.CloseButton()->is_sensitive());
    SavePicture(list, "page-tabs-list");
    list.CloseButton()->clicked();
  });
  EXPECT_TRUE(Dispatch(ID_TAB_CLOSE_SHOW_LIST, kCommandFromMenu));
  ASSERT_EQ(host_.questions.size(), 1u);
  EXPECT_EQ(host_.questions[0], "Close all selected Page-Tabs?");
  EXPECT_EQ(EntryIds(Current()), (std::vector<uint64_t>{ids[0], ids[2], ids[4]}));

  // Cancel closes nothing.
  WithList<CQV_PageTabsDlg>([&](CQV_PageTabsDlg& list) {
    list.CheckAll(true);
    list.response(Gtk::RESPONSE_CANCEL);
  });
  Current()->CloseAll(false, true, false);
  EXPECT_EQ(EntryIds(Current()), (std::vector<uint64_t>{ids[0], ids[2], ids[4]}));
}

// A page that closes its own window while the list is open takes its Page-Tab with it; the
// list then closes the other checked Page-Tabs and keeps the unchecked ones.
TEST_F(CloseListTest, PageTabsClosingDuringTheListAreSkipped) {
  Start(1, 1, 1);
  AddPageTabs(4);
  env_.options.confirmCloseAllPageTabs = 0;
  const std::vector<uint64_t> ids = EntryIds(Current());
  bool closed_itself = false;
  WithList<CQV_PageTabsDlg>([&](CQV_PageTabsDlg& list) {
    list.ToggleRow(1);  // Page-Tab 2
    list.ToggleRow(2);  // Page-Tab 3
    // Page-Tab 2 closes its own window.
    Current()->ViewAt(2)->browser()->Navigate2("javascript:window.close()");
    CallWhenReady([&] { return Current()->PageTabCount() == 4; },
                  [&] {
                    closed_itself = true;
                    list.CloseButton()->clicked();
                  },
                  "the page did not close itself");
  });
  Current()->CloseAll(false, true, false);
  EXPECT_TRUE(closed_itself);
  EXPECT_EQ(EntryIds(Current()), (std::vector<uint64_t>{ids[0], ids[1], ids[4]}));
}

// Space toggles the selected row, Num + checks all rows and Num - unchecks them, also with Alt;
// with Ctrl and Alt (without Shift) they do nothing and go no further. The buttons of the
// toolbar check and uncheck all rows too, and the close button follows the checks.
TEST_F(CloseListTest, CheckKeysAndButtons) {
  Start(1, 1, 1);
  AddPageTabs(3);
  struct Key {
    const char* what;
    guint keyval;
    guint state;
    std::vector<bool> before;
    std::vector<bool> after;
  };
  const std::vector<bool> none = {false, false, false}, all = {true, true, true};
  const std::vector<bool> second = {false, true, false};
  const Key keys[] = {
      {"Num +", GDK_KEY_KP_Add, 0, none, all},
      {"Num -", GDK_KEY_KP_Subtract, 0, all, none},
      {"Alt+Num +", GDK_KEY_KP_Add, GDK_MOD1_MASK, none, all},
      {"Alt+Num -", GDK_KEY_KP_Subtract, GDK_MOD1_MASK, all, none},
      {"Ctrl+Alt+Num +", GDK_KEY_KP_Add, GDK_CONTROL_MASK | GDK_MOD1_MASK, none, none},
      {"Ctrl+Alt+Num -", GDK_KEY_KP_Subtract, GDK_CONTROL_MASK | GDK_MOD1_MASK, all, all},
      {"Ctrl+Alt+Shift+Num +", GDK_KEY_KP_Add, GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK,
       none, all},
      {"Space on the second row", GDK_KEY_space, 0, none, second},
      {"Space again", GDK_KEY_space, 0, second, none},
      {"Ctrl+Alt+Space", GDK_KEY_space, GDK_CONTROL_MASK | GDK_MOD1_MASK, none, none},
  };
  WithList<CQV_PageTabsDlg>([&](CQV_PageTabsDlg& list) {
    list.List().set_cursor(Gtk::TreeModel::Path("1"));
    for (const Key& key : keys) {
      SCOPED_TRACE(key.what);
      for (int row = 0; row < 3; ++row)
        if (list.IsChecked(row) != key.before[row]) list.ToggleRow(row);
      EXPECT_TRUE(PressKey(list, key.keyval, key.state));
      for (int row = 0; row < 3; ++row) EXPECT_EQ(list.IsChecked(row), key.after[row]) << row;
      EXPECT_EQ(list.CloseButton()->is_sensitive(), key.after != none);
    }
    list.CheckAll(false);
    Click(list.SelectAllButton());
    EXPECT_TRUE(list.IsChecked(0) && list.IsChecked(1) && list.IsChecked(2));
    EXPECT_TRUE(list.CloseButton()->is_sensitive());
    Click(list.DeselectAllButton());
    EXPECT_FALSE(list.IsChecked(0) || list.IsChecked(1) || list.IsChecked(2));
    EXPECT_FALSE(list.CloseButton()->is_sensitive());
    for (auto [button, tip] : {std::make_pair(&list.SelectAllButton(), "Select All (Num +)"),
                               std::make_pair(&list.DeselectAllButton(), "Deselect All (Num -)")}) {
      gchar* text = gtk_widget_get_tooltip_text(gtk_bin_get_child(GTK_BIN(button->gobj())));
      EXPECT_STREQ(text, tip);
      g_free(text);
    }
    list.response(Gtk::RESPONSE_CANCEL);
  });
  Current()->CloseAll(false, true, false);
  EXPECT_EQ(Current()->PageTabCount(), 4);
}

}  // namespace
