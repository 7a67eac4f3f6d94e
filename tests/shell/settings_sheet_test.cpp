// The settings sheet in the running program: opened from the menu, it reads every setting from
// its owner, applies only the pages the user changed, keeps every number it hands on within
// its range however OK is pressed, refuses a number it cannot read, and reopens each category
// on the page last shown in it.
#include "shell/settings_sheet.h"

#include <glib/gstdio.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cabinet/web_options.h"
#include "main_road_fixture.h"
#include "platform/command_bars.h"
#include "engine/web_browser.h"
#include "res/command_ids.h"
#include "platform/associations.h"
#include "shell/default_browser_dialog.h"
#include "shell/settings_host.h"
#include "settings_sheet_driver.h"
#include "shell/settings_pages.h"
#include "support/own_process.h"
#include "support/tool_run.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

// The page of button `button` in category `category`, as the page type T.
template <typename T>
T& PageAt(CXBCGPPropertySheet& sheet, int category, int button) {
  return dynamic_cast<T&>(*sheet.Category(category).pages().at(button));
}

// Opens a page the way the user does: the category's header, then the page's button.
void ShowPage(CXBCGPPropertySheet& sheet, int category, int button) {
  sheet.Category(category).header().clicked();
  Gtk::ToggleButton* toggle = sheet.Category(category).button(button);
  ASSERT_NE(toggle, nullptr);
  if (!toggle->get_active()) toggle->clicked();
}

// Commits a choice of the grid's item `item`, as the grid's drop-down does.
void CommitChoice(CPP_Options& page, int item, const char* choice) {
  g_signal_emit_by_name(page.valueRenderer().gobj(), "edited", CPP_Options::ItemPath(item).c_str(),
                        choice);
}

// Every value the sheet can change, by the name of its owner and field.
using OwnerFields = std::map<std::string, std::string>;

// An option of the record by its member's name, with the index of a new-tab switch.
std::string OptionName(const CQV_WebOptions::StoredField& field) {
  std::string name(field.name);
  if (field.index >= 0) name += "[" + std::to_string(field.index) + "]";
  return name;
}

class SettingsSheetTest : public MainRoadTest {
 protected:
  void StartWith() {
    StartOnLibrary(WriteLibrary("Settings.bvl", RoadLibraryXml(server_, 1, 1, 2)));
  }
  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  CQV_WebOptions& Options() { return *Desktop().GetOptions(); }

  OwnerFields Owners() {
    OwnerFields f;
    const char* key = CQV_SettingsHost::kOptionsKey;
    // Read with the program's defaults, so that a value written as it was read is no change.
    for (auto [name, fallback] : {std::pair{"Open Last Library", 1}, std::pair{"Open Last Page", 0},
                                  std::pair{"Open Home URL", 0}})
      f[std::string("registry ") + name] =
          std::to_string(RegReadDword(HKEY_CURRENT_USER, key, name, fallback));
    f["registry Start Page"] = GetStartPage();
    f["registry Search Page"] = GetSearchPage();
    f["profile Ask Make Default Browser"] =
        std::to_string(GetProfileInt("Settings", "Ask Make Default Browser", 0));
    const CQV_DesktopState& s = Desktop().State();
    f["desktop treeNavigationMode"] = std::to_string(s.treeNavigationMode);
    f["desktop sectionsQueueSize"] = std::to_string(s.sectionsQueueSize);
    f["desktop scriptErrorNotice"] = std::to_string(s.scriptErrorNotice);
    f["desktop newPopupContent"] = std::to_string(s.newPopupContent);
    f["desktop zoomFactor"] = std::to_string(s.zoomFactor);
    f["desktop usePreviousZoom"] = std::to_string(s.usePreviousZoom);
    const CQV_CabinetViewState& v = Controller().ViewState();
    f["controller pageTabsEnabled"] = std::to_string(v.pageTabsEnabled);
    f["controller confirmCloseSection"] = std::to_string(v.confirmCloseSection);
    f["controller confirmCloseDrawerSections"] = std::to_string(v.confirmCloseDrawerSections);
    f["controller confirmCloseCabinetSections"] = std::to_string(v.confirmCloseCabinetSections);
    f["controller confirmSectionList"] = std::to_string(v.confirmSectionList);
    // Every option of the record that a settings page shows, from the record's own list, so
    // that an option added there and missing from the sheet fails the tests below.
    CQV_WebOptions::ForEachStored(
        std::as_const(Options()), [&](const int& value, const CQV_WebOptions::StoredField& field) {
          if (field.onSheet) f["options " + OptionName(field)] = std::to_string(value);
        });
    return f;
  }

  // Closes the program as the user does and starts it again on the same profile. When the
  // start-up question about the default browser is switched on, the user answers it with No,
  // which keeps the switch as it is.
  void Restart() {
    ASSERT_NO_FATAL_FAILURE(CloseAsTheUserDoes());
    auto question = [] { return ShownNamed("default-browser-dialog"); };
    sigc::connection answer =
        CallWhenReady([question] { return question() != nullptr; },
                      [question] { question()->response(CQV_DefaultBrowserDlg::kNo); },
                      "the start-up question did not show");
    StartWith();
    answer.disconnect();
  }

  // The fields whose values differ, as "name: before -> after".
  static std::vector<std::string> Differences(const OwnerFields& before, const OwnerFields& after) {
    std::vector<std::string> changed;
    for (const auto& [name, value] : after) {
      auto it = before.find(name);
      if (it == before.end() || it->second != value)
        changed.push_back(name + ": " + (it == before.end() ? "?" : it->second) + " -> " + value);
    }
    return changed;
  }

  // Opens the settings from the Tools menu; `drive` runs once the sheet is on the screen, from
  // inside its modal run, and must end it. Returns when the sheet has closed.
  void OpenSettings(std::function<void(CXBCGPPropertySheet&)> drive) {
    RunSettingsSheet(Frame(), std::move(drive));
  }

  // Writes `picture` of the sheet into settings-<name>.png when BRENVO_SCREENSHOT_DIR names a
  // folder.
  static void SavePicture(const Glib::RefPtr<Gdk::Pixbuf>& picture, const std::string& name) {
    const char* dir = g_getenv("BRENVO_SCREENSHOT_DIR");
    if (!dir || !*dir || !picture) return;
    g_mkdir_with_parents(dir, 0755);
    picture->save(std::string(dir) + "/settings-" + name + ".png", "png");
  }
};

// One control of one page changed by the user, and the one owner field that must follow.
struct PageChange {
  const char* what;
  int category, button;
  std::function<void(CXBCGPPropertyPage&)> change;
  const char* field;
  const char* value;
};

