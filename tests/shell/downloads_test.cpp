// A link to a file the engine does not show, in the running program: the user chooses where it
// goes, the status bar's progress pane follows the download, and a notice says where the file
// went or why it could not be saved.
#include <gtkmm/messagedialog.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "browser/address_bar.h"
#include "browser/page_tab_view.h"
#include "cabinet/section_pages.h"
#include "main_road_fixture.h"
#include "platform/commands.h"
#include "platform/status_bar.h"
#include "res/command_ids.h"
#include "support/key_events.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

constexpr int kProgressPane = 2;

// The download notice on the screen, or null.
Gtk::MessageDialog* ShownDownloadNotice() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window);
    if (dialog && dialog->get_visible() &&
        std::string(dialog->property_text().get_value()).rfind("The download", 0) == 0)
      return dialog;
  }
  return nullptr;
}

class DownloadsTest : public MainRoadTest {
 protected:
  void SetUp() override {
    MainRoadTest::SetUp();
    downloads_ = Glib::build_filename(Glib::getenv("HOME"), "Downloads");
    g_mkdir_with_parents(downloads_.c_str(), 0700);
    server_.AddPage("/page",
                    "<html><head><title>Files</title></head><body>"
                    "<a id='report' href='/files/report.bin'>report</a>"
                    "<a id='small' href='/files/small.bin'>small</a></body></html>");
    ASSERT_TRUE(Start({WriteLibrary(
        "Files.bvl", "<LIBRARY><BOOK name=\"c\" caption=\"Files\"><CHAPTER name=\"d\">"
                     "<PAGE name=\"s\"><LINK><PAGEURL>" +
                         server_.Url("/page") +
                         "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>")}));
    ASSERT_TRUE(WaitUntil([&] { return View() && View()->GetLastUrl() == server_.Url("/page"); }));
  }

  CQV_WEBView* View() {
    CQV_SectionPages* section = Controller().CurrentSectionPages();
    return section ? section->CurrentView() : nullptr;
  }
  CXBCGPStatusBar& StatusBar() { return app_->GetMainFrame()->GetStatusBar(); }

  // The steps that answer a file chooser with `folder` and `name`, keeping in `started` the
  // folder it started in. Each step waits until the chooser has listed the folder it shows.
  static std::function<bool(Gtk::FileChooserDialog&)> Answer(const std::string& folder,
                                                             const std::string& name,
                                                             int response, std::string* started) {
    auto moved = std::make_shared<bool>(false);
    return [=](Gtk::FileChooserDialog& dialog) {
      if (!FolderListed(dialog)) return false;
      if (!*moved) {
        *started = dialog.get_current_folder();
        dialog.set_current_folder(folder);
        *moved = true;
        return false;
      }
      if (dialog.get_current_folder() != folder) return false;
      dialog.set_current_name(name);
      dialog.response(response);
      return true;
    };
  }

  // Clicks the page's link `id` and answers the file chooser that opens with `folder` and `name`;
  // gives the folder the chooser started in.
  std::string DownloadWithChooser(const std::string& id, const std::string& folder,
                                  const std::string& name) {
    std::string started;
    WindowDriver<Gtk::FileChooserDialog> chooser(
        "Save File", Answer(folder, name, Gtk::RESPONSE_ACCEPT, &started));
    EXPECT_EQ(Evaluate(*View(), "document.getElementById('" + id + "').click(); 'clicked'"),
              "clicked");
    EXPECT_TRUE(WaitUntil([&] { return chooser.done(); })) << "the file chooser is answered";
    return started;
  }

  // Types `address` into the address bar and presses Enter, as the keyboard does.
  void TypeAddress(const std::string& address) {
    CQV_AddressEdit& edit = app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl();
    edit.set_text(address.substr(0, address.size() - 1));
    edit.set_position(-1);
    for (guint key : {gdk_unicode_to_keyval(static_cast<unsigned char>(address.back())),
                      static_cast<guint>(GDK_KEY_Return)}) {
      GdkEvent* event = NewKeyEvent(app_->GetMainFrame()->get_window()->gobj(), GDK_KEY_PRESS, key);
      gtk_widget_event(GTK_WIDGET(edit.gobj()), event);
      gdk_event_free(event);
    }
  }

  // Draws the notice once it is on the screen and laid out.
  static void Picture(Gtk::MessageDialog& notice, const std::string& name) {
    ASSERT_TRUE(WaitUntil([&] { return notice.get_mapped(); }));
    DrainEvents();
    SaveWindowPicture(GTK_WIDGET(notice.gobj()), name);
  }

