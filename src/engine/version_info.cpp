#include "engine/version_info.h"

#include <glib.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "engine/web_browser.h"
#include "platform/file_io.h"

namespace {

constexpr std::uint32_t kTranslation = 0x040904b0;  // US English, Unicode

// The program's version, as the build gives it.
constexpr unsigned kMajor = 0;
constexpr unsigned kMinor = 1;
constexpr unsigned kPatch = 0;

// The canonical form of a path, or the path itself when it cannot be resolved.
std::string Canonical(const char* path) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved)) return resolved;
  return path;
}

std::string ValueOf(std::string_view name) {
  auto is = [&](const char* key) {
    return name.size() == std::char_traits<char>::length(key) &&
           g_ascii_strncasecmp(name.data(), key, name.size()) == 0;
  };
  std::string dotted =
      std::to_string(kMajor) + "." + std::to_string(kMinor) + "." + std::to_string(kPatch);
  if (is("CompanyName")) return "Corvanta";
  if (is("FileDescription")) return "Brenvo";
  if (is("ProductName")) return "Brenvo";
  if (is("InternalName")) return "brenvo";
  if (is("OriginalFilename")) return "brenvo";
  if (is("FileVersion")) return dotted;
  if (is("ProductVersion")) {
    // Written in the usual "5.50" manner with two minor digits (a single digit is the tens)
    // and three patch digits, so 0.1.0 is "0.10.000": its first four characters are the
    // version and its last three the build, as the About box shows them.
    char text[32];
    g_snprintf(text, sizeof text, "%u.%02u.%03u", kMajor, kMinor < 10 ? kMinor * 10 : kMinor,
               kPatch);
    return text;
  }
  if (is("Comments")) return "WebKitGTK " + GetWebEngineVersion();
  return {};
}

}  // namespace

bool CFileVersionInfo::Read(const char* file_name) {
  Free();
  if (!file_name || !*file_name) return false;
  std::string module = GetModulePath();
  if (module.empty() || Canonical(file_name) != Canonical(module.c_str())) return false;
  loaded_ = true;
  translation_ = kTranslation;
  return true;
}

std::string CFileVersionInfo::GetValue(const char* value_name, std::uint32_t translation) const {
  if (!loaded_ || !value_name) return {};
  if (translation == 0) translation = translation_;
  if (translation != kTranslation) return {};
  return ValueOf(value_name);
}

void CFileVersionInfo::Free() {
  loaded_ = false;
  translation_ = 0;
}
