#pragma once

// Drives the settings sheet of the running program as its user does: it opens from the Tools
// menu, a page shows when its category's header and then its button are clicked, and the test
// changes controls and presses OK or Cancel from inside the sheet's modal run.

#include <gtest/gtest.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <functional>

#include "platform/command_bars.h"
#include "platform/commands.h"
#include "res/command_ids.h"
#include "shell/main_frame.h"
#include "shell/settings_sheet.h"
#include "support/wait.h"

namespace brenvo_test {

// The sheet on the screen, or null.
inline CXBCGPPropertySheet* ShownSettingsSheet() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* sheet = dynamic_cast<CXBCGPPropertySheet*>(window);
    if (sheet && sheet->get_mapped()) return sheet;
  }
  return nullptr;
}

// Shows page `button` of category `category` and returns it as the page type T.
template <typename T>
T& ShowSettingsPage(CXBCGPPropertySheet& sheet, int category, int button) {
  sheet.Category(category).header().clicked();
  Gtk::ToggleButton* toggle = sheet.Category(category).button(button);
  EXPECT_NE(toggle, nullptr);
  if (toggle && !toggle->get_active()) toggle->clicked();
  return dynamic_cast<T&>(*sheet.Category(category).pages().at(button));
}

// Opens the settings from the Tools menu of `frame`; `drive` runs once the sheet is on the
// screen, from inside its modal run, and must end it. Returns when the sheet has closed.
inline void RunSettingsSheet(CQV_MainFrame& frame,
                             std::function<void(CXBCGPPropertySheet&)> drive) {
  ASSERT_TRUE(IsCommandEnabled(ID_SETTINGS));
  Gtk::MenuItem* item = frame.GetMenuBar()->FindItem(ID_SETTINGS);
  ASSERT_NE(item, nullptr);
  CallWhenReady([] { return ShownSettingsSheet() != nullptr; },
                [drive] {
                  CXBCGPPropertySheet* sheet = ShownSettingsSheet();
                  drive(*sheet);
                  // A fatal failure returns from `drive` before it ends the sheet: the sheet is
                  // cancelled, so that the test fails instead of waiting for it for ever.
                  if (::testing::Test::HasFatalFailure() && ShownSettingsSheet() == sheet)
                    sheet->cancel_button().clicked();
                },
                "the settings sheet opens");
  item->activate();
  EXPECT_EQ(ShownSettingsSheet(), nullptr) << "the sheet is still open";
}

}  // namespace brenvo_test