const PageChange kPageChanges[] = {
    {"Libraries: start without a Library", 0, 0,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_Startup&>(p).startRadios[0]->clicked(); },
     "registry Open Last Library", "0"},
    {"Libraries: home address", 0, 0,
     [](CXBCGPPropertyPage& p) {
       dynamic_cast<CPP_Startup&>(p).startPageEdit->set_text("http://home.example/");
     },
     "registry Start Page", "http://home.example/"},
    {"Libraries: search page", 0, 0,
     [](CXBCGPPropertyPage& p) {
       dynamic_cast<CPP_Startup&>(p).searchPageEdit->set_text("http://find.example/?q=");
     },
     "registry Search Page", "http://find.example/?q="},
    {"Libraries: navigation in the tree", 0, 0,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_Startup&>(p).treeRadios[0]->clicked(); },
     "desktop treeNavigationMode", "0"},
    // A size above the arrows' range is taken as typed.
    {"Queue Size", 0, 1,
     [](CXBCGPPropertyPage& p) {
       dynamic_cast<CPP_SectionsQueue&>(p).queueEdit->entry().set_text("150");
     },
     "desktop sectionsQueueSize", "150"},
    {"Queue Size: far above the arrows", 0, 1,
     [](CXBCGPPropertyPage& p) {
       dynamic_cast<CPP_SectionsQueue&>(p).queueEdit->entry().set_text("5000");
     },
     "desktop sectionsQueueSize", "5000"},
    {"Options: Close Section", 0, 2,
     [](CXBCGPPropertyPage& p) { CommitChoice(dynamic_cast<CPP_Options&>(p), 3, "No"); },
     "controller confirmCloseSection", "0"},
    {"Options: Close Page-Tab", 0, 2,
     [](CXBCGPPropertyPage& p) { CommitChoice(dynamic_cast<CPP_Options&>(p), 0, "No"); },
     "options confirmClosePageTab", "0"},
    {"Default Browser: the start-up question", 1, 0,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_DefaultBrowser&>(p).askCheck->clicked(); },
     "profile Ask Make Default Browser", "1"},
    {"Miscellaneous: script errors", 1, 1,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_Miscellaneous&>(p).scriptCheck->clicked(); },
     "desktop scriptErrorNotice", "1"},
    {"Miscellaneous: new popup content", 1, 1,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_Miscellaneous&>(p).popupList->set_active(1); },
     "desktop newPopupContent", "1"},
    {"Zoom Factor: below the range", 1, 2,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_PageZoom&>(p).zoomEdit->entry().set_text("5"); },
     "desktop zoomFactor", "10"},
    {"Zoom Factor: previous page's zoom", 1, 2,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_PageZoom&>(p).previousCheck->clicked(); },
     "desktop usePreviousZoom", "1"},
    {"Page-Tabs: maximum above the range", 2, 0,
     [](CXBCGPPropertyPage& p) {
       dynamic_cast<CPP_PageTabsSettings&>(p).maxEdit->entry().set_text("1000");
     },
     "options maxPageTabs", "64"},
    {"Page-Tabs: tab text length by the arrows", 2, 0,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_PageTabsSettings&>(p).textEdit->up().clicked(); },
     "options tabTextLength", "17"},
    {"Page-Tabs: icons in tabs", 2, 0,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_PageTabsSettings&>(p).iconsCheck->clicked(); },
     "options showIconsInTabs", "0"},
    {"New Tabs: popups of a web site", 2, 1,
     [](CXBCGPPropertyPage& p) { dynamic_cast<CPP_PageNewTab&>(p).checks[3]->clicked(); },
     "options newTabSwitches[3]", "0"},
    {"Shortcuts: middle click", 2, 2,
     [](CXBCGPPropertyPage& p) {
       dynamic_cast<CPP_PageTabsMouse&>(p).middleList->set_active(CQV_WebOptions::kRefresh);
     },
     "options middleClick", "4"},
};

// For each page: one control changed and applied changes exactly its owner's field; a second
// Apply changes nothing more, and Cancel afterwards takes nothing back.
TEST_F(SettingsSheetTest, ApplyingAPageChangesOnlyItsOwnersField) {
  StartWith();
  for (const PageChange& row : kPageChanges) {
    SCOPED_TRACE(row.what);
    const OwnerFields before = Owners();
    OwnerFields applied, applied_again;
    OpenSettings([&](CXBCGPPropertySheet& sheet) {
      ShowPage(sheet, row.category, row.button);
      CXBCGPPropertyPage* page = sheet.GetActivePage();
      ASSERT_EQ(page, sheet.Category(row.category).pages().at(row.button));
      row.change(*page);
      EXPECT_TRUE(sheet.apply_button().get_sensitive());
      sheet.apply_button().clicked();
      CXBCGPPropertySheet* shown = &sheet;
      CallWhenReady([this, before] { return Owners() != before; },
                    [&, shown, page] {
                      applied = Owners();
                      // Still open, on the same page.
                      EXPECT_EQ(shown->GetActivePage(), page);
                      ASSERT_TRUE(shown->Apply());
                      applied_again = Owners();
                      shown->cancel_button().clicked();
                    },
                    "the page is applied");
    });
    EXPECT_EQ(Differences(before, applied),
              std::vector<std::string>{std::string(row.field) + ": " + before.at(row.field) +
                                       " -> " + row.value});
    EXPECT_EQ(applied_again, applied);
    EXPECT_EQ(Owners(), applied);
  }
}

// One control of the sheet in the round trip below: the value it shows, as text, how the user
// sets it, the owner field that stores it, and the text that field then holds.
struct SheetControl {
  std::string field;  // as Owners() names it
  int category, button;
  std::function<std::string(CXBCGPPropertySheet&)> shown;
  std::function<void(CXBCGPPropertySheet&, const std::string&)> choose;
  // The value the control shows in round `round`; round 0 holds the program's defaults.
  std::function<std::string(int round)> value;
  // The stored text of a shown value; the same text unless given.
  std::function<std::string(const std::string&)> stored;
};

// Every switch of the sheet has a number of its own, 2 * index + 1. Round 1 turns every switch
// away from its default; each later round r turns a switch away from its default exactly when
// bit r - 1 of its number is set. So every switch differs from its default in round 1, and any
// two switches differ from each other in some round: a switch shown or stored in another's
// place fails the test.
constexpr int kRounds = 7;
std::string SwitchValue(int index, int fallback, int round) {
  if (round == 0) return std::to_string(fallback);
  const int flipped = ((2 * index + 1) >> (round - 1)) & 1;
  return std::to_string(fallback ^ flipped);
}

