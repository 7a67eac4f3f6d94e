#include "shell/command_manager.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menutoolbutton.h>
#include <gtkmm/separatortoolitem.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/tooltip.h>

#include <vector>

#include "browser/address_bar.h"
#include "browser/page_tab_view.h"
#include "browser/url_history.h"
#include "cabinet/cabinet_controller.h"
#include "platform/auto_complete.h"
#include "platform/command_bars.h"
#include "platform/icons.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/menus.h"
#include "res/string_ids.h"
#include "shell/app.h"
#include "shell/desktop.h"
#include "shell/main_frame.h"
#include "shell/toolbar_layout.h"

CQV_CommandManager* TheCommandManager = nullptr;

namespace {

// The pictures of the commands on the toolbar and in the Favorites menu, by icon name.
struct CommandIcon {
  unsigned id;
  const char* icon;
};
constexpr CommandIcon kCommandIcons[] = {
    {ID_WEB_BACK, "go-previous"},
    {ID_WEB_FORWARD, "go-next"},
    {ID_WEB_STOP, "process-stop"},
    {ID_WEB_REFRESH, "view-refresh"},
    {ID_WEB_HOME, "go-home"},
    {ID_WEB_SEARCH, "system-search"},
    {ID_WEB_FAVORITES_BUTTON, "user-bookmarks"},
    {ID_WEB_TEXT_SIZE_BUTTON, "preferences-desktop-font"},
    {ID_WEB_PRINT, "document-print"},
    {ID_VIEW_SIDE_BAR, "sidebar-show"},
    {ID_TOGGLE_DRAWER_TABS, "view-paged"},
    {ID_TOGGLE_SECTION_TABS, "view-list"},
    {ID_PAGETABS_SHOW, "tab-new"},
    {ID_WEB_ZOOM_IN, "zoom-in"},
    {ID_WEB_ZOOM_OUT, "zoom-out"},
    {ID_WEB_ZOOM_100, "zoom-original"},
    {ID_WEB_ADD_FAVORITE, "bookmark-new"},
    {ID_WEB_ORGANIZE_FAVORITES, "user-bookmarks"},
    {ID_GO, "go-next"},
};

const char* IconOf(unsigned id) {
  for (const CommandIcon& entry : kCommandIcons) {
    if (entry.id == id) return entry.icon;
  }
  return nullptr;
}

constexpr int kToolbarIconSize = 24;

// Menu 165: the text sizes, largest first.
constexpr MenuEntry kTextSizeMenu[] = {
    {0, ID_WEB_TEXT_LARGEST, "&Largest", true},   {0, ID_WEB_TEXT_LARGER, "L&arger", true},
    {0, ID_WEB_TEXT_MEDIUM, "&Medium", true},     {0, ID_WEB_TEXT_SMALLER, "&Smaller", true},
    {0, ID_WEB_TEXT_SMALLEST, "Smalles&t", true},
};

// The placeholder items of the toolbar's run-time menus.
struct Placeholder {
  unsigned id;
  const char* text;
};
constexpr Placeholder kPlaceholders[] = {
    {ID_BACK_HISTORY_PLACEHOLDER, "WEB Back Dummy Item"},
    {ID_FORWARD_HISTORY_PLACEHOLDER, "WEB Forward Dummy Item"},
    {ID_WEB_FAVORITES_PLACEHOLDER, "Favorites Dummy ID"},
};

bool IsPlaceCommand(unsigned id) {
  return InRange(id, ID_DRAWER_TABS_TOP, ID_SECTION_TABS_RIGHT_VERTICAL) ||
         id == ID_SECTION_TABS_LEFT_VERTICAL;
}

// One item that shows `picture` beside its '&' label and runs `id`.
Gtk::MenuItem* CommandItemWithPicture(unsigned id, const std::string& label,
                                      const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  auto* item = Gtk::manage(new Gtk::MenuItem());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* image = Gtk::manage(new Gtk::Image(picture));
  auto* text = Gtk::manage(new Gtk::Label(ConvertMnemonic(label), true));
  text->set_xalign(0);
  box->pack_start(*image, Gtk::PACK_SHRINK);
  box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  item->add(*box);
  item->show_all();
  BindCommand(*item, id);
  return item;
}

// A menu that holds nothing to choose: one greyed item "Empty".
void ShowEmpty(Gtk::Menu& menu) {
  ClearMenu(menu);
  auto* item = Gtk::manage(new Gtk::MenuItem(LoadString(IDS_EMPTY)));
  item->set_sensitive(false);
  menu.append(*item);
  item->show();
}

}  // namespace

