#include "platform/string_table.h"

#include "res/strings.h"

std::string LoadString(unsigned id) {
  const ResourceString* entry = FindResourceString(id);
  return entry ? std::string(entry->text) : std::string();
}
