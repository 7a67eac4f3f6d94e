// The command manager in the running program: the web toolbar and the address bar it fills, the
// run-time menus it fills when they open, the update-UI answers that leave no command offered
// that does nothing, the keys, the Go button's tooltip, the address completion and the side
// bar's pages made at the first Library load.
#include "shell/command_manager.h"

#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/menutoolbutton.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/separatortoolitem.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "browser/add_favorite_dialog.h"
#include "browser/favorites_folder.h"
#include "main_road_fixture.h"
#include "platform/auto_complete.h"
#include "platform/command_bars.h"
#include "platform/favorites.h"
#include "platform/file_io.h"
#include "res/command_ids.h"
#include "res/menus.h"
#include "shell/cabinets_tree.h"
#include "shell/side_bar.h"
#include "support/key_events.h"
#include "support/test_desktop.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

// What a toolbar holds, one entry per item: the command of a button, the text of a button that
// only opens a menu, or "|" for a separator.
std::vector<std::string> ToolbarItemNames(Gtk::Toolbar& toolbar) {
  std::vector<std::string> layout;
  for (Gtk::Widget* child : toolbar.get_children()) {
    if (dynamic_cast<Gtk::SeparatorToolItem*>(child)) {
      layout.push_back("|");
    } else if (auto* label = dynamic_cast<CXBCGPToolbarLabel*>(child)) {
      layout.push_back(std::to_string(label->GetCommandId()));
    } else if (auto* combo = dynamic_cast<CXBCGPToolbarComboBoxButton_Address*>(child)) {
      layout.push_back(std::to_string(combo->GetCommandId()));
    } else if (unsigned id = BoundCommand(*child)) {
      layout.push_back(std::to_string(id));
    } else if (auto* button = dynamic_cast<Gtk::ToolButton*>(child)) {
      layout.push_back(button->get_label());
    }
  }
  return layout;
}

// Stands at the head of the command chain and refuses one command: nothing takes it, and its
// update request is answered "disabled", as for a command no handler knows.
class Refuser : public CommandTarget {
 public:
  Refuser(CommandTarget* next, unsigned refused) : next_(next), refused_(refused) {
    SetCommandChainHead(this);
  }
  ~Refuser() override {
    if (CommandChainHead() == this) SetCommandChainHead(next_);
  }
  bool OnCommand(unsigned id, int source) override {
    return id == refused_ ? false : next_->OnCommand(id, source);
  }
  bool OnUpdateCommandUI(CCmdUI& ui) override {
    if (ui.m_nID != refused_) return next_->OnUpdateCommandUI(ui);
    ui.Enable(false);
    return true;
  }

 private:
  CommandTarget* next_;
  unsigned refused_;
};

class CommandManagerTest : public MainRoadTest {
 protected:
  void StartWith(const std::string& xml = kSampleXml) {
    StartOnLibrary(WriteLibrary("Commands.bvl", xml));
  }
  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  CQV_CommandManager& Manager() { return *Desktop().GetCommandManager(); }

  // Writes shortcuts into the user's Favorites folder before the program starts.
  static void WriteFavorite(const std::string& name, const std::string& url) {
    std::string folder = DefaultFavoritesFolder();
    GetFavoritesFolder(folder);
    const std::string path = folder + "/" + name;
    g_mkdir_with_parents(PathFolderPart(path).c_str(), 0700);
    std::ofstream(path) << "[InternetShortcut]\r\nURL=" << url << "\r\n";
  }

  // The menu items of `menu`: their commands, 0 for a separator or an item without one.
  static std::vector<unsigned> MenuCommands(Gtk::Menu& menu) {
    std::vector<unsigned> ids;
    for (Gtk::Widget* child : menu.get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      ids.push_back(item && !dynamic_cast<Gtk::SeparatorMenuItem*>(item) ? MenuItemCommand(*item)
                                                                         : 0);
    }
    return ids;
  }
};

