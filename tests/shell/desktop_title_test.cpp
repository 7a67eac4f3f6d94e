// The main window's title: the Library, the shown Cabinet, the current Drawer and Section when
// a tab row is hidden, and the page.
#include "app_test_fixture.h"
#include "cabinet/cabinet_controller.h"
#include "res/command_ids.h"

namespace brenvo_test {
namespace {

class DesktopTitleTest : public AppTest {};

TEST_F(DesktopTitleTest, TitleNamesWhatTheTabRowsDoNotShow) {
  const std::string path = WriteLibrary(
      "Atlas.bvl",
      "<LIBRARY><BOOK name=\"c\" caption=\"Europe\"><CHAPTER name=\"d\" caption=\"North\">"
      "<PAGE name=\"s\" caption=\"Oslo\"/></CHAPTER></BOOK></LIBRARY>");
  ASSERT_TRUE(Start({path}));
  CQV_CabinetController& controller = *app_->GetDesktop()->GetCabinetController();
  struct Case {
    int drawer_row, section_row;
    const char* page_title;
    const char* title;
  };
  // The Section has no link, so its Page-Tab shows a blank page, whose address ends the title
  // while no page title is given.
  ASSERT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - about:blank")) << Title();
  const Case cases[] = {
      {1, 1, nullptr, "Brenvo - Atlas - Europe - about:blank"},
      {1, 0, nullptr, "Brenvo - Atlas - Europe / North / Oslo - about:blank"},
      {0, 1, "Given", "Brenvo - Atlas - Europe / North / Oslo - Given"},
      {0, 0, "", "Brenvo - Atlas - Europe / North / Oslo - about:blank"},
      {1, 1, "Given", "Brenvo - Atlas - Europe - Given"},
  };
  for (const Case& c : cases) {
    controller.ViewState().drawerRowVisible = c.drawer_row;
    controller.ViewState().sectionRowVisible = c.section_row;
    app_->GetDesktop()->UpdateTitle(c.page_title);
    EXPECT_EQ(Title(), c.title) << c.drawer_row << c.section_row;
  }
  // Without a Library file the title is the program's name alone.
  Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu);
  EXPECT_TRUE(TitleBecomes("Brenvo - about:blank")) << Title();
}

TEST_F(DesktopTitleTest, LibraryWithoutCabinetsIsNamedAlone) {
  const std::string path = WriteLibrary("Plain.bvl", "this is not a Library text");
  ASSERT_TRUE(Start({path}));
  EXPECT_TRUE(app_->GetDesktop()->IsLibraryLoaded());
  EXPECT_EQ(Title(), "Brenvo - Plain");
}

}  // namespace
}  // namespace brenvo_test
