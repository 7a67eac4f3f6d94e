#include "platform/address_text.h"

#include <glib.h>

#include <cstdint>

#include "platform/favorites.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "platform/text_helpers.h"

namespace {

bool HasScheme(std::string_view text) {
  // A scheme is a letter followed by letters, digits, '+', '-' or '.', then ':'. One letter
  // before the colon is not taken as a scheme (it would be a drive letter).
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  if (!g_ascii_isalpha(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // "host:8080/path" is a host with a port, not a scheme.
  std::size_t digits = colon + 1;
  while (digits < text.size() && g_ascii_isdigit(text[digits])) ++digits;
  if (digits > colon + 1 && (digits == text.size() || text[digits] == '/')) return false;
  return true;
}

constexpr const char* kOptionsKey = "Software\\Corvanta\\Brenvo\\Options";
constexpr std::uint32_t kMaxOptionText = 2048;

std::string OptionText(const char* name, const char* fallback) {
  std::string text;
  if (RegReadString(RegRoot::kCurrentUser, kOptionsKey, name, &text, kMaxOptionText) &&
      !text.empty()) {
    return text;
  }
  return fallback;
}

// The text without the blanks around it, which come from pasting and never belong to an
// address.
std::string_view TrimAddressBlanks(std::string_view text) { return Trim(text); }

}  // namespace

std::string LocalPathOfEnteredText(std::string_view text_in) {
  std::string_view text = TrimAddressBlanks(text_in);
  if (text.empty()) return {};
  if (text[0] == '/') return std::string(text);
  if (text[0] == '~' && (text.size() == 1 || text[1] == '/')) {
    return HomeFolder() + std::string(text.substr(1));
  }
  return LocalPathOfFileUri(text);
}

std::string MakeLoadableUri(std::string_view text_in) {
  std::string text(TrimAddressBlanks(text_in));
  if (text.empty()) return "about:blank";

  std::string local = LocalPathOfEnteredText(text);
  if (!local.empty()) {
    std::size_t dot = local.rfind('.');
    if (dot != std::string::npos && g_ascii_strcasecmp(local.c_str() + dot, ".url") == 0 &&
        g_file_test(local.c_str(), G_FILE_TEST_IS_REGULAR)) {
      std::string target = ReadInternetShortcutUrl(local);
      // The shortcut came from somewhere else: it may name a page, never a script to run in
      // the page shown.
      if (IsScriptAddress(target)) return "about:blank";
      // Only an address with a scheme is taken: it is loaded as it is, so a shortcut never
      // leads on to the reading of another shortcut, which could loop.
      if (!target.empty() && HasScheme(target)) return target;
    }
    std::string uri = FileUriOfLocalPath(local);
    return uri.empty() ? "about:blank" : uri;
  }
  if (HasScheme(text)) return text;
  return "http://" + text;
}

bool IsScriptAddress(std::string_view text_in) {
  constexpr std::string_view kScheme = "javascript:";
  const std::string_view text = TrimAddressBlanks(text_in);
  return text.size() >= kScheme.size() &&
         g_ascii_strncasecmp(text.data(), kScheme.data(), kScheme.size()) == 0;
}

std::string DisplayTextForUri(std::string_view uri) {
  std::string path = LocalPathOfFileUri(uri);
  return path.empty() ? std::string(uri) : path;
}

std::string GetStartPage() { return OptionText("Start Page", "about:blank"); }
std::string GetSearchPage() { return OptionText("Search Page", "https://duckduckgo.com/"); }

namespace {
bool SetOptionText(const char* name, const std::string& text) {
  // Stored with its terminating NUL, as every text value of the store.
  return RegWriteValue(RegRoot::kCurrentUser, kOptionsKey, name, REG_SZ, text.c_str(),
                       static_cast<std::uint32_t>(text.size() + 1));
}
}  // namespace

bool SetStartPage(const std::string& address) { return SetOptionText("Start Page", address); }
bool SetSearchPage(const std::string& address) { return SetOptionText("Search Page", address); }