TEST_F(CommandManagerTest, TheWebToolbarHoldsItsButtonsInOrder) {
  StartWith();
  const std::vector<std::string> main_window{
      "34711", "34712", "34713", "34714", "34715", "34716", "Favorites", "34719", "Text",
      "|",     "32841", "34586", "34587", "34646", "|",     "34756",     "34757", "34753"};
  EXPECT_EQ(ToolbarItemNames(Frame().GetWebToolbar()), main_window);
  // Another window's toolbar has no side bar and no tab rows.
  Gtk::Toolbar other;
  Manager().ResetWebToolbar(714, other);
  std::vector<std::string> popup = main_window;
  popup.erase(popup.begin() + 10, popup.begin() + 15);
  EXPECT_EQ(ToolbarItemNames(other), popup);
  // Filling it again replaces what it held.
  Manager().ResetWebToolbar(714, other);
  EXPECT_EQ(ToolbarItemNames(other), popup);
  // Back and Forward carry their history menus, made for the history placeholders.
  auto* back = dynamic_cast<Gtk::MenuToolButton*>(Frame().GetWebToolbar().get_nth_item(0));
  ASSERT_TRUE(back && back->get_menu());
  EXPECT_EQ(MenuPlaceholder(*back->get_menu()), ID_BACK_HISTORY_PLACEHOLDER);
  // The address bar: its label, the combo and the Go button.
  EXPECT_EQ(ToolbarItemNames(Frame().GetAddressBar()),
            (std::vector<std::string>{"28000", "32823", "32809"}));
  // Filling the address bar again keeps the combo the desktop holds, and one Go button.
  CXBCGPToolbarComboBoxButton_Address* combo = Frame().GetAddressCombo();
  Manager().ResetAddressBar(169, Frame().GetAddressBar());
  EXPECT_EQ(Frame().GetAddressCombo(), combo);
  EXPECT_EQ(Frame().GetAddressBar().get_n_items(), 3);
}

