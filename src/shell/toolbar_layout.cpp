#include "shell/toolbar_layout.h"

#include <glib.h>

#include <algorithm>
#include <set>

#include "platform/command_bars.h"
#include "platform/text_codec.h"
#include "res/command_ids.h"
#include "res/menus.h"

namespace {

// A menu text without its mnemonic marks: "&&" stays one '&'.
std::string WithoutMnemonic(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '&') {
      if (p[1] != '&') continue;
      ++p;
    }
    out += *p;
  }
  return out;
}

// The names of the two menu buttons, which no menu item carries.
constexpr const char* kFavoritesButtonName = "Favorites";
constexpr const char* kTextSizeButtonName = "Text Size";

struct CatalogData {
  std::vector<ToolbarCommandGroup> groups;
  std::set<unsigned> ids;
};

const CatalogData& Catalog() {
  static const CatalogData data = [] {
    CatalogData made;
    for (const MenuEntry& entry : MainMenuEntries()) {
      if (entry.depth == 0) {
        if (entry.id == 0 && entry.text) made.groups.push_back({WithoutMnemonic(entry.text), {}});
        continue;
      }
      // Separators, submenu titles and the run-time lists' placeholders are no commands.
      if (entry.id == 0 || IsMenuPlaceholder(entry.id) || made.groups.empty()) continue;
      if (!made.ids.insert(entry.id).second) continue;
      made.groups.back().ids.push_back(entry.id);
    }
    // The menu buttons join the menus whose subjects they share, and the bar switches of the
    // Toolbars submenu, which is filled as it opens, join the View menu.
    auto add = [&made](ToolbarCommandGroup& group, std::initializer_list<unsigned> ids) {
      for (unsigned id : ids) {
        if (made.ids.insert(id).second) group.ids.push_back(id);
      }
    };
    for (ToolbarCommandGroup& group : made.groups) {
      if (group.title == "Favorites") {
        group.ids.insert(group.ids.begin(), ID_WEB_FAVORITES_BUTTON);
        made.ids.insert(ID_WEB_FAVORITES_BUTTON);
      } else if (group.title == "View") {
        add(group, {ID_VIEW_WEB_TOOLBAR, ID_VIEW_ADDRESS_BAR, ID_VIEW_SIDE_BAR,
                    ID_VIEW_STATUS_BAR, ID_WEB_TEXT_SIZE_BUTTON});
      }
    }
    return made;
  }();
  return data;
}

// Reads a button list: a 16-bit count, then that many 16-bit ids. Throws on short bytes; false
// for a count beyond the limit. Ids no toolbar holds are left out.
bool ReadButtons(ArchiveReader& ar, std::vector<unsigned>& out) {
  const std::uint16_t count = ar.ReadUInt16();
  if (count > kMaxToolbarButtons || count * 2u > ar.remaining()) return false;
  std::vector<unsigned> buttons;
  buttons.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const unsigned id = ar.ReadUInt16();
    if (CanHoldOnToolbar(id)) buttons.push_back(id);
  }
  out = std::move(buttons);
  return true;
}

void WriteButtons(ArchiveWriter& ar, const std::vector<unsigned>& buttons) {
  const std::size_t count = std::min(buttons.size(), kMaxToolbarButtons);
  ar.WriteUInt16(static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) ar.WriteUInt16(static_cast<std::uint16_t>(buttons[i]));
}

}  // namespace

const std::vector<ToolbarCommandGroup>& ToolbarCommandCatalog() { return Catalog().groups; }

bool CanHoldOnToolbar(unsigned id) { return id == kToolbarSeparator || Catalog().ids.count(id); }

std::string ToolbarItemName(unsigned id) {
  if (id == kToolbarSeparator) return "Separator";
  if (id == ID_WEB_FAVORITES_BUTTON) return kFavoritesButtonName;
  if (id == ID_WEB_TEXT_SIZE_BUTTON) return kTextSizeButtonName;
  for (const MenuEntry& entry : MainMenuEntries()) {
    if (entry.id == id && entry.text) return WithoutMnemonic(entry.text);
  }
  return std::to_string(id);
}

