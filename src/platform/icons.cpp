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
      for (const std::string& candidate : {name, name + "-symbolic"}) {
        Gtk::IconInfo info = theme->lookup_icon(candidate, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
        if (!info) {
          continue;
        }
        Glib::RefPtr<Gdk::Pixbuf> icon;
        if (info.is_symbolic()) {
          // Symbolic pictures (the theme may answer a plain name with one) are recoloured; the
          // dark foreground of a light theme keeps them visible on bars and in dialogs.
          bool was_symbolic = false;
          icon = info.load_symbolic(Gdk::RGBA("#2e3436"), Gdk::RGBA("#4e9a06"),
                                    Gdk::RGBA("#ce5c00"), Gdk::RGBA("#cc0000"), was_symbolic);
        } else {
          icon = info.load_icon();
        }
        if (icon) {
          return icon;
        }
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
