// The browser commands of the Page-Tab view, run on real WebKitGTK pages of the loopback server:
// what each command does to the page and the state its button or menu item shows.

#include <glibmm/main.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "browser/add_favorite_dialog.h"
#include "browser/find_bar.h"
#include "browser/open_url_dialog.h"
#include "browser/page_tab_view.h"
#include "engine/web_browser.h"
#include "engine/web_commands.h"
#include "platform/command_bars.h"
#include "platform/commands.h"
#include "platform/favorites.h"
#include "platform/file_io.h"
#include "platform/settings_store.h"
#include "res/command_ids.h"
#include "support/key_events.h"
#include "support/load_counting_owner.h"
#include "support/loopback_server.h"
#include "support/own_process.h"
#include "support/test_desktop.h"
#include "support/test_profile.h"
#include "support/wait.h"
#include "support/window_driver.h"

namespace {

using brenvo_test::LoopbackServer;
using brenvo_test::ShownWindow;
using brenvo_test::EvaluateScript;
using brenvo_test::WaitUntil;
using brenvo_test::FolderListed;
using brenvo_test::WindowDriver;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Saves what `window` shows as <name>.png when BRENVO_SCREENSHOT_DIR names a folder.
void Snapshot(Gtk::Window& window, const std::string& name) {
  if (!g_getenv("BRENVO_SCREENSHOT_DIR") || !window.get_window()) return;
  // What changed last is on the screen once the window has painted again.
  GdkWindow* gdk = window.get_window()->gobj();
  GdkFrameClock* clock = gdk_window_get_frame_clock(gdk);
  int painted = 0;
  gulong handler = g_signal_connect(
      clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, int* count) { ++*count; }), &painted);
  // Buttons fade between their states over a few frames.
  for (int frames = 0; frames < 20; ++frames) {
    window.queue_draw();
    if (!WaitUntil([&] { return painted > frames; })) {
      ADD_FAILURE() << "the window stopped painting before its picture for " << name;
      break;
    }
  }
  g_signal_handler_disconnect(clock, handler);
  brenvo_test::SaveWindowShot(gdk, name + ".png");
}

class WebViewCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    home_ = std::getenv("HOME");
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(800, 500);
    window_->add(box_);
    view_ = CQV_WEBView::CreateView(&owner_, box_);
    ASSERT_NE(view_, nullptr);
    // The page fills the window, as it fills its Page-Tab in the program.
    gtk_box_set_child_packing(box_.gobj(), GTK_WIDGET(view_->gobj()), TRUE, TRUE, 0,
                              GTK_PACK_START);
    window_->show_all();
  }
  void TearDown() override { window_.reset(); }

  // Loads a page of the server and waits until it has completed.
  void Load(const std::string& path) {
    int before = owner_.completes;
    view_->Navigate2(server_.Url(path));
    ASSERT_TRUE(WaitUntil([&] { return owner_.completes > before; })) << path;
  }
  std::string Eval(const std::string& script) { return EvaluateScript(*view_->browser(), script); }
  std::string Address() { return view_->browser()->LocationURL(); }

  // The state the view gives a menu item of the command.
  struct Shown {
    bool answered;
    bool enabled;
    int check;
  };
  Shown State(unsigned id) {
    CCmdUI ui(id);
    ui.SetItemState(CCmdUI::Item::kMenuItem, true, true, false);
    bool answered = view_->OnUpdateViewCommand(ui);
    return {answered, ui.enable_changed() ? ui.enabled() : true,
            ui.check_changed() ? ui.check() : (ui.radio_changed() ? int(ui.radio()) : -1)};
  }
  bool Enabled(unsigned id) { return State(id).enabled; }

  LoopbackServer server_;
  brenvo_test::LoadCountingOwner owner_;
  std::string home_;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Box& box_ = *Gtk::manage(new Gtk::Box);
  CQV_WEBView* view_ = nullptr;
};

TEST_F(WebViewCommandsTest, ANewViewGreysWhatCannotRunYet) {
  // Nothing has been loaded: there is no page to go back to, reload, save, print, mail or zoom.
  for (unsigned id :
       {ID_WEB_BACK, ID_WEB_FORWARD, ID_WEB_REFRESH, ID_WEB_STOP, ID_WEB_SAVE_AS, ID_WEB_PRINT,
        ID_WEB_PRINT_PREVIEW, ID_WEB_PAGE_PROPERTIES, ID_WEB_VIEW_SOURCE, ID_WEB_SEND_PAGE,
        ID_WEB_SEND_LINK, ID_WEB_ZOOM_200, ID_WEB_ZOOM_IN, ID_WEB_COPY, ID_WEB_CUT, ID_WEB_UNDO}) {
    Shown shown = State(id);
    EXPECT_TRUE(shown.answered) << id;
    EXPECT_FALSE(shown.enabled) << id;
  }
  // What always works.
  for (unsigned id : {ID_WEB_HOME, ID_WEB_SEARCH, ID_WEB_OPEN, ID_WEB_FIND, ID_WEB_ADD_FAVORITE,
                      ID_WEB_TEXT_MEDIUM, ID_WEB_PAGE_SETUP}) {
    EXPECT_TRUE(Enabled(id)) << id;
  }
  // Back and Forward are not taken while they cannot run; ids that are not the view's neither.
  EXPECT_FALSE(view_->OnViewCommand(ID_WEB_BACK));
  EXPECT_FALSE(view_->OnViewCommand(ID_WEB_FORWARD));
  EXPECT_FALSE(view_->OnViewCommand(32768));
  EXPECT_FALSE(State(32768).answered);
  EXPECT_FALSE(State(ID_WEB_FAVORITES_PLACEHOLDER).answered);
}

