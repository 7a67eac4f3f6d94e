#pragma once

#include <cairo.h>
#include <gdkmm/pixbuf.h>

#include <cstdint>
#include <vector>

// Draw styles of CImageList::Draw, with the values of the image-list functions they stand for.
constexpr unsigned ILD_NORMAL = 0x0000;
constexpr unsigned ILD_TRANSPARENT = 0x0001;
constexpr unsigned ILD_BLEND25 = 0x0002;
constexpr unsigned ILD_FOCUS = ILD_BLEND25;
constexpr unsigned ILD_BLEND50 = 0x0004;
constexpr unsigned ILD_SELECTED = ILD_BLEND50;

// Creation flags, kept for the callers' sake; every list holds 32-bit pixbufs with alpha.
constexpr unsigned ILC_MASK = 0x0001;
constexpr unsigned ILC_COLOR24 = 0x0018;
constexpr unsigned ILC_COLOR32 = 0x0020;

// The magenta that marks transparent pixels in the program's bitmaps, as a COLORREF.
constexpr std::uint32_t kMaskMagenta = 0xFF00FF;

// A list of images of one cell size. Images are added as horizontal strips, which are cut into
// cells; the mask colour of a strip becomes transparent. Indices are dense from 0.
class CImageList {
 public:
  CImageList() = default;

  // Makes the list; false when it exists already or a size is not positive.
  bool Create(int cx, int cy, unsigned flags, int initial, int grow);
  bool IsCreated() const { return m_bCreated; }
  void Destroy();

  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  int GetCellWidth() const { return m_cx; }
  int GetCellHeight() const { return m_cy; }

  // Adds a strip exactly one cell high and a whole number of cells wide; the pixels of the mask
  // colour (a COLORREF, 0x00BBGGRR) become transparent. Returns the index of the first new
  // image, or -1 when the list does not exist or the strip does not have the cell size, in which
  // case nothing is added.
  int AddMasked(const Glib::RefPtr<Gdk::Pixbuf>& strip, std::uint32_t mask_colour);
  // Adds one image of the cell size (already carrying its transparency); -1 on a wrong size.
  int Add(const Glib::RefPtr<Gdk::Pixbuf>& image);
  // Removes one image, or all of them when `index` is -1.
  bool Remove(int index);

  Glib::RefPtr<Gdk::Pixbuf> GetImage(int index) const;

  // Draws an image with its top-left corner at (x, y). ILD_BLEND50/ILD_SELECTED tints it with
  // the selection colour, ILD_BLEND25/ILD_FOCUS does so more lightly; false for a bad index.
  bool Draw(cairo_t* cr, int index, int x, int y, unsigned style) const;
  // Draws an image in the disabled look: desaturated and at half opacity, at `size` pixels.
  bool DrawDisabled(cairo_t* cr, int index, int x, int y, int size) const;

 private:
  bool m_bCreated = false;
  int m_cx = 0;
  int m_cy = 0;
  unsigned m_nFlags = 0;
  int m_nGrow = 0;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> m_images;
};

// The image of a bitmap resource id: the PNG "/brenvo/bitmaps/<id>.png" in the program's
// registered resources. Null when there is none.
Glib::RefPtr<Gdk::Pixbuf> LoadBitmapResource(unsigned id);

// The disabled look of an image: desaturated, alpha halved. A new pixbuf.
Glib::RefPtr<Gdk::Pixbuf> MakeDisabledImage(const Glib::RefPtr<Gdk::Pixbuf>& image);
