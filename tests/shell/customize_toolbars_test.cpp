// The toolbars as their user customizes them: the modeless Customize sheet and customize mode,
// commands put on a toolbar, taken off and moved, the user's own toolbars, Alt+drag on a
// toolbar, and the layout kept from one run to the next. Everything goes through the real
// sheet, the real toolbar buttons and the real menus.
#include <gdk/gdkkeysyms.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menutoolbutton.h>
#include <gtkmm/separatortoolitem.h>
#include <gtkmm/toolbutton.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "main_road_fixture.h"
#include "menu_driver_fixture.h"
#include "platform/command_bars.h"
#include "platform/registry.h"
#include "res/command_ids.h"
#include "shell/customize_sheet.h"
#include "shell/toolbar_layout.h"
#include "support/key_events.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

constexpr const char* kBarStateKey = "Software\\Corvanta\\Brenvo\\Settings\\Brenvo-CBars";

// What a toolbar shows, one command per item as a ToolbarLayout keeps them: a separator is 0,
// and the two buttons that only open a menu are the ids that stand for them.
std::vector<unsigned> ShownButtons(Gtk::Toolbar& toolbar) {
  std::vector<unsigned> ids;
  for (Gtk::Widget* child : toolbar.get_children()) {
    if (dynamic_cast<Gtk::SeparatorToolItem*>(child)) {
      ids.push_back(kToolbarSeparator);
    } else if (unsigned id = BoundCommand(*child)) {
      ids.push_back(id);
    } else if (auto* button = dynamic_cast<Gtk::ToolButton*>(child)) {
      ids.push_back(button->get_label() == "Favorites" ? ID_WEB_FAVORITES_BUTTON
                                                       : ID_WEB_TEXT_SIZE_BUTTON);
    }
  }
  return ids;
}

// The button inside a tool item, which has the input window the pointer's events arrive at.
Gtk::Button* InnerButton(Gtk::ToolItem& item) {
  Gtk::Button* found = nullptr;
  std::function<void(Gtk::Widget&)> look = [&](Gtk::Widget& widget) {
    if (found) return;
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget);
        button && !dynamic_cast<Gtk::ToggleButton*>(&widget)) {
      found = button;
      return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) container->forall(look);
  };
  look(item);
  return found;
}

// Whether the toolbar's items, made anew after a change, are laid out and on the screen.
bool LaidOut(Gtk::Toolbar& toolbar) {
  for (int i = 0; i < toolbar.get_n_items(); ++i) {
    Gtk::ToolItem* item = toolbar.get_nth_item(i);
    if (!item->get_mapped() || item->get_allocated_width() <= 1) return false;
  }
  return true;
}

// Hands a pointer event to the toolkit as the display delivers it, through the whole event path
// (the toolbar sees it before the button under it), with `state` added to its modifiers.
void DeliverPointerEvent(GdkWindow* window, GdkEventType type, double x, double y,
                         GdkModifierType state) {
  GdkEvent* event = nullptr;
  if (type == GDK_MOTION_NOTIFY) {
    event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.send_event = TRUE;
    event->motion.time = GDK_CURRENT_TIME;
    event->motion.x = x;
    event->motion.y = y;
    event->motion.state = static_cast<GdkModifierType>(state | GDK_BUTTON1_MASK);
    if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window)))
      gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  } else {
    event = NewPointerEvent(window, type, x, y);
    event->button.state = static_cast<GdkModifierType>(event->button.state | state);
  }
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Drags the item of `id` with the first button, `modifiers` held, to (x, y) in `toolbar`'s own
// coordinates, and lets it go there. The events arrive, as while the button is held, at the
// input window of the button pressed.
void DragItem(Gtk::Toolbar& toolbar, unsigned id, double x, double y, GdkModifierType modifiers) {
  ASSERT_TRUE(WaitUntil([&] { return LaidOut(toolbar); }));
  Gtk::ToolItem* item = ToolItemOf(toolbar, id);
  ASSERT_NE(item, nullptr) << "no button of " << id;
  Gtk::Button* button = InnerButton(*item);
  ASSERT_NE(button, nullptr);
  GdkWindow* window = gtk_button_get_event_window(button->gobj());
  ASSERT_NE(window, nullptr) << "the button has no input window";
  int bx = 0, by = 0;
  ASSERT_TRUE(toolbar.translate_coordinates(*button, static_cast<int>(x), static_cast<int>(y), bx,
                                            by));
  const double cx = button->get_allocated_width() / 2.0, cy = button->get_allocated_height() / 2.0;
  DeliverPointerEvent(window, GDK_BUTTON_PRESS, cx, cy, modifiers);
  DeliverPointerEvent(window, GDK_MOTION_NOTIFY, (cx + bx) / 2, (cy + by) / 2, modifiers);
  DeliverPointerEvent(window, GDK_MOTION_NOTIFY, bx, by, modifiers);
  DeliverPointerEvent(window, GDK_BUTTON_RELEASE, bx, by, modifiers);
}

// The middle of the item of `id` in `toolbar`'s coordinates.
void MiddleOf(Gtk::Toolbar& toolbar, unsigned id, double& x, double& y) {
  ASSERT_TRUE(WaitUntil([&] { return LaidOut(toolbar); }));
  Gtk::ToolItem* item = ToolItemOf(toolbar, id);
  ASSERT_NE(item, nullptr) << "no button of " << id;
  int tx = 0, ty = 0;
  ASSERT_TRUE(item->translate_coordinates(toolbar, item->get_allocated_width() / 2,
                                          item->get_allocated_height() / 2, tx, ty));
  x = tx;
  y = ty;
}

class CustomizeToolbarsTest : public MainRoadTest {
 protected:
  void StartWith(const std::string& xml = kSampleXml) {
    xml_ = xml;
    StartOnLibrary(WriteLibrary("Toolbars.bvl", xml));
  }
  void Restart() {
    ASSERT_NO_FATAL_FAILURE(CloseAsTheUserDoes());
    ASSERT_NO_FATAL_FAILURE(StartWith(xml_));
  }
  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  Gtk::Toolbar& WebToolbar() { return Frame().GetWebToolbar(); }

  // Opens the sheet from View > Customize... and waits until it shows; null (and the test
  // failed) when it did not.
  [[nodiscard]] CQV_CustomizeSheet* OpenSheet() {
    MenuDriver(*Frame().GetMenuBar()).Choose(ID_VIEW_CUSTOMIZE);
    const bool shown = WaitUntil([&] {
      CQV_CustomizeSheet* sheet = Frame().GetCustomizeSheet();
      return sheet && sheet->get_mapped();
    });
    EXPECT_TRUE(shown) << "the Customize sheet did not open";
    return shown ? Frame().GetCustomizeSheet() : nullptr;
  }

