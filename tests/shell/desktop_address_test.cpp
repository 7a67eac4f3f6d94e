// The desktop's side of the address bar: what the Go road records in the typed-address
// history, and the keys that open and close the address list.
#include <gdk/gdkkeysyms.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <gtkmm/container.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/treeview.h>

#include <chrono>
#include <functional>

#include "app_test_fixture.h"
#include "browser/address_bar.h"
#include "browser/page_tab_view.h"
#include "browser/url_history.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/section_pages.h"
#include "engine/web_browser.h"
#include "res/command_ids.h"
#include "support/key_events.h"
#include "support/loopback_server.h"

namespace brenvo_test {
namespace {

class DesktopAddressTest : public AppTest {
 protected:
  CXBCGPToolbarComboBoxButton_Address& Combo() { return *app_->GetMainFrame()->GetAddressCombo(); }
  // Types one character into the address edit, as the keyboard does.
  void TypeInto(Gtk::Entry& edit, unsigned keyval) {
    GdkEvent* event = NewKeyEvent(app_->GetMainFrame()->get_window()->gobj(), GDK_KEY_PRESS, keyval);
    gtk_widget_event(GTK_WIDGET(edit.gobj()), event);
    gdk_event_free(event);
  }
  // Waits until the current Page-Tab shows `url` and its load has ended.
  bool CurrentPageLoads(const std::string& url) {
    CQV_CabinetController& controller = *app_->GetDesktop()->GetCabinetController();
    return WaitUntil([&] {
      CQV_SectionPages* section = controller.CurrentSectionPages();
      CQV_WEBView* view = section ? section->CurrentView() : nullptr;
      return view && view->browser() && view->browser()->LocationURL() == url &&
             !view->browser()->IsLoading();
    });
  }
};

TEST_F(DesktopAddressTest, OnlyTypedAddressesAreRecorded) {
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  ASSERT_NE(app_->GetMainFrame()->GetAddressCombo(), nullptr);
  ASSERT_EQ(Combo().GetHistory(), app_->GetDesktop()->GetUrlHistory());
  CQV_AddressEdit& edit = Combo().GetEditCtrl();

  // Chosen, not typed: nothing is recorded.
  edit.set_text("chosen.test");
  EXPECT_FALSE(edit.IsTyped());
  EXPECT_TRUE(Dispatch(ID_GO, kCommandFromMenu));

  edit.set_text("typed.tes");
  TypeInto(edit, GDK_KEY_t);
  ASSERT_TRUE(edit.IsTyped());
  EXPECT_TRUE(Dispatch(ID_GO, kCommandFromMenu));
  EXPECT_FALSE(edit.IsTyped());

  app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
  ASSERT_TRUE(app_->GetMainFrame()->IsWindowDestroyed());
  EXPECT_EQ(GetProfileString("URL History", "URL1"), CQV_URLHistory::StoredForm(edit.get_text()));
  EXPECT_EQ(GetProfileString("URL History", "URL2"), "");
}

// An address typed into the main window's address bar, then Enter, as the user does: the
// desktop's Go opens it in the current Page-Tab, which shows nothing yet, and records it with the
// typed addresses.
TEST_F(DesktopAddressTest, EnterLoadsTheTypedAddressAndRecordsIt) {
  LoopbackServer server;
  server.AddPage("/typed", "<title>Typed</title><body>typed</body>");
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  CQV_CabinetController& controller = *app_->GetDesktop()->GetCabinetController();
  ASSERT_TRUE(WaitUntil([&] {
    CQV_SectionPages* section = controller.CurrentSectionPages();
    return section && section->CurrentView() && section->CurrentView()->browser();
  }));
  CQV_AddressEdit& edit = Combo().GetEditCtrl();
  const std::string url = server.Url("/typed");
  const std::string typed = url.substr(std::string("http://").size());  // "127.0.0.1:port/typed"
  edit.set_text("");
  for (char c : typed) TypeInto(edit, gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
  ASSERT_EQ(edit.get_text(), typed);
  ASSERT_TRUE(edit.IsTyped());
  TypeInto(edit, GDK_KEY_Return);
  ASSERT_TRUE(CurrentPageLoads(url)) << "the typed address never loaded";
  EXPECT_EQ(controller.CurrentSectionPages()->PageTabCount(), 1);
  EXPECT_FALSE(edit.IsTyped());
  // A host with a port has a ':' after its first character: stored as typed.
  ASSERT_GT(app_->GetDesktop()->GetUrlHistory()->list()->GetSize(), 0);
  EXPECT_EQ((*app_->GetDesktop()->GetUrlHistory()->list())[0], typed);
}

TEST_F(DesktopAddressTest, NothingIsRecordedWithoutALibrary) {
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu);
  // Closing a Library loads the built-in one, which records again; unloading in between does
  // not record.
  app_->GetDesktop()->UnloadLibrary(nullptr);
  CQV_AddressEdit& edit = Combo().GetEditCtrl();
  edit.set_text("during.tes");
  TypeInto(edit, GDK_KEY_t);
  Dispatch(ID_GO, kCommandFromMenu);
  app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
  EXPECT_EQ(GetProfileString("URL History", "URL1"), "");
}

// The completion list of the address edit, when it is on the screen.
bool CompletionListShown() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_window_type() != Gtk::WINDOW_POPUP || !window->get_mapped()) continue;
    bool list = false;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
      if (dynamic_cast<Gtk::TreeView*>(&widget)) list = true;
      if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
        container->forall([&](Gtk::Widget& child) { find(child); });
    };
    find(*window);
    if (list) return true;
  }
  return false;
}

