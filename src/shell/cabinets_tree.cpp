/*
 * Builds the side bar's Cabinets tree in a GTK tree store. GetCabinetsTreeStore reuses or installs
 * a store with the shared column record. FillCabinetsTree clears it and appends rows for the
 * desktop root, the Library, and three fixed levels below it. Each row stores a raw pointer to its
 * library object, set through SetRow.
 */
#include "shell/cabinets_tree.h"

#include <glibmm/miscutils.h>

#include "platform/image_lists.h"
#include "platform/string_table.h"

namespace {

constexpr unsigned kLibraryFileFormat = 44127;  // "%s"
constexpr unsigned kNoLibrary = 44128;          // "No Library loaded"

// Gives an empty pixbuf when the object-type image list is not available, so the row simply has no
// picture.
Glib::RefPtr<Gdk::Pixbuf> PictureOf(const CQVO_BaseObject& object) {
  const CImageList* pictures = GetObjectTypeImages();
  return pictures ? pictures->GetImage(object.GetTreeImage(false)) : Glib::RefPtr<Gdk::Pixbuf>();
}

// The row keeps a plain pointer to `object`, so the object must outlive the row.
void SetRow(const Gtk::TreeModel::Row& row, CQVO_BaseObject& object, const std::string& text) {
  const CabinetsTreeColumns& columns = GetCabinetsTreeColumns();
  row[columns.picture] = PictureOf(object);
  // Texts from a Library are plain text: the column is shown through the "text" property,
  // never as markup.
  row[columns.text] = Glib::ustring(text);
  row[columns.object] = &object;
}

// The file name of a path without its folder and its extension.
std::string LibraryTitle(const std::string& path) {
  std::string name = Glib::path_get_basename(path);
  // The dot must come after the first character, so a hidden-style name like ".bvl" stays whole.
  // For example, "/x/My Lib.bvl" gives "My Lib" and "a.b.bvl" gives "a.b".
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

const CabinetsTreeColumns& GetCabinetsTreeColumns() {
  // Allocated once and never freed, so the reference stays valid even during static destruction.
  static const CabinetsTreeColumns* columns = new CabinetsTreeColumns();
  return *columns;
}

Glib::RefPtr<Gtk::TreeStore> GetCabinetsTreeStore(Gtk::TreeView& view) {
  const CabinetsTreeColumns& columns = GetCabinetsTreeColumns();
  Glib::RefPtr<Gtk::TreeStore> store = Glib::RefPtr<Gtk::TreeStore>::cast_dynamic(view.get_model());
  // A model is reused only if its column count and object-column type match the record. Any other
  // model is replaced.
  if (store && store->get_n_columns() == static_cast<int>(columns.size()) &&
      store->get_column_type(columns.object.index()) == columns.object.type()) {
    return store;
  }
  store = Gtk::TreeStore::create(columns);
  view.set_model(store);
  // The view column is added only once, so repeated calls do not stack extra columns.
  if (view.get_n_columns() == 0) {
    auto* column = Gtk::manage(new Gtk::TreeViewColumn());
    column->pack_start(columns.picture, false);
    column->pack_start(columns.text, true);
    view.append_column(*column);
    view.set_headers_visible(false);
  }
  return store;
}

bool FillCabinetsTree(const CQVO_Library& library, Gtk::TreeView* tree) {
  if (!tree) return false;
  LoadObjectTypeImages();
  Glib::RefPtr<Gtk::TreeStore> store = GetCabinetsTreeStore(*tree);
  store->clear();

  // The rows point at the objects, which the tree's user may act on.
  auto* self = const_cast<CQVO_Library*>(&library);
  const std::string& path = library.GetPath();
  // The root row exists only when the Library has a parent object. Otherwise the Library row is
  // top level.
  CQVO_BaseObject* root = self->GetParentObject() ? self->GetRoot() : nullptr;
  Gtk::TreeModel::Row root_row;
  if (root) {
    root_row = *store->append();
    SetRow(root_row, *root, root->GetTitle());
  }
  Gtk::TreeModel::Row library_row = root ? *store->append(root_row.children()) : *store->append();
  const std::string text =
      path.empty() ? LoadString(kNoLibrary) : FormatText(kLibraryFileFormat, LibraryTitle(path));
  SetRow(library_row, *self, text);

  // With no Library file, only the "No Library loaded" row is shown.
  if (!path.empty()) {
    for (CQVO_BaseObject* cabinet : self->GetChildren()) {
      Gtk::TreeModel::Row cabinet_row = *store->append(library_row.children());
      SetRow(cabinet_row, *cabinet, cabinet->GetCaptionOrName());
      for (CQVO_BaseObject* drawer : cabinet->GetChildren()) {
        Gtk::TreeModel::Row drawer_row = *store->append(cabinet_row.children());
        SetRow(drawer_row, *drawer, drawer->GetCaptionOrName());
        for (CQVO_BaseObject* section : drawer->GetChildren()) {
          Gtk::TreeModel::Row section_row = *store->append(drawer_row.children());
          SetRow(section_row, *section, section->GetCaptionOrName());
        }
      }
    }
  }
  // A row can be expanded only while its parent is, so the root goes first.
  if (root) tree->expand_row(store->get_path(root_row), false);
  // The Library row is expanded only when a file is open.
  if (!path.empty()) tree->expand_row(store->get_path(library_row), false);
  return true;
}
