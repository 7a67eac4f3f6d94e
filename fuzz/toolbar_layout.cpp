// The toolbars' stored layout (the web toolbar's buttons, those of them hidden, and the user
// toolbars), in its present version or the one before: whatever the bytes, reading keeps within
// them, allocates no more than the limits allow, and yields a layout that the frame can show and
// that stores back to bytes which read as the same layout.

#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "shell/toolbar_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ArchiveReader in(data, size);
  ToolbarLayout layout;
  layout.Read(in);
  auto check = [](bool ok) {
    if (!ok) std::abort();
  };
  auto sound_buttons = [&](const std::vector<unsigned>& buttons) {
    check(buttons.size() <= kMaxToolbarButtons);
    for (unsigned id : buttons) check(CanHoldOnToolbar(id));
  };
  if (!layout.webCustomized) check(layout.webButtons.empty());
  sound_buttons(layout.webButtons);
  // Hidden commands are buttons of the web toolbar, each once, in order.
  const std::vector<unsigned> web = layout.WebToolbarButtons();
  for (std::size_t i = 0; i < layout.webHidden.size(); ++i) {
    const unsigned id = layout.webHidden[i];
    check(id != kToolbarSeparator && std::find(web.begin(), web.end(), id) != web.end());
    check(i == 0 || layout.webHidden[i - 1] < id);
  }
  check(layout.userToolbars.size() <= static_cast<std::size_t>(kMaxUserToolbars));
  std::set<int> indexes;
  for (const UserToolbar& toolbar : layout.userToolbars) {
    check(toolbar.index >= 0 && toolbar.index < kMaxUserToolbars);
    check(indexes.insert(toolbar.index).second);
    check(!toolbar.name.empty() && toolbar.name.size() <= kMaxToolbarNameBytes);
    check(g_utf8_validate(toolbar.name.data(), static_cast<gssize>(toolbar.name.size()), nullptr));
    check(CleanToolbarName(toolbar.name) == toolbar.name);
    sound_buttons(toolbar.buttons);
  }
  ArchiveWriter out;
  layout.Write(out);
  ArchiveReader back(out.bytes());
  ToolbarLayout again;
  check(again.Read(back) && back.AtEnd() && again == layout);
  return 0;
}
