#pragma once

#include <string>
#include <string_view>

// Small text helpers for names and addresses shown in menus and fields.

// Every ASCII white-space character: blank, tab, line feed, vertical tab, form feed and
// carriage return (the set g_ascii_isspace takes).
inline constexpr std::string_view kAsciiBlanks = " \t\n\v\f\r";

// `text` without the characters of `blanks` at its start, at its end, or at both. The result
// views `text`'s bytes. Each reader names the blanks its format allows around a value.
std::string_view TrimStart(std::string_view text, std::string_view blanks = kAsciiBlanks);
std::string_view TrimEnd(std::string_view text, std::string_view blanks = kAsciiBlanks);
std::string_view Trim(std::string_view text, std::string_view blanks = kAsciiBlanks);

// The text with every '&' doubled, so that a menu shows it literally instead of taking the
// character after it as a mnemonic (names of Cabinets, Drawers, Sections and Page-Tabs).
std::string EscapeMenuAmpersands(std::string_view text);

// Replaces every "%20" in `text` by a blank; no other escape is decoded, so "%2%200" becomes
// "%2 0" and "%2520" stays as it is.
void DecodeUrlSpaces(std::string& text);

// Whether `text` begins with the "file:" scheme, in any letter case.
bool IsFileUri(std::string_view text);

// The local path that a "file:" URI names, its percent escapes decoded. Empty when the text is
// not a "file:" URI, when it names a host other than this computer (none, or "localhost" in any
// case), or when it is not a plain absolute path (a fragment, an invalid escape).
std::string LocalPathOfFileUri(std::string_view uri);

// Whether `path` is not empty and names a file or folder that exists: whether an address is a
// local path rather than a web address.
bool IsExistingFile(const std::string& path);

// The "file://" URI of an absolute local path, with the bytes that need it percent-escaped;
// empty for a relative path.
std::string FileUriOfLocalPath(std::string_view path);