// Every command of the main menu, the toolbars and the keys: while it is offered (enabled), a
// handler takes it. A command that nothing handles is greyed, whichever parts of the program
// handle which commands.
TEST_F(CommandManagerTest, EveryOfferedCommandIsTakenByAHandler) {
  // The test desktop names no mail program, so the e-mail commands start nothing; Organize
  // Favorites opens the folder with the desktop's program for folders, the test desktop's
  // stand-in, and the walk starts no other program.
  StartWith();
  std::vector<unsigned> ids;
  std::set<unsigned> seen;
  auto add = [&](unsigned id) {
    if (id != 0 && !IsMenuPlaceholder(id) && seen.insert(id).second) ids.push_back(id);
  };
  for (const MenuEntry& entry : MainMenuEntries()) add(entry.id);
  for (Gtk::Toolbar* bar :
       {&Frame().GetWebToolbar(), static_cast<Gtk::Toolbar*>(&Frame().GetAddressBar())}) {
    for (Gtk::Widget* child : bar->get_children()) add(BoundCommand(*child));
  }
  for (const AccelEntry& entry : MainAcceleratorEntries()) add(entry.id);
  for (unsigned id : DesktopKeyCommands()) add(id);
  ASSERT_GT(ids.size(), 80u);

  // Commands that open a dialog find it answered: every check until the walk is over cancels any
  // dialog of the main window. The walk dispatches every command of the program and waits for
  // each one's work, so it has many waits' time.
  bool walked = false;
  sigc::connection closer = CallWhenReady(
      [&] {
        // Questions of the program's own may have no owner: every dialog on the screen counts,
        // but those the fixture's dialog driver answers as the test asks.
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
          auto* dialog = dynamic_cast<Gtk::Dialog*>(window);
          if (dialog && dialog->get_visible() && !dialogs_.Answers(*dialog))
            dialog->response(Gtk::RESPONSE_CANCEL);
        }
        for (Gtk::Window* window : OwnedDialogs(Frame())) {
          if (!dynamic_cast<Gtk::Dialog*>(window)) window->hide();
        }
        return walked;
      },
      [] {}, "the walk through every command did not end", 8 * kWaitDeadline);
  // The checks refer to this test's locals: they end with it, however it ends.
  struct EndChecks {
    sigc::connection& checks;
    ~EndChecks() { checks.disconnect(); }
  } end_checks{closer};
  // Closing the Library and leaving the program come last.
  const unsigned last[] = {ID_LIBRARY_CLOSE, ID_APP_EXIT};
  std::vector<std::string> untaken;
  int offered = 0;
  auto walk = [&](unsigned id) {
    if (!IsCommandEnabled(id)) return;
    ++offered;
    if (!Dispatch(id, kCommandFromMenu)) untaken.push_back(std::to_string(id));
    DrainEvents();
    // The Customize sheet is modeless, and greys much while it is open: it is closed before
    // the next command, as its user closes it.
    if (!Frame().IsWindowDestroyed()) Frame().CloseCustomizeSheet();
  };
  for (unsigned id : ids) {
    if (std::find(std::begin(last), std::end(last), id) == std::end(last)) walk(id);
  }
  ASSERT_FALSE(Frame().IsWindowDestroyed());
  for (unsigned id : last) walk(id);
  walked = true;
  std::string list;
  for (const std::string& id : untaken) list += id + " ";
  EXPECT_TRUE(untaken.empty()) << "offered but taken by nobody: " << list;
  EXPECT_GT(offered, 10);
  ASSERT_TRUE(WaitUntil([&] { return Frame().IsWindowDestroyed(); })) << "Exit closes";
  std::vector<brenvo_test::DesktopLaunch> launches;
  EXPECT_TRUE(WaitUntil([&] {
    for (auto& launch : brenvo_test::TakeDesktopLaunches()) launches.push_back(launch);
    return !launches.empty();
  })) << "Organize Favorites did not open the folder";
  std::string favorites = DefaultFavoritesFolder();
  GetFavoritesFolder(favorites);
  for (const brenvo_test::DesktopLaunch& launch : launches) {
    ASSERT_EQ(launch.args.size(), 1u);
    EXPECT_EQ(brenvo_test::LocalPathOfArgument(launch.args[0]), favorites);
  }
}

TEST_F(CommandManagerTest, CommandsWithoutAHandlerAreGreyed) {
  StartWith();
  // The unnamed ids are never handled.
  for (unsigned id : {ID_UNNAMED_32810, ID_UNNAMED_32865}) {
    EXPECT_FALSE(IsCommandEnabled(id)) << id;
  }
  // The handlers' own commands are offered.
  for (unsigned id : {ID_APP_EXIT, ID_APP_ABOUT, ID_LIBRARY_OPEN, ID_LIBRARY_CLOSE,
                      ID_VIEW_FULL_SCREEN, ID_GO, ID_VIEW_SIDE_BAR, ID_SIDE_BAR_CABINETS,
                      ID_SETTINGS}) {
    EXPECT_TRUE(IsCommandEnabled(id)) << id;
  }
}