std::vector<SheetControl> EverySheetControl() {
  std::vector<SheetControl> controls;
  int switches = 0;
  auto check = [&](std::string field, int category, int button, int fallback,
                   std::function<Gtk::CheckButton*(CXBCGPPropertySheet&)> box) {
    const int index = switches++;
    controls.push_back(
        {std::move(field), category, button,
         [box](CXBCGPPropertySheet& s) { return std::string(box(s)->get_active() ? "1" : "0"); },
         [box](CXBCGPPropertySheet& s, const std::string& v) {
           if (box(s)->get_active() != (v == "1")) box(s)->clicked();
         },
         [index, fallback](int round) { return SwitchValue(index, fallback, round); },
         {}});
  };
  // A pair of radio buttons stands for 0 (the first) and 1 (the second).
  auto radios = [&](std::string field, int fallback,
                    std::function<std::array<Gtk::RadioButton*, 2>(CPP_Startup&)> pair,
                    std::function<std::string(const std::string&)> stored = {}) {
    const int index = switches++;
    controls.push_back(
        {std::move(field), 0, 0,
         [pair](CXBCGPPropertySheet& s) {
           return std::string(pair(PageAt<CPP_Startup>(s, 0, 0))[1]->get_active() ? "1" : "0");
         },
         [pair](CXBCGPPropertySheet& s, const std::string& v) {
           pair(PageAt<CPP_Startup>(s, 0, 0))[v == "1" ? 1 : 0]->clicked();
         },
         [index, fallback](int round) { return SwitchValue(index, fallback, round); },
         std::move(stored)});
  };
  auto list = [&](std::string field, int category, int button,
                  std::function<Gtk::ComboBoxText*(CXBCGPPropertySheet&)> box,
                  std::function<std::string(int)> value) {
    controls.push_back(
        {std::move(field), category, button,
         [box](CXBCGPPropertySheet& s) { return std::to_string(box(s)->get_active_row_number()); },
         [box](CXBCGPPropertySheet& s, const std::string& v) { box(s)->set_active(std::stoi(v)); },
         std::move(value), {}});
  };
  auto list_switch = [&](std::string field, int category, int button, int fallback,
                         std::function<Gtk::ComboBoxText*(CXBCGPPropertySheet&)> box) {
    const int index = switches++;
    list(std::move(field), category, button, std::move(box),
         [index, fallback](int round) { return SwitchValue(index, fallback, round); });
  };
  // Numbers and texts differ from their defaults, from each other and from round to round.
  auto number = [&](std::string field, int category, int button, int fallback, int base,
                    std::function<CQV_NumberEdit*(CXBCGPPropertySheet&)> edit) {
    controls.push_back(
        {std::move(field), category, button,
         [edit](CXBCGPPropertySheet& s) { return std::string(edit(s)->entry().get_text()); },
         [edit](CXBCGPPropertySheet& s, const std::string& v) { edit(s)->entry().set_text(v); },
         [fallback, base](int round) { return std::to_string(round == 0 ? fallback : base + round); },
         {}});
  };
  auto text = [&](std::string field, std::string fallback, std::string made,
                  std::function<Gtk::Entry*(CPP_Startup&)> edit) {
    controls.push_back(
        {std::move(field), 0, 0,
         [edit](CXBCGPPropertySheet& s) {
           return std::string(edit(PageAt<CPP_Startup>(s, 0, 0))->get_text());
         },
         [edit](CXBCGPPropertySheet& s, const std::string& v) {
           edit(PageAt<CPP_Startup>(s, 0, 0))->set_text(v);
         },
         [fallback, made](int round) {
           return round == 0 ? fallback : "http://" + made + std::to_string(round) + ".example/";
         },
         {}});
  };
  // The Options page's grid of confirmation switches.
  auto confirm = [&](std::string field, int item) {
    const int index = switches++;
    controls.push_back(
        {std::move(field), 0, 2,
         [item](CXBCGPPropertySheet& s) {
           return std::to_string(PageAt<CPP_Options>(s, 0, 2).GetValue(item));
         },
         [item](CXBCGPPropertySheet& s, const std::string& v) {
           CommitChoice(PageAt<CPP_Options>(s, 0, 2), item, v == "1" ? "Yes" : "No");
         },
         [index](int round) { return SwitchValue(index, 1, round); },
         {}});
  };

  // Libraries. Which Cabinet opens first can be chosen only while the last Library opens, so
  // the user chooses it before the Library switch.
  radios("registry Open Last Page", 0, [](CPP_Startup& p) { return p.cabinetRadios; });
  controls.back().choose = [](CXBCGPPropertySheet& s, const std::string& v) {
    CPP_Startup& page = PageAt<CPP_Startup>(s, 0, 0);
    page.startRadios[1]->clicked();
    page.cabinetRadios[v == "1" ? 1 : 0]->clicked();
  };
  radios("registry Open Last Library", 1, [](CPP_Startup& p) { return p.startRadios; });
  // The second button, a blank page, is stored as 0, the home address as 1.
  radios("registry Open Home URL", 1, [](CPP_Startup& p) { return p.homeRadios; },
         [](const std::string& v) { return std::string(v == "1" ? "0" : "1"); });
  radios("desktop treeNavigationMode", 1, [](CPP_Startup& p) { return p.treeRadios; });
  text("registry Start Page", GetStartPage(), "home", [](CPP_Startup& p) { return p.startPageEdit; });
  text("registry Search Page", GetSearchPage(), "search",
       [](CPP_Startup& p) { return p.searchPageEdit; });
  number("desktop sectionsQueueSize", 0, 1, 10, 20,
         [](CXBCGPPropertySheet& s) { return PageAt<CPP_SectionsQueue>(s, 0, 1).queueEdit; });
  const char* confirmations[] = {
      "options confirmClosePageTab",         "options confirmCloseAllPageTabs",
      "options confirmDisablePageTabs",      "controller confirmCloseSection",
      "controller confirmCloseDrawerSections", "controller confirmCloseCabinetSections",
      "controller confirmSectionList"};
  for (int item = 0; item < CPP_Options::kItemCount; ++item) confirm(confirmations[item], item);

  // Web Browser.
  // The boxes of the desktop's default programs are not in this table: the program reads those
  // through GIO, which reads the desktop's lists once per process, so their round trip below
  // runs each round in a process of its own.
  check("profile Ask Make Default Browser", 1, 0, 0,
        [](CXBCGPPropertySheet& s) { return PageAt<CPP_DefaultBrowser>(s, 1, 0).askCheck; });
  check("desktop scriptErrorNotice", 1, 1, 0,
        [](CXBCGPPropertySheet& s) { return PageAt<CPP_Miscellaneous>(s, 1, 1).scriptCheck; });
  list_switch("desktop newPopupContent", 1, 1, 0,
              [](CXBCGPPropertySheet& s) { return PageAt<CPP_Miscellaneous>(s, 1, 1).popupList; });
  number("desktop zoomFactor", 1, 2, 100, 150,
         [](CXBCGPPropertySheet& s) { return PageAt<CPP_PageZoom>(s, 1, 2).zoomEdit; });
  check("desktop usePreviousZoom", 1, 2, 0,
        [](CXBCGPPropertySheet& s) { return PageAt<CPP_PageZoom>(s, 1, 2).previousCheck; });

  // Page-Tabs.
  list_switch("controller pageTabsEnabled", 2, 0, 1, [](CXBCGPPropertySheet& s) {
    return PageAt<CPP_PageTabsSettings>(s, 2, 0).enabledList;
  });
  const std::tuple<const char*, int, Gtk::CheckButton* CPP_PageTabsSettings::*> tab_checks[] = {
      {"options insertNextToCurrent", 0, &CPP_PageTabsSettings::insertCheck},
      {"options switchToNewTab", 0, &CPP_PageTabsSettings::switchCheck},
      {"options showIconsInTabs", 1, &CPP_PageTabsSettings::iconsCheck},
      {"options showSiteIconsInTabs", 1, &CPP_PageTabsSettings::siteIconsCheck},
      {"options closePageTabsOnHide", 0, &CPP_PageTabsSettings::closeOnHideCheck}};
  for (const auto& [field, fallback, check_member] : tab_checks) {
    // A lambda takes a copy: not every compiler lets it name a structured binding.
    auto member = check_member;
    check(field, 2, 0, fallback, [member](CXBCGPPropertySheet& s) {
      return PageAt<CPP_PageTabsSettings>(s, 2, 0).*member;
    });
  }
  number("options maxPageTabs", 2, 0, 10, 30,
         [](CXBCGPPropertySheet& s) { return PageAt<CPP_PageTabsSettings>(s, 2, 0).maxEdit; });
  number("options tabTextLength", 2, 0, 16, 40,
         [](CXBCGPPropertySheet& s) { return PageAt<CPP_PageTabsSettings>(s, 2, 0).textEdit; });
  for (int i = 0; i < CPP_PageNewTab::kSwitchCount; ++i) {
    check("options newTabSwitches[" + std::to_string(i) + "]", 2, 1, 1,
          [i](CXBCGPPropertySheet& s) { return PageAt<CPP_PageNewTab>(s, 2, 1).checks[i]; });
  }
  // The four click lists take four different actions in every round, none of them the default.
  const std::pair<const char*, Gtk::ComboBoxText* CPP_PageTabsMouse::*> clicks[] = {
      {"options leftDoubleClick", &CPP_PageTabsMouse::leftDoubleList},
      {"options ctrlLeftClick", &CPP_PageTabsMouse::ctrlLeftList},
      {"options middleClick", &CPP_PageTabsMouse::middleList},
      {"options ctrlRightClick", &CPP_PageTabsMouse::ctrlRightList}};
  for (int i = 0; i < 4; ++i) {
    auto member = clicks[i].second;
    list(
        clicks[i].first, 2, 2,
        [member](CXBCGPPropertySheet& s) { return PageAt<CPP_PageTabsMouse>(s, 2, 2).*member; },
        [i](int round) {
          return std::to_string(round == 0 ? CQV_WebOptions::kNoAction : 1 + (round + i) % 5);
        });
  }
  return controls;
}

// Every control of the sheet, round after round: the sheet shows what is stored, each control
// is set through the sheet to the next round's value, OK stores each, and the program started
// again shows what was stored. The first round starts from the program's defaults; from the
// second on, every stored value differs from its default, and any two values differ from each
// other in some round.
TEST_F(SettingsSheetTest, EveryControlShowsItsStoredValueAndStoresTheOneChosen) {
  StartWith();
  const std::vector<SheetControl> controls = EverySheetControl();
  // The owner fields that the sheet can change, each shown by exactly one control.
  {
    std::vector<std::string> fields;
    for (const SheetControl& control : controls) fields.push_back(control.field);
    std::sort(fields.begin(), fields.end());
    std::vector<std::string> owners;
    for (const auto& [name, value] : Owners()) owners.push_back(name);
    ASSERT_EQ(fields, owners);
  }
  auto stored = [](const SheetControl& control, int round) {
    const std::string value = control.value(round);
    return control.stored ? control.stored(value) : value;
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) {
      ASSERT_NO_FATAL_FAILURE(Restart());
    }
    // What is stored before the sheet opens.
    OwnerFields owners = Owners();
    for (const SheetControl& control : controls)
      EXPECT_EQ(owners[control.field], stored(control, round)) << control.field << " stored";
    OpenSettings([&](CXBCGPPropertySheet& sheet) {
      for (const SheetControl& control : controls) {
        ShowPage(sheet, control.category, control.button);
        EXPECT_EQ(control.shown(sheet), control.value(round)) << control.field << " shown";
      }
      for (const SheetControl& control : controls) {
        ShowPage(sheet, control.category, control.button);
        control.choose(sheet, control.value(round + 1));
      }
      sheet.ok_button().clicked();
    });
    owners = Owners();
    for (const SheetControl& control : controls)
      EXPECT_EQ(owners[control.field], stored(control, round + 1)) << control.field << " after OK";
    // The next round would start from what this one left wrong.
    ASSERT_FALSE(HasFailure());
  }
}

