#include "platform/icons.h"

#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/main.h>

#include <algorithm>

Glib::RefPtr<Gdk::Pixbuf> LoadNamedIcon(const std::string& name, int size) {
  Gtk::Main::init_gtkmm_internals();
  return LoadNamedIcon(name, size, Gtk::IconTheme::get_default());
}

Glib::RefPtr<Gdk::Pixbuf> LoadNamedIcon(const std::string& name, int size,
                                        const Glib::RefPtr<Gtk::IconTheme>& theme) {
  size = std::clamp(size, 1, 512);
  if (theme && !name.empty()) {
    try {
      // FORCE_SIZE scales whatever size the theme has to the size asked for; a symbolic
      // variant serves when the theme has only that.
      const auto flags = Gtk::ICON_LOOKUP_FORCE_SIZE;
      Glib::RefPtr<Gdk::Pixbuf> icon;
      if (theme->has_icon(name)) {
        icon = theme->load_icon(name, size, flags);
      } else if (theme->has_icon(name + "-symbolic")) {
        icon = theme->load_icon(name + "-symbolic", size, flags);
      }
      if (icon) {
        return icon;
      }
    } catch (const Glib::Error&) {
      // A broken theme file: the fallback below serves.
    }
  }
  if (auto fallback = LoadFallbackIcon(name, size)) {
    return fallback;
  }
  return MissingIcon(size);
}

void SetImageFromNamedIcon(Gtk::Image& image, const std::string& name, int size) {
  image.set(LoadNamedIcon(name, size));
}