TEST_F(WebViewCommandsTest, BackAndForwardMoveBetweenTwoPagesAndFollowTheHistory) {
  server_.AddPage("/a", "<title>Page A</title><body>a</body>");
  server_.AddPage("/b", "<title>Page B</title><body>b</body>");
  Load("/a");
  Load("/b");
  ASSERT_TRUE(WaitUntil([&] { return Enabled(ID_WEB_BACK); }));
  EXPECT_FALSE(Enabled(ID_WEB_FORWARD));

  // Back through the command chain's entry for the view.
  int before = owner_.completes;
  EXPECT_TRUE(view_->OnCommand(ID_WEB_BACK, kCommandFromMenu));
  ASSERT_TRUE(
      WaitUntil([&] { return owner_.completes > before && Address() == server_.Url("/a"); }));
  ASSERT_TRUE(WaitUntil([&] { return Enabled(ID_WEB_FORWARD) && !Enabled(ID_WEB_BACK); }));

  // The forward menu lists page B with the first history id; choosing it goes there.
  Gtk::Menu menu;
  view_->FillHistoryMenu(menu, false);
  auto items = menu.get_children();
  ASSERT_EQ(items.size(), 1u);
  auto* item = dynamic_cast<Gtk::MenuItem*>(items[0]);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->get_label(), "Page B");
  EXPECT_EQ(MenuItemCommand(*item), ID_HISTORY_ENTRY_FIRST);
  EXPECT_TRUE(State(ID_HISTORY_ENTRY_FIRST).enabled);
  EXPECT_FALSE(State(ID_HISTORY_ENTRY_FIRST + 1).enabled);
  before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(ID_HISTORY_ENTRY_FIRST));
  ASSERT_TRUE(
      WaitUntil([&] { return owner_.completes > before && Address() == server_.Url("/b"); }));

  // The back menu, nearest first: choosing its first entry goes back one step.
  view_->FillHistoryMenu(menu, true);
  items = menu.get_children();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[0])->get_label(), "Page A");
  before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(ID_HISTORY_ENTRY_FIRST));
  ASSERT_TRUE(
      WaitUntil([&] { return owner_.completes > before && Address() == server_.Url("/a"); }));

  // And Forward again.
  ASSERT_TRUE(WaitUntil([&] { return Enabled(ID_WEB_FORWARD); }));
  before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_FORWARD));
  ASSERT_TRUE(
      WaitUntil([&] { return owner_.completes > before && Address() == server_.Url("/b"); }));
}

// A long history: the back menu lists the entries the engine keeps, nearest first, on the ids
// from 37225 up, at most the menu's 256 ids (37225 to 37480); its last entry goes back as far
// as it says, and the forward menu from there is its mirror. The engine keeps fewer entries
// than 300 steps make (WebKitGTK keeps 100), so the menu is cut to 256 entries only under an
// engine that keeps more.
TEST_F(WebViewCommandsTest, HistoryMenusListTheNearestEntriesOnTheirIds) {
  constexpr int kSteps = 300;
  server_.AddPage("/long", "<title>Long</title><body>long</body>");
  Load("/long");
  // Steps within the page, each one an entry of the history.
  ASSERT_EQ(Eval("for (let i = 1; i <= 300; ++i) location.hash = 'step' + i; location.hash"),
            "#step300");
  ASSERT_TRUE(WaitUntil([&] { return Address() == server_.Url("/long#step300"); })) << Address();
  const std::size_t kept = view_->browser()->BackTitles().size();
  ASSERT_GE(kept, 50u) << "the engine keeps too short a history for this test";
  const std::size_t listed = std::min<std::size_t>(kept, 256);

  Gtk::Menu menu;
  view_->FillHistoryMenu(menu, true);
  std::vector<Gtk::Widget*> items = menu.get_children();
  ASSERT_EQ(items.size(), listed);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(items[i]);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(MenuItemCommand(*item), 37225 + i);
  }
  const unsigned farthest = static_cast<unsigned>(37225 + listed - 1);
  EXPECT_TRUE(State(farthest).enabled);
  EXPECT_FALSE(State(farthest + 1).enabled);
  EXPECT_TRUE(view_->OnViewCommand(farthest));
  const std::string back_to = "/long#step" + std::to_string(kSteps - static_cast<int>(listed));
  ASSERT_TRUE(WaitUntil([&] { return Address() == server_.Url(back_to); })) << Address();

  // The engine moves its list a moment after the page.
  ASSERT_TRUE(WaitUntil([&] {
    view_->FillHistoryMenu(menu, false);
    return menu.get_children().size() == listed;
  })) << menu.get_children().size() << " entries forward";
  items = menu.get_children();
  EXPECT_EQ(MenuItemCommand(*dynamic_cast<Gtk::MenuItem*>(items.front())), 37225u);
  EXPECT_TRUE(view_->OnViewCommand(farthest));
  ASSERT_TRUE(WaitUntil([&] { return Address() == server_.Url("/long#step300"); })) << Address();
}

