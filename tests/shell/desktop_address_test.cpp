// The desktop's side of the address bar: what the Go road records in the typed-address
// history, and the keys that open and close the address list.
#include <gdk/gdkkeysyms.h>

#include "app_test_fixture.h"
#include "browser/address_bar.h"
#include "browser/url_history.h"
#include "res/command_ids.h"
#include "support/key_events.h"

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
