// The commands that send mail, chosen from the main menu of the running program: each hands the
// page shown to the desktop's mail program (the test desktop's stand-in, which writes down the
// address it was asked to open) as one "mailto:" address.

#include <gtkmm/dialog.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/web_browser.h"
#include "main_road_fixture.h"
#include "menu_driver_fixture.h"
#include "platform/file_io.h"
#include "res/command_ids.h"
#include "support/test_desktop.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

class MailMenuTest : public MainRoadTest {
 protected:
  // The one address the mail program was asked to open, once it has been started.
  static std::string MailAddress() {
    std::vector<DesktopLaunch> launches = WaitForDesktopLaunches(1);
    EXPECT_EQ(launches.size(), 1u) << "the mail program was not started once";
    return launches.size() == 1 && launches[0].args.size() == 1 ? launches[0].args[0] : "";
  }
};

TEST_F(MailMenuTest, PageLinkAndPageByEmailHandTheShownPageToTheMailProgram) {
  ASSERT_TRUE(Start({WriteLibrary("Mail.bvl", RoadLibraryXml(server_, 1, 1, 1))}));
  CQV_MainFrame& frame = *app_->GetMainFrame();
  ASSERT_TRUE(WaitUntil([&] { return frame.get_mapped(); }));
  const std::string url = server_.Url(RoadPath(0, 0, 0));
  ASSERT_TRUE(WaitUntil([&] {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    CQV_WEBView* view = pages ? pages->CurrentView() : nullptr;
    WebBrowser* web = view ? view->browser() : nullptr;
    return web && web->LocationURL() == url && web->Title() == RoadTitle(0, 0, 0) &&
           !web->IsLoading();
  }));
  MenuDriver menus(*frame.GetMenuBar());

  // Page > Send > Link by E-mail: the title as subject, the address as the note.
  menus.Choose(ID_WEB_SEND_LINK);
  EXPECT_EQ(MailAddress(),
            "mailto:?subject=C0D0S0&body=%0D%0A" + MailFieldOfPlainText(url) + "%0D%0A");

  // Page > Send > Page by E-mail: the title as subject, the page saved under its title, with
  // its address as the base, as the attachment.
  menus.Choose(ID_WEB_SEND_PAGE);
  const std::string saved = GetTempDirectory() + "/C0D0S0.htm";
  EXPECT_EQ(MailAddress(), "mailto:?subject=C0D0S0&attach=file%3A%2F%2F" +
                               MailFieldOfPlainText(saved));
  std::ifstream file(saved, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  EXPECT_EQ(bytes.str().rfind("<BASE HREF=\"" + url + "\">\r\n", 0), 0u) << bytes.str();
  EXPECT_NE(bytes.str().find("<h1>C0D0S0</h1>"), std::string::npos) << bytes.str();

  // Both were handed over: no warning.
  EXPECT_EQ(ShownWindow<Gtk::Dialog>("Brenvo Warning"), nullptr);
  Snapshot("mail-menu-after-sending");
}

}  // namespace
}  // namespace brenvo_test