CQV_CommandManager::CQV_CommandManager() {
  TheCommandManager = this;
  // The letter after '&' in "A&ddress", upper-cased.
  const std::string label = LoadString(IDS_ADDRESS);
  const std::size_t amp = label.find('&');
  if (amp != std::string::npos && amp + 1 < label.size() && label[amp + 1] != '&') {
    mnemonic_ = g_ascii_toupper(label[amp + 1]);
  }
}

CQV_CommandManager::~CQV_CommandManager() {
  if (desktop_) CQV_WEBView::SetFavoriteAddedListener({});
  if (TheFavoritesFolder() == &favorites_) SetTheFavoritesFolder(nullptr);
  if (TheCommandManager == this) TheCommandManager = nullptr;
}

bool CQV_CommandManager::Init(CQVO_Desktop* desktop) {
  if (!desktop) return false;
  desktop_ = desktop;
  frame_ = desktop->GetMainFrame();
  // The Favorites are read here and again whenever the program adds one; the menus are made
  // from the tree each time they open.
  favorites_.Load();
  SetTheFavoritesFolder(&favorites_);
  CQV_WEBView::SetFavoriteAddedListener([](const std::string&) {
    if (TheCommandManager) TheCommandManager->ReloadFavorites();
  });
  return true;
}

void CQV_CommandManager::ReloadFavorites() {
  favorites_.Load();
  // The side bar's tree shows the same folder.
  if (desktop_ && desktop_->GetFavoritesStore()) favorites_.FillTree(desktop_->GetFavoritesStore());
}

// ---------------------------------------------------------------------------------------------
// Bars

Gtk::ToolButton* CQV_CommandManager::AddButton(Gtk::Toolbar& toolbar, unsigned id, bool show_text) {
  const char* icon = IconOf(id);
  std::string text = LoadCommandField(id, CommandField::kShortLabel);
  if (text.empty()) text = ToolbarItemName(id);
  Gtk::ToolButton* button = nullptr;
  if (icon) {
    auto* image = Gtk::manage(new Gtk::Image(LoadNamedIcon(icon, kToolbarIconSize)));
    button = Gtk::manage(new Gtk::ToolButton(*image, text));
  } else {
    button = Gtk::manage(new Gtk::ToolButton(text));
  }
  button->set_is_important(show_text);
  const std::string tip = LoadCommandField(id, CommandField::kTooltip);
  button->set_tooltip_text(tip.empty() ? text : tip);
  BindCommand(*button, id);
  toolbar.append(*button);
  return button;
}

