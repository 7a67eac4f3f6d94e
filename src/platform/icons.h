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

// How GetShellFileIcon looks at the path it is given.
enum class ShellIconLookup {
  // By the name alone: the picture of the file type its name gives, whether or not a file of
  // that name exists ("xxx.url" gives the picture of Internet shortcuts).
  kByName,
  // The item itself when the path names an existing file or folder (a folder shows the folder
  // picture, a file the picture of the type its name and contents give); by the name otherwise.
  kItemFirst,
};

// The picture the desktop shows for a file of the name `path`, 32 x 32 when `large`, else
// 16 x 16. Null for an empty path, for a name of no known type and when the desktop's icon
// theme has no picture for the type: each caller then shows its own default. This is the one place where the program asks
// the desktop for a file's picture.
Glib::RefPtr<Gdk::Pixbuf> GetShellFileIcon(const std::string& path, bool large,
                                           ShellIconLookup lookup = ShellIconLookup::kByName);
// The picture of an Internet shortcut (GetShellFileIcon of "xxx.url"), or the picture of a web
// page when the theme has none for shortcuts. Never null.
Glib::RefPtr<Gdk::Pixbuf> GetShortcutIcon(bool large);
