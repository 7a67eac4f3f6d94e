#include "shell/toolbar_layout.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/command_bars.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"
#include "platform/text_helpers.h"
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
  std::map<unsigned, std::string> names;
};

// A command of the catalog as its menu shows it: its text, and the title of the menu that holds
// it (the group's title, or the submenu's within the group).
struct ListedCommand {
  unsigned id;
  std::string text;
  std::string menu;
};

const CatalogData& Catalog() {
  static const CatalogData data = [] {
    CatalogData made;
    std::vector<ListedCommand> listed;
    std::vector<std::string> titles;  // the open submenus' titles, by depth
    std::string toolbars_title;       // the title of the submenu the bar switches fill
    for (const MenuEntry& entry : MainMenuEntries()) {
      if (entry.id == 0) {
        // A title: the menu of its depth until another one of that depth comes.
        if (entry.text == nullptr) continue;
        titles.resize(static_cast<std::size_t>(entry.depth));
        titles.push_back(WithoutMnemonic(entry.text));
        if (entry.depth == 0) made.groups.push_back({titles.back(), {}});
        continue;
      }
      const auto depth = static_cast<std::size_t>(entry.depth);
      if (depth == 0 || made.groups.empty() || titles.size() < depth) continue;
      const std::string& menu = titles[depth - 1];
      if (entry.id == ID_TOOLBARS_MENU_PLACEHOLDER) toolbars_title = menu;
      // The run-time lists' placeholders are no commands.
      if (IsMenuPlaceholder(entry.id) || !made.ids.insert(entry.id).second) continue;
      made.groups.back().ids.push_back(entry.id);
      listed.push_back({entry.id, WithoutMnemonic(entry.text), menu});
    }
    // The menu buttons join the menus whose subjects they share, and the bar switches of the
    // Toolbars submenu, which is filled as it opens, join the View menu.
    for (ToolbarCommandGroup& group : made.groups) {
      if (group.title == "Favorites") {
        group.ids.insert(group.ids.begin(), ID_WEB_FAVORITES_BUTTON);
        made.ids.insert(ID_WEB_FAVORITES_BUTTON);
      } else if (group.title == "View") {
        for (const MenuEntry& entry : ToolbarsMenuEntries()) {
          if (!made.ids.insert(entry.id).second) continue;
          group.ids.push_back(entry.id);
          listed.push_back({entry.id, WithoutMnemonic(entry.text), toolbars_title});
        }
        group.ids.push_back(ID_WEB_TEXT_SIZE_BUTTON);
        made.ids.insert(ID_WEB_TEXT_SIZE_BUTTON);
      }
    }
    // A text that several commands share ("Top" places the Drawer row or the Section row) says
    // which menu it comes from. The menu buttons' names count, but keep their short form.
    std::map<std::string, int> uses = {{kFavoritesButtonName, 1}, {kTextSizeButtonName, 1}};
    for (const ListedCommand& command : listed) ++uses[command.text];
    for (const ListedCommand& command : listed) {
      made.names[command.id] =
          uses[command.text] > 1 ? command.menu + ": " + command.text : command.text;
    }
    made.names[ID_WEB_FAVORITES_BUTTON] = kFavoritesButtonName;
    made.names[ID_WEB_TEXT_SIZE_BUTTON] = kTextSizeButtonName;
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
  const auto& names = Catalog().names;
  if (const auto found = names.find(id); found != names.end()) return found->second;
  // A command no menu holds is named by its tooltip; only a command without strings is left
  // with its number.
  const std::string tip = LoadCommandField(id, CommandField::kTooltip);
  return tip.empty() ? std::to_string(id) : tip;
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

std::vector<unsigned> ToolbarLayout::WebToolbarButtons() const {
  return webCustomized ? webButtons : DefaultWebToolbarButtons(webResourceId);
}

bool ToolbarLayout::IsWebButtonHidden(unsigned id) const {
  return std::binary_search(webHidden.begin(), webHidden.end(), id);
}

void ToolbarLayout::SetWebButtonHidden(unsigned id, bool hidden) {
  const auto at = std::lower_bound(webHidden.begin(), webHidden.end(), id);
  const bool listed = at != webHidden.end() && *at == id;
  if (!hidden) {
    if (listed) webHidden.erase(at);
    return;
  }
  const std::vector<unsigned> buttons = WebToolbarButtons();
  if (listed || id == kToolbarSeparator ||
      std::find(buttons.begin(), buttons.end(), id) == buttons.end()) {
    return;
  }
  webHidden.insert(at, id);
}

void ToolbarLayout::ForgetHiddenButtonsNotOnToolbar() {
  const std::vector<unsigned> buttons = WebToolbarButtons();
  std::erase_if(webHidden, [&buttons](unsigned id) {
    return id == kToolbarSeparator ||
           std::find(buttons.begin(), buttons.end(), id) == buttons.end();
  });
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
  WriteButtons(ar, webHidden);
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
    const std::uint8_t version = ar.ReadByte();
    if (version != 1 && version != kVersion) return false;
    const std::uint8_t customized = ar.ReadByte();
    if (customized > 1) return false;
    if (customized) {
      std::vector<unsigned> buttons;
      if (!ReadButtons(ar, buttons)) return false;
      webCustomized = true;
      webButtons = std::move(buttons);
    }
    if (version >= 2) {
      std::vector<unsigned> hidden;
      if (!ReadButtons(ar, hidden)) return false;
      std::sort(hidden.begin(), hidden.end());
      hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
      webHidden = std::move(hidden);
      ForgetHiddenButtonsNotOnToolbar();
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

ToolbarLayout ReadStoredToolbarLayout(const std::string& key_path, const char* value,
                                      unsigned resource_id) {
  ToolbarLayout layout;
  layout.webResourceId = resource_id;
  std::string data;
  if (ReadBinaryValue(key_path, value, &data)) {
    ArchiveReader reader(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    layout.Read(reader);
  }
  return layout;
}

bool StoreToolbarLayout(const ToolbarLayout& layout, const std::string& key_path,
                        const char* value) {
  ArchiveWriter writer;
  layout.Write(writer);
  const auto& bytes = writer.bytes();
  return RegWriteValue(HKEY_CURRENT_USER, key_path, value, REG_BINARY, bytes.data(),
                       static_cast<std::uint32_t>(bytes.size()));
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
  return std::string(Trim(CutUtf8(text, kMaxToolbarNameBytes), " "));
}