// A key of the desktop's table is the program's only when a handler takes its command; any
// other key goes on to the page.
TEST_F(CommandManagerTest, AKeyWhoseCommandNobodyTakesReachesThePage) {
  StartWith();
  auto press = [&](guint keyval, GdkModifierType state) {
    GdkEvent* event = NewKeyEvent(Frame().get_window()->gobj(), GDK_KEY_PRESS, keyval, state);
    const bool taken = app_->PreTranslateMessage(event);
    gdk_event_free(event);
    return taken;
  };
  {
    Refuser refuser(&Frame(), ID_VIEW_WEB_TOOLBAR);
    EXPECT_FALSE(press(GDK_KEY_T, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
    EXPECT_TRUE(Frame().IsControlBarVisible(kWebToolbarId));
  }
  EXPECT_TRUE(press(GDK_KEY_T, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
  EXPECT_FALSE(Frame().IsControlBarVisible(kWebToolbarId));
  // Alt and the address label's letter put the focus into the address with its text selected.
  app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl().set_text("http://typed.example/");
  EXPECT_EQ(Manager().AddressMnemonic(), 'D');
  EXPECT_TRUE(press(GDK_KEY_d, GDK_MOD1_MASK));
  int start = 0, end = 0;
  CQV_AddressEdit& edit = app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl();
  EXPECT_TRUE(edit.get_selection_bounds(start, end));
  EXPECT_EQ(end - start, static_cast<int>(edit.get_text().size()));
}

// Ctrl+Tab and Ctrl+Shift+Tab move between the Page-Tabs of the current Section, round the
// ends, as the keys do in other browsers.
TEST_F(CommandManagerTest, CtrlTabMovesBetweenPageTabs) {
  StartWith();
  CQV_SectionPages* pages = Controller().CurrentSectionPages();
  ASSERT_NE(pages, nullptr);
  EXPECT_FALSE(IsCommandEnabled(ID_PAGETAB_NEXT)) << "one Page-Tab has nowhere to go";
  ASSERT_GE(pages->NewPageTab(-1, NewPageTabKind::kBlank, ""), 0);
  ASSERT_GE(pages->NewPageTab(-1, NewPageTabKind::kBlank, ""), 0);
  ASSERT_EQ(pages->PageTabCount(), 3);
  pages->SelectPageTab(0);
  GdkWindow* window = Frame().get_window()->gobj();
  const int after_next[] = {1, 2, 0};
  for (int expected : after_next) {
    PutKeyPress(window, GDK_KEY_Tab, GDK_CONTROL_MASK);
    EXPECT_TRUE(WaitUntil([&] { return pages->CurrentIndex() == expected; })) << expected;
  }
  PutKeyPress(window, GDK_KEY_ISO_Left_Tab, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_TRUE(WaitUntil([&] { return pages->CurrentIndex() == 2; }));
}

TEST_F(CommandManagerTest, TheGoButtonsTooltipNamesTheAddressAsTyped) {
  StartWith();
  CQV_AddressEdit& edit = app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl();
  std::string tip;
  edit.set_text("http://a.example/%s%n<b>");
  ASSERT_TRUE(Manager().GetGoToolTip(ID_GO, &tip));
  EXPECT_EQ(tip, "Go to \"http://a.example/%s%n<b>\"");
  edit.set_text("other");
  ASSERT_TRUE(Manager().GetGoToolTip(ID_GO, &tip));
  EXPECT_EQ(tip, "Go to \"other\"");
  EXPECT_FALSE(Manager().GetGoToolTip(ID_WEB_BACK, &tip));
}

// The address completion is switched on at every Library load, and stays one completion.
TEST_F(CommandManagerTest, TheAddressCompletionIsOnAfterEveryLoad) {
  StartWith();
  CQV_AddressEdit& edit = app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl();
  ASSERT_TRUE(Manager().AddressCompletionAttached());
  Glib::RefPtr<Gtk::EntryCompletion> first = edit.get_completion();
  ASSERT_TRUE(first);
  ASSERT_TRUE(Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu));
  EXPECT_EQ(edit.get_completion(), first);
  // It offers what the user typed before.
  Desktop().GetUrlHistory()->AddURL("http://typed-before.example/");
  const std::vector<std::string> offered =
      CompletionsFor("http://typed-b", kAddressCompletionFlags, [] {
        std::vector<std::string> all;
        const CComboMRUList* list = TheDesktop->GetUrlHistory()->list();
        for (int i = 0; list && i < list->GetSize(); ++i) all.push_back((*list)[i]);
        return [all](const std::string&) { return all; };
      }());
  EXPECT_NE(std::find(offered.begin(), offered.end(), "http://typed-before.example/"),
            offered.end());
}

// The Favorites menu opens with its two commands, a separator and the user's Favorites; a
// Favorites item is the shortcut's own command and carries its address as tooltip.
TEST_F(CommandManagerTest, TheFavoritesMenuListsTheFavoritesFolder) {
  WriteFavorite("Alpha.url", "http://alpha.example/");
  WriteFavorite("Tools/Beta.url", "http://beta.example/");
  WriteFavorite("Gamma.url", "http://gamma.example/");
  StartWith();
  CCommandMenuBar& bar = *Frame().GetMenuBar();
  ASSERT_TRUE(bar.RefillPlaceholderMenu(ID_WEB_FAVORITES_PLACEHOLDER));
  Gtk::Menu* menu = bar.FindPlaceholderMenu(ID_WEB_FAVORITES_PLACEHOLDER);
  ASSERT_NE(menu, nullptr);
  // Alpha, Gamma and the folder Tools (its item has no command), where Beta is numbered last.
  EXPECT_EQ(
      MenuCommands(*menu),
      (std::vector<unsigned>{ID_WEB_ADD_FAVORITE, ID_WEB_ORGANIZE_FAVORITES, 0, 39251, 39252, 0}));
  EXPECT_EQ(Manager().Favorites().GetUrlByCommand(39253), "http://beta.example/");
  EXPECT_EQ(GetFavoriteUrlByCommand(39252), "http://gamma.example/");
  std::string text;
  EXPECT_TRUE(Manager().GetFavoriteMenuText(39251, &text));
  EXPECT_EQ(text, "http://alpha.example/");
  EXPECT_TRUE(Manager().GetMenuImage(39251));
  EXPECT_FALSE(Manager().GetMenuImage(ID_WEB_BACK));
  // Opening it again gives the same items, not twice as many.
  ASSERT_TRUE(bar.RefillPlaceholderMenu(ID_WEB_FAVORITES_PLACEHOLDER));
  EXPECT_EQ(menu->get_children().size(), 6u);
}

// A Favorite the user adds from a page shows at once in the Favorites menu and in the side
// bar's Favorites tree, with the page's address.
TEST_F(CommandManagerTest, AFavoriteAddedFromAPageShowsInTheMenuAndTheSideBar) {
  WriteFavorite("Alpha.url", "http://alpha.example/");
  StartWith(RoadLibraryXml(server_, 1, 1, 1));
  CQV_WEBView* view = Controller().CurrentSectionPages()->CurrentView();
  ASSERT_TRUE(WaitUntil([&] { return view->GetPageTitle() == RoadTitle(0, 0, 0); }));
  ASSERT_TRUE(Desktop().GetFavoritesStore());
  WindowDriver<CQV_AddFavoriteDlg> driver("Add Favorite", [](CQV_AddFavoriteDlg& dialog) {
    dialog.response(Gtk::RESPONSE_OK);
    return true;
  });
  ASSERT_TRUE(Dispatch(ID_WEB_ADD_FAVORITE, kCommandFromMenu));
  ASSERT_TRUE(driver.done());

  CCommandMenuBar& bar = *Frame().GetMenuBar();
  ASSERT_TRUE(bar.RefillPlaceholderMenu(ID_WEB_FAVORITES_PLACEHOLDER));
  Gtk::Menu* menu = bar.FindPlaceholderMenu(ID_WEB_FAVORITES_PLACEHOLDER);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuCommands(*menu), (std::vector<unsigned>{ID_WEB_ADD_FAVORITE,
                                                        ID_WEB_ORGANIZE_FAVORITES, 0, 39251, 39252}));
  EXPECT_EQ(GetFavoriteUrlByCommand(39251), "http://alpha.example/");
  EXPECT_EQ(GetFavoriteUrlByCommand(39252), server_.Url(RoadPath(0, 0, 0)));

  const FavoritesTreeColumns& columns = TheFavoritesTreeColumns();
  std::vector<std::string> rows;
  for (const Gtk::TreeRow& row : Desktop().GetFavoritesStore()->children())
    rows.push_back(Glib::ustring(row[columns.name]) + " " + std::string(row[columns.address]));
  EXPECT_EQ(rows, (std::vector<std::string>{"Alpha http://alpha.example/",
                                            RoadTitle(0, 0, 0) + " " +
                                                server_.Url(RoadPath(0, 0, 0))}));
}

// The side bar's pages are made at the first load: the Favorites tree and the Cabinets tree,
// which shows the Library and selects the current Section.
TEST_F(CommandManagerTest, TheSideBarShowsTheFavoritesAndTheLibrary) {
  WriteFavorite("Other.url", server_.Url("/other"));
  StartWith(RoadLibraryXml(server_, 1, 2, 2));
  ASSERT_NE(Desktop().GetSideBar(), nullptr);
  EXPECT_EQ(Desktop().GetSideBar()->GetPageCount(), 4);
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_CABINETS, kCommandFromMenu));
  EXPECT_EQ(Desktop().GetCurrentSideBarPage(), 3);
  EXPECT_EQ(Desktop().GetSideBar()->GetActivePage(), 3);
  Gtk::TreeView* cabinets = Desktop().GetCabinetsTree();
  ASSERT_NE(cabinets, nullptr);
  Gtk::TreeModel::iterator selected = cabinets->get_selection()->get_selected();
  ASSERT_TRUE(selected);
  EXPECT_EQ(Glib::ustring((*selected)[GetCabinetsTreeColumns().text]), "Section 0");

  // Choosing a Favorites row opens its page (in a new Page-Tab, as the options say).
  ASSERT_TRUE(Dispatch(ID_SIDE_BAR_FAVORITES, kCommandFromMenu));
  EXPECT_EQ(Desktop().GetSideBar()->GetActivePage(), 1);
  Desktop().OnSideBarTreeNotify(CQVO_Desktop::kFavoritesTreeId, "0");
  EXPECT_TRUE(WaitUntil([&] {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    for (int i = 0; pages && i < pages->PageTabCount(); ++i) {
      CQV_WEBView* view = pages->ViewAt(i);
      if (view && view->GetPageTitle() == "Other") return true;
    }
    return false;
  }));
}

TEST_F(CommandManagerTest, OpenHomeUrlSendsTheFirstPageHomeWithoutALibrary) {
  server_.AddPage("/home", "<html><head><title>Home</title></head><body>home</body></html>");
  const std::string home = server_.Url("/home");
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, kOptionsKeyPath, "Start Page", REG_SZ, home.c_str(),
                            static_cast<std::uint32_t>(home.size() + 1)));
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, kOptionsKeyPath, "Open Home URL", 1));
  ASSERT_TRUE(Start());
  ASSERT_FALSE(Desktop().IsLibraryLoaded());
  EXPECT_TRUE(WaitUntil([&] {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    CQV_WEBView* view = pages ? pages->CurrentView() : nullptr;
    return view && view->GetPageTitle() == "Home";
  }));
}