// Cancel takes nothing from any page, whatever was changed on them; OK with nothing changed
// applies nothing but saves the desktop state.
TEST_F(SettingsSheetTest, CancelAndUntouchedOkChangeNothing) {
  StartWith();
  const OwnerFields before = Owners();
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    for (const PageChange& row : kPageChanges) {
      ShowPage(sheet, row.category, row.button);
      row.change(*sheet.GetActivePage());
    }
    sheet.cancel_button().clicked();
  });
  EXPECT_EQ(Differences(before, Owners()), std::vector<std::string>{});

  {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kOptionsKeyPath), ERROR_SUCCESS);
    key.DeleteValue(kDesktopValueName);
  }
  ASSERT_TRUE(StoredDesktopValue().empty());
  OpenSettings([](CXBCGPPropertySheet& sheet) { sheet.ok_button().clicked(); });
  EXPECT_EQ(Differences(before, Owners()), std::vector<std::string>{});
  EXPECT_FALSE(StoredDesktopValue().empty()) << "the desktop state is saved after the sheet";
}

// Every option of the record that a page shows, from the record's own list, goes both ways
// through the sheet. Each is set away from its default, the numbers each to a value of their
// own, and the sheet opened on them shows every page; then the record goes back to its defaults
// behind the sheet, and every page is applied. Each option must come back as it was set: one
// the sheet does not read comes back as the page's default, and one it does not store stays at
// the record's default.
TEST_F(SettingsSheetTest, EveryOptionOfTheRecordIsReadAndStoredByTheSheet) {
  StartWith();
  std::map<std::string, int> set, defaults;
  int distinct = 0;
  CQV_WebOptions::ForEachStored(
      Options(), [&](int& value, const CQV_WebOptions::StoredField& field) {
        if (!field.onSheet) return;
        const std::string name = OptionName(field);
        ASSERT_EQ(value, field.fallback) << name << " starts at its default";
        defaults[name] = value;
        // A value within the range that is not the default; numbers that can differ, do.
        int chosen = field.low + (++distinct % (field.high - field.low + 1));
        if (chosen == field.fallback) chosen = chosen == field.high ? field.low : chosen + 1;
        value = chosen;
        set[name] = chosen;
      });
  ASSERT_FALSE(set.empty());
  auto record = [&] {
    std::map<std::string, int> now;
    CQV_WebOptions::ForEachStored(std::as_const(Options()),
                                  [&](const int& value, const CQV_WebOptions::StoredField& field) {
                                    if (field.onSheet) now[OptionName(field)] = value;
                                  });
    return now;
  };
  ASSERT_EQ(record(), set);

  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    std::vector<CXBCGPPropertyPage*> pages;
    for (int category = 0; category < 3; ++category)
      for (int button = 0; button < static_cast<int>(sheet.Category(category).pages().size());
           ++button) {
        ShowPage(sheet, category, button);
        pages.push_back(sheet.GetActivePage());
      }
    CQV_WebOptions::ForEachStored(Options(),
                                  [&](int& value, const CQV_WebOptions::StoredField& field) {
                                    if (field.onSheet) value = defaults[OptionName(field)];
                                  });
    for (CXBCGPPropertyPage* page : pages) page->SetModified();
    sheet.ok_button().clicked();
  });
  EXPECT_EQ(record(), set);
}

// The Page-Tab text length chosen on the sheet reaches the Page-Tab bar: a title cut at the
// default length shows whole once the length allows it.
TEST_F(SettingsSheetTest, TheTabTextLengthChosenOnTheSheetShowsOnThePageTabs) {
  const std::string title = "A title longer than sixteen characters";
  server_.AddPage("/long",
                  "<html><head><title>" + title + "</title></head><body>long</body></html>");
  StartWith();
  CQV_SectionPages* section = Controller().CurrentSectionPages();
  ASSERT_NE(section, nullptr);
  auto label = [&] {
    CtrlTabExItem item;
    item.uMask = CTIF_TEXT;
    if (!Controller().Bar() || !Controller().Bar()->TabWindow().GetItem(0, item))
      return std::string();
    return item.text;
  };
  Controller().NavigateCurrent(server_.Url("/long"));
  ASSERT_TRUE(WaitUntil([&] { return section->PageTabs()[0]->Title() == title; }));
  ASSERT_TRUE(WaitUntil([&] { return !label().empty() && label() != RoadTitle(0, 0, 0); }))
      << label();
  EXPECT_NE(label(), title) << "the default length cuts the title";

  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 2, 0);
    PageAt<CPP_PageTabsSettings>(sheet, 2, 0).textEdit->entry().set_text("60");
    sheet.ok_button().clicked();
  });
  EXPECT_EQ(Options().tabTextLength, 60);
  EXPECT_TRUE(WaitUntil([&] { return label() == title; })) << label();
}

// Enter in an edit presses OK without the edit losing the focus: the numbers still reach their
// owners within their ranges, and the saved state holds them.
TEST_F(SettingsSheetTest, EnterInAnEditHandsOnlyClampedNumbers) {
  StartWith();
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 2, 0);
    auto& tabs = PageAt<CPP_PageTabsSettings>(sheet, 2, 0);
    tabs.maxEdit->entry().set_text("0");
    tabs.textEdit->entry().set_text("1000");
    ShowPage(sheet, 1, 2);
    ASSERT_EQ(sheet.GetActivePage(), &PageAt<CPP_PageZoom>(sheet, 1, 2));
    auto& zoom = PageAt<CPP_PageZoom>(sheet, 1, 2);
    zoom.zoomEdit->entry().grab_focus();
    zoom.zoomEdit->entry().set_text("5000");
    // Enter in the edit: the edit's activation presses the sheet's default button, OK, while
    // the edit keeps the focus.
    ASSERT_TRUE(zoom.zoomEdit->entry().is_focus());
    zoom.zoomEdit->entry().activate();
  });
  EXPECT_EQ(Options().maxPageTabs, CQV_WebOptions::kMinPageTabs);
  EXPECT_EQ(Options().tabTextLength, CQV_WebOptions::kMaxTabTextLength);
  EXPECT_EQ(Desktop().State().zoomFactor, CPP_PageZoom::kMaxZoom);
  const std::vector<std::uint8_t> stored = StoredDesktopValue();
  CQV_DesktopState state;
  ArchiveReader reader(stored.data(), stored.size());
  ASSERT_TRUE(state.Read(reader));
  EXPECT_EQ(state.zoomFactor, CPP_PageZoom::kMaxZoom);
  EXPECT_EQ(state.options->maxPageTabs, CQV_WebOptions::kMinPageTabs);
}