  // A click on `button`, delivered by the display to the button's input window; returns once
  // the button has run (false when it did not).
  static bool Click(Gtk::Button& button) {
    // A button of a page that has just come to the front gets its input window when it shows.
    if (!WaitUntil([&] { return button.get_mapped(); })) return false;
    bool clicked = false;
    sigc::connection watch = button.signal_clicked().connect([&] { clicked = true; });
    PutButtonEvent(button, GDK_BUTTON_PRESS);
    PutButtonEvent(button, GDK_BUTTON_RELEASE);
    const bool done = WaitUntil([&] { return clicked; });
    watch.disconnect();
    return done;
  }

  // Chooses the command `id` in the sheet's command list, its group opened as the user opens it.
  static void ChooseCommand(CQV_CustomizeSheet& sheet, unsigned id) {
    Gtk::TreeView& list = sheet.CommandList();
    Glib::RefPtr<Gtk::TreeModel> model = list.get_model();
    Gtk::TreeModel::Path found;
    model->foreach_path([&](const Gtk::TreeModel::Path& path) {
      Gtk::TreeModel::iterator row = model->get_iter(path);
      if ((*row)[sheet.ItemColumnsOf().command] != id) return false;
      found = path;
      return true;
    });
    ASSERT_FALSE(found.empty()) << "the sheet offers no command " << id;
    list.expand_to_path(found);
    list.get_selection()->select(found);
    ASSERT_TRUE(list.get_selection()->is_selected(found));
  }
  static void ChooseButtonRow(CQV_CustomizeSheet& sheet, int row) {
    Gtk::TreeModel::Path path;
    path.push_back(row);
    sheet.ButtonList().get_selection()->select(path);
    ASSERT_TRUE(sheet.ButtonList().get_selection()->is_selected(path));
  }
  // Chooses the row of the bar list that shows `name`.
  static void ChooseBar(CQV_CustomizeSheet& sheet, const std::string& name) {
    for (const Gtk::TreeModel::Row& row : sheet.BarList().get_model()->children()) {
      if (Glib::ustring(row[sheet.BarColumnsOf().name]) == name) {
        sheet.BarList().get_selection()->select(row);
        return;
      }
    }
    ADD_FAILURE() << "the bar list shows no " << name;
  }
  // What the sheet's button list shows.
  static std::vector<unsigned> ListedButtons(CQV_CustomizeSheet& sheet) {
    std::vector<unsigned> ids;
    for (const Gtk::TreeModel::Row& row : sheet.ButtonList().get_model()->children()) {
      ids.push_back(row[sheet.ItemColumnsOf().command]);
    }
    return ids;
  }

  // Clicks New... and names the toolbar `name` in the window that asks for it.
  void MakeUserToolbar(CQV_CustomizeSheet& sheet, const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(AnswerNameWindow("New Toolbar", sheet.NewButton(), name));
  }
  // Clicks `button`, which asks for a toolbar's name in the window titled `title`, and gives it
  // `name`.
  void AnswerNameWindow(const std::string& title, Gtk::Button& button, const std::string& name) {
    WindowDriver<Gtk::Dialog> driver(title, [&](Gtk::Dialog& dialog) {
      auto* entry = dynamic_cast<Gtk::Entry*>(FindNamed(dialog, "toolbar-name"));
      if (!entry) return false;
      entry->set_text(name);
      dialog.response(Gtk::RESPONSE_OK);
      return true;
    });
    ASSERT_TRUE(Click(button));
    ASSERT_TRUE(WaitUntil([&] { return driver.done(); }));
  }

  // Whether the menu item of `id` in the View > Toolbars submenu is offered and ticked, as the
  // submenu shows it; the menus close again.
  struct ShownItem {
    bool present = false;
    bool enabled = false;
    bool checked = false;
    std::string label;
  };
  ShownItem ToolbarsMenuItem(unsigned id) {
    ShownItem shown;
    CCommandMenuBar& bar = *Frame().GetMenuBar();
    Gtk::Menu* menu = bar.FindPlaceholderMenu(ID_TOOLBARS_MENU_PLACEHOLDER);
    EXPECT_NE(menu, nullptr);
    if (!menu) return shown;
    MenuDriver driver(bar);
    EXPECT_TRUE(driver.Open(*menu)) << "the Toolbars menu did not open";
    if (Gtk::MenuItem* item = MenuDriver::ShownItem(*menu, id)) {
      shown = {true, item->is_sensitive(), MenuItemChecked(*item), item->get_label()};
    }
    driver.Close();
    return shown;
  }

  // A picture of `window` once it has drawn what it shows now, when pictures are asked for.
  static void PictureOf(Gtk::Window& window, const std::string& name) {
    if (!g_getenv("BRENVO_SCREENSHOT_DIR")) return;
    bool drawn = false;
    sigc::connection watch = window.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
          drawn = true;
          return false;
        },
        false);
    window.queue_draw();
    EXPECT_TRUE(WaitUntil([&] { return drawn; }));
    watch.disconnect();
    SaveWindowPicture(GTK_WIDGET(window.gobj()), name);
  }

  std::string xml_;
};

// ---------------------------------------------------------------------------------------------
// The stored layout

std::vector<std::uint8_t> Buttons(std::initializer_list<unsigned> ids) {
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(ids.size()),
                                     static_cast<std::uint8_t>(ids.size() >> 8)};
  for (unsigned id : ids) {
    bytes.push_back(static_cast<std::uint8_t>(id));
    bytes.push_back(static_cast<std::uint8_t>(id >> 8));
  }
  return bytes;
}
std::vector<std::uint8_t> Text(const std::string& text) {
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(text.size())};
  for (char c : text) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) {
    for (std::uint8_t byte : part) all.push_back(byte);
  }
  return all;
}