std::vector<unsigned> DefaultWebToolbarButtons(unsigned resource_id) {
  std::vector<unsigned> buttons = {
      ID_WEB_BACK,   ID_WEB_FORWARD,          ID_WEB_STOP,  ID_WEB_REFRESH,
      ID_WEB_HOME,   ID_WEB_SEARCH,           ID_WEB_FAVORITES_BUTTON,
      ID_WEB_PRINT,  ID_WEB_TEXT_SIZE_BUTTON, kToolbarSeparator};
  if (resource_id == 128) {
    buttons.insert(buttons.end(), {ID_VIEW_SIDE_BAR, ID_TOGGLE_DRAWER_TABS,
                                   ID_TOGGLE_SECTION_TABS, ID_PAGETABS_SHOW, kToolbarSeparator});
  }
  buttons.insert(buttons.end(), {ID_WEB_ZOOM_IN, ID_WEB_ZOOM_OUT, ID_WEB_ZOOM_100});
  return buttons;
}

UserToolbar* ToolbarLayout::FindUserToolbar(int index) {
  for (UserToolbar& toolbar : userToolbars) {
    if (toolbar.index == index) return &toolbar;
  }
  return nullptr;
}

const UserToolbar* ToolbarLayout::FindUserToolbar(int index) const {
  return const_cast<ToolbarLayout*>(this)->FindUserToolbar(index);
}

int ToolbarLayout::FreeUserToolbarIndex() const {
  for (int index = 0; index < kMaxUserToolbars; ++index) {
    if (!FindUserToolbar(index)) return index;
  }
  return -1;
}

void ToolbarLayout::Write(ArchiveWriter& ar) const {
  ar.WriteByte(kVersion);
  ar.WriteByte(webCustomized ? 1 : 0);
  if (webCustomized) WriteButtons(ar, webButtons);
  const std::size_t count = std::min<std::size_t>(userToolbars.size(), kMaxUserToolbars);
  ar.WriteByte(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const UserToolbar& toolbar = userToolbars[i];
    ar.WriteByte(static_cast<std::uint8_t>(toolbar.index));
    ar.WriteString(CutUtf8(toolbar.name, kMaxToolbarNameBytes));
    WriteButtons(ar, toolbar.buttons);
  }
}

bool ToolbarLayout::Read(ArchiveReader& ar) {
  // What was read before any damage is kept, so the user toolbars are put in the order of their
  // indexes however the reading ends, as the menus and the writer expect them.
  struct SortOnExit {
    std::vector<UserToolbar>& toolbars;
    ~SortOnExit() {
      std::sort(toolbars.begin(), toolbars.end(),
                [](const UserToolbar& a, const UserToolbar& b) { return a.index < b.index; });
    }
  } sort_on_exit{userToolbars};
  try {
    if (ar.ReadByte() != kVersion) return false;
    const std::uint8_t customized = ar.ReadByte();
    if (customized > 1) return false;
    if (customized) {
      std::vector<unsigned> buttons;
      if (!ReadButtons(ar, buttons)) return false;
      webCustomized = true;
      webButtons = std::move(buttons);
    }
    const std::uint8_t count = ar.ReadByte();
    if (count > kMaxUserToolbars) return false;
    for (std::uint8_t i = 0; i < count; ++i) {
      UserToolbar toolbar;
      toolbar.index = ar.ReadByte();
      if (toolbar.index >= kMaxUserToolbars || FindUserToolbar(toolbar.index)) return false;
      // The string's length is checked against the bytes left before it is allocated.
      toolbar.name = CleanToolbarName(ar.ReadString());
      if (!ReadButtons(ar, toolbar.buttons)) return false;
      if (toolbar.name.empty()) toolbar.name = NewUserToolbarName(*this);
      userToolbars.push_back(std::move(toolbar));
    }
    return true;
  } catch (const ArchiveShortReadError&) {
    return false;
  }
}

std::string NewUserToolbarName(const ToolbarLayout& layout) {
  for (int n = 1;; ++n) {
    const std::string name = "Custom " + std::to_string(n);
    const bool taken = std::any_of(layout.userToolbars.begin(), layout.userToolbars.end(),
                                   [&](const UserToolbar& t) { return t.name == name; });
    if (!taken) return name;
  }
}

std::string CleanToolbarName(const std::string& name) {
  gchar* valid = g_utf8_make_valid(name.data(), static_cast<gssize>(name.size()));
  std::string text = valid ? valid : "";
  g_free(valid);
  // Line breaks and tabs would make a menu item of several lines.
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  // Cut to the limit before the blanks are trimmed, so that a cut never leaves a blank at the
  // end and a cleaned name comes back unchanged when it is cleaned again.
  text = std::string(CutUtf8(text, kMaxToolbarNameBytes));
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
