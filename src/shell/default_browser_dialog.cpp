/*
 * Asks at start-up whether the program should become the default browser, and writes what the user
 * chose. PlaceBelow sets the dialog under a visible splash window and keeps it above the screen's
 * bottom margin. DoModal builds the dialog on the stack and runs it modally. It copies the check
 * box into m_bAsk only after Yes or No. AskDefaultBrowser reads the stored state, skips the
 * question when the switch is off or every content class is already the program's, and then hands
 * the answer to RegisterDefaultBrowser.
 */
#include "shell/default_browser_dialog.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <pangomm/attrlist.h>

#include <algorithm>
#include <cstdint>

#include "platform/associations.h"
#include "platform/dialogs.h"
#include "platform/icons.h"
#include "platform/string_table.h"

namespace {

// The dialog keeps this far from the bottom of the screen when it stands below the splash window.
constexpr int kScreenBottomMargin = 30;

// Places `dialog` centred below `splash`, moved up so that it stays clear of the screen's bottom.
void PlaceBelow(Gtk::Dialog& dialog, Gtk::Window& splash) {
  // A hidden splash gives no position to follow, so the dialog keeps the placement the toolkit
  // gives it.
  if (!splash.get_visible()) return;
  int splash_x = 0, splash_y = 0, splash_width = 0, splash_height = 0;
  splash.get_position(splash_x, splash_y);
  splash.get_size(splash_width, splash_height);
  Gtk::Requisition minimum, natural;
  dialog.get_preferred_size(minimum, natural);
  // Centred on the splash: a splash at x 100 and 400 wide with a dialog 300 wide gives x = 100 +
  // (400 - 300) / 2 = 150.
  int x = splash_x + (splash_width - natural.width) / 2;
  int y = splash_y + splash_height;
  Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
  Glib::RefPtr<Gdk::Monitor> monitor = display && splash.get_window()
                                           ? display->get_monitor_at_window(splash.get_window())
                                           : Glib::RefPtr<Gdk::Monitor>();
  if (monitor) {
    Gdk::Rectangle area;
    monitor->get_geometry(area);
    const int bottom = area.get_y() + area.get_height() - kScreenBottomMargin;
    // Lifts the dialog when it would pass the margin: on a monitor from 0 to 1080, bottom is 1050,
    // so a dialog 200 high starts no lower than 850.
    y = std::min(y, bottom - natural.height);
  }
  // Without WIN_POS_NONE the toolkit's own placement could override the move below.
  dialog.set_position(Gtk::WIN_POS_NONE);
  dialog.move(x, y);
}

}  // namespace

CQV_DefaultBrowserDlg::CQV_DefaultBrowserDlg(Gtk::Window* parent, Gtk::Window* splash)
    : parent_(parent), splash_(splash) {}

int CQV_DefaultBrowserDlg::DoModal() {
  Gtk::Main::init_gtkmm_internals();
  Gtk::Dialog dialog("Brenvo", true);
  dialog.set_name("default-browser-dialog");
  if (parent_) dialog.set_transient_for(*parent_);
  dialog.set_resizable(false);
  dialog.set_icon(LoadNamedIcon("web-browser", 48));

  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 12);
  row.set_border_width(12);
  Gtk::Image icon;
  SetImageFromNamedIcon(icon, "web-browser", 32);
  icon.set_valign(Gtk::ALIGN_START);
  row.pack_start(icon, Gtk::PACK_SHRINK);

  Gtk::Box texts(Gtk::ORIENTATION_VERTICAL, 8);
  Gtk::Label headline("Brenvo is not currently your default browser.");
  headline.set_name("headline");
  Pango::AttrList bold;
  Pango::AttrInt weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
  bold.insert(weight);
  headline.set_attributes(bold);
  headline.set_xalign(0);
  Gtk::Label question("Would you like to make it your default browser?");
  question.set_name("question");
  question.set_xalign(0);
  Gtk::CheckButton ask(ConvertMnemonic("&Always perform this check when starting Brenvo"), true);
  ask.set_name("always-check");
  ask.set_active(m_bAsk);
  ask.set_margin_top(8);
  texts.pack_start(headline, Gtk::PACK_SHRINK);
  texts.pack_start(question, Gtk::PACK_SHRINK);
  texts.pack_start(ask, Gtk::PACK_SHRINK);
  row.pack_start(texts, Gtk::PACK_EXPAND_WIDGET);
  dialog.get_content_area()->pack_start(row, Gtk::PACK_EXPAND_WIDGET);
  row.show_all();

  Gtk::Button* yes = dialog.add_button(ConvertMnemonic("&Yes"), kYes);
  yes->set_name("yes");
  Gtk::Button* no = dialog.add_button(ConvertMnemonic("&No"), kNo);
  no->set_name("no");
  dialog.set_default_response(kYes);
  yes->grab_focus();

  if (splash_) PlaceBelow(dialog, *splash_);
  const int response = dialog.run();
  // Any other response, such as closing the window, gives IDCANCEL and leaves m_bAsk as it was.
  if (response == kYes || response == kNo) {
    m_bAsk = ask.get_active();
    return response;
  }
  return IDCANCEL;
}

bool AskDefaultBrowser(const std::function<int(bool* ask)>& run_dialog, std::string* error) {
  if (error) error->clear();
  const std::uint32_t flags =
      GetDefaultBrowserState(kDefaultBrowserAsk | kDefaultBrowserAllClasses);
  if (!(flags & kDefaultBrowserAsk)) return false;
  // Every content class is already the program's, so there is nothing to offer.
  if ((flags & kDefaultBrowserAllClasses) == kDefaultBrowserAllClasses) return false;
  bool ask = true;
  const int answer = run_dialog(&ask);
  // The switch bit stays in `wanted` only while the user leaves the check box on.
  const std::uint32_t wanted = kDefaultBrowserAllClasses | (ask ? kDefaultBrowserAsk : 0);
  if (answer == CQV_DefaultBrowserDlg::kYes) {
    const std::uint32_t missing = kDefaultBrowserAllClasses & ~flags;
    // Yes writes the classes not yet owned together with the switch.
    RegisterDefaultBrowser(wanted, missing | kDefaultBrowserAsk, error);
  } else if (answer == CQV_DefaultBrowserDlg::kNo) {
    // No writes only the switch, so the classes stay as they are.
    RegisterDefaultBrowser(wanted, kDefaultBrowserAsk, error);
  }
  // True means the question was shown, whatever the answer was and even if writing failed; the
  // failure text is left in `error`.
  return true;
}