TEST(ToolbarLayoutRecord, KeepsWhatIsSoundAndStopsAtDamage) {
  // Every button of the web toolbars is one a toolbar can hold again once taken off.
  for (unsigned resource : {128u, 714u}) {
    for (unsigned id : DefaultWebToolbarButtons(resource)) EXPECT_TRUE(CanHoldOnToolbar(id)) << id;
  }
  // A sound layout writes and reads back as itself.
  ToolbarLayout sound;
  sound.webCustomized = true;
  sound.webButtons = {ID_WEB_HOME, kToolbarSeparator, ID_WEB_FAVORITES_BUTTON, ID_LIBRARY_OPEN};
  sound.webHidden = {ID_LIBRARY_OPEN, ID_WEB_HOME};
  sound.userToolbars = {{0, "Reading", {ID_WEB_ZOOM_IN, ID_WEB_TEXT_SIZE_BUTTON}},
                        {3, "Ünicode ✓", {}}};
  ArchiveWriter writer;
  sound.Write(writer);
  ArchiveReader reader(writer.bytes());
  ToolbarLayout read;
  ASSERT_TRUE(read.Read(reader));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(read, sound);

  const std::string long_name(100, 'x');
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool sound;
    bool web_customized;
    std::vector<unsigned> web;
    std::vector<UserToolbar> user;
    std::vector<unsigned> hidden = {};
  };
  const Case cases[] = {
      {"empty", {}, false, false, {}, {}},
      {"another version", Join({{3, 1}, Buttons({ID_WEB_HOME}), Buttons({}), {0}}), false, false,
       {}, {}},
      // A layout kept by the version before hidden buttons reads as it did.
      {"the version before",
       Join({{1, 1}, Buttons({ID_WEB_HOME, ID_WEB_STOP}), {1, 0}, Text("Mine"),
             Buttons({ID_WEB_PRINT})}),
       true, true, {ID_WEB_HOME, ID_WEB_STOP}, {{0, "Mine", {ID_WEB_PRINT}}}},
      // Hidden buttons are kept once each and in order; a separator, a command the web toolbar
      // holds no button of, and one no toolbar holds are dropped.
      {"hidden buttons of the default toolbar",
       Join({{2, 0},
             Buttons({ID_WEB_PRINT, kToolbarSeparator, ID_WEB_HOME, ID_WEB_PRINT, ID_LIBRARY_OPEN,
                      1}),
             {0}}),
       true, false, {}, {}, {ID_WEB_HOME, ID_WEB_PRINT}},
      {"hidden buttons of a customized toolbar",
       Join({{2, 1}, Buttons({ID_LIBRARY_OPEN, ID_WEB_STOP}),
             Buttons({ID_WEB_HOME, ID_LIBRARY_OPEN}), {0}}),
       true, true, {ID_LIBRARY_OPEN, ID_WEB_STOP}, {}, {ID_LIBRARY_OPEN}},
      {"a hidden list beyond the bytes", Join({{2, 0, 4, 0}, {0x9f, 0x87}}), false, false, {}, {}},
      {"default web toolbar", {1, 0, 0}, true, false, {}, {}},
      {"commands no toolbar holds are left out",
       Join({{1, 1}, Buttons({ID_WEB_HOME, 1, ID_USER_TOOLBAR_FIRST, ID_RECENT_LIBRARY_FIRST,
                              ID_WEB_STOP}),
             {0}}),
       true, true, {ID_WEB_HOME, ID_WEB_STOP}, {}},
      {"a switch byte that is not 0 or 1", Join({{1, 2}, Buttons({ID_WEB_HOME}), {0}}), false,
       false, {}, {}},
      {"more buttons than a toolbar holds", Join({{1, 1, 0xFF, 0xFF}}), false, false, {}, {}},
      {"a count beyond the bytes", Join({{1, 1, 5, 0}, {0x93, 0x87}}), false, false, {}, {}},
      {"more than ten user toolbars", Join({{1, 0, 11}}), false, false, {}, {}},
      {"an index out of range keeps the toolbars before it",
       Join({{1, 0, 2, 1}, Text("One"), Buttons({ID_WEB_HOME}), {10}, Text("Two"), Buttons({})}),
       false, false, {}, {{1, "One", {ID_WEB_HOME}}}},
      {"an index given twice",
       Join({{1, 0, 2, 4}, Text("A"), Buttons({}), {4}, Text("B"), Buttons({})}), false, false,
       {}, {{4, "A", {}}}},
      {"a name that runs past the end", Join({{1, 0, 1, 0, 200}, {'a', 'b'}}), false, false, {},
       {}},
      {"an empty name gets a name of its own", Join({{1, 0, 1, 2}, Text("  "), Buttons({})}),
       true, false, {}, {{2, "Custom 1", {}}}},
      {"a long name is cut, a broken one mended",
       Join({{1, 0, 2, 0}, Text(long_name), Buttons({}), {1}, Text("a\xff\nb"), Buttons({})}),
       true, false, {}, {{0, std::string(kMaxToolbarNameBytes, 'x'), {}}, {1, "a\xef\xbf\xbd b", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveReader in(c.bytes.data(), c.bytes.size());
    ToolbarLayout layout;
    EXPECT_EQ(layout.Read(in), c.sound);
    EXPECT_EQ(layout.webCustomized, c.web_customized);
    EXPECT_EQ(layout.webButtons, c.web);
    EXPECT_EQ(layout.userToolbars, c.user);
    EXPECT_EQ(layout.webHidden, c.hidden);
  }
}

// ---------------------------------------------------------------------------------------------
// The sheet and customize mode

TEST_F(CustomizeToolbarsTest, TheSheetIsModelessAndCustomizeModeStillsTheListedCommands) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  CQV_CustomizeSheet* opened_sheet = OpenSheet();
  ASSERT_NE(opened_sheet, nullptr);
  CQV_CustomizeSheet& sheet = *opened_sheet;
  // The menu's item returned with the sheet open: the window is still the user's.
  EXPECT_FALSE(sheet.get_modal());
  EXPECT_TRUE(Frame().IsCustomizing());
  EXPECT_TRUE(Frame().is_sensitive());

  // The commands the update table names are greyed, in the menus and on the toolbar; others not.
  MenuDriver driver(*Frame().GetMenuBar());
  struct Case {
    unsigned id;
    bool offered;
  };
  const Case cases[] = {
      {ID_APP_EXIT, false},     {ID_LIBRARY_OPEN, false},      {ID_WEB_HOME, false},
      {ID_WEB_ZOOM_IN, false},  {ID_VIEW_CUSTOMIZE, false},    {ID_APP_ABOUT, false},
      {ID_NEW_TAB_BLANK, true}, {ID_VIEW_FULL_SCREEN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Gtk::MenuItem* item = driver.OpenTo(c.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->is_sensitive(), c.offered);
    driver.Close();
  }
  Gtk::ToolItem* home = ToolItemOf(WebToolbar(), ID_WEB_HOME);
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !home->is_sensitive(); })) << "Home stays offered";
  // The popup-menu hook fills no menu: the Toolbars submenu opens without its bars.
  EXPECT_FALSE(ToolbarsMenuItem(ID_VIEW_WEB_TOOLBAR).present);

  ASSERT_TRUE(Click(*dynamic_cast<Gtk::Button*>(
      sheet.get_widget_for_response(Gtk::RESPONSE_CLOSE))));
  ASSERT_TRUE(WaitUntil([&] { return Frame().GetCustomizeSheet() == nullptr; }));
  EXPECT_FALSE(Frame().IsCustomizing());
  EXPECT_TRUE(WaitUntil([&] { return home->is_sensitive(); }));
  Gtk::MenuItem* exit = driver.OpenTo(ID_APP_EXIT);
  ASSERT_NE(exit, nullptr);
  EXPECT_TRUE(exit->is_sensitive());
  driver.Close();
  const ShownItem standard = ToolbarsMenuItem(ID_VIEW_WEB_TOOLBAR);
  EXPECT_TRUE(standard.present && standard.enabled && standard.checked);
}