TEST_F(WebViewCommandsTest, HistoryMenuShowsTitlesAsPlainTextWithoutMnemonics) {
  server_.AddPage("/m", "<title>Fish &amp; _Chips &lt;b&gt;</title><body>m</body>");
  server_.AddPage("/n", "<body>n</body>");
  Load("/m");
  Load("/n");
  Gtk::Menu menu;
  ASSERT_TRUE(WaitUntil([&] {
    view_->FillHistoryMenu(menu, true);
    return menu.get_children().size() == 1;
  }));
  auto* item = dynamic_cast<Gtk::MenuItem*>(menu.get_children()[0]);
  EXPECT_EQ(item->get_label(), "Fish & _Chips <b>");
  EXPECT_FALSE(item->get_use_underline());
}

TEST_F(WebViewCommandsTest, RefreshLoadsThePageAgain) {
  server_.AddPage("/r", "<body>r</body>");
  EXPECT_FALSE(Enabled(ID_WEB_REFRESH));
  Load("/r");
  EXPECT_TRUE(Enabled(ID_WEB_REFRESH));
  int hits = server_.HitCount("/r");
  int before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_REFRESH));
  ASSERT_TRUE(WaitUntil([&] { return owner_.completes > before; }));
  EXPECT_GT(server_.HitCount("/r"), hits);
}

TEST_F(WebViewCommandsTest, ZoomGoesTo200PercentAndBackWithItsMark) {
  server_.AddPage("/z", "<body>zoom</body>");
  Load("/z");
  ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == 100; }));
  EXPECT_EQ(State(ID_WEB_ZOOM_100).check, 1);

  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_ZOOM_200));
  ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == 200; }));
  EXPECT_EQ(Eval("document.body.style.zoom"), "200%");
  EXPECT_EQ(State(ID_WEB_ZOOM_200).check, 1);
  EXPECT_EQ(State(ID_WEB_ZOOM_100).check, 0);

  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_ZOOM_100));
  ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == 100; }));
  EXPECT_EQ(Eval("document.body.style.zoom"), "100%");
  EXPECT_EQ(State(ID_WEB_ZOOM_100).check, 1);
}

TEST_F(WebViewCommandsTest, ZoomStepsStayWithinTenAndAThousandPercent) {
  server_.AddPage("/s", "<body>steps</body>");
  Load("/s");
  ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == 100; }));
  struct Case {
    int from;  // -1: the default zoom the page got at its load
    unsigned command;
    int want;
  } cases[] = {
      {-1, ID_WEB_ZOOM_IN, 110},    {15, ID_WEB_ZOOM_OUT, 10}, {995, ID_WEB_ZOOM_IN, 1000},
      {1000, ID_WEB_ZOOM_IN, 1000}, {10, ID_WEB_ZOOM_OUT, 10}, {150, ID_WEB_ZOOM_OUT, 140},
  };
  for (const Case& c : cases) {
    if (c.from > 0) {
      view_->ApplyZoom(c.from);
      ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == c.from; })) << c.from;
    }
    EXPECT_TRUE(view_->OnViewCommand(c.command));
    ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == c.want; }))
        << c.from << " -> " << c.want;
    EXPECT_EQ(Eval("document.body.style.zoom"), std::to_string(c.want) + "%");
  }
  // Steps given faster than the page applies them add up.
  view_->ApplyZoom(100);
  ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == 100; }));
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_ZOOM_IN));
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_ZOOM_IN));
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_ZOOM_IN));
  ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == 130; }));
}

TEST_F(WebViewCommandsTest, ZoomOnABlankPageChangesNothingButFixesTheStart) {
  view_->Navigate2("about:blank");
  ASSERT_TRUE(WaitUntil([&] { return owner_.completes > 0; }));
  EXPECT_FALSE(Enabled(ID_WEB_ZOOM_IN));
  ASSERT_EQ(view_->GetZoom(), -1);  // A blank page gets no zoom.
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_ZOOM_IN));
  EXPECT_EQ(view_->GetZoom(), 100);
  brenvo_test::DrainEvents();
  EXPECT_EQ(view_->GetZoom(), 100);
}

TEST_F(WebViewCommandsTest, TextSizeScalesTheTextAndMarksTheSizeShown) {
  server_.AddPage("/t", "<body><p id=p>text</p></body>");
  Load("/t");
  auto font_size = [&] { return Eval("getComputedStyle(document.getElementById('p')).fontSize"); };
  view_->SetTextSize(2);
  ASSERT_TRUE(WaitUntil([&] { return font_size() == "16px"; }));
  EXPECT_EQ(State(ID_WEB_TEXT_MEDIUM).check, 1);

  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_TEXT_LARGEST));
  EXPECT_EQ(view_->GetTextSize(), 4);
  ASSERT_TRUE(WaitUntil([&] { return font_size() == "24px"; }));
  EXPECT_EQ(State(ID_WEB_TEXT_LARGEST).check, 1);
  EXPECT_EQ(State(ID_WEB_TEXT_MEDIUM).check, 0);

  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_TEXT_SMALLEST));
  ASSERT_TRUE(WaitUntil([&] { return font_size() == "12px"; }));
  EXPECT_EQ(State(ID_WEB_TEXT_SMALLEST).check, 1);

  // Choosing the size already shown leaves the browser alone: text the engine was told to
  // show at another size keeps it.
  view_->browser()->SetTextSizeFactor(2.0);
  ASSERT_TRUE(WaitUntil([&] { return font_size() == "32px"; }));
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_TEXT_SMALLEST));
  EXPECT_EQ(view_->GetTextSize(), 0);
  ASSERT_TRUE(brenvo_test::WaitForPageFrame(*view_->browser()));
  EXPECT_EQ(font_size(), "32px");
  EXPECT_EQ(State(ID_WEB_TEXT_SMALLEST).check, 1);
}

