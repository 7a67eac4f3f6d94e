#include "platform/commands.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/main.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::WaitUntil;

// A command chain of one link that records what reaches it and answers from a table.
class FakeChain : public CommandTarget {
 public:
  bool OnCommand(unsigned id, int source) override {
    commands.emplace_back(id, source);
    if (auto action = actions.find(id); action != actions.end()) {
      action->second();
      return true;
    }
    return false;
  }
  bool OnUpdateCommandUI(CCmdUI& ui) override {
    items[ui.m_nID] = {ui.item(), ui.ItemIsCheckBox(), ui.ItemChecked(), ui.ItemEnabled()};
    auto state = states.find(ui.m_nID);
    if (state == states.end()) {
      return false;
    }
    state->second(ui);
    return true;
  }

  struct ItemSeen {
    CCmdUI::Item item;
    bool check_box;
    bool checked;
    bool enabled;
  };
  std::vector<std::pair<unsigned, int>> commands;
  std::map<unsigned, std::function<void()>> actions;
  std::map<unsigned, std::function<void(CCmdUI&)>> states;
  std::map<unsigned, ItemSeen> items;
};

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();
    SetCommandChainHead(&chain_);
  }
  void TearDown() override {
    SetCommandChainHead(nullptr);
    brenvo_test::DrainEvents();
  }
  FakeChain chain_;
};

TEST_F(CommandsTest, DispatchHandsIdAndSourceToTheHeadAndReportsWhetherItWasTaken) {
  chain_.actions[32768] = [] {};
  struct Case {
    unsigned id;
    int source;
    unsigned expected_id;
    bool expected_taken;
  };
  const Case cases[] = {
      {32768, kCommandFromMenu, 32768, true},
      {32768, kCommandFromAccelerator, 32768, true},
      {34654, kCommandFromMenu, 34654, false},
      {0x18000, 5, 0x8000, true},  // Only the low 16 bits are the id.
  };
  for (const Case& c : cases) {
    chain_.commands.clear();
    EXPECT_EQ(Dispatch(c.id, c.source), c.expected_taken) << c.id;
    ASSERT_EQ(chain_.commands.size(), 1u);
    EXPECT_EQ(chain_.commands[0], std::make_pair(c.expected_id, c.source));
  }
  EXPECT_FALSE(ReachesCommandChain(2));
  EXPECT_TRUE(ReachesCommandChain(kCommandFromAccelerator));

  SetCommandChainHead(nullptr);
  chain_.commands.clear();
  EXPECT_FALSE(Dispatch(32768, kCommandFromMenu));
  EXPECT_TRUE(chain_.commands.empty());
}

TEST_F(CommandsTest, CommandIsEnabledUnlessTheChainDisablesIt) {
  chain_.states[100] = [](CCmdUI& ui) { ui.Enable(false); };
  chain_.states[101] = [](CCmdUI& ui) { ui.SetCheck(1); };  // Answers, but leaves enabling.
  EXPECT_FALSE(IsCommandEnabled(100));
  EXPECT_TRUE(IsCommandEnabled(101));
  EXPECT_TRUE(IsCommandEnabled(102));
  SetCommandChainHead(nullptr);
  EXPECT_TRUE(IsCommandEnabled(100));
}

// A window with the kinds of widgets that get bound: toolbar buttons, a push button and menu
// items in a menu bar.
struct BoundWindow {
  BoundWindow() {
    toolbar.append(back);
    toolbar.append(side_bar);
    box.pack_start(menu_bar, Gtk::PACK_SHRINK);
    box.pack_start(toolbar, Gtk::PACK_SHRINK);
    box.pack_start(button, Gtk::PACK_SHRINK);
    menu_bar.append(full_screen);
    menu_bar.append(plain);
    window.add(box);
    back.set_label("Back");
    BindCommand(back, 34711);
    BindCommand(side_bar, 32841);
    BindCommand(button, 32809);
    BindCommand(full_screen, 32817);
    BindCommand(plain, 32830);
  }
  void Show() {
    window.show_all();
    EXPECT_TRUE(WaitUntil([this] { return plain.get_mapped() && back.get_mapped(); }))
        << "the window never showed its bars";
  }

