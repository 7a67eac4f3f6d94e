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
#include <vector>

#include "cabinet/web_options.h"
#include "main_road_fixture.h"
#include "platform/command_bars.h"
#include "platform/web_browser.h"
#include "res/command_ids.h"
#include "shell/settings_host.h"
#include "shell/settings_pages.h"

namespace brenvo_test {
namespace {

// The sheet on the screen, or null.
CXBCGPPropertySheet* ShownSheet() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* sheet = dynamic_cast<CXBCGPPropertySheet*>(window);
    if (sheet && sheet->get_mapped()) return sheet;
  }
  return nullptr;
}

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

class SettingsSheetTest : public MainRoadTest {
 protected:
  void StartWith() {
    ASSERT_TRUE(Start({WriteLibrary("Settings.bvl", RoadLibraryXml(server_, 1, 1, 2))}));
    ASSERT_TRUE(WaitUntil([&] { return Frame().get_mapped(); }));
    ASSERT_TRUE(WaitUntil([&] {
      CQV_SectionPages* pages = Controller().CurrentSectionPages();
      return pages && pages->CurrentView();
    }));
  }
  CQV_MainFrame& Frame() { return *app_->m_pMainFrame; }
  CQV_WebOptions& Options() { return *Desktop().m_pOptions; }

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
    const CQV_WebOptions& o = Options();
    f["options insertNextToCurrent"] = std::to_string(o.insertNextToCurrent);
    f["options switchToNewTab"] = std::to_string(o.switchToNewTab);
    f["options showIconsInTabs"] = std::to_string(o.showIconsInTabs);
    f["options showSiteIconsInTabs"] = std::to_string(o.showSiteIconsInTabs);
    f["options closePageTabsOnHide"] = std::to_string(o.closePageTabsOnHide);
    f["options maxPageTabs"] = std::to_string(o.maxPageTabs);
    f["options tabTextLength"] = std::to_string(o.tabTextLength);
    for (int i = 0; i < CQV_WebOptions::kNewTabSwitchCount; ++i)
      f["options newTabSwitches[" + std::to_string(i) + "]"] = std::to_string(o.newTabSwitches[i]);
    f["options confirmClosePageTab"] = std::to_string(o.confirmClosePageTab);
    f["options confirmCloseAllPageTabs"] = std::to_string(o.confirmCloseAllPageTabs);
    f["options confirmDisablePageTabs"] = std::to_string(o.confirmDisablePageTabs);
    f["options leftDoubleClick"] = std::to_string(o.leftDoubleClick);
    f["options ctrlLeftClick"] = std::to_string(o.ctrlLeftClick);
    f["options middleClick"] = std::to_string(o.middleClick);
    f["options ctrlRightClick"] = std::to_string(o.ctrlRightClick);
    return f;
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
    ASSERT_TRUE(IsCommandEnabled(ID_SETTINGS));
    Gtk::MenuItem* item = Frame().GetMenuBar()->FindItem(ID_SETTINGS);
    ASSERT_NE(item, nullptr);
    CallWhenReady([] { return ShownSheet() != nullptr; }, [drive] { drive(*ShownSheet()); },
                  "the settings sheet opens");
    item->activate();
    EXPECT_EQ(ShownSheet(), nullptr) << "the sheet is still open";
  }

  // Draws the sheet into <name>.png when BRENVO_SCREENSHOT_DIR names a folder.
  static void Picture(CXBCGPPropertySheet& sheet, const std::string& name) {
    const char* dir = g_getenv("BRENVO_SCREENSHOT_DIR");
    if (!dir || !*dir || !sheet.get_window()) return;
    // What changed last is on the screen once the sheet has painted again.
    GdkWindow* gdk = sheet.get_window()->gobj();
    GdkFrameClock* clock = gdk_window_get_frame_clock(gdk);
    int painted = 0;
    gulong handler = g_signal_connect(
        clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, int* count) { ++*count; }), &painted);
    for (int frames = 0; frames < 3; ++frames) {
      sheet.queue_draw();
      if (!WaitUntil([&] { return painted > frames; })) {
        ADD_FAILURE() << "the sheet stopped painting before its picture " << name;
        break;
      }
    }
    g_signal_handler_disconnect(clock, handler);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk),
                                                 gdk_window_get_height(gdk));
    if (!shot) return;
    g_mkdir_with_parents(dir, 0755);
    gdk_pixbuf_save(shot, (std::string(dir) + "/settings-" + name + ".png").c_str(), "png", nullptr,
                    nullptr);
    g_object_unref(shot);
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
    prompts_.shown.clear();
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
      CallWhenReady([this] { return prompts_.shown.size() == 2; },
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

// Pictures of every page, for a person to look at (written only when BRENVO_SCREENSHOT_DIR is
// set).
TEST_F(SettingsSheetTest, PicturesOfEveryPage) {
  StartWith();
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    const char* names[3][3] = {{"libraries", "queue-size", "options"},
                               {"default-browser", "miscellaneous", "zoom-factor"},
                               {"page-tabs", "new-tabs", "shortcuts"}};
    for (int c = 0; c < 3; ++c) {
      for (int b = 0; b < 3; ++b) {
        ShowPage(sheet, c, b);
        ASSERT_EQ(sheet.GetActivePage(), sheet.Category(c).pages().at(b));
        ASSERT_TRUE(WaitUntil([&] {
          for (int other = 0; other < 3; ++other)
            if (sheet.Category(other).body().get_child_revealed() != (other == c)) return false;
          return true;
        }));
        Picture(sheet, names[c][b]);
      }
    }
    sheet.cancel_button().clicked();
  });
}

