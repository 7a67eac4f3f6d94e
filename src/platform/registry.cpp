#include "platform/registry.h"

#include "platform/app_services.h"

namespace {

// A value name is handed over in a buffer of this many bytes, its NUL included; a longer name
// can never be matched.
constexpr std::size_t kValueNameBuffer = 260;

bool IsText(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The size the data takes in a caller's buffer: text carries its terminating NUL.
std::size_t StoredSize(std::uint32_t type, const std::string& data) {
  return IsText(type) ? data.size() + 1 : data.size();
}

}  // namespace

bool RegReadValue(RegRoot root, std::string_view key_path, const char* value_name,
                  std::uint32_t* type, std::string* data, std::uint32_t* length) {
  if (type) *type = REG_NONE;
  if (!length) return false;
  RegKey key;
  if (key.Open(root, key_path) != ERROR_SUCCESS) return false;
  const std::string wanted = value_name ? value_name : "";
  // The store keeps one value per name without case. Names are compared byte for byte here, so
  // a name that differs from the stored one only in case is another name and is not found.
  std::string name;
  std::string bytes;
  std::uint32_t found_type = REG_NONE;
  if (key.QueryValue(wanted.c_str(), &found_type, &bytes, &name) != ERROR_SUCCESS) return false;
  // A name too long for the name buffer, or data larger than the caller has room for, cannot
  // be handed over.
  if (name != wanted || name.size() >= kValueNameBuffer) return false;
  if (StoredSize(found_type, bytes) > *length) return false;
  *length = static_cast<std::uint32_t>(StoredSize(found_type, bytes));
  if (type) *type = found_type;
  if (data) *data = std::move(bytes);
  return true;
}

bool RegReadString(RegRoot root, std::string_view key_path, const char* value_name,
                   std::string* text, std::uint32_t length) {
  std::uint32_t type = REG_NONE;
  std::string data;
  if (!RegReadValue(root, key_path, value_name, &type, &data, &length)) return false;
  if (!IsText(type)) return false;
  if (text) *text = std::move(data);
  return true;
}

std::uint32_t RegReadDword(RegRoot root, std::string_view key_path, const char* value_name,
                           std::uint32_t default_value) {
  std::uint32_t type = REG_NONE;
  std::string data;
  std::uint32_t length = 4;
  if (!RegReadValue(root, key_path, value_name, &type, &data, &length)) return default_value;
  if (type != REG_DWORD || data.size() != 4) return default_value;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool RegWriteValue(RegRoot root, std::string_view key_path, const char* value_name,
                   std::uint32_t type, const void* data, std::uint32_t length) {
  if (!data) return false;
  RegKey key;
  if (key.Create(root, key_path) != ERROR_SUCCESS) return false;
  return key.SetValue(value_name, type, std::string_view(static_cast<const char*>(data), length)) ==
         ERROR_SUCCESS;
}

bool RegWriteDword(RegRoot root, std::string_view key_path, const char* value_name,
                   std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>((value >> 8) & 0xFF),
      static_cast<unsigned char>((value >> 16) & 0xFF), static_cast<unsigned char>(value >> 24)};
  return RegWriteValue(root, key_path, value_name, REG_DWORD, bytes, 4);
}

std::string GetAppRegistryPath(const char* section, const char* key) {
  if (key && key[0] != '\0') return key;
  std::string path = "SOFTWARE\\";
  std::string registry_key = GetAppRegistryKeyName();
  if (!registry_key.empty()) path += registry_key + "\\";
  path += GetAppProfileName();
  path += "\\";
  if (section) path += section;
  path += "\\";
  return path;
}