// The completion list follows typing only: the address the program puts into the edit after Go
// opens none, though the edit keeps the focus; a key typed then opens it.
TEST_F(DesktopAddressTest, CompletionFollowsTypingOnly) {
  // Pages in files: the edit shows a file page's path, and the list offers the visited page by
  // its address, which begins differently.
  const std::string pages = Glib::build_filename(folder_, "pages");
  g_mkdir_with_parents(pages.c_str(), 0700);
  const std::string start = Glib::build_filename(pages, "start.html");
  const std::string notes = Glib::build_filename(pages, "notes.html");
  Glib::file_set_contents(start, "<title>Start</title>start");
  Glib::file_set_contents(notes, "<title>Notes</title>notes");
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl",
                                  "<LIBRARY><BOOK name=\"Cab\"><CHAPTER name=\"Dr\"><PAGE "
                                  "name=\"Sec\"><LINK><PAGEURL>" +
                                      Glib::filename_to_uri(start) +
                                      "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>")}));
  Gtk::Window& frame = *app_->GetMainFrame();
  ASSERT_TRUE(WaitUntil([&] { return frame.get_mapped(); }));
  frame.present();
  CQV_AddressEdit& edit = Combo().GetEditCtrl();
  ASSERT_TRUE(WaitUntil([&] { return edit.get_text() == start; })) << edit.get_text();
  ASSERT_TRUE(edit.get_completion()) << "the completion is on";
  // The edit shows the Section's address before its page has loaded; the page is a visit, which
  // the list can offer, once it has.
  const std::string start_uri = Glib::filename_to_uri(start);
  ASSERT_TRUE(CurrentPageLoads(start_uri)) << "the Section's page never loaded";
  // The completion fills its list beside the user-interface thread, for every text of the edit,
  // and offers it a moment after it is filled: only then can a check see whether it opened.
  auto offers_start = [&] {
    for (const Gtk::TreeRow& row : edit.get_completion()->get_model()->children()) {
      Glib::ustring text;
      row.get_value(0, text);
      if (text == start_uri) return true;
    }
    return false;
  };
  // Longer than the completion waits after a change before it opens its list.
  auto completion_had_its_moment = [] {
    return WaitForTimerTicks(std::chrono::milliseconds(100), 10);
  };
  // Typed as the keyboard does, through the window's queue of events.
  auto type_s = [&](const std::string& before) {
    edit.set_text(before);
    edit.set_position(-1);
    PutKeyPress(frame, GDK_KEY_s);
    return WaitUntil([&] { return edit.get_text() == before + "s"; });
  };
  // The list opens only while the window has the keyboard, which a window of another test on
  // the shared display may take at any time. A try during which the edit lost the keyboard
  // shows nothing either way, so it is made again.
  bool kept_keyboard = false;
  for (int attempt = 0; attempt < 5 && !kept_keyboard; ++attempt) {
    frame.present();
    edit.grab_focus();
    ASSERT_TRUE(WaitUntil([&] { return edit.has_focus(); })) << "the edit never got the keyboard";
    // Go runs at once after the last key, as Enter does; the new Page-Tab opens behind the
    // current one, whose address the program puts back into the edit.
    // A key that another window's grab took never reaches the edit: the try is made again.
    if (!type_s(notes.substr(0, notes.size() - 1))) continue;
    ASSERT_TRUE(edit.IsTyped());
    ASSERT_TRUE(Dispatch(ID_GO, kCommandFromMenu));
    ASSERT_TRUE(WaitUntil([&] { return edit.get_text() == start; })) << edit.get_text();
    // The list is filled for the program's address too, with the visited page.
    ASSERT_TRUE(WaitUntil(offers_start)) << "no list was filled for the program's address";
    ASSERT_TRUE(completion_had_its_moment());
    // Within its window the edit keeps the focus whatever the display does: the program
    // itself never moves it away after Go.
    EXPECT_TRUE(edit.is_focus()) << "the program moved the focus away from the address";
    kept_keyboard = edit.has_focus();
    if (kept_keyboard) {
      EXPECT_FALSE(CompletionListShown()) << "the program's own address opened the list";
    }
  }
  if (!kept_keyboard) {
    GTEST_SKIP() << "other windows of the shared display held the keyboard in every try";
  }

  // Typing opens it: the pages visited begin with the text. The list opens only in the window
  // that has the keyboard, which a window of another program on the shared display may have
  // taken meanwhile: a try after which the list was filled and had its moment without opening
  // is made again, the keyboard given back first. A try is never cut short: on a busy machine
  // the filling alone can take longer than a second, and each new try would start it again.
  bool opened = false;
  const auto end = std::chrono::steady_clock::now() + kWaitDeadline;
  while (!opened && std::chrono::steady_clock::now() < end) {
    frame.present();
    edit.grab_focus();
    if (!type_s(Glib::filename_to_uri(pages) + "/")) continue;
    ASSERT_TRUE(WaitUntil(offers_start)) << "no list was filled for the typed text";
    ASSERT_TRUE(completion_had_its_moment());
    opened = CompletionListShown();
  }
  EXPECT_TRUE(opened) << "typing opens no list";
  Combo().GetEditCtrl().set_text("");
}

TEST_F(DesktopAddressTest, AddressListCommandOpensAndClosesTheList) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Dispatch(ID_ADDRESS_DROP_DOWN, kCommandFromAccelerator));
  EXPECT_TRUE(Combo().IsDroppedDown());
  EXPECT_TRUE(Dispatch(ID_ADDRESS_DROP_DOWN, kCommandFromAccelerator));
  EXPECT_FALSE(Combo().IsDroppedDown());
}

}  // namespace
}  // namespace brenvo_test