  std::string downloads_;
};

TEST_F(DownloadsTest, TheProgressPaneFollowsADownloadAndTheUserIsToldWhereTheFileWent) {
  std::string body(100000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  // The server sends 40 % of the file and then waits.
  server_.AddHeldPage("/files/report.bin", body, 40000, "application/octet-stream");
  DownloadWithChooser("report", downloads_, "report.bin");
  ASSERT_TRUE(WaitUntil([&] {
    return StatusBar().HasPaneProgressBar(kProgressPane) &&
           StatusBar().GetPaneProgress(kProgressPane) == 40;
  })) << "the pane shows 40 %";
  EXPECT_EQ(ShownDownloadNotice(), nullptr);
  Snapshot("download-at-40-percent");

  ASSERT_EQ(server_.ReleaseHeld("/files/report.bin"), 1);
  ASSERT_TRUE(WaitUntil([&] { return ShownDownloadNotice() != nullptr; }));
  Gtk::MessageDialog* notice = ShownDownloadNotice();
  const std::string path = Glib::build_filename(downloads_, "report.bin");
  EXPECT_EQ(std::string(notice->property_text().get_value()), "The download is complete.");
  EXPECT_EQ(std::string(notice->property_secondary_text().get_value()),
            "The file was saved as " + path + ".");
  EXPECT_EQ(notice->get_transient_for(), app_->GetMainFrame());
  EXPECT_FALSE(StatusBar().HasPaneProgressBar(kProgressPane)) << "the pane is free again";
  std::stringstream saved;
  saved << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(saved.str(), body);
  Picture(*notice, "download-complete-notice");
  notice->response(Gtk::RESPONSE_CLOSE);
  EXPECT_EQ(ShownDownloadNotice(), nullptr);
}

TEST_F(DownloadsTest, ADownloadThatCannotBeSavedIsReportedWithTheReason) {
  // The server sends part of the file and waits; meanwhile the folder chosen is taken away, as
  // when the user deletes it or the disk holding it goes, so the file has nowhere to be kept.
  server_.AddHeldPage("/files/small.bin", std::string(50000, 'x'), 20000,
                      "application/octet-stream");
  const std::string folder = Glib::build_filename(Glib::getenv("HOME"), "Vanishing");
  ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  DownloadWithChooser("small", folder, "small.bin");
  ASSERT_TRUE(WaitUntil([&] { return StatusBar().HasPaneProgressBar(kProgressPane); }));
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_EQ(server_.ReleaseHeld("/files/small.bin"), 1);
  ASSERT_TRUE(WaitUntil([&] { return ShownDownloadNotice() != nullptr; }));
  Gtk::MessageDialog* notice = ShownDownloadNotice();
  EXPECT_EQ(std::string(notice->property_text().get_value()), "The download failed.");
  const std::string detail = notice->property_secondary_text().get_value();
  const std::string expected_start = "The file from " + server_.Url("/files/small.bin") +
                                     " could not be saved as " +
                                     Glib::build_filename(folder, "small.bin") + ": ";
  EXPECT_EQ(detail.substr(0, expected_start.size()), expected_start) << detail;
  EXPECT_GT(detail.size(), expected_start.size() + 1) << "the reason is given: " << detail;
  EXPECT_FALSE(StatusBar().HasPaneProgressBar(kProgressPane));
  EXPECT_FALSE(g_file_test(folder.c_str(), G_FILE_TEST_EXISTS)) << "nothing was made up";
  Picture(*notice, "download-failed-notice");
}

// The chooser starts where saves start: at first in the user's Downloads folder, never in the
// folder the program was started from, then where the last download or the last saved page of
// the run went; a download's folder is where the next page is saved too.
TEST_F(DownloadsTest, TheChooserStartsWhereTheLastDownloadOrSaveOfTheRunWent) {
  server_.AddPage("/files/small.bin", std::string("\x01\x02payload", 9),
                  "application/octet-stream");
  const std::string home = Glib::getenv("HOME");
  const std::string elsewhere = Glib::build_filename(home, "Elsewhere");
  const std::string pages = Glib::build_filename(home, "Pages");
  for (const std::string& folder : {elsewhere, pages})
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  // Ends the download the chooser was answered for, once its notice is up.
  auto close_notice = [&] {
    ASSERT_TRUE(WaitUntil([&] { return ShownDownloadNotice() != nullptr; }));
    ShownDownloadNotice()->response(Gtk::RESPONSE_CLOSE);
  };

  EXPECT_EQ(DownloadWithChooser("small", elsewhere, "first.bin"), downloads_);
  close_notice();
  EXPECT_EQ(DownloadWithChooser("small", elsewhere, "second.bin"), elsewhere);
  close_notice();

  // Page > Save As... starts where the download went; the page saved elsewhere takes the next
  // download there.
  std::string save_started;
  {
    WindowDriver<Gtk::FileChooserDialog> chooser(
        "Save Web Page", Answer(pages, "files.mht", Gtk::RESPONSE_OK, &save_started));
    ASSERT_TRUE(Dispatch(ID_WEB_SAVE_AS, kCommandFromMenu));
    ASSERT_TRUE(WaitUntil([&] { return chooser.done(); })) << "no Save Web Page chooser";
  }
  EXPECT_EQ(save_started, elsewhere);
  const std::string saved = Glib::build_filename(pages, "files.mht");
  ASSERT_TRUE(WaitUntil([&] { return g_file_test(saved.c_str(), G_FILE_TEST_EXISTS); }));
  EXPECT_EQ(DownloadWithChooser("small", pages, "third.bin"), pages);
  close_notice();
}

// An address typed into the address bar opens a new Page-Tab; when its answer is a file to save,
// that Page-Tab shows nothing, and it closes once the file is saved. A Page-Tab whose page
// started a download keeps its page.
TEST_F(DownloadsTest, APageTabOpenedForAFileToSaveClosesOnceItIsSaved) {
  const std::string text = "the notes of the day\n";
  // An answer the engine could show, but which the server sends as a file to save.
  server_.AddAttachment("/files/notes.txt", text, "text/plain", "notes.txt");
  server_.AddPage("/more", "<html><head><title>More</title></head><body>"
                           "<a id='notes' href='/files/notes.txt'>notes</a></body></html>");
  CQV_SectionPages& section = *Controller().CurrentSectionPages();
  ASSERT_EQ(section.PageTabCount(), 1);
  auto save = [&](const std::string& name, const std::function<void()>& start) {
    std::string started;
    WindowDriver<Gtk::FileChooserDialog> chooser(
        "Save File", Answer(downloads_, name, Gtk::RESPONSE_ACCEPT, &started));
    start();
    ASSERT_TRUE(WaitUntil([&] { return chooser.done(); })) << "the file chooser is answered";
    ASSERT_TRUE(WaitUntil([&] { return ShownDownloadNotice() != nullptr; }));
    EXPECT_EQ(std::string(ShownDownloadNotice()->property_text().get_value()),
              "The download is complete.");
    ShownDownloadNotice()->response(Gtk::RESPONSE_CLOSE);
    std::stringstream saved;
    saved << std::ifstream(Glib::build_filename(downloads_, name), std::ios::binary).rdbuf();
    EXPECT_EQ(saved.str(), text);
  };

  ASSERT_NO_FATAL_FAILURE(save("typed.txt", [&] {
    TypeAddress(server_.Url("/files/notes.txt"));
    ASSERT_TRUE(WaitUntil([&] { return section.PageTabCount() == 2; }))
        << "the address opens a Page-Tab of its own";
  }));
  EXPECT_TRUE(WaitUntil([&] { return section.PageTabCount() == 1; }))
      << "the empty Page-Tab stays";
  EXPECT_EQ(section.CurrentIndex(), 0);
  EXPECT_EQ(View()->GetLastUrl(), server_.Url("/page"));
  Snapshot("download-typed-address-page-tab-closed");

  // A page in a Page-Tab of its own starts the download from a link: the Page-Tab stays.
  TypeAddress(server_.Url("/more"));
  ASSERT_TRUE(WaitUntil([&] { return section.PageTabCount() == 2; }));
  CQV_WEBView* more = section.ViewAt(1);
  ASSERT_TRUE(WaitUntil([&] { return more->GetLastUrl() == server_.Url("/more"); }));
  ASSERT_NO_FATAL_FAILURE(save("linked.txt", [&] {
    EXPECT_EQ(Evaluate(*more, "document.getElementById('notes').click(); 'clicked'"), "clicked");
  }));
  // The Page-Tab of a typed address closed a moment after its download ended; this one stays.
  ASSERT_TRUE(WaitForTimerTicks(std::chrono::milliseconds(100), 10));
  EXPECT_EQ(section.PageTabCount(), 2);
  EXPECT_EQ(section.ViewAt(1), more);
}

}  // namespace
}  // namespace brenvo_test