  Gtk::Window window;
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
  Gtk::MenuBar menu_bar;
  Gtk::Toolbar toolbar;
  Gtk::ToolButton back;
  Gtk::ToggleToolButton side_bar;
  Gtk::Button button{"Go"};
  Gtk::CheckMenuItem full_screen{"Full Screen"};
  Gtk::MenuItem plain{"Status bar"};
};

TEST_F(CommandsTest, BoundWidgetsTakeTheChainsStatesWithoutRunningCommands) {
  BRENVO_REQUIRE_DISPLAY();
  chain_.states[34711] = [](CCmdUI& ui) {
    ui.Enable(false);
    ui.SetText("&Back to the page");
  };
  chain_.states[32841] = [](CCmdUI& ui) { ui.SetCheck(1); };
  chain_.states[32809] = [](CCmdUI& ui) { ui.Enable(false); };
  chain_.states[32817] = [](CCmdUI& ui) { ui.SetRadio(true); };
  BoundWindow w;
  w.Show();

  EXPECT_FALSE(w.back.get_sensitive());
  EXPECT_EQ(w.back.get_label(), "_Back to the page");
  EXPECT_TRUE(w.side_bar.get_active());
  EXPECT_FALSE(w.button.get_sensitive());
  EXPECT_TRUE(w.full_screen.get_active());
  EXPECT_TRUE(w.full_screen.get_draw_as_radio());
  EXPECT_TRUE(w.plain.get_sensitive());  // Unanswered: left as it was.
  // Checking a toggle button or a check item must not look like a click.
  EXPECT_TRUE(chain_.commands.empty());

  // The request tells the handler what it is for.
  EXPECT_EQ(chain_.items[32841].item, CCmdUI::Item::kToolbarButton);
  EXPECT_TRUE(chain_.items[32841].check_box);
  EXPECT_EQ(chain_.items[34711].item, CCmdUI::Item::kToolbarButton);
  EXPECT_FALSE(chain_.items[34711].check_box);
  EXPECT_EQ(chain_.items[32817].item, CCmdUI::Item::kMenuItem);
  EXPECT_EQ(chain_.items[32809].item, CCmdUI::Item::kButton);

  // A command that changes states: the idle pass after it brings the toolbar up to date.
  bool can_go_back = false;
  chain_.states[34711] = [&](CCmdUI& ui) { ui.Enable(can_go_back); };
  chain_.actions[34714] = [&] { can_go_back = true; };
  EXPECT_TRUE(Dispatch(34714, kCommandFromAccelerator));
  ASSERT_TRUE(WaitUntil([&] { return w.back.get_sensitive(); }));
  EXPECT_EQ(chain_.items[34711].enabled, false);  // It knew the state it was changing.
}

TEST_F(CommandsTest, ActivatingABoundWidgetDispatchesItsCommandAsAMenuCommand) {
  BRENVO_REQUIRE_DISPLAY();
  BoundWindow w;
  w.Show();
  chain_.commands.clear();
  g_signal_emit_by_name(w.back.gobj(), "clicked");
  w.button.clicked();
  w.plain.activate();
  BindCommand(w.plain, 32832);  // Binding again changes the id.
  w.plain.activate();
  EXPECT_EQ(chain_.commands, (std::vector<std::pair<unsigned, int>>{
                                 {34711, 0}, {32809, 0}, {32830, 0}, {32832, 0}}));
  EXPECT_EQ(BoundCommand(w.plain), 32832u);
}