TEST_F(CustomizeToolbarsTest, CommandsPutOnTheWebToolbarTakenOffAndMovedUntilItIsReset) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  const std::vector<unsigned> defaults = DefaultWebToolbarButtons(128);
  ASSERT_EQ(ShownButtons(WebToolbar()), defaults);
  CQV_CustomizeSheet* opened_sheet = OpenSheet();
  ASSERT_NE(opened_sheet, nullptr);
  CQV_CustomizeSheet& sheet = *opened_sheet;
  sheet.Pages().set_current_page(1);
  EXPECT_EQ(sheet.ChosenToolbar(), kWebToolbarIndex);
  EXPECT_EQ(ListedButtons(sheet), defaults);
  EXPECT_FALSE(sheet.ResetButton().is_sensitive()) << "the toolbar holds its defaults";

  // Full Screen, which no toolbar held, after Stop (the third button).
  ASSERT_NO_FATAL_FAILURE(ChooseCommand(sheet, ID_VIEW_FULL_SCREEN));
  ASSERT_NO_FATAL_FAILURE(ChooseButtonRow(sheet, 2));
  ASSERT_TRUE(Click(sheet.AddButton()));
  std::vector<unsigned> expected = defaults;
  expected.insert(expected.begin() + 3, ID_VIEW_FULL_SCREEN);
  EXPECT_EQ(ShownButtons(WebToolbar()), expected);
  EXPECT_EQ(ListedButtons(sheet), expected);
  // The separator and the Favorites menu button can be put on it too.
  ASSERT_NO_FATAL_FAILURE(ChooseCommand(sheet, kToolbarSeparator));
  ASSERT_TRUE(Click(sheet.AddButton()));
  expected.insert(expected.begin() + 4, kToolbarSeparator);
  EXPECT_EQ(ShownButtons(WebToolbar()), expected);

  // Back taken off; Full Screen, now second, moved up to the front.
  ASSERT_NO_FATAL_FAILURE(ChooseButtonRow(sheet, 0));
  ASSERT_TRUE(Click(sheet.RemoveButton()));
  expected.erase(expected.begin());
  ASSERT_NO_FATAL_FAILURE(ChooseButtonRow(sheet, 2));
  ASSERT_TRUE(Click(sheet.MoveUpButton()));
  ASSERT_TRUE(Click(sheet.MoveUpButton()));
  std::erase(expected, ID_VIEW_FULL_SCREEN);
  expected.insert(expected.begin(), ID_VIEW_FULL_SCREEN);
  EXPECT_EQ(ShownButtons(WebToolbar()), expected);
  EXPECT_FALSE(sheet.MoveUpButton().is_sensitive()) << "the first button cannot move up";
  EXPECT_EQ(ToolItemOf(WebToolbar(), ID_WEB_BACK), nullptr);

  // The sheet closed, the new button is a button like the others: it runs its command.
  ASSERT_TRUE(Click(*dynamic_cast<Gtk::Button*>(
      sheet.get_widget_for_response(Gtk::RESPONSE_CLOSE))));
  ASSERT_TRUE(WaitUntil([&] { return Frame().GetCustomizeSheet() == nullptr; }));
  Gtk::ToolItem* full_screen = ToolItemOf(WebToolbar(), ID_VIEW_FULL_SCREEN);
  ASSERT_NE(full_screen, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return full_screen->is_sensitive(); }));
  ASSERT_TRUE(Click(*InnerButton(*full_screen)));
  EXPECT_TRUE(WaitUntil([&] { return Desktop().IsFullScreen() == 1; }));
  Desktop().ToggleFullScreen();
  ASSERT_EQ(Desktop().IsFullScreen(), 0);

  // Reset gives the toolbar its default buttons back.
  CQV_CustomizeSheet* opened_again = OpenSheet();
  ASSERT_NE(opened_again, nullptr);
  CQV_CustomizeSheet& again = *opened_again;
  again.Pages().set_current_page(1);
  EXPECT_EQ(ListedButtons(again), expected);
  ASSERT_TRUE(again.ResetButton().is_sensitive());
  ASSERT_TRUE(Click(again.ResetButton()));
  EXPECT_EQ(ShownButtons(WebToolbar()), defaults);
  EXPECT_EQ(ListedButtons(again), defaults);
  EXPECT_FALSE(again.ResetButton().is_sensitive());
  Frame().CloseCustomizeSheet();
}

