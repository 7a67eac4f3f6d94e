// Menus and accelerators built from the resource tables: their structure, the commands they
// send, the run-time menus filled as they open, and the main window's key tables.
#include "platform/command_bars.h"

#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/window.h>

#include <map>
#include <set>

#include "platform/commands.h"
#include "res/command_ids.h"
#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

// Stands as the head of the command chain for its lifetime and records each command with its
// source. OnUpdateCommandUI enables every id not in `disabled`, which lets a test turn a command
// off. The destructor clears the head, so the chain does not keep this object after it is gone.
class CommandRecorder : public CommandTarget {
 public:
  CommandRecorder() { SetCommandChainHead(this); }
  ~CommandRecorder() override { SetCommandChainHead(nullptr); }
  bool OnCommand(unsigned id, int source) override {
    sent.push_back({id, source});
    return true;
  }
  bool OnUpdateCommandUI(CCmdUI& ui) override {
    ui.Enable(disabled.count(ui.m_nID) == 0);
    return true;
  }
  std::vector<std::pair<unsigned, int>> sent;
  std::set<unsigned> disabled;
};

// Depth 0 is a menu title, 1 an item in it, and 2 an item in the submenu above it. Id 0 with null
// text is a separator, and a trailing true makes a check item. The File menu thus holds three
// children: Open, a separator and Recent, whose submenu is the run-time menu marked by the
// placeholder id.
constexpr MenuEntry kEntries[] = {
    {0, 0, "&File"},
    {1, 100, "&Open"},
    {1, 0, nullptr},
    {1, 0, "&Recent"},
    {2, ID_RECENT_LIBRARIES_PLACEHOLDER, "Recent"},
    {0, 0, "&Help"},
    {1, 101, "&About", true},
};
// Ctrl+O sends command 100.
constexpr AccelEntry kAccelerators[] = {{'O', kAccelCtrl, 100}};

TEST(CommandBars, MenuBarFollowsItsEntries) {
  BRENVO_REQUIRE_DISPLAY();
  std::vector<unsigned> filled;
  CommandMenuHooks hooks;
  // The hook empties the placeholder menu before it adds an item, so each fill leaves one item
  // however often it runs.
  hooks.fill = [&](Gtk::Menu& menu, unsigned placeholder) {
    filled.push_back(placeholder);
    ClearMenu(menu);
    AppendCommandItem(menu, ID_RECENT_LIBRARY_FIRST, "&1 a");
    return true;
  };
  CCommandMenuBar bar(kEntries, kAccelerators, hooks);
  std::vector<Gtk::Widget*> titles = bar.get_children();
  ASSERT_EQ(titles.size(), 2u);
  // The '&' mnemonic mark becomes GTK's '_'.
  EXPECT_EQ(static_cast<Gtk::MenuItem*>(titles[0])->get_label(), "_File");
  Gtk::Menu* file = static_cast<Gtk::MenuItem*>(titles[0])->get_submenu();
  ASSERT_NE(file, nullptr);
  // The menus under the titles are made from the first idle moment on, one at each turn of the
  // main loop, so that the loop answers the display between two of them.
  EXPECT_TRUE(file->get_children().empty());
  Gtk::Menu* help = static_cast<Gtk::MenuItem*>(titles[1])->get_submenu();
  // The File menu is built first. Right after it, Help is still empty, and only a further drain of
  // the main loop builds it.
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return !file->get_children().empty(); }));
  EXPECT_TRUE(help->get_children().empty());
  brenvo_test::DrainEvents();
  EXPECT_FALSE(help->get_children().empty());
  EXPECT_EQ(file->get_children().size(), 3u);
  // The About entry, marked true, becomes a check item, while Open is a plain item.
  EXPECT_NE(dynamic_cast<Gtk::CheckMenuItem*>(bar.FindItem(101)), nullptr);
  EXPECT_EQ(dynamic_cast<Gtk::CheckMenuItem*>(bar.FindItem(100)), nullptr);

  Gtk::Menu* recent = bar.FindPlaceholderMenu(ID_RECENT_LIBRARIES_PLACEHOLDER);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(MenuPlaceholder(*recent), ID_RECENT_LIBRARIES_PLACEHOLDER);
  EXPECT_EQ(bar.FindPlaceholderMenu(ID_TOOLBARS_MENU_PLACEHOLDER), nullptr);
  // The menu is filled each time it opens.
  recent->show();
  recent->hide();
  EXPECT_TRUE(bar.RefillPlaceholderMenu(ID_RECENT_LIBRARIES_PLACEHOLDER));
  EXPECT_EQ(filled, (std::vector<unsigned>{ID_RECENT_LIBRARIES_PLACEHOLDER,
                                           ID_RECENT_LIBRARIES_PLACEHOLDER}));
  ASSERT_EQ(recent->get_children().size(), 1u);
  EXPECT_EQ(MenuItemCommand(*static_cast<Gtk::MenuItem*>(recent->get_children()[0])),
            ID_RECENT_LIBRARY_FIRST);
}

