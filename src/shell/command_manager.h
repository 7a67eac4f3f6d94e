#pragma once

// The one object that knows the program's toolbars and run-time menus. It fills the web toolbar
// and the address bar, fills the run-time menus (Cabinets, Drawers, Sections, Page-Tabs, back
// and forward history, recent Libraries, Favorites, encodings) each time they open, answers the
// update-UI requests the application passes on, gives the Favorites items their pictures and the
// Go button its tooltip, and owns the Favorites model.

#include <gdkmm/pixbuf.h>

#include <string>
#include <vector>

#include "browser/favorites_folder.h"
#include "platform/commands.h"

namespace Gtk {
class Menu;
class Toolbar;
class ToolButton;
}  // namespace Gtk

class CQVO_Desktop;
class CQV_MainFrame;
class CXBCGPAddressBar;
class CXBCGPToolbarComboBoxButton_Address;

// The completion switches the address combo gets at every Library load: file system, all kinds
// of addresses, Tab, the list and the inline completion forced on.
inline constexpr unsigned kAddressCompletionFlags = 0x5000000F;

class CQV_CommandManager {
 public:
  CQV_CommandManager();
  ~CQV_CommandManager();
  CQV_CommandManager(const CQV_CommandManager&) = delete;
  CQV_CommandManager& operator=(const CQV_CommandManager&) = delete;

  // Keeps the desktop and its main frame and reads the Favorites. False without a desktop.
  bool Init(CQVO_Desktop* desktop);

  // The web toolbar's buttons in their order; `resource_id` 128 is the main window's toolbar,
  // which also gets the side bar and tab row switches.
  void ResetWebToolbar(unsigned resource_id, Gtk::Toolbar& toolbar);
  // Fills `toolbar` with `buttons` (command ids, as a ToolbarLayout keeps them) in their order,
  // in place of what it held: the web toolbar's menu buttons and separators as on the web
  // toolbar, every other command as a button with its picture and its short text.
  void FillToolbar(Gtk::Toolbar& toolbar, const std::vector<unsigned>& buttons);
  // The address bar: its label, the address combo and the Go button.
  void ResetAddressBar(unsigned resource_id, CXBCGPAddressBar& bar);

  // Fills a run-time menu that is about to open, by the placeholder it was made with. True when
  // it filled it.
  bool FillPopupMenu(Gtk::Menu& menu, unsigned placeholder);

  // The manager's update step. Every request that no handler answers leaves the command greyed,
  // so that nothing is offered that does nothing.
  void UpdateCommandUI(CCmdUI& ui);

  // Switches the address completion on for the combo's edit (once; later calls keep it).
  void AttachAddressCombo(CXBCGPToolbarComboBoxButton_Address* combo);
  CXBCGPToolbarComboBoxButton_Address* AddressCombo() const { return combo_; }
  bool AddressCompletionAttached() const { return completion_attached_; }

  // The Go button's tooltip: "Go to" and the address combo's text. False for other ids.
  bool GetGoToolTip(unsigned id, std::string* text) const;
  // The picture of a menu item: a Favorites shortcut's own, the folder picture for a menu that
  // holds Favorites; null for anything else.
  Glib::RefPtr<Gdk::Pixbuf> GetMenuImage(unsigned id) const;
  // A Favorites item's tooltip: its address; false when it has none.
  bool GetFavoriteMenuText(unsigned id, std::string* text) const;

  // The letter that, with Alt, puts the focus into the address combo.
  char AddressMnemonic() const { return mnemonic_; }

  // Reads the Favorites folder again, for the menus and the side bar's tree; the program calls
  // it after it added a Favorite.
  void ReloadFavorites();

  CQV_FavoritesFolder& Favorites() { return favorites_; }
  const CQV_FavoritesFolder& Favorites() const { return favorites_; }

 private:
  Gtk::ToolButton* AddButton(Gtk::Toolbar& toolbar, unsigned id, bool show_text);
  void AddMenuButton(Gtk::Toolbar& toolbar, unsigned id, unsigned image_id, const std::string& text,
                     Gtk::Menu* menu, bool show_text);
  Gtk::Menu* PlaceholderMenu(unsigned placeholder);
  void FillFavoritesMenu(Gtk::Menu& menu);
  bool FillFromController(Gtk::Menu& menu, unsigned placeholder);

  CQVO_Desktop* desktop_ = nullptr;
  CQV_MainFrame* frame_ = nullptr;
  CQV_FavoritesFolder favorites_;
  CXBCGPToolbarComboBoxButton_Address* combo_ = nullptr;
  bool completion_attached_ = false;
  char mnemonic_ = 'D';
};

// The command manager while it exists, else null.
extern CQV_CommandManager* TheCommandManager;
