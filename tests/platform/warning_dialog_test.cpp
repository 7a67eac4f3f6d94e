/*
 * Drives the warning dialog on a real display and checks what it shows and what DoModal returns.
 * WhenShown queues a callback that waits until the shown dialog named "warning-dialog" has been
 * drawn, then runs inside DoModal's modal loop. There Inspect copies the widgets' state into a
 * Seen record, and the test then answers with a key press, a response or the close box. Prepare
 * must run before DoModal, because it picks the mode that decides the buttons, icon and caption.
 * Each test then compares the Seen record, the return value and the dialog's fields.
 */
#include "platform/warning_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/dialogs.h"
#include "platform/string_table.h"
#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"
#include "support/window_driver.h"

namespace {

// Matches a descendant whose widget name equals the given one as a whole string.
GtkWidget* FindNamed(GtkWidget* widget, const char* name) {
  return brenvo_test::FindDescendant(
      widget, [name](GtkWidget* w) { return std::string(gtk_widget_get_name(w)) == name; });
}

Gtk::Dialog* FindShownWarning() { return brenvo_test::ShownNamed("warning-dialog"); }

// Runs `act` on the warning dialog once it has shown and been drawn (so that its parts have
// their sizes), from inside its modal loop. A dialog that never shows fails the test at the
// deadline of every wait.
void WhenShown(std::function<void(Gtk::Dialog&)> act) {
  // The flags live in shared_ptrs because the ready check and the draw handler both outlive this
  // call and must see the same values.
  auto drawn = std::make_shared<bool>(false);
  auto watching = std::make_shared<bool>(false);
  // The first lambda is checked until it returns true; the second then acts on the dialog, and the
  // text is the failure message if that never happens.
  brenvo_test::CallWhenReady(
      [drawn, watching] {
        Gtk::Dialog* dialog = FindShownWarning();
        // watching keeps the draw handler from being connected again each time the check runs.
        if (dialog && !*watching) {
          *watching = true;
          // The handler is connected to run after the default drawing, and returning false lets
          // other draw handlers run too.
          dialog->signal_draw().connect(
              [drawn](const Cairo::RefPtr<Cairo::Context>&) {
                *drawn = true;
                return false;
              },
              true);
          // Asks for a fresh draw, in case the dialog was drawn before the handler was connected.
          dialog->queue_draw();
        }
        return dialog && *drawn;
      },
      [act] { act(*FindShownWarning()); }, "the warning dialog never showed");
}

void SendKey(Gtk::Window& window, guint keyval) { brenvo_test::PutKeyPress(window, keyval); }

// Filled by Inspect. Empty strings and false remain wherever a widget is absent.
struct Seen {
  std::string caption;
  std::string icon;
  bool yes_visible = false;
  bool no_visible = false;
  std::string yes_label;
  std::string focused;
  bool check_box_visible = false;
  std::string message;
  int height = 0;
  int message_height = 0;
  bool transient_for_owner = false;
};

Seen Inspect(Gtk::Dialog& dialog, Gtk::Window* owner) {
  Seen seen;
  GtkWidget* root = GTK_WIDGET(dialog.gobj());
  seen.caption = dialog.get_title();
  if (GtkWidget* image =
          brenvo_test::FindDescendant(root, [](GtkWidget* w) { return GTK_IS_IMAGE(w); })) {
    // icon is the widget name of the first image found, which the cases compare with an icon name
    // such as "dialog-question".
    seen.icon = gtk_widget_get_name(image);
  }
  GtkWidget* yes = FindNamed(root, "yes");
  GtkWidget* no = FindNamed(root, "no");
  seen.yes_visible = yes && gtk_widget_get_visible(yes);
  seen.no_visible = no && gtk_widget_get_visible(no);
  if (yes) {
    seen.yes_label = gtk_button_get_label(GTK_BUTTON(yes));
  }
  if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(root))) {
    seen.focused = gtk_widget_get_name(focus);
  }
  GtkWidget* check = FindNamed(root, "dont-show");
  seen.check_box_visible = check && gtk_widget_get_visible(check);
  GtkWidget* message = FindNamed(root, "message");
  seen.message = gtk_label_get_label(GTK_LABEL(message));
  seen.message_height = gtk_widget_get_allocated_height(message);
  seen.height = gtk_widget_get_allocated_height(root);
  // Stays false when no owner is given.
  seen.transient_for_owner = owner && dialog.get_transient_for() == owner;
  return seen;
}

enum class Mode { kQuestion, kNotice, kErrorNotice };

// A question needs no call; a notice and an error notice differ only in SetMessageMode's second
// argument.
void Prepare(CQV_WarningDlg& dialog, Mode mode) {
  if (mode == Mode::kNotice) {
    dialog.SetMessageMode(true, false);
  } else if (mode == Mode::kErrorNotice) {
    dialog.SetMessageMode(true, true);
  }
}

class WarningDialogTest : public ::testing::Test {
 protected:
  // Gives the gtkmm wrappers their setup before any Gtk:: widget is created.
  void SetUp() override { Gtk::Main::init_gtkmm_internals(); }
};