// A number that cannot be read keeps its page: the user is told, the page stays, OK leaves the
// sheet open, and nothing reaches the owner.
TEST_F(SettingsSheetTest, ANumberThatCannotBeReadKeepsItsPage) {
  StartWith();
  const OwnerFields before = Owners();
  struct Bad {
    int category, button;
    std::function<Gtk::Entry&(CXBCGPPropertySheet&)> edit;
    const char* text;
    const char* message;
  };
  const Bad cases[] = {
      {0, 1,
       [](CXBCGPPropertySheet& s) -> Gtk::Entry& {
         return PageAt<CPP_SectionsQueue>(s, 0, 1).queueEdit->entry();
       },
       "-3", "Please enter a positive integer."},
      {1, 2,
       [](CXBCGPPropertySheet& s) -> Gtk::Entry& {
         return PageAt<CPP_PageZoom>(s, 1, 2).zoomEdit->entry();
       },
       "12x", "Please enter an integer."},
      {2, 0,
       [](CXBCGPPropertySheet& s) -> Gtk::Entry& {
         return PageAt<CPP_PageTabsSettings>(s, 2, 0).maxEdit->entry();
       },
       "99999999999", "Please enter an integer."},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.text);
    dialogs_.shown.clear();
    OpenSettings([&](CXBCGPPropertySheet& sheet) {
      ShowPage(sheet, bad.category, bad.button);
      CXBCGPPropertyPage* page = sheet.GetActivePage();
      bad.edit(sheet).set_text(bad.text);
      // Another category: refused.
      sheet.Category((bad.category + 1) % 3).header().clicked();
      EXPECT_EQ(sheet.GetActivePage(), page);
      ASSERT_EQ(ShownTexts(), std::vector<std::string>{bad.message});
      EXPECT_TRUE(sheet.Category(bad.category).button(bad.button)->get_active());
      // OK: refused too, the sheet stays.
      sheet.ok_button().clicked();
      CXBCGPPropertySheet* shown = &sheet;
      CallWhenReady([this] { return dialogs_.shown.size() == 2 && !dialogs_.Answering(); },
                    [shown, page] {
                      EXPECT_EQ(shown->GetActivePage(), page);
                      EXPECT_TRUE(shown->get_visible());
                      shown->cancel_button().clicked();
                    },
                    "OK is refused");
    });
    EXPECT_EQ(Differences(before, Owners()), std::vector<std::string>{});
  }
}

// The sheet opens on Libraries; each category reopens on the page last shown in it, and one
// never used shows its first page.
TEST_F(SettingsSheetTest, EachCategoryReopensOnItsLastPage) {
  StartWith();
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    auto page = [&](int c, int b) { return sheet.Category(c).pages().at(b); };
    EXPECT_EQ(sheet.GetActivePage(), page(0, 0));
    EXPECT_EQ(sheet.GetActivePage()->CaptionId(), 44111u);
    struct Step {
      int category, button;  // button -1: only the category's header
      int shown_category, shown_button;
    };
    const Step steps[] = {
        {2, -1, 2, 0},  // never used: its first page
        {2, 2, 2, 2},  {1, -1, 1, 0},
        {1, 1, 1, 1},  {2, -1, 2, 2},  // back: the page last shown there
        {0, -1, 0, 0}, {0, 2, 0, 2},
        {1, -1, 1, 1}, {0, -1, 0, 2},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(std::to_string(step.category) + "/" + std::to_string(step.button));
      if (step.button < 0) {
        sheet.Category(step.category).header().clicked();
      } else {
        sheet.Category(step.category).button(step.button)->clicked();
      }
      EXPECT_EQ(sheet.GetActivePage(), page(step.shown_category, step.shown_button));
      EXPECT_EQ(sheet.OpenCategory(), step.shown_category);
      for (int b = 0; b < sheet.Category(step.shown_category).ButtonCount(); ++b)
        EXPECT_EQ(sheet.Category(step.shown_category).button(b)->get_active(),
                  b == step.shown_button);
    }
    sheet.cancel_button().clicked();
  });
}

// Lowering the Page-Tab maximum below the number of locked Page-Tabs in the settings unlocks
// them and closes none: the user locked them to keep them.
TEST_F(SettingsSheetTest, LoweringTheMaximumKeepsLockedPageTabs) {
  StartWith();
  auto set_maximum = [&](const char* text) {
    OpenSettings([&](CXBCGPPropertySheet& sheet) {
      ShowPage(sheet, 2, 0);
      PageAt<CPP_PageTabsSettings>(sheet, 2, 0).maxEdit->entry().set_text(text);
      sheet.ok_button().clicked();
    });
  };
  set_maximum("3");
  ASSERT_EQ(Options().maxPageTabs, 3);
  CQV_SectionPages* section = Controller().CurrentSectionPages();
  ASSERT_NE(section, nullptr);
  // Two new Page-Tabs, each locked from the Page-Tabs menu's command while it is current.
  for (int i = 1; i <= 2; ++i) {
    ASSERT_TRUE(IsCommandEnabled(ID_NEW_TAB_BLANK));
    Dispatch(ID_NEW_TAB_BLANK, kCommandFromMenu);
    ASSERT_EQ(section->PageTabCount(), i + 1);
    section->SelectPageTab(i);
    ASSERT_EQ(section->CurrentIndex(), i);
    Dispatch(ID_TAB_LOCK, kCommandFromMenu);
    ASSERT_TRUE(section->PageTabs()[i]->locked) << i;
  }
  std::vector<std::weak_ptr<const void>> views;
  for (int i = 0; i < 3; ++i) views.push_back(section->ViewAt(i)->Watch());

  set_maximum("2");
  ASSERT_EQ(Options().maxPageTabs, 2);
  ASSERT_EQ(section->PageTabCount(), 3);
  EXPECT_TRUE(section->PageTabs()[0]->locked);
  for (int i = 1; i < 3; ++i) EXPECT_FALSE(section->PageTabs()[i]->locked) << i;
  for (const auto& view : views) EXPECT_FALSE(view.expired());
  ASSERT_NE(Controller().Bar(), nullptr);
  EXPECT_EQ(Controller().Bar()->TabWindow().GetTabsNum(), 3);
}

// Lowering the Page-Tab maximum closes the Page-Tabs used least recently, but never the one the
// user is reading, though it is the oldest of them: the ones opened behind it came later.
TEST_F(SettingsSheetTest, LoweringTheMaximumKeepsThePageTabShown) {
  StartWith();
  CQV_SectionPages* section = Controller().CurrentSectionPages();
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(Options().maxPageTabs, 10);
  // The Page-Tab read is made first and shown; five more open behind it.
  Dispatch(ID_NEW_TAB_BLANK, kCommandFromMenu);
  ASSERT_EQ(section->PageTabCount(), 2);
  section->SelectPageTab(1);
  ASSERT_EQ(section->CurrentIndex(), 1);
  CQV_WEBView* shown = section->ViewAt(1);
  ASSERT_NE(shown, nullptr);
  const std::weak_ptr<const void> shown_alive = shown->Watch();
  for (int i = 2; i <= 6; ++i) {
    Dispatch(ID_NEW_TAB_BLANK, kCommandFromMenu);
    ASSERT_EQ(section->PageTabCount(), i + 1);
  }
  ASSERT_EQ(section->CurrentIndex(), 1);
  const std::weak_ptr<const void> newest = section->ViewAt(6)->Watch();

  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 2, 0);
    PageAt<CPP_PageTabsSettings>(sheet, 2, 0).maxEdit->entry().set_text("3");
    sheet.ok_button().clicked();
  });
  ASSERT_EQ(Options().maxPageTabs, 3);
  // Page-Tab 0, the one shown and the newest are left.
  ASSERT_EQ(section->PageTabCount(), 3);
  ASSERT_FALSE(shown_alive.expired()) << "the Page-Tab shown was closed";
  EXPECT_EQ(section->CurrentView(), shown);
  EXPECT_EQ(section->ViewAt(section->CurrentIndex()), shown);
  EXPECT_FALSE(newest.expired());
  ASSERT_NE(Controller().Bar(), nullptr);
  EXPECT_EQ(Controller().Bar()->TabWindow().GetTabsNum(), 3);
}

// New Page-Tab with Home Page opens the home address of the settings, the page Home loads
// in that Page-Tab too.
TEST_F(SettingsSheetTest, NewPageTabWithHomePageOpensTheHomeAddress) {
  StartWith();
  const std::string home = server_.Url("/other");
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 0, 0);
    PageAt<CPP_Startup>(sheet, 0, 0).startPageEdit->set_text(home);
    sheet.ok_button().clicked();
  });
  ASSERT_EQ(GetStartPage(), home);
  CQV_SectionPages* section = Controller().CurrentSectionPages();
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(IsCommandEnabled(ID_NEW_TAB_HOME));
  Dispatch(ID_NEW_TAB_HOME, kCommandFromMenu);
  ASSERT_EQ(section->PageTabCount(), 2);
  CQV_WEBView* view = section->ViewAt(1);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->browser(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return view->browser()->LocationURL() == home; }))
      << view->browser()->LocationURL();
  EXPECT_TRUE(WaitUntil([&] { return section->PageTabs()[1]->Title() == "Other"; }))
      << section->PageTabs()[1]->Title();
}

