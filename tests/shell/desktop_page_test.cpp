// A Library whose Section shows a local page: once the page is in, the address bar shows its
// file as a path and the window title ends with the page's title.
#include <glibmm/fileutils.h>

#include "app_test_fixture.h"
#include "browser/address_bar.h"

namespace brenvo_test {
namespace {

class DesktopPageTest : public AppTest {};

TEST_F(DesktopPageTest, CurrentPageReachesTheAddressBarAndTheTitle) {
  const std::string page = Glib::build_filename(folder_, "hello page.html");
  Glib::file_set_contents(page,
                          "<html><head><title>Hello There</title></head><body>hi</body>"
                          "</html>");
  gchar* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
  const std::string xml =
      std::string(
          "<LIBRARY><BOOK name=\"c\" caption=\"Home\"><CHAPTER name=\"d\"><PAGE name=\"s\">"
          "<LINK><PAGEURL>") +
      uri + "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>";
  g_free(uri);
  ASSERT_TRUE(Start({WriteLibrary("Pages.bvl", xml)}));
  CQV_AddressEdit& edit = app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl();
  EXPECT_TRUE(WaitUntil([&] { return edit.get_text() == page; })) << edit.get_text();
  EXPECT_TRUE(WaitUntil([&] { return Title() == "Brenvo - Pages - Home - Hello There"; }))
      << Title();
}

}  // namespace
}  // namespace brenvo_test
