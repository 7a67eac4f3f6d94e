// The desktop's keys while a modal dialog is open: the dialog gets them all, and the desktop's
// key table acts on none of them.
#include <gdk/gdkkeysyms.h>
#include <gtkmm/filechooserdialog.h>

#include <vector>

#include "app_test_fixture.h"
#include "support/key_events.h"

namespace brenvo_test {
namespace {

// The file chooser shown in front of `owner`, or null.
Gtk::FileChooserDialog* RunningChooser(Gtk::Window& owner) {
  for (Gtk::Window* window : OwnedDialogs(owner)) {
    if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(window)) return chooser;
  }
  return nullptr;
}

class DesktopKeysTest : public AppTest {};

// Keys typed while the Open Library dialog is up. The keys are sent to the main window, as the
// display does when the pointer rests there and no window manager moves the keyboard to the
// dialog; the toolkit hands them to the modal dialog.
TEST_F(DesktopKeysTest, KeysTypedInTheOpenLibraryDialogReachThatDialogOnly) {
  ASSERT_TRUE(Start({WriteLibrary("Keys.bvl")}));
  CQV_MainFrame& frame = *app_->GetMainFrame();
  ASSERT_TRUE(WaitUntil([&] { return frame.get_mapped(); }));
  CQVO_Desktop& desktop = *app_->GetDesktop();

  struct Key {
    const char* what;
    guint keyval;
    GdkModifierType state;
  };
  const Key keys[] = {
      {"Ctrl+Shift+A (address bar)", GDK_KEY_A, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
      {"F11 (full screen)", GDK_KEY_F11, GdkModifierType(0)},
      {"F4 (address list)", GDK_KEY_F4, GdkModifierType(0)},
      {"Ctrl+N (new Page-Tab)", GDK_KEY_n, GDK_CONTROL_MASK},
      {"Ctrl+L (Open Library)", GDK_KEY_l, GDK_CONTROL_MASK},
  };
  std::vector<guint> received;  // what the dialog got
  bool location_shown = false;
  bool keys_sent = false;
  // The program's own Open Library dialog gets the keys; the dialog driver cancels it once it
  // has every key, or fails the test when it never gets them.
  dialogs_.while_choosing = [&](Gtk::FileChooserDialog& chooser) {
    if (dialogs_.choose_calls != 1) return true;  // a nested dialog: counted and cancelled
    if (!keys_sent) {
      keys_sent = true;
      chooser.signal_key_press_event().connect(
          [&](GdkEventKey* event) {
            received.push_back(gdk_keyval_to_lower(event->keyval));
            return false;
          },
          false);
      for (const Key& key : keys) {
        PutKeyPress(frame.get_window()->gobj(), key.keyval, key.state);
      }
      return false;
    }
    // Ctrl+L in the chooser opens its location entry: the last key arrived there.
    location_shown = dynamic_cast<Gtk::Entry*>(chooser.get_focus()) != nullptr;
    return received.size() >= std::size(keys) && location_shown;
  };
  PutKeyPress(frame.get_window()->gobj(), GDK_KEY_l, GDK_CONTROL_MASK);
  EXPECT_TRUE(WaitUntil([&] { return dialogs_.choose_calls > 0 && !RunningChooser(frame); },
                        3 * kWaitDeadline));

  EXPECT_EQ(dialogs_.choose_calls, 1) << "no second Open Library dialog";
  std::vector<guint> expected;
  for (const Key& key : keys) expected.push_back(gdk_keyval_to_lower(key.keyval));
  EXPECT_EQ(received, expected);
  EXPECT_TRUE(location_shown);
  // Nothing the keys stand for in the main window happened.
  EXPECT_TRUE(frame.IsControlBarVisible(kAddressBarId));
  EXPECT_EQ(desktop.IsFullScreen(), 0);
  EXPECT_FALSE(frame.GetAddressCombo()->IsDroppedDown());

  // With the dialog gone the main window has its keys again.
  PutKeyPress(frame.get_window()->gobj(), GDK_KEY_A,
              GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_TRUE(WaitUntil([&] { return !frame.IsControlBarVisible(kAddressBarId); }));
}

}  // namespace
}  // namespace brenvo_test