TEST_F(WebViewCommandsTest, FindBarFindsAWordAndSaysWhenThereIsNone) {
  server_.AddPage("/f",
                  "<body><p>The quick brown fox jumps over the lazy dog.</p>"
                  "<p>Another Fox here.</p></body>");
  Load("/f");
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_FIND));
  CQV_FindBar& bar = view_->FindBar();
  ASSERT_TRUE(WaitUntil([&] { return bar.get_mapped(); }));
  EXPECT_TRUE(bar.text_entry().is_focus());

  bar.text_entry().set_text("fox");
  ASSERT_TRUE(WaitUntil([&] { return bar.LastResult() == 1; }));
  EXPECT_EQ(bar.status_label().get_text(), "");
  // Each Next answers, and the search wraps around the page.
  for (int i = 0; i < 3; ++i) {
    int answers = bar.Answers();
    bar.next_button().clicked();
    ASSERT_TRUE(WaitUntil([&] { return bar.Answers() > answers; }));
    EXPECT_EQ(bar.LastResult(), 1);
  }
  // With case matched, "Fox" is still there, "FOX" is not.
  bar.match_case().set_active(true);
  bar.text_entry().set_text("FOX");
  ASSERT_TRUE(WaitUntil([&] { return bar.LastResult() == 0; }));
  EXPECT_EQ(bar.status_label().get_text(), "Not found");
  bar.text_entry().set_text("Fox");
  ASSERT_TRUE(WaitUntil([&] { return bar.LastResult() == 1; }));

  bar.text_entry().set_text("zebra");
  ASSERT_TRUE(WaitUntil([&] { return bar.LastResult() == 0; }));
  EXPECT_EQ(bar.status_label().get_text(), "Not found");

  if (const char* dir = g_getenv("BRENVO_SCREENSHOT_DIR")) {
    (void)dir;
    bar.text_entry().set_text("fox");
    ASSERT_TRUE(WaitUntil([&] { return bar.LastResult() == 1; }));
    ASSERT_TRUE(brenvo_test::WaitForPageFrame(*view_->browser()));
    brenvo_test::DrainEvents();
    EXPECT_TRUE(brenvo_test::SaveWindowShot(window_->get_window()->gobj(), "find_bar.png"));
  }

  // Esc, pressed in the window, closes the bar and takes the marks off the page.
  brenvo_test::PutKeyPress(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(WaitUntil([&] { return !bar.get_visible(); }));
}

TEST_F(WebViewCommandsTest, SaveAsWritesThePageToTheFileTheUserChose) {
  const std::string page = "<html><head><title>Saved: page</title></head><body>kept</body></html>";
  server_.AddPage("/save", page);
  EXPECT_FALSE(Enabled(ID_WEB_SAVE_AS));
  Load("/save");
  ASSERT_TRUE(Enabled(ID_WEB_SAVE_AS));
  // The title arrives a little after the page.
  ASSERT_TRUE(WaitUntil([&] { return view_->browser()->Title() == "Saved: page"; }));

  // Cancelled: nothing is written.
  {
    WindowDriver<Gtk::FileChooserDialog> driver("Save Web Page", [&](Gtk::FileChooserDialog& d) {
      if (!FolderListed(d)) return false;
      d.response(Gtk::RESPONSE_CANCEL);
      return true;
    });
    EXPECT_TRUE(view_->OnViewCommand(ID_WEB_SAVE_AS));
    EXPECT_TRUE(driver.done());
  }
  // The name offered comes from the title, made safe for a file name.
  std::string offered;
  const std::string path = home_ + "/copy.htm";
  {
    bool named = false;
    WindowDriver<Gtk::FileChooserDialog> driver("Save Web Page", [&](Gtk::FileChooserDialog& d) {
      if (!FolderListed(d)) return false;
      if (!named) {
        offered = d.get_current_name();
        d.set_current_folder(home_);
        d.set_current_name("copy.htm");
        named = true;
        return false;
      }
      if (d.get_filename() != path) return false;
      d.response(Gtk::RESPONSE_OK);
      return true;
    });
    EXPECT_TRUE(view_->OnViewCommand(ID_WEB_SAVE_AS));
    EXPECT_TRUE(driver.done());
  }
  EXPECT_EQ(offered, "Saved: page.mht");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(path) == page; }));

  // A name with another extension gets the web archive of the page.
  const std::string archive = home_ + "/copy.mht";
  {
    bool named = false;
    WindowDriver<Gtk::FileChooserDialog> driver("Save Web Page", [&](Gtk::FileChooserDialog& d) {
      if (!FolderListed(d)) return false;
      if (!named) {
        d.set_current_folder(home_);
        d.set_current_name("copy");
        named = true;
        return false;
      }
      if (d.get_filename() != home_ + "/copy") return false;
      d.response(Gtk::RESPONSE_OK);
      return true;
    });
    EXPECT_TRUE(view_->OnViewCommand(ID_WEB_SAVE_AS));
  }
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(archive).find("kept") != std::string::npos; }));
  EXPECT_NE(ReadFile(archive).find("MIME-Version"), std::string::npos);
}