// The controls of `widget` that the user reads or uses, shown.
void CollectShownControls(Gtk::Widget& widget, std::vector<Gtk::Widget*>& controls) {
  if (!widget.get_visible()) return;
  if (dynamic_cast<Gtk::Label*>(&widget) || dynamic_cast<Gtk::Button*>(&widget) ||
      dynamic_cast<Gtk::Entry*>(&widget) || dynamic_cast<Gtk::ComboBox*>(&widget) ||
      dynamic_cast<Gtk::TreeView*>(&widget)) {
    controls.push_back(&widget);
    return;
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
    for (Gtk::Widget* child : container->get_children()) CollectShownControls(*child, controls);
}

// A part of a picture that must show something: a widget's area, or a part of it.
struct ShownArea {
  std::string what;
  Gtk::Widget* widget;
  Gdk::Rectangle area;  // in the widget's coordinates; empty for the whole widget
};

// The areas of a page that its picture must show: its first caption, when it has one, and each
// of its controls. The Options page has no caption; its grid shows the group and each of the
// seven switches on a row of its own.
struct PagePicture {
  const char* name;
  int category, button;
  const char* caption;
  std::function<std::vector<ShownArea>(CXBCGPPropertySheet&)> areas;
};

std::vector<ShownArea> Widgets(std::initializer_list<std::pair<const char*, Gtk::Widget*>> list) {
  std::vector<ShownArea> areas;
  for (const auto& [what, widget] : list) areas.push_back({what, widget, {}});
  return areas;
}

const PagePicture kPagePictures[] = {
    {"libraries", 0, 0, "Startup  Library",
     [](CXBCGPPropertySheet& s) {
       auto& p = PageAt<CPP_Startup>(s, 0, 0);
       return Widgets({{"start: no Library", p.startRadios[0]},
                       {"start: last Library", p.startRadios[1]},
                       {"first Cabinet", p.cabinetRadios[0]},
                       {"last Cabinet", p.cabinetRadios[1]},
                       {"home page", p.homeRadios[0]},
                       {"blank page", p.homeRadios[1]},
                       {"tree: first way", p.treeRadios[0]},
                       {"tree: second way", p.treeRadios[1]},
                       {"home address", p.startPageEdit},
                       {"search page", p.searchPageEdit}});
     }},
    {"queue-size", 0, 1, "Active Sections Queue",
     [](CXBCGPPropertySheet& s) {
       auto& p = PageAt<CPP_SectionsQueue>(s, 0, 1);
       return Widgets({{"size", &p.queueEdit->entry()},
                       {"up", &p.queueEdit->up()},
                       {"down", &p.queueEdit->down()}});
     }},
    {"options", 0, 2, nullptr,
     [](CXBCGPPropertySheet& s) {
       Gtk::TreeView& grid = PageAt<CPP_Options>(s, 0, 2).grid();
       std::vector<ShownArea> areas;
       std::vector<std::string> rows = {"0"};
       for (int item = 0; item < CPP_Options::kItemCount; ++item)
         rows.push_back(CPP_Options::ItemPath(item));
       for (const std::string& row : rows) {
         Gdk::Rectangle cell;
         grid.get_cell_area(Gtk::TreePath(row), *grid.get_column(0), cell);
         int x = 0, y = 0;
         grid.convert_bin_window_to_widget_coords(cell.get_x(), cell.get_y(), x, y);
         areas.push_back({"grid row " + row, &grid, Gdk::Rectangle(x, y, cell.get_width(),
                                                                     cell.get_height())});
       }
       return areas;
     }},
    {"default-browser", 1, 0, "Default Browser",
     [](CXBCGPPropertySheet& s) {
       auto& p = PageAt<CPP_DefaultBrowser>(s, 1, 0);
       return Widgets({{"ask", p.askCheck},
                       {"html", p.htmlCheck},
                       {"shortcut", p.shortcutCheck},
                       {"mhtml", p.mhtmlCheck},
                       {"http", p.httpCheck},
                       {"https", p.httpsCheck}});
     }},
    {"miscellaneous", 1, 1, "Script Errors",
     [](CXBCGPPropertySheet& s) {
       auto& p = PageAt<CPP_Miscellaneous>(s, 1, 1);
       return Widgets({{"script errors", p.scriptCheck}, {"popup content", p.popupList}});
     }},
    {"zoom-factor", 1, 2, "Zoom Factor",
     [](CXBCGPPropertySheet& s) {
       auto& p = PageAt<CPP_PageZoom>(s, 1, 2);
       return Widgets({{"zoom", &p.zoomEdit->entry()}, {"previous zoom", p.previousCheck}});
     }},
    {"page-tabs", 2, 0, "Page Tabs",
     [](CXBCGPPropertySheet& s) {
       auto& p = PageAt<CPP_PageTabsSettings>(s, 2, 0);
       return Widgets({{"enabled", p.enabledList},
                       {"insert next", p.insertCheck},
                       {"switch", p.switchCheck},
                       {"icons", p.iconsCheck},
                       {"site icons", p.siteIconsCheck},
                       {"close on hide", p.closeOnHideCheck},
                       {"maximum", &p.maxEdit->entry()},
                       {"text length", &p.textEdit->entry()}});
     }},
    {"new-tabs", 2, 1, "When should a new Page automatically be created ?",
     [](CXBCGPPropertySheet& s) {
       auto& p = PageAt<CPP_PageNewTab>(s, 2, 1);
       std::vector<ShownArea> areas;
       for (int i = 0; i < CPP_PageNewTab::kSwitchCount; ++i)
         areas.push_back({"switch " + std::to_string(i), p.checks[i], {}});
       return areas;
     }},
    {"shortcuts", 2, 2, "Mouse Click Shortcuts",
     [](CXBCGPPropertySheet& s) {
       auto& p = PageAt<CPP_PageTabsMouse>(s, 2, 2);
       return Widgets({{"left double click", p.leftDoubleList},
                       {"ctrl left click", p.ctrlLeftList},
                       {"middle click", p.middleList},
                       {"ctrl right click", p.ctrlRightList}});
     }},
};

// The shown label of `widget` or below it whose text is `text`, or null.
Gtk::Label* ShownLabel(Gtk::Widget& widget, const std::string& text) {
  if (!widget.get_mapped()) return nullptr;
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text() == text ? label : nullptr;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::Label* label = ShownLabel(*child, text)) return label;
  }
  return nullptr;
}

// The sheet as it draws itself, into a picture of its own rather than read back from the
// screen, where windows of other tests on the same display may lie over it. The toolkit draws
// only a window that is laid out, so the picture is taken right after the sheet has painted a
// frame, once its layout is done; until then it is null.
struct TakenPicture {
  Gtk::Widget* sheet;
  Glib::RefPtr<Gdk::Pixbuf> picture;
};

void TakePictureAfterPaint(GdkFrameClock*, TakenPicture* taking) {
  if (taking->picture) return;
  Gtk::Widget& sheet = *taking->sheet;
  const int width = sheet.get_allocated_width(), height = sheet.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  {
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(sheet.gobj()), cr->cobj());
  }
  surface->flush();
  // A window that is drawn at all covers its middle with its opaque ground.
  const unsigned char* middle =
      surface->get_data() + (height / 2) * surface->get_stride() + (width / 2) * 4;
  if ((*reinterpret_cast<const uint32_t*>(middle) >> 24) == 0xff) {
    taking->picture =
        Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, width, height));
  } else {
    sheet.queue_draw();
  }
}

Glib::RefPtr<Gdk::Pixbuf> DrawnPicture(Gtk::Widget& sheet) {
  TakenPicture taking{&sheet, {}};
  GdkFrameClock* clock = gdk_window_get_frame_clock(sheet.get_window()->gobj());
  const gulong handler =
      g_signal_connect(clock, "after-paint", G_CALLBACK(TakePictureAfterPaint), &taking);
  sheet.queue_draw();
  const bool taken = WaitUntil([&] { return static_cast<bool>(taking.picture); });
  g_signal_handler_disconnect(clock, handler);
  EXPECT_TRUE(taken) << "the sheet never painted a whole frame";
  return taking.picture;
}

