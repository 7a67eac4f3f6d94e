// The "Desktop" value: its byte layout, the versions it is read from, damaged and cut-off
// values, and the range checks of what it holds.
#include "shell/desktop_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/registry.h"

namespace {

// Lays out bytes the way the stored form is written: little-endian 32-bit integers.
struct Layout {
  std::vector<uint8_t> bytes;
  Layout& Byte(uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  Layout& Ints(std::initializer_list<int32_t> values) {
    for (int32_t value : values) {
      const auto u = static_cast<uint32_t>(value);
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back((u >> shift) & 0xFF);
    }
    return *this;
  }
  Layout& Raw(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
};

// The options record of a fresh program: the flag byte and 26 values in stored order.
Layout DefaultOptionsBlock() {
  Layout block;
  block.Byte(1).Ints({1, 0, 0, 1, 10, 16, 1});  // reserved A .. reserved B
  block.Ints({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});   // the ten new-tab switches
  block.Ints({1, 1, 1, 0, 1, 0, 0, 0, 0});      // confirmations, close on hide, icons, mouse
  return block;
}

std::vector<uint8_t> AppearanceBlock(const CCtrlTab2DSettings& settings) {
  ArchiveWriter writer;
  ArchiveTab2DSettings(writer, settings);
  return writer.Take();
}

// The main tab control's appearance of a fresh program, archived: the flag byte 1 and the
// 268-byte record, field by field: the control's own starting values and those of a new tab
// window's appearance for each row, with no font set (60 zero bytes).
Layout DefaultAppearanceBlock() {
  const std::vector<uint8_t> no_font(60, 0);
  Layout block;
  block.Byte(1).Ints({5, 5, 0, -1, 0});               // frame margins, colour mode, colour, option
  block.Ints({-1, -1, -1, -1, -1, -1});               // Drawer row, tab, text, selected, fly-by
  block.Ints({0, 1, 4, 1, 1, 2, 1, 1}).Raw(no_font);  // Drawer gradients .. underline, font
  block.Ints({0, 1});                                 // Drawer image mode and position
  block.Ints({-1, -1, -1, -1, -1, -1});               // the Section row's colours
  block.Ints({0, 1, 4, 1, 1, 2, 1, 1}).Raw(no_font);  // Section gradients .. underline, font
  block.Ints({0, 1});                                 // Section image mode and position
  return block;
}

// A whole version-3 value as a fresh program writes it, laid out field by field.
Layout DefaultValue() {
  Layout value;
  value.Byte(3).Raw(DefaultOptionsBlock().bytes);
  value.Byte(1).Ints({1, 1, -1, -1, -1, 1, 1, 6, 0, 1, 1, 1, 1});  // the cabinet view
  value.Ints({10, 100, 0, 1, 0});  // queue size, zoom, previous zoom, tree mode, library open
  value.Raw(DefaultAppearanceBlock().bytes);
  value.Ints({0, 0});        // script-error notice, new popup content
  value.Byte(0).Ints({-1});  // empty stored text, active side-bar page
  return value;
}

bool ReadInto(CQV_DesktopState& state, const std::vector<uint8_t>& bytes) {
  ArchiveReader reader(bytes.data(), bytes.size());
  return state.Read(reader);
}

}  // namespace

TEST(DesktopState, FreshStateIsWrittenByteForByteAsLaidOut) {
  CQV_DesktopState state;
  ArchiveWriter writer;
  state.Write(writer);
  const Layout expected = DefaultValue();
  EXPECT_EQ(expected.bytes.size(), 461u);
  EXPECT_EQ(writer.bytes(), expected.bytes);
}

TEST(DesktopState, DistinctValuesSurviveWriteAndRead) {
  CQV_DesktopState written;
  written.options->maxPageTabs = 33;
  written.options->middleClick = 4;
  *written.cabinet = {0, 1, 7, 3, 29, 0, 1, 6, 9, 0, 1, 0, 1};
  written.sectionsQueueSize = 0;
  written.zoomFactor = 250;
  written.usePreviousZoom = 1;
  written.treeNavigationMode = 0;
  written.libraryOpen = 1;
  written.appearance.nDrawerPosition = 3;
  written.appearance.clrFrame = 0x00123456;
  written.scriptErrorNotice = 1;
  written.newPopupContent = 1;
  written.storedText = std::string(300, 'x');  // needs the 16-bit length prefix
  written.activeSideBarPage = 2;
  ArchiveWriter writer;
  written.Write(writer);

  // The last page is wanted again, so the cabinet view comes back as it was stored.
  ASSERT_TRUE(
      RegWriteDword(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options", "Open Last Page", 1));
  CQV_DesktopState read;
  ASSERT_TRUE(ReadInto(read, writer.bytes()));
  EXPECT_EQ(read.versionRead, 3);
  EXPECT_EQ(read.options->maxPageTabs, 33);
  EXPECT_EQ(read.options->middleClick, 4);
  EXPECT_EQ(*read.cabinet, *written.cabinet);
  EXPECT_EQ(read.sectionsQueueSize, 0);
  EXPECT_EQ(read.zoomFactor, 250);
  EXPECT_EQ(read.usePreviousZoom, 1);
  EXPECT_EQ(read.treeNavigationMode, 0);
  EXPECT_EQ(read.libraryOpen, 1);
  EXPECT_TRUE(read.appearanceRead);
  EXPECT_EQ(read.appearance, written.appearance);
  EXPECT_EQ(read.scriptErrorNotice, 1);
  EXPECT_EQ(read.newPopupContent, 1);
  EXPECT_EQ(read.storedText, written.storedText);
  EXPECT_EQ(read.activeSideBarPage, 2);
}

TEST(DesktopState, WithoutOpenLastPageTheNextLoadStartsAtTheFirstSection) {
  Layout value;
  value.Byte(1).Raw(DefaultOptionsBlock().bytes);
  value.Byte(1).Ints({1, 1, 5, 4, 3, 1, 1, 6, 0, 1, 1, 1, 1});
  CQV_DesktopState read;
  EXPECT_FALSE(ReadInto(read, value.bytes));  // cut off after the cabinet view
  EXPECT_EQ(read.cabinet->savedCabinet, -1);
  EXPECT_EQ(read.cabinet->currentDrawer, 0);
  EXPECT_EQ(read.cabinet->currentSection, 0);
}

// A cabinet view that ends early is checked field by field as far as it goes, and the saved
// place still follows "Open Last Page".
TEST(DesktopState, CabinetViewCutShortIsCheckedAsFarAsItGoes) {
  struct Case {
    uint32_t open_last_page;
    int32_t saved_cabinet, current_drawer, current_section;
  };
  // Stored: the two row switches out of range, Cabinet 5, Drawer 40 (out of range), and the
  // value ends inside the current Section.
  const Case cases[] = {{1, 5, -1, -1}, {0, -1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open_last_page);
    ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options",
                              "Open Last Page", c.open_last_page));
    Layout value;
    value.Byte(3).Raw(DefaultOptionsBlock().bytes);
    value.Byte(1).Ints({7, 2, 5, 40}).Raw({0x01, 0x00});
    CQV_DesktopState read;
    EXPECT_FALSE(ReadInto(read, value.bytes));
    EXPECT_EQ(read.cabinet->drawerRowVisible, 1);
    EXPECT_EQ(read.cabinet->sectionRowVisible, 1);
    EXPECT_EQ(read.cabinet->savedCabinet, c.saved_cabinet);
    EXPECT_EQ(read.cabinet->currentDrawer, c.current_drawer);
    EXPECT_EQ(read.cabinet->currentSection, c.current_section);
  }
}

// Which fields each version brings: older values leave the later fields as they were.
TEST(DesktopState, VersionsReadOnlyTheirFields) {
  struct Case {
    uint8_t version;
    bool text_read;
    bool page_read;
  };
  const Case cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {4, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    Layout value;
    value.Byte(c.version).Raw(DefaultOptionsBlock().bytes);
    value.Byte(1).Ints({1, 1, -1, -1, -1, 1, 1, 6, 0, 1, 1, 1, 1});
    value.Ints({12, 150, 0, 1, 1}).Raw(AppearanceBlock(CCtrlTab2DSettings{})).Ints({1, 0});
    if (c.version >= 2) value.Byte(3).Raw({'a', 'b', 'c'});
    if (c.version >= 3) value.Ints({3});
    value.Byte(0xEE);  // trailing bytes of a later version are ignored

    CQV_DesktopState read;
    read.storedText = "kept";
    EXPECT_TRUE(ReadInto(read, value.bytes));
    EXPECT_EQ(read.sectionsQueueSize, 12);
    EXPECT_EQ(read.zoomFactor, 150);
    EXPECT_EQ(read.libraryOpen, 1);
    EXPECT_EQ(read.scriptErrorNotice, 1);
    EXPECT_EQ(read.storedText, c.text_read ? "abc" : "kept");
    EXPECT_EQ(read.activeSideBarPage, c.page_read ? 3 : -1);
  }
}

TEST(DesktopState, VersionZeroChangesNothing) {
  CQV_DesktopState read;
  read.zoomFactor = 175;
  read.options->maxPageTabs = 20;
  const std::vector<uint8_t> value = {0, 1, 2, 3, 4, 5};
  EXPECT_TRUE(ReadInto(read, value));
  EXPECT_EQ(read.zoomFactor, 175);
  EXPECT_EQ(read.options->maxPageTabs, 20);
  EXPECT_FALSE(read.appearanceRead);
}

// A value cut off anywhere keeps what was read before the cut and leaves the rest alone.
TEST(DesktopState, CutOffValuesKeepWhatCameBefore) {
  Layout full;
  full.Byte(3).Raw(DefaultOptionsBlock().bytes);
  full.bytes[1 + 17] = 30;  // maximum Page-Tabs 30
  full.Byte(1).Ints({0, 1, -1, -1, -1, 1, 1, 6, 0, 1, 1, 1, 1});
  full.Ints({12, 150, 1, 0, 1});
  CCtrlTab2DSettings appearance;
  appearance.nFrameMarginH = 9;
  full.Raw(AppearanceBlock(appearance)).Ints({1, 1}).Byte(0).Ints({2});

  struct Case {
    const char* where;
    std::size_t length;
    int max_page_tabs;
    int drawer_row;
    int zoom;
    bool appearance_read;
    int script_errors;
  };
  const std::size_t options_end = 1 + 105;
  const std::size_t cabinet_end = options_end + 53;
  const std::size_t appearance_end = cabinet_end + 20 + 269;
  const Case cases[] = {
      {"inside the options", 1 + 10, 10, 1, 100, false, 0},
      {"inside the cabinet view", options_end + 20, 30, 0, 100, false, 0},
      {"inside the appearance", cabinet_end + 20 + 100, 30, 0, 150, false, 0},
      {"before the stored text", appearance_end + 8, 30, 0, 150, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    CQV_DesktopState read;
    std::vector<uint8_t> cut(full.bytes.begin(), full.bytes.begin() + c.length);
    EXPECT_FALSE(ReadInto(read, cut));
    EXPECT_EQ(read.options->maxPageTabs, c.max_page_tabs);
    EXPECT_EQ(read.zoomFactor, c.zoom);
    EXPECT_EQ(read.appearanceRead, c.appearance_read);
    EXPECT_EQ(read.appearance.nFrameMarginH, c.appearance_read ? 9 : 5);
    EXPECT_EQ(read.scriptErrorNotice, c.script_errors);
    EXPECT_EQ(read.activeSideBarPage, -1);
    if (c.length > options_end + 5) {
      EXPECT_EQ(read.cabinet->drawerRowVisible, c.drawer_row);
    }
  }
}

// Values no settings page can set are reset to their defaults; values in range are kept.
TEST(DesktopState, OutOfRangeValuesGoBackToDefaults) {
  struct Case {
    int32_t queue, zoom, previous, tree, open, page;
    int32_t want_queue, want_zoom, want_previous, want_tree, want_open, want_page;
  };
  const Case cases[] = {
      {0, 10, 1, 0, 1, 0, 0, 10, 1, 0, 1, 0},
      {1024, 1000, 0, 1, 0, 3, 1024, 1000, 0, 1, 0, 3},
      {-1, 9, 2, 5, -1, 4, 10, 100, 0, 1, 0, -1},
      {1 << 30, 1001, -7, -1, 2, -2, 1 << 30, 100, 0, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    Layout value;
    value.Byte(3).Raw(DefaultOptionsBlock().bytes);
    value.Byte(1).Ints({7, 1, 5000, -9, 31, 3, 1, 6, 0, 2, 1, 1, 1});
    value.Ints({c.queue, c.zoom, c.previous, c.tree, c.open});
    value.Raw(AppearanceBlock(CCtrlTab2DSettings{})).Ints({0, 0}).Byte(0).Ints({c.page});
    CQV_DesktopState read;
    ASSERT_TRUE(ReadInto(read, value.bytes));
    EXPECT_EQ(read.sectionsQueueSize, c.want_queue);
    EXPECT_EQ(read.zoomFactor, c.want_zoom);
    EXPECT_EQ(read.usePreviousZoom, c.want_previous);
    EXPECT_EQ(read.treeNavigationMode, c.want_tree);
    EXPECT_EQ(read.libraryOpen, c.want_open);
    EXPECT_EQ(read.activeSideBarPage, c.want_page);
    // The cabinet view's switches are checked the same way (7, 2 and 3 were stored).
    EXPECT_EQ(read.cabinet->drawerRowVisible, 1);
    EXPECT_EQ(read.cabinet->confirmCloseSection, 1);
    EXPECT_EQ(read.cabinet->pageTabsEnabled, 1);
  }
}

TEST(DesktopState, TextLengthBeyondTheValueIsDamageNotAnAllocation) {
  Layout value = DefaultValue();
  // Replace the empty text and the page by a 32-bit length of nearly 4 GB.
  value.bytes.resize(value.bytes.size() - 5);
  value.Byte(0xFF).Raw({0xFF, 0xFF}).Ints({-2});
  CQV_DesktopState read;
  read.storedText = "before";
  EXPECT_FALSE(ReadInto(read, value.bytes));
  EXPECT_EQ(read.storedText, "before");
  EXPECT_EQ(read.zoomFactor, 100);
}
