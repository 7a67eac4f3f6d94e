#pragma once

// Reading what was dropped on the Page-Tab bar. The bytes come from another program (or from a
// page of this one) and are trusted in nothing: every read stops at their length, an address is
// at most 2 KiB, an Internet shortcut file at most 64 KiB, and only addresses a Page-Tab may
// show are taken.

#include <cstddef>
#include <string>
#include <string_view>

// The drag formats the bar takes, in the order it prefers them.
enum class DropFormat {
  kNone,
  kUriList,      // "text/uri-list": one address per line, '#' lines are comments
  kNetscapeUrl,  // "_NETSCAPE_URL": UTF-8 "address\ntitle"
  kMozUrl,       // "text/x-moz-url": UTF-16 "address\ntitle"
  kText,         // "UTF8_STRING", "text/plain;charset=utf-8", "text/plain"
};

// The target names of the bar, in the order of preference.
inline constexpr const char* kDropTargetNames[] = {
    "text/uri-list", "_NETSCAPE_URL", "text/x-moz-url", "UTF8_STRING", "text/plain;charset=utf-8",
    "text/plain",
};

inline constexpr std::size_t kMaxDroppedAddress = 2048;
inline constexpr std::size_t kMaxDroppedShortcutFile = 64 * 1024;

// The format a target name stands for (kNone for a name the bar does not take).
DropFormat DropFormatOfTarget(std::string_view target);

// What a drop carries once read.
struct DropData {
  // The address to show. For a script link it is the page the drag started in.
  std::string address;
  // A "javascript:" link dragged from this program's own current view, to run in `address`.
  std::string script;
  // A dropped local file that is not an Internet shortcut (its path; `address` is empty).
  std::string path;

  bool Empty() const { return address.empty() && path.empty(); }
};

// Reads `bytes` of `format`. `source_address` is the address of the page the drag started in
// when it started in this program's current view, else empty: a "javascript:" link is taken
// only then. False, with `out` empty, when nothing in the data may be shown:
//  - an address whose scheme is not http, https, ftp, file or about (or a script link from
//    anywhere else), one longer than 2 KiB, or one holding a control character;
//  - a "file:" item of a uri-list that is missing or a folder;
//  - an Internet shortcut file (".url") larger than 64 KiB or without an address the rules
//    above take.
// Of a uri-list only the first item counts; a dropped ".url" file is read for its address.
bool ReadDropData(DropFormat format, std::string_view bytes, const std::string& source_address,
                  DropData* out);

// Takes one dropped address by the rules above (blanks around it are trimmed).
bool AcceptDroppedAddress(std::string_view text, const std::string& source_address, DropData* out);