void CQV_CommandManager::AddMenuButton(Gtk::Toolbar& toolbar, unsigned id, unsigned image_id,
                                       const std::string& text, Gtk::Menu* menu, bool show_text) {
  const char* icon = IconOf(image_id);
  auto* image = Gtk::manage(new Gtk::Image(LoadNamedIcon(icon ? icon : "", kToolbarIconSize)));
  if (id != 0) {
    // A command with a menu of its own beside it (Back and Forward with their history).
    auto* button = Gtk::manage(new Gtk::MenuToolButton(*image, text));
    button->set_is_important(show_text);
    const std::string tip = LoadCommandField(id, CommandField::kTooltip);
    button->set_tooltip_text(tip.empty() ? text : tip);
    button->set_menu(*menu);
    BindCommand(*button, id);
    toolbar.append(*button);
    return;
  }
  // A button that only opens its menu (Favorites, text size).
  auto* button = Gtk::manage(new Gtk::ToolButton(*image, text));
  button->set_is_important(show_text);
  button->set_tooltip_text(text);
  menu->attach_to_widget(*button);
  button->signal_clicked().connect([button, menu] {
    menu->popup_at_widget(button, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
  });
  toolbar.append(*button);
}

Gtk::Menu* CQV_CommandManager::PlaceholderMenu(unsigned placeholder) {
  const char* text = "";
  for (const Placeholder& entry : kPlaceholders) {
    if (entry.id == placeholder) text = entry.text;
  }
  const MenuEntry entries[] = {{0, placeholder, text}};
  Gtk::Menu* menu = Gtk::manage(BuildPopupMenu(entries, nullptr).release());
  // Filled each time it is about to open, before its items are brought up to date; never
  // while the bar settings are open.
  // The toolbar may outlive the manager at shut-down, so the manager is looked up again.
  menu->signal_show().connect(
      [menu] {
        CQV_CommandManager* manager = TheCommandManager;
        if (!manager || (manager->frame_ && manager->frame_->m_bCustomizing)) return;
        manager->FillPopupMenu(*menu, MenuPlaceholder(*menu));
      },
      false);
  return menu;
}

void CQV_CommandManager::ResetWebToolbar(unsigned resource_id, Gtk::Toolbar& toolbar) {
  FillToolbar(toolbar, DefaultWebToolbarButtons(resource_id));
}

void CQV_CommandManager::FillToolbar(Gtk::Toolbar& toolbar, const std::vector<unsigned>& buttons) {
  for (Gtk::Widget* child : toolbar.get_children()) {
    toolbar.remove(*child);
    delete child;  // Managed children are ours once removed.
  }
  auto label = [](unsigned id) { return LoadCommandField(id, CommandField::kShortLabel); };
  for (const unsigned id : buttons) {
    switch (id) {
      case kToolbarSeparator:
        toolbar.append(*Gtk::manage(new Gtk::SeparatorToolItem()));
        break;
      case ID_WEB_BACK:
        AddMenuButton(toolbar, ID_WEB_BACK, ID_WEB_BACK, label(ID_WEB_BACK),
                      PlaceholderMenu(ID_BACK_HISTORY_PLACEHOLDER), true);
        break;
      case ID_WEB_FORWARD:
        AddMenuButton(toolbar, ID_WEB_FORWARD, ID_WEB_FORWARD, label(ID_WEB_FORWARD),
                      PlaceholderMenu(ID_FORWARD_HISTORY_PLACEHOLDER), false);
        break;
      case ID_WEB_FAVORITES_BUTTON:
        AddMenuButton(toolbar, 0, ID_WEB_FAVORITES_BUTTON, "Favorites",
                      PlaceholderMenu(ID_WEB_FAVORITES_PLACEHOLDER), false);
        break;
      case ID_WEB_TEXT_SIZE_BUTTON:
        AddMenuButton(toolbar, 0, ID_WEB_TEXT_SIZE_BUTTON, "Text",
                      Gtk::manage(BuildPopupMenu(kTextSizeMenu, nullptr).release()), false);
        break;
      default:
        // A command without a picture of its own shows its text, so that its button is seen.
        AddButton(toolbar, id, id == ID_WEB_SEARCH || id == ID_VIEW_SIDE_BAR || !IconOf(id));
        break;
    }
  }
  // The items show; the toolbar itself keeps the shown state it has (the bar state's).
  for (Gtk::Widget* child : toolbar.get_children()) child->show_all();
}

void CQV_CommandManager::ResetAddressBar(unsigned resource_id, CXBCGPAddressBar& bar) {
  (void)resource_id;
  // The bar holds its label and combo from the start; the desktop keeps the combo it found, so
  // the bar is filled again only when it lost them.
  if (!bar.GetAddressButton()) bar.ResetAddressBar();
  for (Gtk::Widget* child : bar.get_children()) {
    if (child->get_name() == "go-button") return;
  }
  // The Go button after the combo; its tooltip names the address it goes to.
  auto* image = Gtk::manage(new Gtk::Image(LoadNamedIcon(IconOf(ID_GO), 16)));
  auto* go =
      Gtk::manage(new Gtk::ToolButton(*image, LoadCommandField(ID_GO, CommandField::kShortLabel)));
  go->set_name("go-button");
  go->set_has_tooltip(true);
  go->signal_query_tooltip().connect([](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    std::string text;
    if (!TheCommandManager || !TheCommandManager->GetGoToolTip(ID_GO, &text)) return false;
    tooltip->set_text(text);
    return true;
  });
  BindCommand(*go, ID_GO);
  bar.append(*go);
  go->show_all();
}

void CQV_CommandManager::AttachAddressCombo(CXBCGPToolbarComboBoxButton_Address* combo) {
  if (combo != combo_) completion_attached_ = false;
  combo_ = combo;
  if (!combo || completion_attached_) return;
  // The typed addresses come from the desktop's history as it is when the user types.
  CompletionSource typed = [](const std::string&) {
    std::vector<std::string> addresses;
    const CQV_URLHistory* history = TheDesktop ? TheDesktop->GetUrlHistory() : nullptr;
    const CComboMRUList* list = history ? history->list() : nullptr;
    if (!list) return addresses;
    for (int i = 0; i < list->GetSize(); ++i) {
      if (!(*list)[i].empty()) addresses.push_back((*list)[i]);
    }
    return addresses;
  };
  completion_attached_ =
      SHAutoComplete(combo->GetEditCtrl(), kAddressCompletionFlags, std::move(typed));
}

bool CQV_CommandManager::GetGoToolTip(unsigned id, std::string* text) const {
  if (id != ID_GO || !text) return false;
  std::string format = LoadCommandField(ID_GO, CommandField::kTooltip);
  if (format.empty()) format = "Go to \"%s\"";
  const std::string address = combo_ ? std::string(combo_->GetEditCtrl().get_text()) : "";
  // The address is the user's text: it is put in place of the one "%s", never read as a format.
  const std::size_t at = format.find("%s");
  *text = at == std::string::npos ? format : format.substr(0, at) + address + format.substr(at + 2);
  return true;
}

Glib::RefPtr<Gdk::Pixbuf> CQV_CommandManager::GetMenuImage(unsigned id) const {
  if (id == 0) return {};
  if (InRange(id, ID_FAVORITE_FIRST, ID_FAVORITE_LAST)) {
    return favorites_.GetImage(favorites_.GetFavoriteIconByCommand(id));
  }
  return {};
}

bool CQV_CommandManager::GetFavoriteMenuText(unsigned id, std::string* text) const {
  if (!text || !InRange(id, ID_FAVORITE_FIRST, ID_FAVORITE_LAST)) return false;
  *text = favorites_.GetUrlByCommand(id);
  return !text->empty();
}

// ---------------------------------------------------------------------------------------------
// Run-time menus

void CQV_CommandManager::FillFavoritesMenu(Gtk::Menu& menu) {
  ClearMenu(menu);
  for (unsigned id : {ID_WEB_ADD_FAVORITE, ID_WEB_ORGANIZE_FAVORITES}) {
    std::string label = LoadCommandField(id, CommandField::kSideBarLabel);
    // The mnemonic is the first letter.
    label.insert(0, "&");
    menu.append(*CommandItemWithPicture(id, label, LoadNamedIcon(IconOf(id), 16)));
  }
  AppendSeparator(menu);
  favorites_.FillMenu(menu);
  menu.show_all();
}

bool CQV_CommandManager::FillFromController(Gtk::Menu& menu, unsigned placeholder) {
  CQV_CabinetController* controller = desktop_ ? desktop_->GetCabinetController() : nullptr;
  if (controller && controller->FillRuntimeMenu(menu, placeholder)) return true;
  // Nothing here knows the menu's items yet: it says so instead of offering its placeholder.
  ShowEmpty(menu);
  return true;
}

bool CQV_CommandManager::FillPopupMenu(Gtk::Menu& menu, unsigned placeholder) {
  switch (placeholder) {
    case ID_BACK_HISTORY_PLACEHOLDER:
    case ID_FORWARD_HISTORY_PLACEHOLDER:
    case ID_CABINETS_MENU_PLACEHOLDER:
      return FillFromController(menu, placeholder);
    case ID_RECENT_LIBRARIES_PLACEHOLDER: {
      CQV_App* app = desktop_ ? desktop_->GetApp() : nullptr;
      return app &&
             app->BuildRecentLibrariesMenu(&menu, ID_RECENT_LIBRARY_FIRST, ID_RECENT_LIBRARY_LAST);
    }
    case ID_PAGETABS_MENU_PLACEHOLDER:
      return FillFromController(menu, placeholder);
    default:
      break;
  }
  if (InRange(placeholder, ID_CABINET_DRAWERS_PLACEHOLDER_FIRST,
              ID_CABINET_DRAWERS_PLACEHOLDER_LAST) ||
      InRange(placeholder, ID_DRAWER_SECTIONS_PLACEHOLDER_FIRST,
              ID_DRAWER_SECTIONS_PLACEHOLDER_LAST)) {
    return FillFromController(menu, placeholder);
  }
  if (placeholder == ID_WEB_FAVORITES_PLACEHOLDER) {
    FillFavoritesMenu(menu);
    return true;
  }
  if (placeholder == ID_ENCODING_MENU_PLACEHOLDER) return FillFromController(menu, placeholder);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Update-UI

void CQV_CommandManager::UpdateCommandUI(CCmdUI& ui) {
  const unsigned id = ui.m_nID;
  switch (id) {
    case ID_APP_EXIT:
    case ID_LIBRARY_OPEN:
      ui.Enable(true);
      ui.SetCheck(0);
      return;
    case ID_UNNAMED_32810:
    case ID_UNNAMED_32811:
    case ID_UNNAMED_32818:
    case ID_UNNAMED_32819:
      ui.Enable(false);
      ui.SetCheck(0);
      return;
    default:
      break;
  }
  // The desktop's own commands and marks, then the Cabinet controller, which asks the current
  // view for the browser commands. What nobody enables has no handler here and is greyed.
  if (desktop_) desktop_->UpdateCommandUI(ui);
  if (CQV_CabinetController* controller = desktop_ ? desktop_->GetCabinetController() : nullptr) {
    controller->OnUpdateCommandUI(ui);
  }
  if (IsPlaceCommand(id) && ui.enable_changed()) {
    // The places of the tab rows mean something only for a Library file.
    ui.Enable(ui.enabled() && desktop_ && desktop_->IsLibraryLoaded());
  }
  if (!ui.enable_changed()) ui.Enable(false);
}
