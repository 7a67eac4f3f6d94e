#pragma once

// Small helpers for reading and writing single registry values of the settings store. Key
// paths are relative to the root key; a null value name means the key's unnamed default value.
// None of them reports an error of its own: each gives FALSE, or the caller's default.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

// Reads the one value whose name equals `value_name` exactly, letter case included (the
// default value's name is the empty text).
// `length` is the most bytes the caller takes; a text value counts one byte more than its text
// for the terminating NUL the stored form carries. Data that does not fit, a name that no value
// carries exactly, or a key that cannot be opened give false with `type` set to 0 (REG_NONE).
// On success `data` holds the bytes (text without the NUL), `type` the value's type and
// `length` the data size (text: its length plus one).
bool RegReadValue(RegRoot root, std::string_view key_path, const char* value_name,
                  std::uint32_t* type, std::string* data, std::uint32_t* length);

// RegReadValue for a text value of at most `length` bytes, the terminating NUL counted. True
// only when the value was found and its type is REG_SZ or REG_EXPAND_SZ; environment references
// in it are left as stored.
bool RegReadString(RegRoot root, std::string_view key_path, const char* value_name,
                   std::string* text, std::uint32_t length);

// The stored number when the value was found with type REG_DWORD, otherwise `default_value`.
std::uint32_t RegReadDword(RegRoot root, std::string_view key_path, const char* value_name,
                           std::uint32_t default_value);

// Creates or opens the key and sets the value. False for null data or when the value could not
// be set.
bool RegWriteValue(RegRoot root, std::string_view key_path, const char* value_name,
                   std::uint32_t type, const void* data, std::uint32_t length);

// RegWriteValue with type REG_DWORD and the value's 4 bytes.
bool RegWriteDword(RegRoot root, std::string_view key_path, const char* value_name,
                   std::uint32_t value);

// The path of a profile section relative to HKEY_CURRENT_USER: `key` itself when it is given
// and not empty; otherwise "SOFTWARE\", then the application's registry key and a backslash
// when it has one, then the profile name, a backslash, the section and a closing backslash,
// e.g. "SOFTWARE\Corvanta\Brenvo\WEB Popup Window\".
std::string GetAppRegistryPath(const char* section, const char* key);
