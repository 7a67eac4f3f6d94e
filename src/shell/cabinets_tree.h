#pragma once

#include <gtkmm/treemodel.h>
#include <gtkmm/treemodelcolumn.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "library/library.h"

// The columns of the side bar's Cabinets tree: the object-type picture, the text and the object
// a row stands for. Rows point at library objects, so the tree must be emptied before the
// objects it shows are deleted.
class CabinetsTreeColumns : public Gtk::TreeModel::ColumnRecord {
 public:
  CabinetsTreeColumns() {
    add(picture);
    add(text);
    add(object);
  }
  Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> picture;
  Gtk::TreeModelColumn<Glib::ustring> text;
  Gtk::TreeModelColumn<CQVO_BaseObject*> object;
};

const CabinetsTreeColumns& GetCabinetsTreeColumns();

// The tree store a view shows the Cabinets tree in: the view's own model when it was made by
// this module, else a new store that is set on the view (with a picture-and-text column when
// the view has no column yet).
Glib::RefPtr<Gtk::TreeStore> GetCabinetsTreeStore(Gtk::TreeView& view);

// Fills the side bar's Cabinets tree with the Library's tree: the desktop root, the Library
// ("No Library loaded" while none is), its Cabinets, Drawers and Sections. The tree must be
// emptied before the objects it shows are deleted, since its rows point at them. False without
// a tree.
bool FillCabinetsTree(const CQVO_Library& library, Gtk::TreeView* tree);
