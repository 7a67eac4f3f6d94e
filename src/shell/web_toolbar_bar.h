#pragma once

// The web toolbar's bar as both kinds of frame show it: the toolbar, and at its end the small
// arrow button of quick customizing. The arrow's menu lists the toolbar's buttons, each with a
// check mark that shows or hides its button in its place, and after them the frame's customize
// command when the frame has one. Which buttons are hidden is the frame's toolbar layout's to
// keep.

#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/toolbar.h>

#include <functional>

#include "shell/toolbar_layout.h"

class CQV_WebToolbarBar : public Gtk::Box {
 public:
  // `layout` is the frame's and outlives the bar. `customize_command` ends the arrow's menu,
  // with its text of the main menu; 0 leaves it out. `changed` is told each time the arrow's
  // menu has shown or hidden a button.
  CQV_WebToolbarBar(ToolbarLayout& layout, unsigned customize_command,
                    std::function<void()> changed);

  Gtk::Toolbar& Toolbar() { return toolbar_; }
  const Gtk::Toolbar& Toolbar() const { return toolbar_; }
  Gtk::MenuButton& QuickCustomizeButton() { return arrow_; }

  // Whether the toolbar holds a button of command `id` and shows it.
  bool IsButtonShown(unsigned id) const;
  // Shows or hides the toolbar's buttons of command `id`, which keep their places, as the
  // arrow's menu does.
  void ShowButton(unsigned id, bool show);
  // Shows the toolbar's items but those of the hidden commands. The toolbar holds one item for
  // each button of the layout, in its order: whoever fills it anew calls this after.
  void ShowButtons();

 private:
  void FillMenu(Gtk::Menu& menu);

  ToolbarLayout& layout_;
  const unsigned customize_command_;
  std::function<void()> changed_;
  Gtk::Toolbar toolbar_;
  Gtk::MenuButton arrow_;
};