// What a part of a picture shows: its most common colour (its ground) and how many of its
// pixels stand out from it (its ink: text, frames, marks).
struct AreaLook {
  uint32_t ground = 0;
  int ink = 0;
};
AreaLook LookOf(const Glib::RefPtr<Gdk::Pixbuf>& picture, const Gdk::Rectangle& area) {
  auto pixel = [&](int x, int y) {
    const guint8* p = picture->get_pixels() + y * picture->get_rowstride() +
                      x * picture->get_n_channels();
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  const int left = std::max(0, area.get_x()), top = std::max(0, area.get_y());
  const int right = std::min(picture->get_width(), area.get_x() + area.get_width());
  const int bottom = std::min(picture->get_height(), area.get_y() + area.get_height());
  std::map<uint32_t, int> counts;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) ++counts[pixel(x, y)];
  AreaLook look;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      most = count;
      look.ground = colour;
    }
  }
  auto distance = [](uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift : {0, 8, 16})
      sum += std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
    return sum;
  };
  for (const auto& [colour, count] : counts)
    if (distance(colour, look.ground) > 96) look.ink += count;
  return look;
}

// Every page as it shows: only the page chosen is on the screen, its button in the category
// bar looks chosen and the others of its category do not, and its picture shows its caption
// and each of its controls, whole inside the sheet, each with something drawn in it. Pictures
// of every page are written for a person to look at when BRENVO_SCREENSHOT_DIR is set.
TEST_F(SettingsSheetTest, PicturesOfEveryPage) {
  StartWith();
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    for (const PagePicture& shown : kPagePictures) {
      SCOPED_TRACE(shown.name);
      const int c = shown.category, b = shown.button;
      ShowPage(sheet, c, b);
      ASSERT_EQ(sheet.GetActivePage(), sheet.Category(c).pages().at(b));
      ASSERT_TRUE(WaitUntil([&] {
        for (int other = 0; other < 3; ++other)
          if (sheet.Category(other).body().get_child_revealed() != (other == c)) return false;
        return true;
      }));
      CXBCGPPropertyPage& page = *sheet.Category(c).pages().at(b);
      ASSERT_TRUE(WaitUntil([&] { return page.get_mapped(); }));
      for (const PagePicture& other : kPagePictures) {
        if (&other != &shown) {
          EXPECT_FALSE(sheet.Category(other.category).pages().at(other.button)->get_mapped())
              << other.name << " shows too";
        }
      }
      // Every control the page shows lies whole inside the sheet, none cut off by its edge or
      // squeezed to nothing; the areas below must show something drawn as well.
      std::vector<Gtk::Widget*> controls;
      CollectShownControls(page, controls);
      std::vector<ShownArea> areas;
      for (Gtk::Widget* control : controls) areas.push_back({"a control", control, {}});
      for (const ShownArea& area : shown.areas(sheet)) areas.push_back(area);
      const std::size_t first_drawn = controls.size();
      if (shown.caption) {
        Gtk::Label* caption = ShownLabel(page, shown.caption);
        ASSERT_NE(caption, nullptr) << "no caption \"" << shown.caption << "\"";
        areas.push_back({"caption", caption, {}});
      }
      // A page shown just now is laid out in the next turns of the main loop.
      ASSERT_TRUE(WaitUntil([&] {
        for (const ShownArea& area : areas)
          if (!area.widget->get_mapped() || area.widget->get_allocated_width() <= 1 ||
              area.widget->get_allocated_height() <= 1)
            return false;
        return true;
      })) << "a control stays hidden or without room";
      // The toolkit lays out a grid's rows after the grid itself.
      if (!shown.caption) {
        ASSERT_TRUE(WaitUntil([&] {
          std::vector<ShownArea> rows = shown.areas(sheet);
          for (const ShownArea& row : rows)
            if (row.area.get_height() <= 1) return false;
          std::copy(rows.begin(), rows.end(), areas.begin() + first_drawn);
          return true;
        }));
      }
      const Glib::RefPtr<Gdk::Pixbuf> picture = DrawnPicture(sheet);
      ASSERT_TRUE(picture);
      const int width = sheet.get_allocated_width(), height = sheet.get_allocated_height();
      for (std::size_t i = 0; i < areas.size(); ++i) {
        const ShownArea& area = areas[i];
        int x = 0, y = 0;
        ASSERT_TRUE(area.widget->translate_coordinates(sheet, 0, 0, x, y)) << area.what;
        Gdk::Rectangle where(x, y, area.widget->get_allocated_width(),
                             area.widget->get_allocated_height());
        if (area.area.get_width() > 0) {
          where = Gdk::Rectangle(x + area.area.get_x(), y + area.area.get_y(),
                                 area.area.get_width(), area.area.get_height());
        }
        EXPECT_TRUE(where.get_x() >= 0 && where.get_y() >= 0 &&
                    where.get_x() + where.get_width() <= width &&
                    where.get_y() + where.get_height() <= height)
            << area.what << " at " << where.get_x() << "," << where.get_y() << " of "
            << where.get_width() << "x" << where.get_height() << " in a sheet of " << width << "x"
            << height;
        if (i >= first_drawn) {
          EXPECT_GE(LookOf(picture, where).ink, 12) << area.what << " shows nothing";
        }
      }
      // The chosen page's button has a ground of its own in its category's bar.
      const int buttons = sheet.Category(c).ButtonCount();
      ASSERT_EQ(buttons, 3);
      std::vector<uint32_t> grounds;
      for (int i = 0; i < buttons; ++i) {
        Gtk::ToggleButton* button = sheet.Category(c).button(i);
        int x = 0, y = 0;
        ASSERT_TRUE(button->translate_coordinates(sheet, 0, 0, x, y));
        grounds.push_back(LookOf(picture, Gdk::Rectangle(x, y, button->get_allocated_width(),
                                                         button->get_allocated_height()))
                              .ground);
      }
      const int not_chosen = b == 0 ? 1 : 0;
      for (int i = 0; i < buttons; ++i) {
        if (i == b) continue;
        EXPECT_NE(grounds[i], grounds[b]) << "button " << i << " looks chosen too";
        EXPECT_EQ(grounds[i], grounds[not_chosen]) << "the buttons not chosen look alike";
      }
      SavePicture(picture, shown.name);
    }
    sheet.cancel_button().clicked();
  });
}

// Each switch of the Options page shows its whole name, the longest one too.
TEST_F(SettingsSheetTest, TheOptionsPageShowsEachNameWhole) {
  StartWith();
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 0, 2);
    CPP_Options& page = PageAt<CPP_Options>(sheet, 0, 2);
    Gtk::TreeView& grid = page.grid();
    ASSERT_TRUE(WaitUntil([&] { return grid.get_mapped() && grid.get_allocated_width() > 1; }));
    for (int item = 0; item < CPP_Options::kItemCount; ++item) {
      const Gtk::TreePath path(CPP_Options::ItemPath(item));
      const Gtk::TreeIter row = grid.get_model()->get_iter(path);
      ASSERT_TRUE(row);
      Glib::ustring name;
      row->get_value(0, name);
      SCOPED_TRACE(name);
      int text_width = 0, text_height = 0;
      grid.create_pango_layout(name)->get_pixel_size(text_width, text_height);
      // The toolkit lays out a grid's rows after the grid itself.
      Gdk::Rectangle cell;
      ASSERT_TRUE(WaitUntil([&] {
        grid.get_cell_area(path, *grid.get_column(0), cell);
        return cell.get_height() > 1;
      }));
      EXPECT_GE(cell.get_width(), text_width) << "the name is cut";
    }
    sheet.cancel_button().clicked();
  });
}

// The five kinds of content the Default Browser page offers, with the desktop's content type of
// each and the box that shows it.
struct ContentKind {
  uint32_t flag;
  const char* content_type;
  Gtk::CheckButton* CPP_DefaultBrowser::*box;
};
const ContentKind kContentKinds[] = {
    {0x1, "text/html", &CPP_DefaultBrowser::htmlCheck},
    {0x2, "application/x-mimearchive", &CPP_DefaultBrowser::mhtmlCheck},
    {0x4, "x-scheme-handler/http", &CPP_DefaultBrowser::httpCheck},
    {0x8, "x-scheme-handler/https", &CPP_DefaultBrowser::httpsCheck},
    {0x20, "application/x-mswinurl", &CPP_DefaultBrowser::shortcutCheck},
};
constexpr uint32_t kAskBit = 0x10000000;
// Always reported with the kinds, never written.
constexpr uint32_t kReservedBit = 0x10;