// A bar that makes its menus when opened makes none while it is on the screen unopened, makes
// the one a click opens, and makes them all when an item is looked for.
TEST(CommandBars, MenusOfABarMadeWhenOpenedWaitForTheUser) {
  BRENVO_REQUIRE_DISPLAY();
  // Counts the titles whose menu already has items.
  auto menus_made = [](CCommandMenuBar& bar) {
    std::size_t made = 0;
    for (Gtk::Widget* title : bar.get_children()) {
      Gtk::Menu* menu = static_cast<Gtk::MenuItem*>(title)->get_submenu();
      if (menu && !menu->get_children().empty()) ++made;
    }
    return made;
  };
  {
    Gtk::Window window;
    CCommandMenuBar bar(kEntries, kAccelerators, {}, MenuBuild::kWhenOpened);
    window.add(bar);
    window.show();
    // Even after the bar is mapped and pending events are handled, no menu is built.
    EXPECT_TRUE(brenvo_test::WaitUntil([&] { return bar.get_mapped(); }));
    brenvo_test::DrainEvents();
    EXPECT_EQ(menus_made(bar), 0u);
    // The first menu opened shows its items, laid out for them.
    auto* title = static_cast<Gtk::MenuItem*>(bar.get_children().front());
    Gtk::Menu* menu = title->get_submenu();
    ASSERT_TRUE(brenvo_test::OpenUntilShown(
        [&] { brenvo_test::PressMenuTitle(*title); },
        [&] { return menu->get_mapped(); }));
    EXPECT_EQ(menus_made(bar), 1u);
    EXPECT_FALSE(menu->get_children().empty());
    // The allocated height must reach the requested minimum, which shows that the menu was laid
    // out with its new items.
    int minimum = 0, natural = 0;
    menu->get_preferred_height(minimum, natural);
    EXPECT_GT(minimum, 0);
    EXPECT_TRUE(brenvo_test::WaitUntil([&] { return menu->get_allocated_height() >= minimum; }))
        << menu->get_allocated_height() << " < " << minimum;
    // Closes the open menu and detaches the bar from the window before both leave scope.
    bar.deactivate();
    window.remove();
  }
  {
    CCommandMenuBar bar(kEntries, kAccelerators, {}, MenuBuild::kWhenOpened);
    brenvo_test::DrainEvents();
    EXPECT_EQ(menus_made(bar), 0u);
    // Looking up an item builds every menu of the bar, here both of them.
    EXPECT_NE(bar.FindItem(101), nullptr);
    EXPECT_EQ(menus_made(bar), 2u);
  }
}

TEST(CommandBars, ItemsSendTheirCommandFromAMenuAndPromptWhenSelected) {
  BRENVO_REQUIRE_DISPLAY();
  CommandRecorder chain;
  std::vector<unsigned> prompts;
  CommandMenuHooks hooks;
  hooks.prompt = [&](unsigned id) { prompts.push_back(id); };
  CCommandMenuBar bar(kEntries, {}, hooks);
  Gtk::MenuItem* open = bar.FindItem(100);
  ASSERT_NE(open, nullptr);
  Gtk::Widget* file = open->get_parent();
  file->show();
  // Selecting the item calls the prompt hook with its id, and hiding the menu afterwards calls it
  // with kIdleMessageId.
  open->select();
  open->activate();
  // Activation goes through the command chain to the recorder, marked as coming from a menu.
  EXPECT_EQ(chain.sent, (std::vector<std::pair<unsigned, int>>{{100, kCommandFromMenu}}));
  file->hide();
  EXPECT_EQ(prompts, (std::vector<unsigned>{100, kIdleMessageId}));
}

TEST(CommandBars, AcceleratorsSendKeyCommandsOnlyWhileEnabled) {
  BRENVO_REQUIRE_DISPLAY();
  CommandRecorder chain;
  Gtk::Window window;
  window.add_accel_group(BuildAcceleratorGroup(kAccelerators));
  // The group handles Ctrl+O, and the command reaches the chain marked as coming from an
  // accelerator.
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window.gobj()), GDK_KEY_o, GDK_CONTROL_MASK));
  EXPECT_EQ(chain.sent, (std::vector<std::pair<unsigned, int>>{{100, kCommandFromAccelerator}}));
  // With 100 disabled through OnUpdateCommandUI, the same keys send nothing more.
  chain.disabled.insert(100);
  gtk_accel_groups_activate(G_OBJECT(window.gobj()), GDK_KEY_o, GDK_CONTROL_MASK);
  EXPECT_EQ(chain.sent.size(), 1u);
  // A key with no entry is not handled at all.
  EXPECT_FALSE(gtk_accel_groups_activate(G_OBJECT(window.gobj()), GDK_KEY_p, GDK_CONTROL_MASK));
}

