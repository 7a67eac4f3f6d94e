// The main menu's and the main accelerator table's data: a mnemonic opens one item of its menu
// only, and every key of the table is one the toolkit accepts and sends one command.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "res/command_ids.h"
#include "res/menus.h"

namespace brenvo_test {
namespace {

// The mnemonic of a label in the '&' convention, lower-cased; 0 for none.
char Mnemonic(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    return p[1] ? static_cast<char>(g_ascii_tolower(p[1])) : 0;
  }
  return 0;
}

TEST(MenuResourcesTest, MnemonicsAreUniqueWithinEachMenu) {
  // The entries of one menu are those of one depth between two entries of a smaller depth.
  struct Open {
    int depth;
    std::string title;
    std::map<char, std::string> taken;
  };
  std::vector<Open> stack{{0, "menu bar", {}}};
  int checked = 0;
  for (const MenuEntry& entry : MainMenuEntries()) {
    while (stack.size() > 1 && stack.back().depth > entry.depth) stack.pop_back();
    if (!entry.text) continue;  // a separator
    Open& menu = stack.back();
    if (const char key = Mnemonic(entry.text)) {
      auto [at, added] = menu.taken.emplace(key, entry.text);
      EXPECT_TRUE(added) << "'" << key << "' in " << menu.title << ": " << at->second << " and "
                         << entry.text;
      ++checked;
    }
    if (entry.id == 0) stack.push_back({entry.depth + 1, entry.text, {}});
  }
  EXPECT_GT(checked, 100);
}

TEST(MenuResourcesTest, EveryKeyIsValidAndSendsOneCommand) {
  std::set<std::pair<unsigned, unsigned>> keys;
  for (const AccelEntry& entry : MainAcceleratorEntries()) {
    GdkModifierType mods = GdkModifierType(0);
    if (entry.modifiers & kAccelCtrl) mods = GdkModifierType(mods | GDK_CONTROL_MASK);
    if (entry.modifiers & kAccelShift) mods = GdkModifierType(mods | GDK_SHIFT_MASK);
    if (entry.modifiers & kAccelAlt) mods = GdkModifierType(mods | GDK_MOD1_MASK);
    const unsigned key = gdk_keyval_to_lower(entry.key);
    // The toolkit's accelerators cannot carry Tab; the main window sends those keys itself.
    if (key != GDK_KEY_Tab && key != GDK_KEY_ISO_Left_Tab) {
      EXPECT_TRUE(gtk_accelerator_valid(key, mods)) << gtk_accelerator_name(key, mods);
    }
    EXPECT_TRUE(keys.insert({key, mods}).second) << "twice: " << gtk_accelerator_name(key, mods);
  }
  // The keys users of other browsers expect.
  auto command_of = [](unsigned key, unsigned modifiers) -> unsigned {
    for (const AccelEntry& entry : MainAcceleratorEntries())
      if (entry.key == key && entry.modifiers == modifiers) return entry.id;
    return 0;
  };
  EXPECT_EQ(command_of(GDK_KEY_F5, 0), ID_WEB_REFRESH);
  EXPECT_EQ(command_of('R', kAccelCtrl), ID_WEB_REFRESH);
  EXPECT_EQ(command_of(GDK_KEY_Escape, 0), ID_WEB_STOP);
  EXPECT_EQ(command_of(GDK_KEY_Tab, kAccelCtrl), ID_PAGETAB_NEXT);
  EXPECT_EQ(command_of(GDK_KEY_ISO_Left_Tab, kAccelCtrl | kAccelShift), ID_PAGETAB_PREVIOUS);
  EXPECT_EQ(command_of(GDK_KEY_plus, kAccelCtrl), ID_WEB_ZOOM_IN);
  EXPECT_EQ(command_of(GDK_KEY_minus, kAccelCtrl), ID_WEB_ZOOM_OUT);
  EXPECT_EQ(command_of(GDK_KEY_0, kAccelCtrl), ID_WEB_ZOOM_100);
}

}  // namespace
}  // namespace brenvo_test