// The associations as a test sets them, with every change recorded.
class RecordingAccess : public CQV_DefaultBrowserAccess {
 public:
  uint32_t GetDefaultBrowserState(uint32_t mask) override { return (state | 0x10) & mask; }
  bool RegisterDefaultBrowser(uint32_t wanted, uint32_t changed, std::string* error) override {
    calls.push_back({wanted, changed});
    if (refuse) {
      *error = "mimeapps.list cannot be written";
      return false;
    }
    state = (state & ~changed) | (wanted & changed);
    return true;
  }
  bool CanChangeAssociations() const override { return can_change; }

  uint32_t state = 0;
  bool can_change = true;
  bool refuse = false;
  std::vector<std::pair<uint32_t, uint32_t>> calls;
};

// The Default Browser page shows the associations as they are and writes only what changed
// since it last read or applied them: a second Apply passes an empty change.
TEST_F(SettingsSheetTest, TheDefaultBrowserPageWritesOnlyWhatChanged) {
  StartWith();
  RecordingAccess access;
  access.state = 0x4;  // http is the program's
  SetDefaultBrowserAccess(&access);
  struct Restore {
    ~Restore() { SetDefaultBrowserAccess(nullptr); }
  } restore;
  using Calls = std::vector<std::pair<uint32_t, uint32_t>>;
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 1, 0);
    auto& page = PageAt<CPP_DefaultBrowser>(sheet, 1, 0);
    EXPECT_TRUE(page.httpCheck->get_active());
    EXPECT_FALSE(page.htmlCheck->get_active());
    EXPECT_TRUE(page.htmlCheck->is_sensitive());
    page.htmlCheck->clicked();
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(access.calls, (Calls{{0x5, 0x1}}));
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(access.calls, (Calls{{0x5, 0x1}, {0x5, 0x0}}));
    page.httpCheck->clicked();
    page.askCheck->clicked();
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(access.calls.back(), (std::pair<uint32_t, uint32_t>{0x10000001, 0x10000004}));
    EXPECT_EQ(access.state, 0x10000001u);
    // A write that fails is reported, and what did not change is offered again.
    access.refuse = true;
    page.httpsCheck->clicked();
    prompts_.shown.clear();
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"mimeapps.list cannot be written"});
    access.refuse = false;
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(access.calls.back(), (std::pair<uint32_t, uint32_t>{0x10000009, 0x8}));
    sheet.cancel_button().clicked();
  });
  // Where the associations cannot be changed, their boxes only show them.
  access.can_change = false;
  access.calls.clear();
  OpenSettings([&](CXBCGPPropertySheet& sheet) {
    ShowPage(sheet, 1, 0);
    auto& page = PageAt<CPP_DefaultBrowser>(sheet, 1, 0);
    EXPECT_FALSE(page.htmlCheck->is_sensitive());
    EXPECT_TRUE(page.askCheck->is_sensitive());
    page.askCheck->clicked();
    ASSERT_TRUE(sheet.Apply());
    sheet.cancel_button().clicked();
  });
  EXPECT_EQ(access.calls, (Calls{{0x00000009, 0x10000000}}));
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