// Every name the sheet shows is a text a user can read: the bar switches, which no menu of the
// menu bar holds itself, and the two rows' places, whose menus say "Top" for either row, too.
TEST_F(CustomizeToolbarsTest, TheSheetNamesEveryCommandByItsMenuTextAndTellsAlikeOnesApart) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  CQV_CustomizeSheet* opened_sheet = OpenSheet();
  ASSERT_NE(opened_sheet, nullptr);
  CQV_CustomizeSheet& sheet = *opened_sheet;
  const auto& columns = sheet.ItemColumnsOf();
  auto bare_number = [](const std::string& name) {
    return name.empty() ||
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  std::map<unsigned, std::string> named;  // every command's name, as the command list shows it

  // The command list: a row for each menu with its commands under it, and the separator's row.
  std::set<std::string> titles;
  for (const Gtk::TreeModel::Row& group : sheet.CommandList().get_model()->children()) {
    const std::string title = Glib::ustring(group[columns.name]);
    SCOPED_TRACE(title);
    EXPECT_FALSE(bare_number(title));
    EXPECT_TRUE(titles.insert(title).second) << "two groups named alike";
    if (group[columns.command] != CQV_CustomizeSheet::kGroupRow)
      named[group[columns.command]] = title;
    std::set<std::string> names;
    for (const Gtk::TreeModel::Row& row : group.children()) {
      const std::string name = Glib::ustring(row[columns.name]);
      const unsigned id = row[columns.command];
      EXPECT_FALSE(bare_number(name)) << id;
      EXPECT_TRUE(names.insert(name).second) << "\"" << name << "\" twice, again for " << id;
      named[id] = name;
    }
  }
  const std::pair<unsigned, std::string> expected[] = {
      {ID_VIEW_WEB_TOOLBAR, "Standard Toolbar"},
      {ID_VIEW_ADDRESS_BAR, "Address bar"},
      {ID_VIEW_SIDE_BAR, "Side Bar"},
      {ID_VIEW_STATUS_BAR, "Status bar"},
      {ID_DRAWER_TABS_TOP, "Drawer Tabs Place: Top"},
      {ID_SECTION_TABS_TOP, "Section Tabs Place: Top"},
      {ID_SECTION_TABS_LEFT_VERTICAL, "Section Tabs Place: Left, Vertical Text"},
      {ID_LIBRARY_OPEN, "Open Library..."},
      {ID_WEB_FAVORITES_BUTTON, "Favorites"},
      {ID_SIDE_BAR_FAVORITES, "Side Bar Page: Favorites"},
  };
  for (const auto& [id, name] : expected) EXPECT_EQ(named[id], name) << id;

  // The bar list of the Toolbars page, and the buttons of the Standard Toolbar.
  for (const Gtk::TreeModel::Row& row : sheet.BarList().get_model()->children()) {
    EXPECT_FALSE(bare_number(Glib::ustring(row[sheet.BarColumnsOf().name])));
  }
  sheet.Pages().set_current_page(1);
  ASSERT_EQ(sheet.ChosenToolbar(), kWebToolbarIndex);
  EXPECT_EQ(Glib::ustring(sheet.ToolbarChoice().get_active_text()), "Standard Toolbar");
  std::set<std::string> buttons;
  for (const Gtk::TreeModel::Row& row : sheet.ButtonList().get_model()->children()) {
    const std::string name = Glib::ustring(row[columns.name]);
    const unsigned id = row[columns.command];
    EXPECT_FALSE(bare_number(name)) << id;
    if (id != kToolbarSeparator) {
      EXPECT_TRUE(buttons.insert(name).second) << name;
    }
    EXPECT_EQ(name, named[id]) << "the button of " << id << " is named as its command";
  }
  EXPECT_TRUE(buttons.count("Side Bar"));
  PictureOf(sheet, "customize-sheet-standard-buttons");
  sheet.Pages().set_current_page(0);
  PictureOf(sheet, "customize-sheet-bars");
  Frame().CloseCustomizeSheet();
}

// ---------------------------------------------------------------------------------------------
// The quick-customize button

TEST_F(CustomizeToolbarsTest, TheQuickCustomizeMenuHidesAndShowsButtonsUntilTheNextRun) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  const std::vector<unsigned> defaults = DefaultWebToolbarButtons(128);
  // The arrow stands at the web toolbar's end, after its last button.
  Gtk::MenuButton& arrow = Frame().GetWebToolbarBar().QuickCustomizeButton();
  ASSERT_TRUE(WaitUntil([&] { return arrow.get_mapped() && LaidOut(WebToolbar()); }));
  Gtk::ToolItem* last = ToolItemOf(WebToolbar(), defaults.back());
  ASSERT_NE(last, nullptr);
  int last_end = 0, arrow_start = 0, y = 0;
  ASSERT_TRUE(last->translate_coordinates(Frame(), last->get_allocated_width(), 0, last_end, y));
  ASSERT_TRUE(arrow.translate_coordinates(Frame(), 0, 0, arrow_start, y));
  EXPECT_GE(arrow_start, last_end);
  EXPECT_EQ(arrow.get_parent(), WebToolbar().get_parent()) << "the arrow is on the toolbar's bar";

  // Opens the arrow's menu with a click and returns it, null when it did not open. The arrow
  // is the current window's: a restart makes the window anew.
  auto open_menu = [&] {
    return OpenMenuOfButton(Frame().GetWebToolbarBar().QuickCustomizeButton());
  };
  // The menu lists the toolbar's buttons by their names, ticked, then Customize....
  Gtk::Menu* menu = open_menu();
  ASSERT_NE(menu, nullptr) << "the quick-customize menu did not open";
  std::vector<std::string> listed, names;
  for (unsigned id : defaults) {
    if (id != kToolbarSeparator) names.push_back(ToolbarItemName(id));
  }
  for (Gtk::Widget* child : menu->get_children()) {
    if (auto* item = dynamic_cast<Gtk::CheckMenuItem*>(child)) {
      listed.push_back(item->get_label());
      EXPECT_TRUE(item->get_active()) << item->get_label();
    }
  }
  EXPECT_EQ(listed, names);
  auto* customize = dynamic_cast<Gtk::MenuItem*>(menu->get_children().back());
  ASSERT_NE(customize, nullptr);
  EXPECT_EQ(MenuItemCommand(*customize), ID_VIEW_CUSTOMIZE);
  PictureOf(*dynamic_cast<Gtk::Window*>(menu->get_toplevel()), "quick-customize-menu");

  // Unticking Print takes its button off the bar; the others stay where they were.
  Gtk::CheckMenuItem* print = CheckItemLabelled(*menu, ToolbarItemName(ID_WEB_PRINT));
  ASSERT_NE(print, nullptr);
  PutMenuItemClick(*print);
  ASSERT_TRUE(WaitUntil([&] { return !menu->get_mapped(); }));
  Gtk::ToolItem* print_button = ToolItemOf(WebToolbar(), ID_WEB_PRINT);
  ASSERT_NE(print_button, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !print_button->get_mapped(); })) << "Print still shows";
  EXPECT_TRUE(ToolItemOf(WebToolbar(), ID_WEB_HOME)->get_mapped());
  EXPECT_FALSE(Frame().GetWebToolbarBar().IsButtonShown(ID_WEB_PRINT));
  EXPECT_EQ(ShownButtons(WebToolbar()), defaults) << "the button keeps its place";
  Snapshot("quick-customize-print-hidden");

  // Kept to the next run: the button stays off and the menu shows it unticked.
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Frame().GetToolbarLayout().webHidden, std::vector<unsigned>{ID_WEB_PRINT});
  print_button = ToolItemOf(WebToolbar(), ID_WEB_PRINT);
  ASSERT_NE(print_button, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return ToolItemOf(WebToolbar(), ID_WEB_HOME)->get_mapped(); }));
  EXPECT_FALSE(print_button->get_visible());
  menu = open_menu();
  ASSERT_NE(menu, nullptr);
  print = CheckItemLabelled(*menu, ToolbarItemName(ID_WEB_PRINT));
  ASSERT_NE(print, nullptr);
  EXPECT_FALSE(print->get_active());
  // Ticked again, it shows where it was.
  PutMenuItemClick(*print);
  ASSERT_TRUE(WaitUntil([&] { return !menu->get_mapped(); }));
  EXPECT_TRUE(WaitUntil([&] { return print_button->get_mapped(); }));
  EXPECT_TRUE(Frame().GetToolbarLayout().webHidden.empty());

  // Customize... opens the sheet.
  menu = open_menu();
  ASSERT_NE(menu, nullptr);
  customize = dynamic_cast<Gtk::MenuItem*>(menu->get_children().back());
  ASSERT_TRUE(customize && customize->is_sensitive());
  PutMenuItemClick(*customize);
  EXPECT_TRUE(WaitUntil([&] {
    CQV_CustomizeSheet* sheet = Frame().GetCustomizeSheet();
    return sheet && sheet->get_mapped();
  })) << "Customize... opened no sheet";
  Frame().CloseCustomizeSheet();
}

