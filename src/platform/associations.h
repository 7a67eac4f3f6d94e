#pragma once

// The program as the desktop's default browser. Five kinds of content can be handed to the
// program: HTML files, MHTML archives, http and https addresses and Internet shortcut files.
// Each is "the program's" when the desktop's default handler for its content type is the
// program's own desktop entry, brenvo.desktop.
//
// The program writes two per-user files for this: its desktop entry under
// $XDG_DATA_HOME/applications/, and the user's list of default programs, $XDG_CONFIG_HOME/
// mimeapps.list. The list belongs to the user and to every other program: only the program's
// own entries in it are ever added or removed, everything else in the file is kept as it was,
// and a list that cannot be read safely is left alone and reported. The state is read back
// through GIO, which merges every list and every folder of desktop entries the way the desktop
// does.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// DefaultBrowserFlags: which kinds of content the program handles, and the start-up switch.
inline constexpr std::uint32_t kDefaultBrowserHtmlFile = 0x1;
inline constexpr std::uint32_t kDefaultBrowserMhtmlFile = 0x2;
inline constexpr std::uint32_t kDefaultBrowserHttp = 0x4;
inline constexpr std::uint32_t kDefaultBrowserHttps = 0x8;
// Reported as set whenever it is asked for; never written.
inline constexpr std::uint32_t kDefaultBrowserReserved = 0x10;
inline constexpr std::uint32_t kDefaultBrowserInternetShortcut = 0x20;
// The five kinds of content, and the same with the reserved bit.
inline constexpr std::uint32_t kDefaultBrowserClasses = 0x2F;
inline constexpr std::uint32_t kDefaultBrowserAllClasses = 0x3F;
// The question at start-up is asked.
inline constexpr std::uint32_t kDefaultBrowserAsk = 0x10000000;

// The profile section and entry of the start-up switch (a DWORD, 0 when missing).
inline constexpr const char* kAskDefaultBrowserSection = "Settings";
inline constexpr const char* kAskDefaultBrowserEntry = "Ask Make Default Browser";

// The desktop entry's id.
inline constexpr const char* kDesktopEntryId = "brenvo.desktop";

// One kind of content: its flag, the name the program gives it and its content type.
struct DefaultBrowserClass {
  std::uint32_t flag;
  const char* name;
  const char* content_type;
};
// The five kinds in the order they are written: HTML files, MHTML archives, http, https,
// Internet shortcuts.
std::span<const DefaultBrowserClass> DefaultBrowserClassTable();

// For each bit of `mask`: the ask bit when the start-up switch reads non-zero; a kind's bit
// when GIO's default handler for its content type is brenvo.desktop exactly; the reserved bit
// always.
std::uint32_t GetDefaultBrowserState(std::uint32_t mask);

// Writes the kinds whose bits are set in `changed`, each made the program's when its bit is set
// in `wanted` and given back otherwise, and the start-up switch when `changed` holds the ask
// bit. The desktop entry names the running program. False, with `error` (when given) saying
// what went wrong in words for the user, when something could not be written; a list of
// default programs that could not be read safely is then left exactly as it was.
bool RegisterDefaultBrowser(std::uint32_t wanted, std::uint32_t changed, std::string* error);

// The kinds of RegisterDefaultBrowser with the desktop entry naming `program_path`. The entry is
// written first, and the list of default programs only once the entry is in place, so that no
// content type is ever given to an entry that does not exist. A type given back loses the
// program's entries only: the handler the user had before becomes the default again.
bool WriteShellAssociations(const std::string& program_path, std::uint32_t wanted,
                            std::uint32_t changed, std::string* error);

// The text of a list of default programs with the program's entries changed: for each content
// type of `add` the program becomes the first choice (and an added association), for each of
// `remove` the program's entries are taken out. Every line that is not the program's keeps its
// bytes, so taking out what was added gives the text back as it was. False, with `reason` (when
// given), for a text that is not a list the desktop can read (not UTF-8 text, or not a key file).
bool EditMimeAppsText(std::string_view text, std::uint32_t add, std::uint32_t remove,
                      std::string* edited, std::string* reason);

// The content types that the text of a desktop entry lists in its "MimeType" key, in order,
// without blanks around them and without empty items. None when the text is not a key file or is larger than a real entry
// (64 KiB). The program reads its own entry back this way before it rewrites it.
std::vector<std::string> DesktopEntryTypes(std::string_view text);

// The files, as the environment names them now.
std::string DesktopEntryPath();
std::string MimeAppsListPath();

// The largest list of default programs the program edits. A real one holds a few kilobytes; a
// bigger file is not such a list, and is left alone rather than read into memory.
inline constexpr std::size_t kMaxMimeAppsListSize = 1024 * 1024;

// The whole-program forms: making all five kinds the program's, or giving them all back. The
// start-up switch is not touched.
bool MakeDefaultBrowser(std::string* error);
bool UndoDefaultBrowser(std::string* error);
