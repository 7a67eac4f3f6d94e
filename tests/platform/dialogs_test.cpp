/*
 * Drives message boxes and modal dialogs from inside their modal loops. WhenShown queues a
 * callback that waits for a dialog with a given widget name; the callback records it with
 * InspectBox into a SeenBox and then answers it through Perform, a key press or CloseDialog. Only
 * after that does the blocking MessageBox, AfxMessageBox or RunModal call return, and the test
 * checks both its result and what was seen. The cases cover visible buttons, default focus, icon
 * names, literal text, links to the owner window, a yes/no box that cannot be closed without an
 * answer, and the filtering done by OwnedDialogs.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <vector>

#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"
#include "support/window_driver.h"

namespace {

// The visible, mapped top-level dialog whose widget name is `name`, or null.
Gtk::Dialog* FindShownDialog(const char* name) { return brenvo_test::ShownNamed(name); }

// Runs `act` on the dialog named `name` as soon as it shows, from inside its modal loop. A dialog
// that never shows fails the test at the deadline of every wait.
void WhenShown(const char* name, std::function<void(Gtk::Dialog&)> act) {
  // act is captured by value, so it outlives this call and runs later from the modal loop; both
  // the readiness test and the action look the dialog up again by name.
  brenvo_test::CallWhenReady([name] { return FindShownDialog(name) != nullptr; },
                             [name, act] { act(*FindShownDialog(name)); },
                             std::string("the dialog ") + name + " never showed");
}

void PressKey(Gtk::Window& window, guint keyval) { brenvo_test::PutKeyPress(window, keyval); }

// What a test saw of a message box while it was open.
struct SeenBox {
  std::string caption;
  std::string icon;
  std::vector<int> buttons;  // The answers of the visible buttons.
  // Stays 0 when no visible button holds the focus.
  int focused = 0;           // The answer of the button that has the focus.
  std::string text;
  bool markup = true;
  bool transient_for_owner = false;
  bool listed_as_owned = false;
};

SeenBox InspectBox(Gtk::Dialog& dialog, Gtk::Window* owner) {
  SeenBox seen;
  seen.caption = dialog.get_title();
  GtkWidget* root = GTK_WIDGET(dialog.gobj());
  if (GtkWidget* image =
          brenvo_test::FindDescendant(root, [](GtkWidget* w) { return GTK_IS_IMAGE(w); })) {
    seen.icon = gtk_widget_get_name(image);
  }
  // The order of buttons comes from this loop, not from the layout: a yes/no/cancel box gives
  // {IDCANCEL, IDYES, IDNO}.
  for (int answer : {IDOK, IDCANCEL, IDYES, IDNO}) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog.gobj(), answer);
    if (button && gtk_widget_get_visible(button)) {
      seen.buttons.push_back(answer);
      if (gtk_window_get_focus(GTK_WINDOW(dialog.gobj())) == button) {
        seen.focused = answer;
      }
    }
  }
  GtkWidget* content = GTK_WIDGET(dialog.get_content_area()->gobj());
  // Only the first label in the content area is read; markup counts as on if either markup or
  // underline parsing is enabled.
  if (GtkWidget* label =
          brenvo_test::FindDescendant(content, [](GtkWidget* w) { return GTK_IS_LABEL(w); })) {
    seen.text = gtk_label_get_label(GTK_LABEL(label));
    seen.markup =
        gtk_label_get_use_markup(GTK_LABEL(label)) || gtk_label_get_use_underline(GTK_LABEL(label));
  }
  // A null owner skips both owner checks, as in the AfxMessageBox cases.
  if (owner) {
    seen.transient_for_owner = dialog.get_transient_for() == owner;
    for (Gtk::Window* owned : OwnedDialogs(*owner)) {
      seen.listed_as_owned = seen.listed_as_owned || owned == &dialog;
    }
  }
  return seen;
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { Gtk::Main::init_gtkmm_internals(); }
};

// kEnter and kEscape send real key presses, so the dialog's own default and cancel handling picks
// the answer, while kCloseBox goes through CloseDialog.
enum class Act { kClickYes, kClickNo, kClickOk, kClickCancel, kEnter, kEscape, kCloseBox };

void Perform(Gtk::Dialog& dialog, Act act) {
  switch (act) {
    case Act::kClickYes:
      dialog.response(IDYES);
      break;
    case Act::kClickNo:
      dialog.response(IDNO);
      break;
    case Act::kClickOk:
      dialog.response(IDOK);
      break;
    case Act::kClickCancel:
      dialog.response(IDCANCEL);
      break;
    case Act::kEnter:
      PressKey(dialog, GDK_KEY_Return);
      break;
    case Act::kEscape:
      PressKey(dialog, GDK_KEY_Escape);
      break;
    case Act::kCloseBox:
      CloseDialog(dialog);
      break;
  }
}

// Closing an OK box gives IDOK and closing a yes/no/cancel box gives IDCANCEL; MB_DEFBUTTON2 and
// MB_DEFBUTTON3 move the focus to No and Cancel, no default flag focuses the first button, and no
// icon flag leaves the icon name empty.
TEST_F(DialogsTest, MessageBoxShowsItsButtonsAndIconAndReturnsTheAnswer) {
  BRENVO_REQUIRE_DISPLAY();
  struct Case {
    const char* name;
    unsigned style;
    Act act;
    int expected;
    std::vector<int> buttons;
    int focused;
    const char* icon;
  };
  const Case cases[] = {
      {"ok", MB_OK | MB_ICONINFORMATION, Act::kClickOk, IDOK, {IDOK}, IDOK, "dialog-information"},
      {"ok closed", MB_OK | MB_ICONERROR, Act::kCloseBox, IDOK, {IDOK}, IDOK, "dialog-error"},
      {"ok/cancel escape",
       MB_OKCANCEL | MB_ICONWARNING,
       Act::kEscape,
       IDCANCEL,
       {IDOK, IDCANCEL},
       IDOK,
       "dialog-warning"},
      {"yes/no enter on second",
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
       Act::kEnter,
       IDNO,
       {IDYES, IDNO},
       IDNO,
       "dialog-question"},
      {"yes/no enter on first",
       MB_YESNO | MB_ICONQUESTION,
       Act::kEnter,
       IDYES,
       {IDYES, IDNO},
       IDYES,
       "dialog-question"},
      {"yes/no/cancel no",
       MB_YESNOCANCEL | MB_ICONERROR | MB_DEFBUTTON3,
       Act::kClickNo,
       IDNO,
       {IDCANCEL, IDYES, IDNO},
       IDCANCEL,
       "dialog-error"},
      {"yes/no/cancel closed",
       MB_YESNOCANCEL,
       Act::kCloseBox,
       IDCANCEL,
       {IDCANCEL, IDYES, IDNO},
       IDYES,
       ""},
  };
  Gtk::Window owner;
  owner.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeenBox seen;
    // The callback must be queued first because MessageBox blocks until the box is answered.
    WhenShown("message-box", [&](Gtk::Dialog& dialog) {
      seen = InspectBox(dialog, &owner);
      Perform(dialog, c.act);
    });
    // The angle brackets, ampersand and underscore check that the text is shown exactly as given.
    const std::string text = std::string("Line <b>one</b> & _two for ") + c.name;
    EXPECT_EQ(MessageBox(&owner, text, "Caption of " + std::string(c.name), c.style), c.expected);
    EXPECT_EQ(seen.caption, "Caption of " + std::string(c.name));
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.focused, c.focused);
    EXPECT_EQ(seen.text, text);
    EXPECT_FALSE(seen.markup);
    EXPECT_TRUE(seen.transient_for_owner);
    EXPECT_TRUE(seen.listed_as_owned);
    // Once MessageBox returns, the box no longer appears among the owner's dialogs.
    EXPECT_TRUE(OwnedDialogs(owner).empty());
  }
}

// Escape and the close box each leave the box open, so the step queues itself again to catch it;
// only the third attempt answers, and attempts reaching 3 shows the first two did not end
// MessageBox.
TEST_F(DialogsTest, YesNoBoxCannotBeDismissedWithoutAnAnswer) {
  BRENVO_REQUIRE_DISPLAY();
  int attempts = 0;
  std::function<void(Gtk::Dialog&)> step = [&](Gtk::Dialog& dialog) {
    ++attempts;
    if (attempts == 1) {
      PressKey(dialog, GDK_KEY_Escape);
      WhenShown("message-box", step);
    } else if (attempts == 2) {
      CloseDialog(dialog);
      WhenShown("message-box", step);
    } else {
      dialog.response(IDNO);
    }
  };
  WhenShown("message-box", step);
  EXPECT_EQ(MessageBox(nullptr, "Remove it?", "Question", MB_YESNO), IDNO);
  EXPECT_EQ(attempts, 3);
}

// The text is either literal or a string id loaded through LoadString; a plain MB_OK box gets the
// warning icon, while an explicit question icon is kept.
TEST_F(DialogsTest, AfxMessageBoxUsesTheApplicationCaptionAndTheWarningIcon) {
  BRENVO_REQUIRE_DISPLAY();
  struct Case {
    TextOrId text;
    unsigned style;
    std::string expected_text;
    const char* icon;
    std::vector<int> buttons;
  };
  const Case cases[] = {
      {TextOrId("Start-up failed."), MB_OK, "Start-up failed.", "dialog-warning", {IDOK}},
      {TextOrId(43800u), MB_OK, LoadString(43800), "dialog-warning", {IDOK}},
      {TextOrId("Really?"),
       MB_YESNO | MB_ICONQUESTION,
       "Really?",
       "dialog-question",
       {IDYES, IDNO}},
  };
  // Makes sure the id case does not compare two empty strings.
  ASSERT_FALSE(LoadString(43800).empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_text);
    SeenBox seen;
    WhenShown("message-box", [&](Gtk::Dialog& dialog) {
      seen = InspectBox(dialog, nullptr);
      // Answers with the first listed button, which is also the value AfxMessageBox must return.
      dialog.response(c.buttons.front());
    });
    EXPECT_EQ(AfxMessageBox(c.text, c.style), c.buttons.front());
    EXPECT_EQ(seen.caption, "Brenvo");
    EXPECT_EQ(seen.text, c.expected_text);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
  }
}

TEST_F(DialogsTest, OwnedDialogsListsOnlyVisibleDialogsOfThatWindow) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window frame;
  Gtk::Window other;
  frame.show();
  other.show();
  Gtk::Dialog mine("Mine", frame);
  Gtk::Dialog hidden("Hidden", frame);
  Gtk::Dialog theirs("Theirs", other);
  Gtk::Window tooltip_like(Gtk::WINDOW_POPUP);
  tooltip_like.set_transient_for(frame);
  mine.show();
  theirs.show();
  tooltip_like.show();
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return mine.get_mapped() && theirs.get_mapped(); }));

  // Only mine qualifies: hidden was never shown, theirs belongs to the other window, and the popup
  // is left out although it is transient for frame.
  const std::vector<Gtk::Window*> owned = OwnedDialogs(frame);
  EXPECT_EQ(owned, std::vector<Gtk::Window*>{&mine});

  // Closing through the list ends a modal run the way the close box does.
  WhenShown("run-modal", [&](Gtk::Dialog& dialog) {
    // modal is built without a parent; it shows up here because RunModal makes it transient for
    // frame, and closing it ends the run with RESPONSE_DELETE_EVENT.
    for (Gtk::Window* window : OwnedDialogs(frame)) {
      if (window == &dialog) {
        CloseDialog(*window);
      }
    }
  });
  Gtk::Dialog modal("Modal");
  modal.set_name("run-modal");
  EXPECT_EQ(RunModal(modal, &frame), Gtk::RESPONSE_DELETE_EVENT);
  EXPECT_EQ(modal.get_transient_for(), &frame);
}

}  // namespace