// The desktop's default programs as another program left them in the current profile: the
// program's desktop entry, naming this build's program, another browser's entry, and a list of
// default programs that gives each kind of `flags` to the program and every other kind to the
// other browser.
void WriteDesktopDefaults(uint32_t flags) {
  const std::string applications = std::string(g_getenv("XDG_DATA_HOME")) + "/applications";
  ASSERT_EQ(g_mkdir_with_parents(applications.c_str(), 0700), 0);
  std::string types, list = "[Default Applications]\n";
  for (const ContentKind& kind : kContentKinds) {
    types += std::string(kind.content_type) + ";";
    list += std::string(kind.content_type) + "=" +
            ((flags & kind.flag) ? "brenvo.desktop" : "other-browser.desktop") + "\n";
  }
  const std::string program = "[Desktop Entry]\nType=Application\nName=Brenvo\nExec=" +
                              ProgramPath() + " %u\nMimeType=" + types + "\n";
  const std::string other =
      "[Desktop Entry]\nType=Application\nName=Other Browser\nExec=true %u\nMimeType=" + types +
      "\n";
  ASSERT_TRUE(g_file_set_contents((applications + "/brenvo.desktop").c_str(), program.c_str(), -1,
                                  nullptr));
  ASSERT_TRUE(g_file_set_contents((applications + "/other-browser.desktop").c_str(),
                                  other.c_str(), -1, nullptr));
  ASSERT_TRUE(g_file_set_contents(MimeAppsListPath().c_str(), list.c_str(), -1, nullptr));
}

// The default-browser state as the desktop reads it now, asked of a new process (this one's
// toolkit read the desktop's lists once, from other folders): the kinds that are the
// program's, the reserved bit and the start-up switch.
uint32_t DesktopDefaults() {
  const ToolRun run = RunTool("brenvo-default-browser", {"state"});
  unsigned state = 0;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(std::sscanf(run.output.c_str(), "state %x", &state), 1) << run.output;
  return state;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

// The kinds that are the program's in round `round`: round 1 gives it every kind, and each
// later round r the kinds whose number (2 * index + 1) has bit r - 1 set, so that every two
// kinds differ in some round and the last round gives every kind back.
uint32_t KindsOfRound(int round) {
  uint32_t flags = 0;
  for (int i = 0; i < 5; ++i)
    if (SwitchValue(i, 0, round) == "1") flags |= kContentKinds[i].flag;
  return flags;
}
constexpr int kKindRounds = 4;

// The five boxes of the desktop's default programs: each shows whether the desktop gives its
// kind to the program, as another program left the desktop's lists, and what the user chooses
// with them is the desktop's after OK. Each round runs in a process of its own, where the
// program reads the desktop's lists of the test's profile.
TEST_F(SettingsSheetTest, TheDefaultBrowserBoxesShowTheDesktopsDefaultsAndStoreTheOnesChosen) {
  const std::string part = OwnProcessPart();
  if (part.empty()) {
    for (int round = 1; round <= kKindRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_NO_FATAL_FAILURE(WriteDesktopDefaults(KindsOfRound(round)));
      ASSERT_EQ(Hex(DesktopDefaults()), Hex(KindsOfRound(round) | kReservedBit))
          << "the desktop reads the lists as written";
      RunPartInItsOwnProcess(std::to_string(round));
      EXPECT_EQ(Hex(DesktopDefaults()), Hex(KindsOfRound(round + 1) | kReservedBit))
          << "after OK";
      ASSERT_FALSE(HasFailure());
    }
    return;
  }
  const int round = std::stoi(part);
  StartWith();
  const uint32_t shown = KindsOfRound(round), chosen = KindsOfRound(round + 1);
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 1, 0);
    auto& page = PageAt<CPP_DefaultBrowser>(sheet, 1, 0);
    for (const ContentKind& kind : kContentKinds) {
      Gtk::CheckButton* box = page.*kind.box;
      EXPECT_EQ(box->get_active(), (shown & kind.flag) != 0) << kind.content_type << " shown";
      EXPECT_TRUE(box->is_sensitive()) << kind.content_type;
      if (box->get_active() != ((chosen & kind.flag) != 0)) box->clicked();
    }
    sheet.ok_button().clicked();
  });
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{});
}

// The Default Browser page writes only what the user changed since it last read or applied
// the desktop's defaults: a kind the desktop gave to another program meanwhile stays there. A
// list of default programs that cannot be read safely is left as it is, the user is told, and
// what could not be written is offered again.
TEST_F(SettingsSheetTest, TheDefaultBrowserPageWritesOnlyWhatChanged) {
  if (OwnProcessPart().empty()) {
    ASSERT_NO_FATAL_FAILURE(WriteDesktopDefaults(0x4));  // http is the program's
    RunPartInItsOwnProcess("1");
    return;
  }
  StartWith();
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 1, 0);
    auto& page = PageAt<CPP_DefaultBrowser>(sheet, 1, 0);
    EXPECT_TRUE(page.httpCheck->get_active());
    EXPECT_FALSE(page.htmlCheck->get_active());
    EXPECT_TRUE(page.htmlCheck->is_sensitive());
    page.htmlCheck->clicked();
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(Hex(DesktopDefaults()), Hex(0x5 | kReservedBit));

    // The desktop gives http to the other browser; the page still shows it as the program's,
    // and applying it again writes nothing.
    ASSERT_NO_FATAL_FAILURE(WriteDesktopDefaults(0x1));
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(Hex(DesktopDefaults()), Hex(0x1 | kReservedBit));

    page.httpCheck->clicked();
    page.askCheck->clicked();
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(Hex(DesktopDefaults()), Hex(kAskBit | 0x1 | kReservedBit));

    // A list that is not text: nothing is written, and the user is told.
    const std::string damaged = "[Default Applications]\ntext/html=\xff\xfe.desktop\n";
    ASSERT_TRUE(g_file_set_contents(MimeAppsListPath().c_str(), damaged.data(),
                                    static_cast<gssize>(damaged.size()), nullptr));
    page.httpsCheck->clicked();
    dialogs_.shown.clear();
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"The list of default programs \"" +
                                                     MimeAppsListPath() +
                                                     "\" is damaged (it is not a text file). It "
                                                     "was left unchanged."});
    EXPECT_EQ(ReadWholeFile(MimeAppsListPath()), damaged);
    // Mended, the list takes https at the next Apply.
    ASSERT_NO_FATAL_FAILURE(WriteDesktopDefaults(0x1));
    dialogs_.shown.clear();
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{});
    EXPECT_EQ(Hex(DesktopDefaults()), Hex(kAskBit | 0x9 | kReservedBit));
    sheet.cancel_button().clicked();
  });
}

// The texts typed into a number edit: only whole decimal numbers within 32 bits are read.
TEST(SettingsNumberText, OnlyWholeNumbersAreRead) {
  struct Case {
    const char* text;
    bool allow_sign;
    std::optional<int32_t> read;
  };
  const Case cases[] = {
      {"100", true, 100},
      {" 42 ", true, 42},
      {"+7", true, 7},
      {"-5", true, -5},
      {"-5", false, std::nullopt},
      {"+5", false, std::nullopt},
      {"0", false, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {"2147483648", true, std::nullopt},
      {"99999999999999999999999999", true, std::nullopt},
      {"", true, std::nullopt},
      {"  ", true, std::nullopt},
      {"-", true, std::nullopt},
      {"12x", true, std::nullopt},
      {"1 2", true, std::nullopt},
      {"0x10", true, std::nullopt},
      {"1e3", true, std::nullopt},
      {"3.5", true, std::nullopt},
      {"\xd9\xa3", true, std::nullopt},  // an Arabic-Indic digit
      {"\xe2\x88\x92"
       "5",
       true, std::nullopt},  // a minus sign that is not '-'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text, c.allow_sign), c.read) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace brenvo_test