TEST_F(WarningDialogTest, EachModeShowsItsButtonsIconCaptionAndDefault) {
  BRENVO_REQUIRE_DISPLAY();
  // Checks the table's captions first, so that a changed string fails here rather than as a
  // caption mismatch in every case.
  ASSERT_EQ(LoadString(43900), "Brenvo Warning");
  ASSERT_EQ(LoadString(43901), "Brenvo Error");
  struct Case {
    const char* name;
    Mode mode;
    guint key;  // Pressed on the dialog.
    int expected;
    const char* caption;
    const char* icon;
    bool no_visible;
    const char* yes_label;
    const char* focused;
    bool check_box_visible;
  };
  // Escape gives IDCANCEL in both modes, whatever button is the default.
  const Case cases[] = {
      // A question keeps No as the default button: Enter answers No.
      {"question", Mode::kQuestion, GDK_KEY_Return, CQV_WarningDlg::kNo, "Brenvo Warning",
       "dialog-question", true, "_Yes", "no", true},
      {"question-escape", Mode::kQuestion, GDK_KEY_Escape, IDCANCEL, "Brenvo Warning",
       "dialog-question", true, "_Yes", "no", true},
      // A notice has OK alone, which is the default button and has the focus.
      {"notice", Mode::kNotice, GDK_KEY_Return, IDOK, "Brenvo Warning", "dialog-warning", false,
       "OK", "yes", false},
      {"error", Mode::kErrorNotice, GDK_KEY_Return, IDOK, "Brenvo Error", "dialog-error", false,
       "OK", "yes", false},
      {"error-escape", Mode::kErrorNotice, GDK_KEY_Escape, IDCANCEL, "Brenvo Error", "dialog-error",
       false, "OK", "yes", false},
  };
  Gtk::Window owner;
  owner.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQV_WarningDlg dialog(&owner);
    dialog.m_strMessage = std::string("The file \"a&b <i>.bvl\" of the ") + c.name + " case.";
    Prepare(dialog, c.mode);
    Seen seen;
    WhenShown([&](Gtk::Dialog& shown) {
      seen = Inspect(shown, &owner);
      brenvo_test::SaveWindowShot(shown.get_window()->gobj(),
                                  std::string("warning-") + c.name + ".png");
      SendKey(shown, c.key);
    });
    // DoModal blocks; the WhenShown callback runs inside its loop, and the key sent there ends it.
    EXPECT_EQ(dialog.DoModal(), c.expected);
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_TRUE(seen.yes_visible);
    EXPECT_EQ(seen.no_visible, c.no_visible);
    EXPECT_EQ(seen.yes_label, c.yes_label);
    EXPECT_EQ(seen.focused, c.focused);
    EXPECT_EQ(seen.check_box_visible, c.check_box_visible);
    EXPECT_EQ(seen.message, dialog.m_strMessage);  // Plain text, shown as it is.
    EXPECT_TRUE(seen.transient_for_owner);
  }
}

TEST_F(WarningDialogTest, DontShowAnswerIsTakenForYesAndNoButNotForCancel) {
  BRENVO_REQUIRE_DISPLAY();
  struct Case {
    const char* name;
    int response;  // The button pressed, or 0 for the close box.
    int expected;
    bool expected_dont_show;
  };
  const Case cases[] = {
      {"yes", IDOK, IDOK, true},
      {"no", CQV_WarningDlg::kNo, CQV_WarningDlg::kNo, true},
      {"close box", 0, IDCANCEL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQV_WarningDlg dialog;
    dialog.m_strMessage = "Remove Page-Tab?";
    WhenShown([&](Gtk::Dialog& shown) {
      GtkWidget* check = FindNamed(GTK_WIDGET(shown.gobj()), "dont-show");
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), TRUE);
      // A response of 0 stands for closing with the close box through CloseDialog rather than for
      // a button.
      if (c.response) {
        shown.response(c.response);
      } else {
        CloseDialog(shown);
      }
    });
    EXPECT_EQ(dialog.DoModal(), c.expected);
    EXPECT_EQ(dialog.m_bDontShow, c.expected_dont_show);
  }
}

TEST_F(WarningDialogTest, DialogSizesItselfToTheMessage) {
  BRENVO_REQUIRE_DISPLAY();
  // Runs a whole dialog and answers OK, returning what Inspect saw once it was drawn.
  auto measure = [](const std::string& message, bool hide_check_box) {
    CQV_WarningDlg dialog;
    dialog.m_strMessage = message;
    dialog.m_bHideCheckBox = hide_check_box;
    Seen seen;
    WhenShown([&](Gtk::Dialog& shown) {
      seen = Inspect(shown, nullptr);
      shown.response(IDOK);
    });
    dialog.DoModal();
    return seen;
  };
  std::string many_lines;
  for (int i = 1; i <= 20; ++i) {
    many_lines += "Line " + std::to_string(i) + "\n";
  }
  many_lines += "and a last line";
  std::string long_paragraph;
  // Sixty repeats make 840 characters on one line, enough that the paragraph has to wrap.
  for (int i = 0; i < 60; ++i) {
    long_paragraph += "wrapped words ";
  }

  const Seen one_line = measure("One line.", false);
  const Seen one_line_no_box = measure("One line.", true);
  const Seen tall = measure(many_lines, false);
  const Seen wrapped = measure(long_paragraph, false);

  // One line still gets the room of two.
  Gtk::Window probe;
  int line_width = 0;
  int line_height = 0;
  // The pixel height of one line of "Test" in a plain window's layout is the unit for every height
  // below.
  probe.create_pango_layout("Test")->get_pixel_size(line_width, line_height);
  EXPECT_GE(one_line.message_height, 2 * line_height);
  // Hiding the check box shrinks the dialog.
  EXPECT_LT(one_line_no_box.height, one_line.height);
  // Twenty-one lines: the text area holds every line and the dialog grew by them.
  EXPECT_GE(tall.message_height, 21 * line_height);
  // Twenty-one lines against one line that already has the room of two: the dialog must grow by at
  // least 21 - 2 = 19 lines.
  EXPECT_GE(tall.height - one_line.height, 19 * line_height);
  // A long paragraph wraps into several lines rather than widening the dialog without end.
  EXPECT_GE(wrapped.message_height, 4 * line_height);
}

}  // namespace
