/*
 * Tests the masked password entry, the library password dialog and the prompt helpers that drive
 * it, by sending real key events and answering dialogs from idle callbacks. The entry tests check
 * that the real text follows typing, selection and deletion while the widget draws only mask
 * characters. The dialog tests check that OK follows the text, and that DoModal returns IDOK only
 * when a password was entered. The prompt tests check the wrong-password notice, the yes/no cancel
 * question, and that a second password question opens with the last answer.
 */
#include "platform/password_dialog.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/string_table.h"
#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::FindDialog;

// Sends a key press and release to a widget as the keyboard would.
void SendKey(Gtk::Widget& widget, guint keyval, GdkModifierType modifiers = GdkModifierType(0)) {
  // A widget has a GdkWindow only once it is realized, so this fails unless the fixture has shown
  // the window first.
  GdkWindow* window = gtk_widget_get_window(widget.gobj());
  ASSERT_NE(window, nullptr);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = brenvo_test::NewKeyEvent(window, type, keyval, modifiers);
    gtk_widget_event(widget.gobj(), event);
    gdk_event_free(event);
  }
  // Draining pending events lets the entry finish handling the key before the caller reads its
  // text or cursor.
  brenvo_test::DrainEvents();
}

// What the entry draws.
std::string ShownText(Gtk::Entry& entry) {
  // The Pango layout holds the drawn glyphs, not the real password, so comparing it with Masks
  // shows the entry hides the text.
  return pango_layout_get_text(gtk_entry_get_layout(entry.gobj()));
}

std::string Masks(int count) {
  std::string out;
  // Each mask is the two-byte sequence named in the comment, so Masks(3) is six bytes.
  for (int i = 0; i < count; ++i) out += "\xC3\x97";  // U+00D7
  return out;
}

class PasswordEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    window_.add(edit_);
    window_.show_all();
    window_.present();
    // Key events go to the focused widget, so the test waits until the entry has focus and is
    // mapped before any test types.
    edit_.grab_focus();
    ASSERT_TRUE(brenvo_test::WaitUntil([&] { return edit_.is_focus() && edit_.get_mapped(); }));
  }

  CQV_PasswordEdit edit_;  // first: it readies the toolkit's wrappers for the window
  // Members are destroyed in reverse order, so the window goes before the entry it contains.
  Gtk::Window window_;
};

TEST_F(PasswordEditTest, TypingEditingAndSelectingKeepTheRealText) {
  SendKey(edit_, GDK_KEY_a);
  SendKey(edit_, GDK_KEY_b);
  EXPECT_EQ(edit_.GetRealText(), "ab");
  SendKey(edit_, GDK_KEY_Left);
  SendKey(edit_, GDK_KEY_X);
  EXPECT_EQ(edit_.GetRealText(), "aXb");
  EXPECT_EQ(ShownText(edit_), Masks(3));

  edit_.select_region(1, 2);
  SendKey(edit_, GDK_KEY_Delete);
  EXPECT_EQ(edit_.GetRealText(), "ab");
  // Deleting the selection over index 1 to 2 removes "X" and leaves the cursor at its start, index
  // 1.
  EXPECT_EQ(edit_.get_position(), 1);

  // An end of -1 selects to the end of the text, so the next key replaces the whole password.
  edit_.select_region(0, -1);
  SendKey(edit_, GDK_KEY_z);
  EXPECT_EQ(edit_.GetRealText(), "z");
  EXPECT_EQ(ShownText(edit_), Masks(1));

  // The mask character itself, pasted, is ordinary text of the password.
  int at = edit_.get_position();
  edit_.insert_text("\xC3\x97", -1, at);
  EXPECT_EQ(edit_.GetRealText(), "z\xC3\x97");
  EXPECT_EQ(ShownText(edit_), Masks(2));
}

TEST_F(PasswordEditTest, SetTextShowsOneMaskPerCharacter) {
  // The mask count follows characters, not bytes: the two-byte character draws one mask, so five
  // bytes show four masks.
  edit_.SetText("p\xC3\xA4ss");  // four characters, five bytes
  EXPECT_EQ(edit_.GetRealText(), "p\xC3\xA4ss");
  EXPECT_EQ(ShownText(edit_), Masks(4));
  EXPECT_EQ(edit_.get_invisible_char(), 0x00D7u);
  EXPECT_FALSE(edit_.get_visibility());
  // Backspace removes the last character, 's', not a single byte.
  SendKey(edit_, GDK_KEY_BackSpace);
  EXPECT_EQ(edit_.GetRealText(), "p\xC3\xA4s");
}

CQV_LibraryPasswordDlg* FindPasswordDialog() {
  return dynamic_cast<CQV_LibraryPasswordDlg*>(FindDialog("Library Password"));
}

