/*
 * Keeps one process-wide image store that holds each picture twice, in a small and a large image
 * list, under a shared list index. A picture is known by its ObjectUid in m_entries, which maps it
 * to that index and a reference count. Create must run once before any AddStrip, since strips are
 * checked against the sizes it records. AddStrip either adds a whole strip to both lists, the
 * entries and the groups, or adds nothing.
 */
#include "library/images.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {
// Not owned here: SetImages only records the pointer, and the destructor clears it when it still
// names that store.
CQV_Images* g_images = nullptr;
}  // namespace

CQV_Images* GetImages() { return g_images; }
void SetImages(CQV_Images* images) { g_images = images; }

// Room for 1024 entries up front, so the first 1024 ids are added without a rehash.
CQV_Images::CQV_Images() { m_entries.reserve(1024); }

CQV_Images::~CQV_Images() {
  // The global accessor must not hand out a store that is gone.
  if (g_images == this) g_images = nullptr;
}

int CQV_Images::Create(int small_cx, int small_cy, int large_cx, int large_cy, unsigned flags,
                       int initial, int grow) {
  // Refused once either list exists, so the sizes that checked earlier strips never change.
  if (m_smallImages.IsCreated() || m_largeImages.IsCreated()) return 0;
  // Running out of memory while the lists or the groups are made leaves the store as it was,
  // without lists, so that a later Create can still succeed.
  try {
    // The groups are built aside and moved in only after both lists exist, so a failure leaves
    // m_groups as it was.
    std::vector<ImageGroup> groups;
    groups.reserve(3);
    groups.push_back({ObjectUid::Make(ObjectUid::kNone), "All Images", {}});
    groups.push_back({ObjectUid::Make(-1), "Not Assigned", {}});
    groups.push_back({ObjectUid::Make(-2), "Assigned", {}});
    if (!m_smallImages.Create(small_cx, small_cy, flags, initial, grow)) return 0;
    if (!m_largeImages.Create(large_cx, large_cy, flags, initial, grow)) {
      m_smallImages.Destroy();
      return 0;
    }
    m_groups = std::move(groups);
  } catch (const std::bad_alloc&) {
    m_smallImages.Destroy();
    m_largeImages.Destroy();
    return 0;
  }
  // Recorded only on success; AddStrip compares every strip with these sizes.
  m_nSmallWidth = small_cx;
  m_nSmallHeight = small_cy;
  m_nLargeWidth = large_cx;
  m_nLargeHeight = large_cy;
  m_nFlags = flags;
  m_nInitial = initial;
  m_nGrow = grow;
  return 1;
}

int CQV_Images::AddStrip(int count, const ObjectUid* ids, unsigned large_bitmap,
                         unsigned small_bitmap, std::uint32_t mask_colour) {
  const Glib::RefPtr<Gdk::Pixbuf> large = LoadBitmapResource(large_bitmap);
  const Glib::RefPtr<Gdk::Pixbuf> small = LoadBitmapResource(small_bitmap);
  if (!large || !small) return 0;
  return AddStrip(count, ids, large, small, mask_colour);
}

int CQV_Images::AddStrip(int count, const ObjectUid* ids,
                         const Glib::RefPtr<Gdk::Pixbuf>& large_strip,
                         const Glib::RefPtr<Gdk::Pixbuf>& small_strip, std::uint32_t mask_colour) {
  if (count <= 0 || !ids || !large_strip || !small_strip) return 0;
  if (!m_smallImages.IsCreated() || !m_largeImages.IsCreated()) return 0;
  // Each strip must be exactly `count` images side by side: with count 4 and a 32-pixel large
  // size, the large strip is 128 by 32.
  if (large_strip->get_height() != m_nLargeHeight ||
      large_strip->get_width() != count * m_nLargeWidth ||
      small_strip->get_height() != m_nSmallHeight ||
      small_strip->get_width() != count * m_nSmallWidth) {
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    if (ids[i].IsZero() || m_entries.count(ids[i]) != 0) return 0;
    // An id repeated inside the strip would also become a key twice.
    for (int k = 0; k < i; ++k) {
      if (ids[k] == ids[i]) return 0;
    }
  }
  // The small count before adding, so a failed large add can remove just the images this call
  // appended.
  const int small_count = m_smallImages.GetImageCount();
  if (m_smallImages.AddMasked(small_strip, mask_colour) < 0) return 0;
  // Draw uses this index in both lists, so both must gain the same images or neither.
  const int first = m_largeImages.AddMasked(large_strip, mask_colour);
  if (first < 0) {
    while (m_smallImages.GetImageCount() > small_count) {
      m_smallImages.Remove(m_smallImages.GetImageCount() - 1);
    }
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    // Bookkeeping only while the three groups from Create exist.
    if (m_groups.size() == 3) {
      m_groups[0].images.push_back(ids[i]);
      m_groups[1].images.push_back(ids[i]);
      std::vector<ObjectUid>& assigned = m_groups[2].images;
      assigned.erase(std::remove(assigned.begin(), assigned.end(), ids[i]), assigned.end());
    }
    // A new image starts with no references.
    m_entries[ids[i]] = Entry{first + i, 0};
  }
  m_bModified = true;
  return 1;
}

int CQV_Images::AddRef(const ObjectUid& id) {
  if (id.IsZero()) return -1;
  const auto it = m_entries.find(id);
  if (it == m_entries.end()) return -1;
  return ++it->second.refs;
}

int CQV_Images::Release(const ObjectUid& id) {
  if (id.IsZero()) return -1;
  const auto it = m_entries.find(id);
  if (it == m_entries.end()) return -1;
  return --it->second.refs;
}

bool CQV_Images::Contains(const ObjectUid& id) const {
  return !id.IsZero() && m_entries.count(id) != 0;
}

// Zero ids never become keys, since AddStrip refuses them, so they give -1 here too.
int CQV_Images::GetRefCount(const ObjectUid& id) const {
  const auto it = m_entries.find(id);
  return it == m_entries.end() ? -1 : it->second.refs;
}

int CQV_Images::Draw(cairo_t* cr, const ObjectUid& id, int x, int y, unsigned style, bool large,
                     bool disabled) const {
  const auto it = m_entries.find(id);
  if (id.IsZero() || it == m_entries.end()) return 0;
  const CImageList& list = large ? m_largeImages : m_smallImages;
  if (disabled) {
    // The disabled path passes a fixed 32 or 16 rather than the sizes given to Create.
    return list.DrawDisabled(cr, it->second.index, x, y, large ? 32 : 16) ? 1 : 0;
  }
  return list.Draw(cr, it->second.index, x, y, style) ? 1 : 0;
}

std::pair<int, int> CQV_Images::GetImageSize(bool large) const {
  return large ? std::make_pair(m_nLargeWidth, m_nLargeHeight)
               : std::make_pair(m_nSmallWidth, m_nSmallHeight);
}
