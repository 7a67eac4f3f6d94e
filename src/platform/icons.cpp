#include "platform/icons.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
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

namespace {

// The picture of `icon` at `size` pixels from the default icon theme: the first of its names
// that the theme has, scaled to the size; null when the theme has none of them.
Glib::RefPtr<Gdk::Pixbuf> ThemePicture(GIcon* icon, int size) {
  if (!icon || !gdk_screen_get_default()) return {};
  Glib::RefPtr<Gdk::Pixbuf> picture;
  GtkIconInfo* found = gtk_icon_theme_lookup_by_gicon(gtk_icon_theme_get_default(), icon, size,
                                                      GTK_ICON_LOOKUP_FORCE_SIZE);
  if (found) {
    if (GdkPixbuf* loaded = gtk_icon_info_load_icon(found, nullptr)) picture = Glib::wrap(loaded);
    g_object_unref(found);
  }
  return picture;
}

// The icon of the existing file or folder `path`, or null when it cannot be asked.
GIcon* ItemIcon(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE,
                                      nullptr, nullptr);
  g_object_unref(file);
  if (!info) return nullptr;
  GIcon* icon = g_file_info_get_icon(info);
  if (icon) g_object_ref(icon);
  g_object_unref(info);
  return icon;
}

// The icon of the file type that a file named `path` has by its name alone.
GIcon* NameIcon(const std::string& path) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
  // A name that tells no type gets no picture, so that the caller shows its own default.
  GIcon* icon = type && !g_content_type_is_unknown(type) ? g_content_type_get_icon(type) : nullptr;
  g_free(type);
  return icon;
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> GetShellFileIcon(const std::string& path, bool large,
                                           ShellIconLookup lookup) {
  if (path.empty()) return {};
  Gtk::Main::init_gtkmm_internals();
  GIcon* icon = nullptr;
  if (lookup == ShellIconLookup::kItemFirst && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    icon = ItemIcon(path);
  }
  if (!icon) icon = NameIcon(path);
  Glib::RefPtr<Gdk::Pixbuf> picture = ThemePicture(icon, large ? 32 : 16);
  if (icon) g_object_unref(icon);
  return picture;
}

Glib::RefPtr<Gdk::Pixbuf> GetShortcutIcon(bool large) {
  Glib::RefPtr<Gdk::Pixbuf> icon = GetShellFileIcon("xxx.url", large);
  return icon ? icon : LoadNamedIcon("text-html", large ? 32 : 16);
}