TEST_F(WebViewCommandsTest, SavePageWithBasePutsTheAddressInFront) {
  server_.AddPage("/base", "<body><a href=rel.html>rel</a></body>");
  Load("/base");
  const std::string path = home_ + "/with-base.htm";
  std::ofstream(path) << "old contents";
  bool done = false, ok = false;
  view_->SavePageWithBase(path, [&](bool result) {
    ok = result;
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return done; }));
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadFile(path), "<BASE HREF=\"" + server_.Url("/base") +
                                "\">\r\n<body><a href=rel.html>rel</a></body>");

  // The address is the attribute's text: a character reference in the address stays as it is
  // when the saved page is read again, and a quotation mark does not end the attribute.
  Load("/base?x=1&amp;y=\"2\"");
  const std::string address = view_->browser()->LocationURL();
  ASSERT_NE(address.find("&amp;"), std::string::npos) << address;
  done = false;
  view_->SavePageWithBase(path, [&](bool result) {
    ok = result;
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return done; }));
  EXPECT_TRUE(ok);
  const std::string saved = ReadFile(path);
  const std::string head = saved.substr(0, saved.find('\n'));
  EXPECT_EQ(head, "<BASE HREF=\"" + server_.Url("/base") + "?x=1&amp;amp;y=%222%22\">\r") << address;

  // A path that cannot be written reports failure and leaves nothing behind.
  done = false;
  view_->SavePageWithBase(home_ + "/no-such-folder/x.htm", [&](bool result) {
    ok = result;
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return done; }));
  EXPECT_FALSE(ok);
}

TEST_F(WebViewCommandsTest, OpenDialogOpensTheAddressInTheView) {
  server_.AddPage("/start", "<body>start</body>");
  server_.AddPage("/opened", "<title>Opened</title><body>opened</body>");
  Load("/start");
  const std::string target = server_.Url("/opened");
  bool checked = false;
  WindowDriver<CQV_OpenURLDlg> driver("Open", [&](CQV_OpenURLDlg& dialog) {
    if (!checked) {
      // OK waits for text: one character enables it, deleting it disables it again.
      EXPECT_FALSE(dialog.ok_button().get_sensitive());
      dialog.address_edit().set_text("x");
      EXPECT_TRUE(dialog.ok_button().get_sensitive());
      dialog.address_edit().set_text("");
      EXPECT_FALSE(dialog.ok_button().get_sensitive());
      checked = true;
    }
    dialog.address_edit().set_text(target);
    EXPECT_TRUE(dialog.ok_button().get_sensitive());
    Snapshot(dialog, "open_dialog");
    EXPECT_TRUE(dialog.ok_button().get_sensitive());
    dialog.ok_button().clicked();
    return true;
  });
  int before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_OPEN));
  EXPECT_TRUE(driver.done());
  ASSERT_TRUE(WaitUntil([&] { return owner_.completes > before && Address() == target; }));

  // Cancel leaves the page where it is.
  WindowDriver<CQV_OpenURLDlg> cancel("Open", [&](CQV_OpenURLDlg& dialog) {
    dialog.address_edit().set_text(server_.Url("/start"));
    dialog.response(Gtk::RESPONSE_CANCEL);
    return true;
  });
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_OPEN));
  EXPECT_TRUE(cancel.done());
  brenvo_test::DrainEvents();
  EXPECT_EQ(Address(), target);
}

TEST(OpenURLDialog, ListsTheStoredAddressesAndABrowsedFile) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string home = std::getenv("HOME");
  {
    // Without the key the list is empty.
    CQV_OpenURLDlg empty(nullptr);
    EXPECT_TRUE(empty.ListTexts().empty());
  }
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, CQV_OpenURLDlg::kListSourceKey), ERROR_SUCCESS);
  key.SetString("URL1", "http://example.com/first");
  key.SetDword("Count", 7);  // not text: left out
  key.SetString("URL2", home);
  key.SetString("URL3", std::string(3000, 'a'));  // too long: left out
  CQV_OpenURLDlg dialog(nullptr);
  EXPECT_EQ(dialog.ListTexts(), (std::vector<std::string>{"http://example.com/first", home}));

  // Choosing an item enables OK although the text was empty.
  dialog.address_edit().set_text("");
  ASSERT_FALSE(dialog.ok_button().get_sensitive());
  dialog.address_combo().set_active(0);
  EXPECT_TRUE(dialog.ok_button().get_sensitive());

  // Browse adds the file chosen as the last item, selects it, and OK gives its path.
  const std::string file = home + "/page.html";
  std::ofstream(file) << "<p>x</p>";
  bool chosen = false;
  WindowDriver<Gtk::FileChooserDialog> driver("Brenvo", [&](Gtk::FileChooserDialog& d) {
    if (!chosen) {
      d.set_filename(file);
      chosen = true;
      return false;
    }
    if (d.get_filename() != file) return false;
    d.response(Gtk::RESPONSE_OK);
    return true;
  });
  dialog.OnBrowse();
  ASSERT_TRUE(driver.done());
  EXPECT_EQ(dialog.ListTexts().back(), file);
  EXPECT_EQ(dialog.address_edit().get_text(), file);
  WindowDriver<CQV_OpenURLDlg> ok("Open", [](CQV_OpenURLDlg& d) {
    d.ok_button().clicked();
    return true;
  });
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(dialog.m_strURL, file);
}

