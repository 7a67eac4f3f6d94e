#pragma once

// Text as the user enters it and the addresses it names: the address a typed text loads, the
// text an address bar shows for an address, and the home and search pages of the options.

#include <string>
#include <string_view>

// The local path that text as the user entered it names, or empty when the text is an address
// on the web. The loader opens as a local file what starts with '/', "~" alone or what starts
// with "~/" (the home folder), and a "file:" URI of this computer; the blanks around the text do
// not count. This is the one decision of what is local: the typed-address history keeps such
// text as it was typed.
std::string LocalPathOfEnteredText(std::string_view text);

// Turns text as the user entered it into an address to load: a local path (see
// LocalPathOfEnteredText) becomes a file:// URI, or, for an existing ".url" file, the address
// the shortcut holds (a shortcut to a script gives "about:blank": a file's script is never run);
// text with a scheme stays, and anything else gets "http://" in front. Empty text gives
// "about:blank".
std::string MakeLoadableUri(std::string_view text);

// Whether text names a script to run in the page shown ("javascript:", in any letter case,
// blanks around it not counted). Such an address is the user's own only when the user typed it:
// one that comes from outside the program (its command line, a shortcut file, a drop) is never
// run.
bool IsScriptAddress(std::string_view text);

// The text an address bar shows for an address: local files as paths, other addresses as they
// are.
std::string DisplayTextForUri(std::string_view uri);

// The home and search pages of the program's options, with their defaults.
std::string GetStartPage();
std::string GetSearchPage();
// Stores the home or search page; empty text brings back the default. False when the store
// could not be written.
bool SetStartPage(const std::string& address);
bool SetSearchPage(const std::string& address);
