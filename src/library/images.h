#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/object_uid.h"
#include "platform/image_lists.h"

// A named group of image ids. The store keeps three of them as bookkeeping.
struct ImageGroup {
  ObjectUid id;
  std::string name;
  std::vector<ObjectUid> images;
};

// The one image store: every picture a library object can show, addressed by an ObjectUid and
// held at two sizes (a small and a large image list under the same list index), each with a
// reference count. Images are never removed; a count that reaches 0 leaves the image in place.
class CQV_Images {
 public:
  CQV_Images();
  ~CQV_Images();
  CQV_Images(const CQV_Images&) = delete;
  CQV_Images& operator=(const CQV_Images&) = delete;

  // Makes both lists and the three groups; 1, or 0 when a list exists already or cannot be made.
  int Create(int small_cx, int small_cy, int large_cx, int large_cy, unsigned flags, int initial,
             int grow);

  // Adds `count` images under the given ids from a large and a small strip of bitmap resources
  // (mask colour as a COLORREF); 1 when all were added, else 0 and nothing is added.
  int AddStrip(int count, const ObjectUid* ids, unsigned large_bitmap, unsigned small_bitmap,
               std::uint32_t mask_colour);
  // The same with the strips given as images.
  int AddStrip(int count, const ObjectUid* ids, const Glib::RefPtr<Gdk::Pixbuf>& large_strip,
               const Glib::RefPtr<Gdk::Pixbuf>& small_strip, std::uint32_t mask_colour);

  // Raise or lower the reference count of an image; the new count, or -1 for the zero id or an
  // id that is not in the store.
  int AddRef(const ObjectUid& id);
  int Release(const ObjectUid& id);
  bool Contains(const ObjectUid& id) const;
  // The reference count of an image, or -1 when it is not in the store.
  int GetRefCount(const ObjectUid& id) const;

  // Draws an image at (x, y) from the large or the small list; `disabled` draws it greyed.
  // Non-zero when drawn, 0 when the id is not in the store.
  int Draw(cairo_t* cr, const ObjectUid& id, int x, int y, unsigned style, bool large,
           bool disabled) const;

  CImageList* GetImageList(bool small) { return small ? &m_smallImages : &m_largeImages; }
  std::pair<int, int> GetImageSize(bool large) const;

  const std::vector<ImageGroup>& GetGroups() const { return m_groups; }
  bool IsModified() const { return m_bModified; }

 private:
  struct Entry {
    int index = 0;
    int refs = 0;
  };

  CImageList m_smallImages;
  CImageList m_largeImages;
  std::unordered_map<ObjectUid, Entry> m_entries;
  std::vector<ImageGroup> m_groups;
  int m_nSmallWidth = 16;
  int m_nSmallHeight = 16;
  int m_nLargeWidth = 32;
  int m_nLargeHeight = 32;
  int m_nInitial = 0;
  int m_nGrow = 10;
  unsigned m_nFlags = 0;
  bool m_bModified = false;
};

// The program's image store, registered by its owner (the desktop) at start-up; null before
// that and after the store is gone.
CQV_Images* GetImages();
void SetImages(CQV_Images* images);