TEST_F(WebViewCommandsTest, AddToFavoritesWritesAShortcutNamedAfterThePage) {
  server_.AddPage("/fav", "<title>News: today</title><body>fav</body>");
  Load("/fav");
  ASSERT_TRUE(WaitUntil([&] { return view_->GetPageTitle() == "News: today"; }));
  const std::string favorites = home_ + "/favs";
  ASSERT_EQ(mkdir(favorites.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((favorites + "/Work").c_str(), 0700), 0);
  RegKey key;
  ASSERT_EQ(
      key.Create(HKEY_CURRENT_USER,
                 "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"),
      ERROR_SUCCESS);
  key.SetString("Favorites", favorites);
  std::string offered;
  std::vector<std::string> folders;
  WindowDriver<CQV_AddFavoriteDlg> driver("Add Favorite", [&](CQV_AddFavoriteDlg& dialog) {
    offered = dialog.name_entry().get_text();
    folders = dialog.folder_paths();
    dialog.folder_combo().set_active(1);
    Snapshot(dialog, "add_favorite_dialog");
    dialog.response(Gtk::RESPONSE_OK);
    return true;
  });
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_ADD_FAVORITE));
  ASSERT_TRUE(driver.done());
  // The colon of the title becomes an underscore.
  EXPECT_EQ(offered, "News_ today");
  EXPECT_EQ(folders, (std::vector<std::string>{favorites, favorites + "/Work"}));
  const std::string path = favorites + "/Work/News_ today.url";
  EXPECT_EQ(ReadInternetShortcutUrl(path), server_.Url("/fav"));
}

TEST(InternetShortcutWriter, WritesSafelyAndNeverReplacesAFile) {
  const std::string folder = std::string(std::getenv("HOME")) + "/shortcuts";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string first = WriteInternetShortcut(folder, "Site", "http://a.example/");
  EXPECT_EQ(first, folder + "/Site.url");
  EXPECT_EQ(ReadFile(first), "[InternetShortcut]\r\nURL=http://a.example/\r\n");
  // The same name again gets a number; the first file stays.
  EXPECT_EQ(WriteInternetShortcut(folder, "Site", "http://b.example/"), folder + "/Site (2).url");
  EXPECT_EQ(ReadInternetShortcutUrl(first), "http://a.example/");
  // A link in the way is not followed.
  const std::string outside = folder + "/../outside.txt";
  ASSERT_EQ(symlink(outside.c_str(), (folder + "/Linked.url").c_str()), 0);
  EXPECT_EQ(WriteInternetShortcut(folder, "Linked", "http://c.example/"),
            folder + "/Linked (2).url");
  EXPECT_NE(access(outside.c_str(), F_OK), 0);

  struct Case {
    std::string name;
    std::string url;
    std::string want;  // file name, or empty when refused
  } cases[] = {
      {"a/b\x01"
       "c",
       "http://x/", "abc.url"},
      {"..", "http://x/", "Favorite.url"},
      {"", "http://x/", "Favorite (2).url"},
      {std::string(300, 'n'), "http://x/", std::string(200, 'n') + ".url"},
      {"lines", "http://x/\r\nURL=http://evil/", ""},
      {"nul", std::string("http://x/\0y", 11), ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    std::string path = WriteInternetShortcut(folder, c.name, c.url);
    EXPECT_EQ(path, c.want.empty() ? "" : folder + "/" + c.want) << c.name.substr(0, 20);
  }
  EXPECT_EQ(WriteInternetShortcut(folder + "/missing", "x", "http://x/"), "");
}

TEST_F(WebViewCommandsTest, EncodingMenuIsNumberedFromTheBottomAndShowsTheEncodingInForce) {
  server_.AddPage("/e", "<body>caf\xc3\xa9</body>", "text/html");
  Load("/e");
  Gtk::Menu menu;
  view_->FillEncodingMenu(menu, ID_ENCODING_FIRST);
  ASSERT_FALSE(view_->GetEncodingIds().empty());
  // Numbered from the bottom: the first item (automatic selection) has the highest id.
  auto items = menu.get_children();
  ASSERT_GE(items.size(), 2u);
  auto* first = dynamic_cast<Gtk::MenuItem*>(items.front());
  EXPECT_EQ(MenuItemCommand(*first), ID_ENCODING_FIRST + view_->GetEncodingIds().size());
  EXPECT_EQ(view_->GetEncodingIds().back(), kEncodingAutoSelect);
  // The first id of the range runs nothing and has no state from the view.
  EXPECT_TRUE(view_->OnViewCommand(ID_ENCODING_FIRST));
  EXPECT_FALSE(State(ID_ENCODING_FIRST).answered);

  // Choosing UTF-8 shows the page in it, and the menu marks it.
  unsigned utf8 = 0;
  for (std::size_t k = 1; k <= view_->GetEncodingIds().size(); ++k) {
    if (EncodingCharset(view_->GetEncodingIds()[k - 1]) &&
        std::string(EncodingCharset(view_->GetEncodingIds()[k - 1])) == "UTF-8")
      utf8 = ID_ENCODING_FIRST + static_cast<unsigned>(k);
  }
  ASSERT_NE(utf8, 0u);
  int before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(utf8));
  ASSERT_TRUE(WaitUntil([&] { return owner_.completes > before; }));
  EXPECT_EQ(view_->browser()->CustomCharset(), "UTF-8");
  EXPECT_EQ(Eval("document.body.textContent"), "caf\xc3\xa9");
  view_->FillEncodingMenu(menu, ID_ENCODING_FIRST);
  EXPECT_EQ(State(utf8).check, 1);
}

}  // namespace

