// A link to a file the engine does not show, in the running program: the user chooses where it
// goes, the status bar's progress pane follows the download, and a notice says where the file
// went or why it could not be saved.
#include <gtkmm/messagedialog.h>

#include <fstream>
#include <sstream>

#include "browser/page_tab_view.h"
#include "cabinet/section_pages.h"
#include "main_road_fixture.h"
#include "platform/status_bar.h"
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
  CXBCGPStatusBar& StatusBar() { return app_->m_pMainFrame->GetStatusBar(); }

  // Clicks the page's link `id` and answers the file chooser that opens with `folder` and `name`.
  void DownloadWithChooser(const std::string& id, const std::string& folder,
                           const std::string& name) {
    WindowDriver<Gtk::FileChooserDialog> chooser("Save File", [&](Gtk::FileChooserDialog& dialog) {
      if (!FolderListed(dialog)) return false;
      dialog.set_current_folder(folder);
      dialog.set_current_name(name);
      dialog.response(Gtk::RESPONSE_ACCEPT);
      return true;
    });
    ASSERT_EQ(Evaluate(*View(), "document.getElementById('" + id + "').click(); 'clicked'"),
              "clicked");
    ASSERT_TRUE(WaitUntil([&] { return chooser.done(); })) << "the file chooser is answered";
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
  EXPECT_EQ(notice->get_transient_for(), app_->m_pMainFrame.get());
  EXPECT_FALSE(StatusBar().HasPaneProgressBar(kProgressPane)) << "the pane is free again";
  std::stringstream saved;
  saved << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(saved.str(), body);
  Picture(*notice, "download-complete-notice");
  notice->response(Gtk::RESPONSE_CLOSE);
  EXPECT_EQ(ShownDownloadNotice(), nullptr);
}

TEST_F(DownloadsTest, ADownloadThatCannotBeSavedIsReportedWithTheReason) {
  server_.AddPage("/files/small.bin", std::string("\x01\x02payload", 9),
                  "application/octet-stream");
  // The name chosen is that of a folder that holds a file, which no file can replace.
  const std::string taken = Glib::build_filename(downloads_, "small.bin");
  ASSERT_EQ(g_mkdir_with_parents(taken.c_str(), 0700), 0);
  std::ofstream(Glib::build_filename(taken, "kept.txt")) << "kept";
  DownloadWithChooser("small", downloads_, "small.bin");
  ASSERT_TRUE(WaitUntil([&] { return ShownDownloadNotice() != nullptr; }));
  Gtk::MessageDialog* notice = ShownDownloadNotice();
  EXPECT_EQ(std::string(notice->property_text().get_value()), "The download failed.");
  const std::string detail = notice->property_secondary_text().get_value();
  const std::string expected_start = "The file from " + server_.Url("/files/small.bin") +
                                     " could not be saved as " + taken + ": ";
  EXPECT_EQ(detail.substr(0, expected_start.size()), expected_start) << detail;
  EXPECT_GT(detail.size(), expected_start.size() + 1) << "the reason is given: " << detail;
  EXPECT_FALSE(StatusBar().HasPaneProgressBar(kProgressPane));
  EXPECT_TRUE(g_file_test(taken.c_str(), G_FILE_TEST_IS_DIR)) << "the folder is left as it was";
  Picture(*notice, "download-failed-notice");
}

}  // namespace
}  // namespace brenvo_test