// ---------------------------------------------------------------------------------------------
// The user's own toolbars

TEST_F(CustomizeToolbarsTest, UserToolbarsAreMadeFilledShownFromTheMenusRenamedAndDeleted) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  CQV_CustomizeSheet* opened_sheet = OpenSheet();
  ASSERT_NE(opened_sheet, nullptr);
  CQV_CustomizeSheet& sheet = *opened_sheet;
  ASSERT_NO_FATAL_FAILURE(MakeUserToolbar(sheet, "Reading"));
  Gtk::Toolbar* reading = Frame().GetUserToolbar(0);
  ASSERT_NE(reading, nullptr);
  EXPECT_TRUE(Frame().IsControlBarVisible(kUserToolbarBarFirst));
  EXPECT_EQ(reading->get_n_items(), 0);
  // The Commands page edits the new toolbar.
  sheet.Pages().set_current_page(1);
  EXPECT_EQ(sheet.ChosenToolbar(), 0);
  for (unsigned id : {ID_WEB_ZOOM_IN, ID_WEB_TEXT_SIZE_BUTTON}) {
    ASSERT_NO_FATAL_FAILURE(ChooseCommand(sheet, id));
    ASSERT_TRUE(Click(sheet.AddButton()));
  }
  EXPECT_EQ(ShownButtons(*reading), (std::vector<unsigned>{ID_WEB_ZOOM_IN,
                                                          ID_WEB_TEXT_SIZE_BUTTON}));
  EXPECT_EQ(ShownButtons(WebToolbar()), DefaultWebToolbarButtons(128)) << "only one toolbar";
  Frame().CloseCustomizeSheet();

  // The Toolbars menu lists it by its name, ticked while it is shown, and shows and hides it.
  ShownItem item = ToolbarsMenuItem(ID_USER_TOOLBAR_FIRST);
  EXPECT_TRUE(item.present && item.enabled && item.checked);
  EXPECT_EQ(item.label, "Reading");
  MenuDriver driver(*Frame().GetMenuBar());
  driver.ChooseIn(*Frame().GetMenuBar()->FindPlaceholderMenu(ID_TOOLBARS_MENU_PLACEHOLDER),
                  ID_USER_TOOLBAR_FIRST);
  EXPECT_FALSE(reading->get_visible());
  EXPECT_FALSE(ToolbarsMenuItem(ID_USER_TOOLBAR_FIRST).checked);
  // The toolbars' own menu (a right click on a toolbar) lists it too.
  SendPointerEvent(GTK_WIDGET(WebToolbar().gobj()), GDK_BUTTON_PRESS, 5, 5, 3);
  GList* menus = gtk_menu_get_for_attach_widget(GTK_WIDGET(WebToolbar().gobj()));
  Gtk::Menu* context = menus ? Glib::wrap(GTK_MENU(g_list_last(menus)->data)) : nullptr;
  ASSERT_NE(context, nullptr) << "no menu for the toolbar";
  Gtk::MenuItem* twin = MenuDriver::ShownItem(*context, ID_USER_TOOLBAR_FIRST);
  ASSERT_NE(twin, nullptr);
  EXPECT_FALSE(MenuItemChecked(*twin));
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(context->gobj()), GTK_WIDGET(twin->gobj()), TRUE);
  EXPECT_TRUE(reading->get_visible());
  context->popdown();

  // Renamed and deleted in the sheet; a deleted toolbar leaves the window and the menus.
  CQV_CustomizeSheet* opened_again = OpenSheet();
  ASSERT_NE(opened_again, nullptr);
  CQV_CustomizeSheet& again = *opened_again;
  EXPECT_EQ(again.Pages().get_current_page(), 0) << "the sheet opens on its Toolbars page";
  ASSERT_NO_FATAL_FAILURE(ChooseBar(again, "Reading"));
  ASSERT_NO_FATAL_FAILURE(AnswerNameWindow("Rename Toolbar", again.RenameButton(), "Later & on"));
  EXPECT_EQ(Frame().GetToolbarLayout().FindUserToolbar(0)->name, "Later & on");
  ASSERT_NO_FATAL_FAILURE(ChooseBar(again, "Later & on"));
  dialogs_.message_answer = IDNO;
  ASSERT_TRUE(Click(again.DeleteButton()));
  ASSERT_TRUE(WaitUntil([&] { return !dialogs_.shown.empty() && !dialogs_.Answering(); }));
  EXPECT_NE(Frame().GetUserToolbar(0), nullptr) << "No keeps the toolbar";
  dialogs_.message_answer = IDYES;
  ASSERT_TRUE(Click(again.DeleteButton()));
  ASSERT_TRUE(WaitUntil([&] { return Frame().GetUserToolbar(0) == nullptr; }));
  EXPECT_EQ(Frame().GetControlBar(kUserToolbarBarFirst), nullptr);
  Frame().CloseCustomizeSheet();
  EXPECT_EQ(ToolbarsMenuItem(ID_USER_TOOLBAR_FIRST).label, "");
  EXPECT_FALSE(ToolbarsMenuItem(ID_USER_TOOLBAR_FIRST).present);
}