namespace {

// The mail program of the test desktop is its stand-in, which writes down the address it was
// asked to open.
class MailCommandsTest : public WebViewCommandsTest {
 protected:
  void TearDown() override {
    if (Gtk::Window* box = ShownWindow<Gtk::Dialog>("Brenvo Warning")) delete box;
    WebViewCommandsTest::TearDown();
  }
  // The one address the mail program was asked to open, once it has been started.
  static std::string MailAddress() {
    std::vector<brenvo_test::DesktopLaunch> launches = brenvo_test::WaitForDesktopLaunches(1);
    EXPECT_EQ(launches.size(), 1u) << "the mail program was not started once";
    return launches.size() == 1 && launches[0].args.size() == 1 ? launches[0].args[0] : "";
  }
};

TEST_F(MailCommandsTest, SendLinkMailsTheAddressWithTheTitleAsSubject) {
  server_.AddPage("/mail", "<title>A \"quoted\" $(title) &amp; more</title><body>m</body>");
  Load("/mail");
  ASSERT_TRUE(WaitUntil([&] { return view_->GetPageTitle() == "A \"quoted\" $(title) & more"; }));
  ASSERT_TRUE(Enabled(ID_WEB_SEND_LINK));
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_SEND_LINK));
  EXPECT_EQ(MailAddress(), "mailto:?subject=A%20%22quoted%22%20%24%28title%29%20%26%20more&body=%0D%0A" +
                               brenvo_test::MailFieldOfPlainText(server_.Url("/mail")) + "%0D%0A");
}

TEST_F(MailCommandsTest, SendPageAttachesThePageSavedUnderItsTitle) {
  server_.AddPage("/page", "<title>What/is: this?</title><body>page body</body>");
  Load("/page");
  ASSERT_TRUE(WaitUntil([&] { return view_->GetPageTitle() == "What/is: this?"; }));
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_SEND_PAGE));
  const std::string address = MailAddress();
  // The file name lacks the characters a file name may not hold elsewhere; it lives in the
  // program's private folder.
  const std::string path = GetTempDirectory() + "/Whatis this.htm";
  EXPECT_EQ(address, "mailto:?subject=What%2Fis%3A%20this%3F&attach=file%3A%2F%2F" +
                         brenvo_test::MailFieldOfPlainText(GetTempDirectory()) +
                         "%2FWhatis%2520this.htm");
  EXPECT_EQ(brenvo_test::LocalPathOfArgument(brenvo_test::MailField(address, "attach")), path);
  EXPECT_EQ(ReadFile(path), "<BASE HREF=\"" + server_.Url("/page") + "\">\r\n" +
                                "<title>What/is: this?</title><body>page body</body>");
}

// On a desktop where nothing handles "mailto:" addresses, Send Link says so in the warning box,
// which leaves the windows usable.
TEST_F(MailCommandsTest, WithoutAMailProgramSendLinkSaysSo) {
  if (brenvo_test::OwnProcessPart().empty()) {
    // GIO reads the desktop's programs once per process.
    brenvo_test::DesktopWithoutStandIn without_stand_in;
    brenvo_test::RunPartInItsOwnProcess("no mail program");
    return;
  }
  server_.AddPage("/mail", "<title>Mail</title><body>m</body>");
  Load("/mail");
  ASSERT_TRUE(WaitUntil([&] { return view_->GetPageTitle() == "Mail"; }));
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_SEND_LINK));
  Gtk::Dialog* box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = ShownWindow<Gtk::Dialog>("Brenvo Warning")); }));
  EXPECT_FALSE(box->get_modal());
  EXPECT_EQ(gtk_grab_get_current(), nullptr);
  EXPECT_TRUE(brenvo_test::TakeDesktopLaunches().empty());
  box->response(Gtk::RESPONSE_OK);
  EXPECT_TRUE(WaitUntil([&] { return !ShownWindow<Gtk::Dialog>("Brenvo Warning"); }));
}

