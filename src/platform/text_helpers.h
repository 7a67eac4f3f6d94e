#pragma once

#include <string>
#include <string_view>

// Small text helpers for names and addresses shown in menus and fields.

// The text with every '&' doubled, so that a menu shows it literally instead of taking the
// character after it as a mnemonic (names of Cabinets, Drawers, Sections and Page-Tabs).
std::string EscapeMenuAmpersands(std::string_view text);

// Replaces every "%20" in `text` by a blank; no other escape is decoded, so "%2%200" becomes
// "%2 0" and "%2520" stays as it is.
void DecodeUrlSpaces(std::string& text);