TEST_F(CustomizeToolbarsTest, TenUserToolbarsAreAllTheSheetMakes) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  CQV_CustomizeSheet* opened_sheet = OpenSheet();
  ASSERT_NE(opened_sheet, nullptr);
  CQV_CustomizeSheet& sheet = *opened_sheet;
  for (int i = 0; i < kMaxUserToolbars; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sheet.NewButton().is_sensitive());
    ASSERT_NO_FATAL_FAILURE(MakeUserToolbar(sheet, "Bar " + std::to_string(i)));
  }
  EXPECT_FALSE(sheet.NewButton().is_sensitive());
  // The commands 42793 to 42802 show and hide them, one each.
  Frame().CloseCustomizeSheet();
  for (int i = 0; i < kMaxUserToolbars; ++i) {
    ASSERT_TRUE(Frame().IsControlBarVisible(kUserToolbarBarFirst + i));
  }
  ASSERT_TRUE(IsCommandEnabled(ID_USER_TOOLBAR_LAST));
  Dispatch(ID_USER_TOOLBAR_LAST, kCommandFromMenu);
  EXPECT_FALSE(Frame().IsControlBarVisible(kUserToolbarBarFirst + kMaxUserToolbars - 1));
  EXPECT_TRUE(Frame().IsControlBarVisible(kUserToolbarBarFirst + kMaxUserToolbars - 2));
}

// ---------------------------------------------------------------------------------------------
// Alt+drag

TEST_F(CustomizeToolbarsTest, AltDragMovesAButtonAlongItsToolbarOrOffIt) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  Gtk::Toolbar& toolbar = WebToolbar();
  ASSERT_TRUE(WaitUntil([&] { return toolbar.get_mapped() && toolbar.get_allocated_width() > 1; }));
  std::vector<unsigned> expected = DefaultWebToolbarButtons(128);
  CommandSpy spy(&Frame());

  // Home, dragged with Alt onto Stop, takes Stop's place.
  double x = 0, y = 0;
  ASSERT_NO_FATAL_FAILURE(MiddleOf(toolbar, ID_WEB_STOP, x, y));
  ASSERT_NO_FATAL_FAILURE(DragItem(toolbar, ID_WEB_HOME, x - 2, y, GDK_MOD1_MASK));
  std::erase(expected, ID_WEB_HOME);
  expected.insert(std::find(expected.begin(), expected.end(), ID_WEB_STOP), ID_WEB_HOME);
  EXPECT_TRUE(WaitUntil([&] { return ShownButtons(toolbar) == expected; }));
  // Back, dragged to the far end, goes last.
  ASSERT_NO_FATAL_FAILURE(DragItem(toolbar, ID_WEB_BACK, toolbar.get_allocated_width() - 2, y,
                                   GDK_MOD1_MASK));
  std::erase(expected, ID_WEB_BACK);
  expected.push_back(ID_WEB_BACK);
  EXPECT_TRUE(WaitUntil([&] { return ShownButtons(toolbar) == expected; }));
  // Print, let go below the toolbar, leaves it.
  ASSERT_NO_FATAL_FAILURE(
      DragItem(toolbar, ID_WEB_PRINT, x, toolbar.get_allocated_height() + 40, GDK_MOD1_MASK));
  std::erase(expected, ID_WEB_PRINT);
  EXPECT_TRUE(WaitUntil([&] { return ShownButtons(toolbar) == expected; }));
  EXPECT_TRUE(spy.commands.empty()) << "a drag ran command " << spy.commands.front();
  EXPECT_EQ(Frame().ToolbarButtons(kWebToolbarIndex), expected);

  // Without Alt the same gesture is a click: the button runs its command and stays.
  ASSERT_NO_FATAL_FAILURE(MiddleOf(toolbar, ID_VIEW_SIDE_BAR, x, y));
  ASSERT_NO_FATAL_FAILURE(DragItem(toolbar, ID_VIEW_SIDE_BAR, x, y, GdkModifierType(0)));
  EXPECT_TRUE(WaitUntil([&] { return !spy.commands.empty(); }));
  EXPECT_EQ(spy.commands, std::vector<unsigned>{ID_VIEW_SIDE_BAR});
  EXPECT_EQ(ShownButtons(toolbar), expected);
}

// Where the desktop keeps Alt+drag for moving windows, the Customize sheet's customize mode lets
// a drag without Alt move the buttons; a button that is greyed meanwhile moves too.
TEST_F(CustomizeToolbarsTest, InCustomizeModeAPlainDragMovesAButtonOrTakesItOff) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  Gtk::Toolbar& toolbar = WebToolbar();
  ASSERT_TRUE(WaitUntil([&] { return toolbar.get_mapped() && toolbar.get_allocated_width() > 1; }));
  std::vector<unsigned> expected = DefaultWebToolbarButtons(128);
  CQV_CustomizeSheet* opened_sheet = OpenSheet();
  ASSERT_NE(opened_sheet, nullptr);
  CQV_CustomizeSheet& sheet = *opened_sheet;
  sheet.Pages().set_current_page(1);
  CommandSpy spy(&Frame());
  Gtk::ToolItem* home = ToolItemOf(toolbar, ID_WEB_HOME);
  ASSERT_TRUE(home && WaitUntil([&] { return !home->is_sensitive(); })) << "Home is not greyed";

  // Home onto Stop, Page-Tabs (still offered) to the far end, Print off the toolbar.
  double x = 0, y = 0;
  ASSERT_NO_FATAL_FAILURE(MiddleOf(toolbar, ID_WEB_STOP, x, y));
  ASSERT_NO_FATAL_FAILURE(DragItem(toolbar, ID_WEB_HOME, x - 2, y, GdkModifierType(0)));
  std::erase(expected, ID_WEB_HOME);
  expected.insert(std::find(expected.begin(), expected.end(), ID_WEB_STOP), ID_WEB_HOME);
  EXPECT_TRUE(WaitUntil([&] { return ShownButtons(toolbar) == expected; }));
  ASSERT_NO_FATAL_FAILURE(DragItem(toolbar, ID_PAGETABS_SHOW, toolbar.get_allocated_width() - 2, y,
                                   GdkModifierType(0)));
  std::erase(expected, ID_PAGETABS_SHOW);
  expected.push_back(ID_PAGETABS_SHOW);
  EXPECT_TRUE(WaitUntil([&] { return ShownButtons(toolbar) == expected; }));
  ASSERT_NO_FATAL_FAILURE(
      DragItem(toolbar, ID_WEB_PRINT, x, toolbar.get_allocated_height() + 40, GdkModifierType(0)));
  std::erase(expected, ID_WEB_PRINT);
  EXPECT_TRUE(WaitUntil([&] { return ShownButtons(toolbar) == expected; }));
  EXPECT_EQ(ListedButtons(sheet), expected) << "the sheet shows what the drags did";
  EXPECT_TRUE(spy.commands.empty()) << "a drag ran command " << spy.commands.front();

  // Out of customize mode a plain press is a click again: Page-Tabs runs and stays.
  Frame().CloseCustomizeSheet();
  ASSERT_NO_FATAL_FAILURE(MiddleOf(toolbar, ID_PAGETABS_SHOW, x, y));
  ASSERT_NO_FATAL_FAILURE(DragItem(toolbar, ID_PAGETABS_SHOW, x, y, GdkModifierType(0)));
  EXPECT_TRUE(WaitUntil([&] { return !spy.commands.empty(); }));
  EXPECT_EQ(spy.commands, std::vector<unsigned>{ID_PAGETABS_SHOW});
  EXPECT_EQ(ShownButtons(toolbar), expected);
}

