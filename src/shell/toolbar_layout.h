#pragma once

// What the user made of a frame's toolbars: the buttons of the web toolbar, the ones of them it
// hides, and, in the main window, up to ten toolbars of the user's own, each with a name and its
// buttons. Each frame keeps its layout with its bar state between runs, in one binary value;
// the stored bytes are outside input and are read with every count and command checked.
//
// A toolbar's buttons are command ids in their order. Three values stand for items that are not
// plain command buttons: kToolbarSeparator, and the web toolbar's two buttons that only open a
// menu (ID_WEB_FAVORITES_BUTTON, ID_WEB_TEXT_SIZE_BUTTON).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_archive.h"

inline constexpr unsigned kToolbarSeparator = 0;
// The user toolbars a frame can have; user toolbar n runs command ID_USER_TOOLBAR_FIRST + n.
inline constexpr int kMaxUserToolbars = 10;
// No toolbar holds more buttons than this (a stored count beyond it is damage).
inline constexpr std::size_t kMaxToolbarButtons = 200;
// A toolbar's name is cut to this many bytes (at a character's end).
inline constexpr std::size_t kMaxToolbarNameBytes = 64;

struct UserToolbar {
  int index = 0;  // 0 to kMaxUserToolbars - 1, unique within a layout
  std::string name;
  std::vector<unsigned> buttons;
  bool operator==(const UserToolbar&) const = default;
};

// One group of the commands a toolbar can hold: the title of a menu of the main window and the
// commands under it, in menu order.
struct ToolbarCommandGroup {
  std::string title;  // without its mnemonic mark
  std::vector<unsigned> ids;
};

// Every command a toolbar can hold, grouped as the main window's menus group them: each command
// of the menus but the run-time lists, and the web toolbar's two menu buttons (Favorites with
// the Favorites menu, Text Size with the View menu). A separator is not among them.
const std::vector<ToolbarCommandGroup>& ToolbarCommandCatalog();
// Whether `id` may stand on a toolbar: a command of the catalog, or a separator.
bool CanHoldOnToolbar(unsigned id);
// The text that names a toolbar item in lists: the command's menu text without its mnemonic
// mark ("Open Library..."), "Favorites" and "Text Size" for the menu buttons, "Separator".
std::string ToolbarItemName(unsigned id);

// The web toolbar's own buttons; `resource_id` 128 is the main window's toolbar, which also has
// the side bar and tab row switches.
std::vector<unsigned> DefaultWebToolbarButtons(unsigned resource_id);

struct ToolbarLayout {
  // The version written. Version 1, which had no hidden buttons, is read as well.
  static constexpr uint8_t kVersion = 2;

  // The toolbar resource whose default buttons the web toolbar holds when it is not
  // customized: 128 for the main window's, 714 for a popup window's. It is not stored.
  unsigned webResourceId = 128;
  // Whether the web toolbar holds the user's buttons instead of its default ones.
  bool webCustomized = false;
  std::vector<unsigned> webButtons;
  // The commands whose buttons the web toolbar keeps in their places but does not show, in
  // ascending order, each once: commands of its buttons, never a separator.
  std::vector<unsigned> webHidden;
  // By index, each at most once.
  std::vector<UserToolbar> userToolbars;

  // The web toolbar's buttons: the user's, or the default ones of webResourceId.
  std::vector<unsigned> WebToolbarButtons() const;
  bool IsWebButtonHidden(unsigned id) const;
  // Hides or shows the web toolbar's buttons of command `id`; nothing for a separator or a
  // command the toolbar holds no button of.
  void SetWebButtonHidden(unsigned id, bool hidden);
  // Forgets the hidden commands whose buttons the web toolbar no longer holds.
  void ForgetHiddenButtonsNotOnToolbar();

  // The user toolbar of `index`, or null.
  UserToolbar* FindUserToolbar(int index);
  const UserToolbar* FindUserToolbar(int index) const;
  // The lowest free index, or -1 when the layout has kMaxUserToolbars toolbars.
  int FreeUserToolbarIndex() const;

  // Layout: the version byte; a byte 1 when the web toolbar is customized, then its buttons;
  // the hidden commands of the web toolbar as a button list (not in version 1); a byte with the
  // number of user toolbars, then each one's index byte, its name as a counted string and its
  // buttons. A button list is a 16-bit count and 16-bit ids, little-endian.
  void Write(ArchiveWriter& ar) const;
  // Reads what `ar` holds. A command that no toolbar can hold is left out, and so is a hidden
  // command that is no button of the web toolbar; an unknown version,
  // a count beyond its limit, an index out of range or given twice, or bytes that end early stop
  // the reading, and the layout keeps what was whole before that point. Returns whether the
  // whole record was sound.
  bool Read(ArchiveReader& ar);

  bool operator==(const ToolbarLayout&) const = default;
};

// The layout of the web toolbar of `resource_id` that the settings keep as value `value` of the
// key `key_path`, as far as it is whole (see Read); the default layout when none is kept.
ToolbarLayout ReadStoredToolbarLayout(const std::string& key_path, const char* value,
                                      unsigned resource_id);
// Keeps `layout` in the settings as value `value` of the key `key_path`. False when it could not.
bool StoreToolbarLayout(const ToolbarLayout& layout, const std::string& key_path,
                        const char* value);

// A name for a new user toolbar: "Custom <n>" with the lowest n no toolbar of `layout` has.
std::string NewUserToolbarName(const ToolbarLayout& layout);
// `name` as a toolbar keeps it: trimmed of blanks, cut to kMaxToolbarNameBytes on a character's
// end, invalid UTF-8 replaced. Empty when nothing is left.
std::string CleanToolbarName(const std::string& name);