TEST_F(WebViewCommandsTest, HomeAndSearchOpenThePagesOfTheOptions) {
  server_.AddPage("/home", "<body>home</body>");
  server_.AddPage("/search", "<body>search</body>");
  server_.AddPage("/link", "<body>link</body>");
  ASSERT_TRUE(SetStartPage(server_.Url("/home")));
  ASSERT_TRUE(SetSearchPage(server_.Url("/search")));
  int before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_HOME));
  ASSERT_TRUE(
      WaitUntil([&] { return owner_.completes > before && Address() == server_.Url("/home"); }));
  before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_SEARCH));
  ASSERT_TRUE(
      WaitUntil([&] { return owner_.completes > before && Address() == server_.Url("/search"); }));
  // A view with a home link of its own goes there instead.
  view_->SetHomeLink(server_.Url("/link"), {}, {});
  before = owner_.completes;
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_HOME));
  ASSERT_TRUE(
      WaitUntil([&] { return owner_.completes > before && Address() == server_.Url("/link"); }));
}

TEST_F(WebViewCommandsTest, ViewSourceShowsThePageBytesAsPlainText) {
  const std::string page = "<title>Src</title><body><b>bold</b> caf\xe9</body>";
  server_.AddPage("/src", page, "text/html; charset=windows-1252");
  EXPECT_FALSE(Enabled(ID_WEB_VIEW_SOURCE));
  Load("/src");
  ASSERT_TRUE(Enabled(ID_WEB_VIEW_SOURCE));
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_VIEW_SOURCE));
  Gtk::Window* source = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    source = ShownWindow<Gtk::Window>("Source of " + server_.Url("/src"));
    return source != nullptr;
  }));
  EXPECT_EQ(source->get_transient_for(), window_.get());
  GtkWidget* scrolled = gtk_bin_get_child(GTK_BIN(source->gobj()));
  GtkWidget* text = gtk_bin_get_child(GTK_BIN(scrolled));
  ASSERT_TRUE(GTK_IS_TEXT_VIEW(text));
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* shown = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  EXPECT_STREQ(shown, "<title>Src</title><body><b>bold</b> caf\xc3\xa9</body>");
  g_free(shown);
  EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(text)));
  gtk_widget_destroy(GTK_WIDGET(source->gobj()));
}

// The texts a dialog shows in its labels, in order.
std::vector<std::string> LabelTexts(Gtk::Widget& widget) {
  std::vector<std::string> texts;
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) texts.push_back(label->get_text());
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      for (std::string& text : LabelTexts(*child)) texts.push_back(std::move(text));
    }
  }
  return texts;
}

TEST_F(WebViewCommandsTest, PagePropertiesShowThePageTitleAsPlainText) {
  server_.AddPage("/props", "<title>&lt;b&gt;Bold&lt;/b&gt; &amp; co</title><body>p</body>");
  EXPECT_FALSE(Enabled(ID_WEB_PAGE_PROPERTIES));
  Load("/props");
  ASSERT_TRUE(WaitUntil([&] { return view_->browser()->Title() == "<b>Bold</b> & co"; }));
  ASSERT_TRUE(Enabled(ID_WEB_PAGE_PROPERTIES));
  std::vector<std::string> texts;
  WindowDriver<Gtk::Dialog> driver("Properties", [&](Gtk::Dialog& dialog) {
    texts = LabelTexts(*dialog.get_content_area());
    dialog.response(Gtk::RESPONSE_CLOSE);
    return true;
  });
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_PAGE_PROPERTIES));
  ASSERT_TRUE(driver.done());
  // The grid lists its children from the last one; the order does not matter here.
  EXPECT_THAT(texts,
              ::testing::IsSupersetOf({std::string("<b>Bold</b> & co"), server_.Url("/props"),
                                       std::string("text/html"), std::string("Not encrypted")}));
}

TEST_F(WebViewCommandsTest, InternetOptionsEditTheHomeAndSearchPages) {
  ASSERT_TRUE(Enabled(ID_WEB_INTERNET_PROPERTIES));
  WindowDriver<Gtk::Dialog> driver("Internet Options", [&](Gtk::Dialog& dialog) {
    // Each entry is found by the label that names it.
    std::map<std::string, Gtk::Entry*> entries;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (auto* label = dynamic_cast<Gtk::Label*>(&widget))
        entries[label->get_text()] = dynamic_cast<Gtk::Entry*>(label->get_mnemonic_widget());
      if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
        for (Gtk::Widget* child : container->get_children()) walk(*child);
    };
    walk(*dialog.get_content_area());
    Gtk::Entry* home = entries["Home page:"];
    Gtk::Entry* search = entries["Search page:"];
    EXPECT_TRUE(home && search);
    if (!home || !search) return false;
    EXPECT_EQ(home->get_text().raw(), "about:blank");
    EXPECT_EQ(search->get_text().raw(), "https://duckduckgo.com/");
    home->set_text("http://home.example/");
    search->set_text("http://search.example/");
    dialog.response(Gtk::RESPONSE_OK);
    return true;
  });
  EXPECT_TRUE(view_->OnViewCommand(ID_WEB_INTERNET_PROPERTIES));
  ASSERT_TRUE(driver.done());
  EXPECT_EQ(GetStartPage(), "http://home.example/");
  EXPECT_EQ(GetSearchPage(), "http://search.example/");
}

}  // namespace