// ---------------------------------------------------------------------------------------------
// Between runs

TEST_F(CustomizeToolbarsTest, TheLayoutComesBackAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartWith());
  CQV_CustomizeSheet* opened_sheet = OpenSheet();
  ASSERT_NE(opened_sheet, nullptr);
  CQV_CustomizeSheet& sheet = *opened_sheet;
  sheet.Pages().set_current_page(1);
  ASSERT_NO_FATAL_FAILURE(ChooseButtonRow(sheet, 0));
  ASSERT_TRUE(Click(sheet.RemoveButton()));
  for (const auto& [name, id] : {std::pair<std::string, unsigned>{"Shown", ID_LIBRARY_OPEN},
                                 {"Hidden", ID_WEB_FAVORITES_BUTTON}}) {
    sheet.Pages().set_current_page(0);
    ASSERT_NO_FATAL_FAILURE(MakeUserToolbar(sheet, name));
    sheet.Pages().set_current_page(1);
    ASSERT_NO_FATAL_FAILURE(ChooseCommand(sheet, id));
    ASSERT_TRUE(Click(sheet.AddButton()));
  }
  PictureOf(sheet, "customize-sheet-commands");
  sheet.Pages().set_current_page(0);
  PictureOf(sheet, "customize-sheet-toolbars");
  Frame().CloseCustomizeSheet();
  Dispatch(ID_USER_TOOLBAR_FIRST + 1, kCommandFromMenu);
  ASSERT_FALSE(Frame().IsControlBarVisible(kUserToolbarBarFirst + 1));
  const ToolbarLayout before = Frame().GetToolbarLayout();
  std::vector<unsigned> web = DefaultWebToolbarButtons(128);
  web.erase(web.begin());
  ASSERT_EQ(ShownButtons(WebToolbar()), web);

  Snapshot("customized-before-restart");
  ASSERT_NO_FATAL_FAILURE(Restart());
  Snapshot("customized-after-restart");
  EXPECT_EQ(Frame().GetToolbarLayout(), before);
  EXPECT_EQ(ShownButtons(WebToolbar()), web);
  Gtk::Toolbar* shown = Frame().GetUserToolbar(0);
  Gtk::Toolbar* hidden = Frame().GetUserToolbar(1);
  ASSERT_TRUE(shown && hidden);
  EXPECT_EQ(ShownButtons(*shown), std::vector<unsigned>{ID_LIBRARY_OPEN});
  EXPECT_EQ(ShownButtons(*hidden), std::vector<unsigned>{ID_WEB_FAVORITES_BUTTON});
  EXPECT_TRUE(shown->get_visible());
  EXPECT_FALSE(hidden->get_visible());
  const ShownItem item = ToolbarsMenuItem(ID_USER_TOOLBAR_FIRST + 1);
  EXPECT_TRUE(item.present && !item.checked);
  EXPECT_EQ(item.label, "Hidden");
  // The buttons made at the start are moved by Alt+drag as well.
  ASSERT_TRUE(WaitUntil([&] { return shown->get_allocated_width() > 1; }));
  double x = 0, y = 0;
  ASSERT_NO_FATAL_FAILURE(MiddleOf(*shown, ID_LIBRARY_OPEN, x, y));
  ASSERT_NO_FATAL_FAILURE(DragItem(*shown, ID_LIBRARY_OPEN, x, -30, GDK_MOD1_MASK));
  EXPECT_TRUE(WaitUntil([&] { return shown->get_n_items() == 0; }));
}

TEST_F(CustomizeToolbarsTest, ADamagedStoredLayoutLeavesTheDefaultToolbars) {
  // More buttons than the bytes hold, and a user toolbar index given twice.
  const std::vector<std::uint8_t> damaged =
      Join({{1, 0, 3, 2}, Text("Kept"), Buttons({ID_WEB_HOME}), {2}, Text("Twice"),
            Buttons({ID_WEB_STOP}), {5}, Text("Lost"), {0xFF, 0x7F, 1, 2}});
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kBarStateKey), ERROR_SUCCESS);
  ASSERT_EQ(key.SetValue("Toolbars", REG_BINARY,
                         std::string_view(reinterpret_cast<const char*>(damaged.data()),
                                          damaged.size())),
            ERROR_SUCCESS);
  key.Close();
  ASSERT_NO_FATAL_FAILURE(StartWith());
  EXPECT_EQ(ShownButtons(WebToolbar()), DefaultWebToolbarButtons(128));
  ASSERT_EQ(Frame().GetToolbarLayout().userToolbars.size(), 1u);
  Gtk::Toolbar* kept = Frame().GetUserToolbar(2);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(ShownButtons(*kept), std::vector<unsigned>{ID_WEB_HOME});
  EXPECT_EQ(Frame().GetUserToolbar(5), nullptr);
}

}  // namespace
}  // namespace brenvo_test
