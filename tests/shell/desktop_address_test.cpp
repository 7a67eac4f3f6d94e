// The desktop's side of the address bar: what the Go road records in the typed-address
// history, and the keys that open and close the address list.
#include <gdk/gdkkeysyms.h>

#include "app_test_fixture.h"
#include "browser/address_bar.h"
#include "browser/page_tab_view.h"
#include "browser/url_history.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/section_pages.h"
#include "res/command_ids.h"
#include "support/key_events.h"
#include "support/loopback_server.h"

namespace brenvo_test {
namespace {

class DesktopAddressTest : public AppTest {
 protected:
  CXBCGPToolbarComboBoxButton_Address& Combo() { return *app_->m_pMainFrame->GetAddressCombo(); }
  // Types one character into the address edit, as the keyboard does.
  void TypeInto(Gtk::Entry& edit, unsigned keyval) {
    GdkEvent* event = NewKeyEvent(app_->m_pMainFrame->get_window()->gobj(), GDK_KEY_PRESS, keyval);
    gtk_widget_event(GTK_WIDGET(edit.gobj()), event);
    gdk_event_free(event);
  }
};

TEST_F(DesktopAddressTest, OnlyTypedAddressesAreRecorded) {
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  ASSERT_NE(app_->m_pMainFrame->GetAddressCombo(), nullptr);
  ASSERT_EQ(Combo().GetHistory(), app_->m_pDesktop->m_pUrlHistory.get());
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

  app_->m_pMainFrame->SendSysCommand(SC_CLOSE);
  ASSERT_TRUE(app_->m_pMainFrame->IsWindowDestroyed());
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
  CQV_CabinetController& controller = *app_->m_pDesktop->m_pCabinetController;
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
  ASSERT_TRUE(WaitUntil([&] {
    CQV_SectionPages* section = controller.CurrentSectionPages();
    CQV_WEBView* view = section ? section->CurrentView() : nullptr;
    return view && view->browser() && view->browser()->LocationURL() == url &&
           !view->browser()->IsLoading();
  })) << "the typed address never loaded";
  EXPECT_EQ(controller.CurrentSectionPages()->PageTabCount(), 1);
  EXPECT_FALSE(edit.IsTyped());
  // A host with a port has a ':' after its first character: stored as typed.
  ASSERT_GT(app_->m_pDesktop->m_pUrlHistory->list()->GetSize(), 0);
  EXPECT_EQ((*app_->m_pDesktop->m_pUrlHistory->list())[0], typed);
}

TEST_F(DesktopAddressTest, NothingIsRecordedWithoutALibrary) {
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu);
  // Closing a Library loads the built-in one, which records again; unloading in between does
  // not record.
  app_->m_pDesktop->UnloadLibrary(nullptr);
  CQV_AddressEdit& edit = Combo().GetEditCtrl();
  edit.set_text("during.tes");
  TypeInto(edit, GDK_KEY_t);
  Dispatch(ID_GO, kCommandFromMenu);
  app_->m_pMainFrame->SendSysCommand(SC_CLOSE);
  EXPECT_EQ(GetProfileString("URL History", "URL1"), "");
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