// The toolbar and each run-time menu as they show on the screen: the Favorites menus begin with
// Add and Organize and a separator before the user's Favorites, the text size menu offers the
// five sizes, largest first, with the one shown marked, and opening a menu runs no command. Pictures of each are
// written for a person to look at when BRENVO_SCREENSHOT_DIR is set.
TEST_F(CommandManagerTest, PicturesOfTheToolbarAndTheRunTimeMenus) {
  WriteFavorite("Alpha <b>bold &amp; more.url", "http://alpha.example/");
  WriteFavorite("Tools/Beta.url", "http://beta.example/");
  StartWith(RoadLibraryXml(server_, 2, 2, 2));
  Snapshot("toolbar");
  const char* dir = g_getenv("BRENVO_SCREENSHOT_DIR");
  auto picture = [&](Gtk::Menu& menu, const std::string& name) {
    menu.show_all();
    ASSERT_TRUE(OpenUntilShown([&] { PopUpMenuAt(menu, Frame(), 0, 0); },
                               [&] { return menu.get_mapped(); }))
        << name;
    DrainEvents();
    if (dir && *dir) {
      GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(menu.gobj()));
      const int w = gtk_widget_get_allocated_width(top), h = gtk_widget_get_allocated_height(top);
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_t* cr = cairo_create(surface);
      gtk_widget_draw(top, cr);
      cairo_destroy(cr);
      cairo_surface_write_to_png(surface, (std::string(dir) + "/menu-" + name + ".png").c_str());
      cairo_surface_destroy(surface);
    }
    menu.popdown();
    ASSERT_TRUE(WaitUntil([&] { return !menu.get_mapped(); })) << name;
  };
  Gtk::Toolbar& toolbar = Frame().GetWebToolbar();
  auto* back = dynamic_cast<Gtk::MenuToolButton*>(toolbar.get_nth_item(0));
  auto* forward = dynamic_cast<Gtk::MenuToolButton*>(toolbar.get_nth_item(1));
  ASSERT_TRUE(back && forward);
  // Opening and filling a menu runs no command.
  CommandSpy recorder(&Frame());
  picture(*back->get_menu(), "back");
  picture(*forward->get_menu(), "forward");
  // The Favorites commands and the separator, then Alpha and the folder Tools.
  const std::vector<unsigned> favorites = {ID_WEB_ADD_FAVORITE, ID_WEB_ORGANIZE_FAVORITES, 0,
                                           ID_FAVORITE_FIRST, 0};
  // The buttons that only open a menu: Favorites and the text sizes.
  for (int index : {6, 8}) {
    GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(toolbar.get_nth_item(index)->gobj()));
    ASSERT_NE(menus, nullptr) << index;
    auto* menu = Glib::wrap(GTK_MENU(menus->data));
    picture(*menu, index == 6 ? "toolbar-favorites" : "toolbar-text");
    if (index == 6) {
      EXPECT_EQ(MenuCommands(*menu), favorites) << "the toolbar's Favorites menu";
      continue;
    }
    EXPECT_EQ(MenuCommands(*menu),
              (std::vector<unsigned>{ID_WEB_TEXT_LARGEST, ID_WEB_TEXT_LARGER, ID_WEB_TEXT_MEDIUM,
                                     ID_WEB_TEXT_SMALLER, ID_WEB_TEXT_SMALLEST}));
    std::vector<bool> marked;
    for (Gtk::Widget* child : menu->get_children()) {
      auto* item = dynamic_cast<Gtk::CheckMenuItem*>(child);
      marked.push_back(item && item->get_active());
    }
    EXPECT_EQ(marked, (std::vector<bool>{false, false, true, false, false})) << "Medium is shown";
  }
  CCommandMenuBar& bar = *Frame().GetMenuBar();
  struct Shown {
    unsigned placeholder;
    const char* name;
  };
  for (const Shown& shown : {Shown{ID_WEB_FAVORITES_PLACEHOLDER, "favorites"},
                             Shown{ID_CABINETS_MENU_PLACEHOLDER, "cabinets"},
                             Shown{ID_PAGETABS_MENU_PLACEHOLDER, "page-tabs"},
                             Shown{ID_ENCODING_MENU_PLACEHOLDER, "encodings"},
                             Shown{ID_RECENT_LIBRARIES_PLACEHOLDER, "recent"}}) {
    Gtk::Menu* menu = bar.FindPlaceholderMenu(shown.placeholder);
    ASSERT_NE(menu, nullptr) << shown.name;
    picture(*menu, shown.name);
    if (shown.placeholder == ID_WEB_FAVORITES_PLACEHOLDER) {
      EXPECT_EQ(MenuCommands(*menu), favorites) << "the menu bar's Favorites menu";
    }
    // No run-time menu keeps offering its placeholder.
    for (unsigned id : MenuCommands(*menu)) EXPECT_NE(id, shown.placeholder) << shown.name;
  }
  EXPECT_TRUE(recorder.commands.empty()) << "first command run: " << recorder.commands.front();
}

}  // namespace
}  // namespace brenvo_test
