#pragma once

// Named icons for buttons, menus and dialogs: from the desktop's icon theme when it has the name,
// else from the program's own small fallback set, else a generic "missing" picture, so that every
// button shows something on any machine.

#include <gdkmm/pixbuf.h>
#include <glibmm/refptr.h>

#include <string>
#include <vector>

namespace Gtk {
class IconTheme;
class Image;
}  // namespace Gtk

// The icon `name` (a freedesktop icon name such as "go-previous") as a `size` x `size` picture.
// Never null.
Glib::RefPtr<Gdk::Pixbuf> LoadNamedIcon(const std::string& name, int size);

// As above, with the theme to ask first given; a null theme skips the theme.
Glib::RefPtr<Gdk::Pixbuf> LoadNamedIcon(const std::string& name, int size,
                                        const Glib::RefPtr<Gtk::IconTheme>& theme);

// Shows the named icon in `image` (see LoadNamedIcon).
void SetImageFromNamedIcon(Gtk::Image& image, const std::string& name, int size);

// The program's own drawing of `name`, or null when the fallback set has none.
Glib::RefPtr<Gdk::Pixbuf> LoadFallbackIcon(const std::string& name, int size);
// The generic picture shown for a name that nothing can draw.
Glib::RefPtr<Gdk::Pixbuf> MissingIcon(int size);
// The names the fallback set can draw.
std::vector<std::string> FallbackIconNames();