// A check item's mark shows a state of the program: choosing the item runs its command once and
// leaves the mark to the chain's answer, and a mark set for a menu being filled runs nothing.
TEST_F(CommandsTest, CheckItemMarksComeOnlyFromAnswers) {
  BRENVO_REQUIRE_DISPLAY();
  BoundWindow w;
  w.Show();
  chain_.commands.clear();
  // No answer: the mark stays as it was, however often the item is chosen.
  ASSERT_FALSE(w.full_screen.get_active());
  w.full_screen.activate();
  EXPECT_FALSE(w.full_screen.get_active());
  w.full_screen.activate();
  EXPECT_FALSE(w.full_screen.get_active());
  EXPECT_EQ(chain_.commands, (std::vector<std::pair<unsigned, int>>{{32817, 0}, {32817, 0}}));

  // A command that changes the state: the mark follows the answer when the item shows again.
  bool full_screen = false;
  chain_.states[32817] = [&](CCmdUI& ui) { ui.SetCheck(full_screen); };
  chain_.actions[32817] = [&] { full_screen = !full_screen; };
  w.full_screen.activate();
  EXPECT_FALSE(w.full_screen.get_active());
  w.menu_bar.hide();
  w.menu_bar.show();
  ASSERT_TRUE(WaitUntil([&] { return w.full_screen.get_mapped(); }));
  EXPECT_TRUE(w.full_screen.get_active());

  chain_.commands.clear();
  SetBoundCheck(w.full_screen, 0);
  EXPECT_FALSE(w.full_screen.get_active());
  SetBoundCheck(w.full_screen, 1);
  EXPECT_TRUE(w.full_screen.get_active());
  EXPECT_TRUE(chain_.commands.empty());
}

TEST_F(CommandsTest, MenuItemsAreBroughtUpToDateEachTimeTheyShow) {
  BRENVO_REQUIRE_DISPLAY();
  bool status_bar_shown = false;
  chain_.states[32830] = [&](CCmdUI& ui) { ui.Enable(status_bar_shown); };
  BoundWindow w;
  w.Show();
  EXPECT_FALSE(w.plain.get_sensitive());

  // Menu items are not part of the idle pass...
  status_bar_shown = true;
  UpdateBoundCommands();
  EXPECT_FALSE(w.plain.get_sensitive());
  // ...but take the current state when they show again.
  w.menu_bar.hide();
  w.menu_bar.show();
  ASSERT_TRUE(WaitUntil([&] { return w.plain.get_mapped(); }));
  EXPECT_TRUE(w.plain.get_sensitive());
}

TEST_F(CommandsTest, RepeatedPassesLeaveUnchangedLabelsAlone) {
  BRENVO_REQUIRE_DISPLAY();
  std::string text = "&Back";
  chain_.states[34711] = [&](CCmdUI& ui) { ui.SetText(text); };
  chain_.states[32809] = [&](CCmdUI& ui) { ui.SetText(text); };
  BoundWindow w;
  w.Show();
  int tool_changes = 0;
  int button_changes = 0;
  w.back.property_label().signal_changed().connect([&] { ++tool_changes; });
  w.button.property_label().signal_changed().connect([&] { ++button_changes; });
  for (int i = 0; i < 3; ++i) {
    UpdateBoundCommands();
  }
  EXPECT_EQ(tool_changes, 0);  // A new label would rebuild the button at every idle moment.
  EXPECT_EQ(button_changes, 0);
  text = "&Forward";
  UpdateBoundCommands();
  UpdateBoundCommands();
  EXPECT_EQ(tool_changes, 1);
  EXPECT_EQ(w.back.get_label(), "_Forward");
  EXPECT_EQ(button_changes, 1);
}

TEST_F(CommandsTest, BindingEndsWithItsWidget) {
  BRENVO_REQUIRE_DISPLAY();
  int asked = 0;
  chain_.states[32809] = [&](CCmdUI&) { ++asked; };
  {
    Gtk::Window window;
    Gtk::Button button("Go");
    window.add(button);
    BindCommand(button, 32809);
    window.show_all();
    ASSERT_TRUE(WaitUntil([&] { return button.get_mapped(); }));
  }
  asked = 0;
  UpdateBoundCommands();
  EXPECT_EQ(asked, 0);
}

}  // namespace
