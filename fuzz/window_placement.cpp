// Reads the main window's place and its bars' visibility from a settings store that holds
// arbitrary values under their names (any type, any length, names in another case), as the
// frame reads them when it starts, and puts the place on screens of arbitrary usable areas.
// Whatever was kept, the place read is the one kept as numbers, with a size the window can
// take; the place given lies wholly on one of the screens, and a place on a screen stays as
// it is.
#include <gdk/gdk.h>
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/frame_window.h"
#include "platform/settings_store.h"
#include "shell/main_frame.h"
#include "support/target_support.h"

namespace {

constexpr const char* kKey = "Software\\Corvanta\\Brenvo\\Settings\\Fuzz-Window";
constexpr unsigned kBars[] = {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId, kSideBarId};

// The names the frame reads, some in another case, which are the same names to the store, and
// the names of the bars' visibility.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = {"Left", "Top",   "Width",  "Height",   "Maximized",
                                    "LEFT", "width", "HEIGHT", "maximized"};
    for (unsigned bar : kBars) all.push_back(std::to_string(bar));
    return all;
  }();
  return names;
}

// What was kept under a name, by the name without case: the last value written.
using Kept = std::map<std::string, std::pair<std::uint32_t, std::string>>;

std::string Folded(const char* name) {
  gchar* folded = g_ascii_strdown(name, -1);
  std::string text(folded);
  g_free(folded);
  return text;
}

// The number kept under `name`, when it was kept as one.
std::optional<std::int32_t> KeptNumber(const Kept& kept, const char* name) {
  auto found = kept.find(Folded(name));
  if (found == kept.end() || found->second.first != REG_DWORD || found->second.second.size() != 4)
    return std::nullopt;
  std::uint32_t raw = 0;
  for (int i = 3; i >= 0; --i)
    raw = (raw << 8) | static_cast<unsigned char>(found->second.second[i]);
  return static_cast<std::int32_t>(raw);
}

bool Within(const FramePlacement& place, const GdkRectangle& screen) {
  const long long right = static_cast<long long>(screen.x) + screen.width;
  const long long bottom = static_cast<long long>(screen.y) + screen.height;
  return place.x >= screen.x && place.y >= screen.y &&
         static_cast<long long>(place.x) + place.width <= right &&
         static_cast<long long>(place.y) + place.height <= bottom;
}

bool operator==(const FramePlacement& a, const FramePlacement& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.maximized == b.maximized;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The store of a private folder, so the fuzzer never touches the user's own settings.
  g_setenv("XDG_CONFIG_HOME", ScratchFolder().c_str(), TRUE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in{std::string_view(reinterpret_cast<const char*>(data), size)};
  Kept kept;
  {
    // The key is filled anew in one transaction, which keeps each input quick.
    SettingsTransaction transaction;
    SHDeleteKey(HKEY_CURRENT_USER, kKey);
    RegKey key;
    FUZZ_CHECK(key.Create(HKEY_CURRENT_USER, kKey) == ERROR_SUCCESS);
    // Records: a name byte, a type byte, a length byte (mostly four), the data. The screens
    // follow the records' end (a name byte of 255).
    for (int record = 0; record < 32 && !in.rest.empty(); ++record) {
      const int selector = in.Byte();
      if (selector == 255) break;
      const char* name = Names()[selector % Names().size()].c_str();
      const std::uint32_t types[] = {REG_DWORD,  REG_DWORD, REG_DWORD,     REG_SZ,
                                     REG_BINARY, REG_NONE,  REG_EXPAND_SZ, 77};
      const std::uint32_t type = types[in.Byte() % std::size(types)];
      const int length_byte = in.Byte();
      const std::size_t length = length_byte < 128 ? 4 : static_cast<std::size_t>(length_byte % 9);
      const std::string value(in.Bytes(length));
      FUZZ_CHECK(key.SetValue(name, type, value) == ERROR_SUCCESS);
      // The store drops one closing NUL of a text.
      std::string stored = value;
      if ((type == REG_SZ || type == REG_EXPAND_SZ) && !stored.empty() && stored.back() == '\0')
        stored.pop_back();
      kept[Folded(name)] = {type, stored};
    }
    FUZZ_CHECK(transaction.Commit());
  }
  // Up to four screens: a position and a size of 16 bits each; a screen without a size is
  // left out, as the frame leaves out such a monitor.
  std::vector<GdkRectangle> screens;
  for (int i = 0; i < 4 && in.rest.size() >= 8; ++i) {
    GdkRectangle screen;
    screen.x = static_cast<std::int16_t>(in.Number(2));
    screen.y = static_cast<std::int16_t>(in.Number(2));
    screen.width = static_cast<int>(in.Number(2));
    screen.height = static_cast<int>(in.Number(2));
    if (screen.width > 0 && screen.height > 0) screens.push_back(screen);
  }

  RegKey key;
  FUZZ_CHECK(key.Open(HKEY_CURRENT_USER, kKey) == ERROR_SUCCESS);
  bool maximized = true;
  const std::optional<FramePlacement> stored = ReadStoredPlacement(key, &maximized);
  FUZZ_CHECK(maximized == (KeptNumber(kept, "Maximized") == 1));
  const auto left = KeptNumber(kept, "Left");
  const auto top = KeptNumber(kept, "Top");
  const auto width = KeptNumber(kept, "Width");
  const auto height = KeptNumber(kept, "Height");
  if (stored) {
    // The place kept, with a size the window can have.
    FUZZ_CHECK(left == stored->x && top == stored->y && width == stored->width &&
               height == stored->height && !stored->maximized);
    FUZZ_CHECK(stored->width > 0 && stored->height > 0);
    const FramePlacement given = KeepOnScreen(*stored, screens);
    if (screens.empty()) {
      FUZZ_CHECK(given == *stored);
    } else {
      bool on_a_screen = false;
      for (const GdkRectangle& screen : screens) on_a_screen = on_a_screen || Within(given, screen);
      FUZZ_CHECK(on_a_screen && given.width > 0 && given.height > 0);
      FUZZ_CHECK(given.width <= stored->width && given.height <= stored->height);
      // A place on a screen is kept as it is.
      FUZZ_CHECK(KeepOnScreen(given, screens) == given);
    }
  }
  // A place is read when all four numbers are kept, with the size within the bounds the frame
  // gives a window.
  const bool in_bounds = left && top && width && height && *width >= 200 && *width <= 32767 &&
                         *height >= 200 && *height <= 32767;
  FUZZ_CHECK(stored.has_value() == in_bounds);
  for (unsigned bar : kBars) {
    const std::optional<bool> visible = StoredBarVisibility(key, bar);
    const auto number = KeptNumber(kept, std::to_string(bar).c_str());
    FUZZ_CHECK(visible.has_value() == number.has_value());
    if (visible) FUZZ_CHECK(*visible == (*number != 0));
  }
  return 0;
}