TEST(CommandBars, FindAcceleratorMatchesKeyAndModifiersExactly) {
  struct Case {
    unsigned keyval, state, id;
  };
  // Letters match in either case, and an extra Shift or Ctrl gives no match. Num Lock
  // (GDK_MOD2_MASK) is ignored. A result of 0 means no command.
  const Case cases[] = {
      {GDK_KEY_F5, 0, ID_WEB_REFRESH},
      {GDK_KEY_c, GDK_CONTROL_MASK, ID_WEB_COPY},
      {GDK_KEY_C, GDK_CONTROL_MASK, ID_WEB_COPY},
      {GDK_KEY_c, GDK_CONTROL_MASK | GDK_SHIFT_MASK, 0},
      {GDK_KEY_Left, GDK_MOD1_MASK, ID_WEB_BACK},
      {GDK_KEY_Left, 0, 0},
      {GDK_KEY_F5, GDK_CONTROL_MASK | GDK_MOD2_MASK, 0},
      {GDK_KEY_F5, GDK_MOD2_MASK, ID_WEB_REFRESH},  // Num Lock does not count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindAccelerator(MainAcceleratorEntries(), c.keyval, c.state), c.id)
        << std::hex << c.keyval << " " << c.state;
  }
}

// No key may send two commands: the accelerator table leaves alone every key the desktop's
// own key table takes, and holds each key only once.
TEST(CommandBars, MainAcceleratorsClashWithNothing) {
  // Key and modifier pairs seen so far; inserting the same pair a second time fails.
  std::set<std::pair<unsigned, unsigned>> seen;
  const std::set<std::pair<unsigned, unsigned>> desktop_keys = {{'L', kAccelCtrl},
                                                                {'N', kAccelCtrl},
                                                                {'O', kAccelCtrl},
                                                                {'S', kAccelCtrl},
                                                                {'W', kAccelCtrl},
                                                                {'A', kAccelCtrl | kAccelShift},
                                                                {'D', kAccelCtrl | kAccelShift},
                                                                {'F', kAccelCtrl | kAccelShift},
                                                                {'H', kAccelCtrl | kAccelShift},
                                                                {'P', kAccelCtrl | kAccelShift},
                                                                {'S', kAccelCtrl | kAccelShift},
                                                                {'T', kAccelCtrl | kAccelShift}};
  for (const AccelEntry& entry : MainAcceleratorEntries()) {
    const std::pair<unsigned, unsigned> key{entry.key, entry.modifiers};
    EXPECT_TRUE(seen.insert(key).second) << "twice: " << entry.key;
    EXPECT_EQ(desktop_keys.count(key), 0u) << "the desktop's: " << entry.key;
    // These two keys are refused with any modifiers, not only in the pairs listed above.
    EXPECT_NE(entry.key, 0xFFC1u) << "F4 is the desktop's";
    EXPECT_NE(entry.key, 0xFFC8u) << "F11 is the desktop's";
  }
}

TEST(CommandBars, MainMenuHoldsEachCommandOnceAndEveryRunTimeMenu) {
  BRENVO_REQUIRE_DISPLAY();
  std::map<unsigned, int> count;
  // Titles and separators have id 0 and are not counted.
  for (const MenuEntry& entry : MainMenuEntries()) {
    if (entry.id) ++count[entry.id];
  }
  for (const auto& [id, n] : count) EXPECT_EQ(n, 1) << id;
  CCommandMenuBar bar(MainMenuEntries(), MainAcceleratorEntries(), {});
  // Every run-time menu that the program fills must have its placeholder in the main menu.
  for (unsigned placeholder :
       {ID_RECENT_LIBRARIES_PLACEHOLDER, ID_TOOLBARS_MENU_PLACEHOLDER, ID_ENCODING_MENU_PLACEHOLDER,
        ID_BACK_HISTORY_PLACEHOLDER, ID_FORWARD_HISTORY_PLACEHOLDER, ID_CABINETS_MENU_PLACEHOLDER,
        ID_PAGETABS_MENU_PLACEHOLDER, ID_WEB_FAVORITES_PLACEHOLDER}) {
    EXPECT_NE(bar.FindPlaceholderMenu(placeholder), nullptr) << placeholder;
  }
  // A sample of fixed commands must be reachable as items of the built bar.
  for (unsigned id : {ID_LIBRARY_OPEN, ID_LIBRARY_CLOSE, ID_APP_EXIT, ID_APP_ABOUT, ID_SETTINGS,
                      ID_VIEW_FULL_SCREEN}) {
    EXPECT_NE(bar.FindItem(id), nullptr) << id;
  }
}

}  // namespace
