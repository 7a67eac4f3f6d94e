#pragma once

#include <span>
#include <string_view>

// One text of the program's string table.
struct ResourceString {
  unsigned id;
  std::string_view text;
};

// The whole table, sorted by id.
std::span<const ResourceString> ResourceStrings();

// The entry of `id`, or null when the table has none.
const ResourceString* FindResourceString(unsigned id);