TEST(LibraryPasswordDlg, OkFollowsTheTextAndThePromptNamesTheFile) {
  BRENVO_REQUIRE_DISPLAY();
  CQV_LibraryPasswordDlg dialog;
  dialog.m_fileName = "<b>Links</b> & more.bvl";
  dialog.InitControls();
  // The markup characters in the file name appear literally, so the label does not treat the name
  // as markup.
  EXPECT_EQ(dialog.PromptLabel().get_text(),
            "Library file \"<b>Links</b> & more.bvl\" is password protected. You have to enter a "
            "password to open the file.");
  EXPECT_FALSE(dialog.OkButton().get_sensitive());
  EXPECT_FALSE(dialog.UseNextTimeCheck().get_visible());

  dialog.Edit().set_text("s");
  // m_password follows each edit, and OK is sensitive only while it is not empty.
  EXPECT_EQ(dialog.m_password, "s");
  EXPECT_TRUE(dialog.OkButton().get_sensitive());
  dialog.Edit().set_text("");
  EXPECT_EQ(dialog.m_password, "");
  EXPECT_FALSE(dialog.OkButton().get_sensitive());

  CQV_LibraryPasswordDlg filled;
  filled.m_password = "kept";
  filled.InitControls();
  EXPECT_EQ(filled.Edit().GetRealText(), "kept");
  EXPECT_TRUE(filled.OkButton().get_sensitive());
}

TEST(LibraryPasswordDlg, DoModalAnswersOkWithThePasswordOrCancel) {
  BRENVO_REQUIRE_DISPLAY();
  {
    CQV_LibraryPasswordDlg dialog;
    dialog.m_fileName = "a.bvl";
    std::vector<std::string> steps;
    Glib::signal_idle().connect_once([&] {
      // OK with nothing typed is ignored: the dialog stays open.
      dialog.response(Gtk::RESPONSE_OK);
      Glib::signal_idle().connect_once([&] {
        steps.push_back(dialog.get_visible() ? "still open" : "closed");
        dialog.Edit().set_text("letmein");
        dialog.response(Gtk::RESPONSE_OK);
      });
    });
    // DoModal runs a loop that dispatches the idle callbacks, so the nested callback runs only
    // after the first OK was handled; it records "still open" because the empty OK was refused.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(steps, std::vector<std::string>{"still open"});
    EXPECT_EQ(dialog.m_password, "letmein");
    EXPECT_FALSE(dialog.get_visible());
  }
  {
    CQV_LibraryPasswordDlg dialog;
    Glib::signal_idle().connect_once([&] {
      dialog.Edit().set_text("typed");
      dialog.response(Gtk::RESPONSE_CANCEL);
    });
    // Cancel returns IDCANCEL even though text was typed.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST(DialogLibraryPrompts, WrongPasswordNoticeAndDialogThatKeepsTheText) {
  BRENVO_REQUIRE_DISPLAY();
  CQV_DialogLibraryPrompts prompts;
  std::string password;
  bool useNextTime = false;
  std::vector<std::string> openedWith;

  // First question: type a password and press OK.
  Glib::signal_idle().connect_once([&] {
    // The idle may fire before AskPassword has shown its dialog, so the callback polls for it.
    ASSERT_TRUE(brenvo_test::WaitUntil([] { return FindPasswordDialog() != nullptr; }));
    CQV_LibraryPasswordDlg* dialog = FindPasswordDialog();
    openedWith.push_back(dialog->Edit().GetRealText());
    // The prompt begins with "Library file ", 13 characters, so the quoted name starts at index
    // 13.
    EXPECT_EQ(dialog->PromptLabel().get_text().find("\"x.bvl\""), 13u);
    dialog->Edit().set_text("first try");
    dialog->response(Gtk::RESPONSE_OK);
  });
  ASSERT_TRUE(prompts.AskPassword("x.bvl", password, useNextTime));
  EXPECT_EQ(password, "first try");
  EXPECT_FALSE(useNextTime);

  // The wrong-password notice is an error notice with OK.
  bool noticeSeen = false;
  Glib::signal_idle().connect_once([&] {
    const std::string caption = LoadString(43901);
    ASSERT_TRUE(brenvo_test::WaitUntil([&] { return FindDialog(caption) != nullptr; }));
    noticeSeen = true;
    FindDialog(caption)->response(IDOK);
  });
  prompts.ShowWrongPassword();
  EXPECT_TRUE(noticeSeen);

  // The next question opens with the text typed last; Cancel answers false.
  Glib::signal_idle().connect_once([&] {
    ASSERT_TRUE(brenvo_test::WaitUntil([] { return FindPasswordDialog() != nullptr; }));
    CQV_LibraryPasswordDlg* dialog = FindPasswordDialog();
    openedWith.push_back(dialog->Edit().GetRealText());
    dialog->response(Gtk::RESPONSE_CANCEL);
  });
  EXPECT_FALSE(prompts.AskPassword("x.bvl", password, useNextTime));
  // The second question opened with "first try", the password given to the first one.
  EXPECT_EQ(openedWith, (std::vector<std::string>{"", "first try"}));
}

TEST(DialogLibraryPrompts, CancelQuestionAnswersYesOrNo) {
  BRENVO_REQUIRE_DISPLAY();
  CQV_DialogLibraryPrompts prompts;
  for (int answer : {IDYES, IDNO}) {
    Glib::signal_idle().connect_once([answer] {
      const std::string caption = LoadString(43900);
      ASSERT_TRUE(brenvo_test::WaitUntil([&] { return FindDialog(caption) != nullptr; }));
      FindDialog(caption)->response(answer);
    });
    // ConfirmCancel returns true only for IDYES; IDNO gives false.
    EXPECT_EQ(prompts.ConfirmCancel("Cancel \"Load Library\"?"), answer == IDYES);
  }
}

}  // namespace
