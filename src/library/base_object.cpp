#include "library/base_object.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#include "library/folded_hash.h"
#include "library/images.h"
#include "platform/image_lists.h"
#include "platform/text_codec.h"
#include "platform/text_helpers.h"
#include "res/resource_ids.h"

namespace {

ObjectUid MakeInterfaceId() {
  ObjectUid id;
  id.SetWord(0, 0xEB82B283u);
  // Data2 0x6F59 and Data3 0x11D2, each little-endian, then the eight bytes of Data4.
  const std::uint8_t rest[12] = {0x59, 0x6F, 0xD2, 0x11, 0xBB, 0xD3,
                                 0x00, 0xA0, 0x24, 0x7C, 0xA5, 0x74};
  std::memcpy(id.bytes.data() + 4, rest, sizeof rest);
  return id;
}

ObjectUid MakeBaseInterfaceId() {
  // {00000000-0000-0000-C000-000000000046}
  ObjectUid id;
  id.bytes[8] = 0xC0;
  id.bytes[15] = 0x46;
  return id;
}

std::unique_ptr<CImageList> g_objectTypeImages;

// ASCII lower case, inline: it runs for every character of every name and address loaded.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IsAsciiText(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Equality of two texts where `folded` is already case-folded and `text` is folded on the fly.
bool EqualsFolded(std::string_view folded, std::string_view text) {
  if (folded.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(text[i]) != folded[i]) return false;
  }
  return true;
}

// A name sought among siblings: a plain ASCII name is compared as it stands, any other is
// folded once. Each comparison folds only the sibling's name, and plain ASCII names without a
// copy. Equal exactly when the case-folded forms are equal. The name must outlive the object.
class FoldedName {
 public:
  explicit FoldedName(std::string_view name) : ascii_(IsAsciiText(name)) {
    if (ascii_) {
      name_ = name;
    } else {
      folded_ = CaseFold(name);
    }
  }
  bool Matches(std::string_view name) const {
    // Folding maps ASCII letters to lower case and leaves the rest of ASCII alone.
    const bool ascii = IsAsciiText(name);
    if (ascii_ && ascii) {
      if (name.size() != name_.size()) return false;
      for (std::size_t i = 0; i < name.size(); ++i) {
        if (AsciiLower(name[i]) != AsciiLower(name_[i])) return false;
      }
      return true;
    }
    if (ascii_) return EqualsFolded(CaseFold(name), name_);
    if (ascii) return EqualsFolded(folded_, name);
    return CaseFold(name) == folded_;
  }

 private:
  bool ascii_;
  std::string_view name_;
  std::string folded_;
};

// The hash of the case-folded name: names that fold alike hash alike.
std::uint32_t NameHashOf(std::string_view name) {
  const std::uint64_t hash = folded_hash::Add(0xCBF29CE484222325ull, name);
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

ObjectUid IQVO_TreeNode::InterfaceId() { return MakeInterfaceId(); }
ObjectUid IQVO_TreeNode::BaseInterfaceId() { return MakeBaseInterfaceId(); }

CQVO_BaseObject::CQVO_BaseObject(CQVO_BaseObject* parent) : m_nNameHash(NameHashOf({})) {
  if (parent) parent->InsertChild(this, InsertPos::Tail());
}

CQVO_BaseObject::~CQVO_BaseObject() {
  if (m_pParent) m_pParent->RemoveChild(this);
  if (!m_imageId.IsZero()) {
    if (CQV_Images* images = GetImages()) images->Release(m_imageId);
  }
  // Derived tree classes delete their children themselves; whatever is left is still owned.
  DeleteChildren();
}

void CQVO_BaseObject::DeleteChildren() {
  while (!m_children.empty()) {
    CQVO_BaseObject* child = m_children.front();
    m_children.erase(m_children.begin());
    child->m_pParent = nullptr;
    if (child->m_bOwnedByParent) delete child;
  }
}

void CQVO_BaseObject::Serialize(ArchiveWriter& /*archive*/) {}

int CQVO_BaseObject::CopyName(char* buffer, int size) const {
  const int length = static_cast<int>(std::min<std::size_t>(m_strName.size(), 0x7FFFFFFF));
  if (!buffer) return length;
  if (size <= 0 || length >= size) return -1;
  // An empty name has no storage at all, and a copy from no storage is undefined even for no
  // bytes.
  if (length > 0) std::memcpy(buffer, m_strName.data(), static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return length;
}

std::string CQVO_BaseObject::MakeUniqueChildName(std::string_view name) const {
  if (!FindChildByName(name)) return std::string(name);
  // One pass folds every sibling name, so probing the numbered forms costs no further scans.
  std::unordered_set<std::string> taken;
  taken.reserve(m_children.size() * 2);
  for (const CQVO_BaseObject* child : m_children) taken.insert(CaseFold(child->m_strName));
  std::string base(name);
  StripNumberSuffix(base);
  const std::string folded_base = CaseFold(base);
  for (unsigned long n = 1;; ++n) {
    const std::string suffix = "(" + std::to_string(n) + ")";
    if (taken.count(folded_base + suffix) == 0) return base + suffix;
  }
}

bool CQVO_BaseObject::AddChild(CQVO_BaseObject* child, bool rename_on_clash, bool update_existing) {
  if (!child || child->m_pParent || child == this) return false;
  // An object without an id shares it with nobody, so only real ids merge.
  if (!child->m_uid.IsZero()) {
    if (CQVO_BaseObject* existing = FindChildByUid(child->m_uid)) {
      if (!update_existing) return false;
      existing->CopyFrom(*child);
      return true;
    }
  }
  const FoldedName folded(child->m_strName);
  const bool clash = std::any_of(m_children.begin(), m_children.end(), [&](auto* sibling) {
    return sibling->m_nNameHash == child->m_nNameHash &&
           sibling->GetTypeCode() == child->GetTypeCode() && folded.Matches(sibling->m_strName);
  });
  if (clash) {
    if (!rename_on_clash) return false;
    child->Rename(MakeUniqueChildName(child->m_strName), false);
  }
  return InsertChild(child, InsertPos::Tail());
}

void CQVO_BaseObject::CopyFrom(const CQVO_BaseObject& other) {
  if (&other == this) return;
  m_uid = other.m_uid;
  m_strName = other.m_strName;
  m_nNameHash = other.m_nNameHash;
  m_strCaption = other.m_strCaption;
  m_strTooltip = other.m_strTooltip;
  m_pExtra = other.m_pExtra ? std::make_unique<std::string>(*other.m_pExtra) : nullptr;
  m_bCaptionFollowsName = other.m_bCaptionFollowsName;
  m_bTooltipFollowsName = other.m_bTooltipFollowsName;
  SetImage(other.m_imageId);
  std::copy(std::begin(other.m_colors), std::end(other.m_colors), std::begin(m_colors));
  m_nImagePos = other.m_nImagePos;
}

int CQVO_BaseObject::GetTreeImage(bool /*selected*/) const { return -1; }

std::string CQVO_BaseObject::GetTitle() const { return GetCaptionOrName(); }

CQVO_BaseObject* CQVO_BaseObject::InsertCloneOf(InsertPos position, const CQVO_BaseObject* templ) {
  if (!templ) return nullptr;
  if (!position.IsHead() && !position.IsTail() && position.Sibling() == nullptr) {
    position = InsertPos::Head();
  }
  // Running out of memory while the clone is made or named gives no clone; the clone, with
  // whatever part of its subtree was made, goes again and this object is left as it was.
  std::unique_ptr<CQVO_BaseObject> clone;
  try {
    clone.reset(templ->Clone());
    if (!clone) return nullptr;
    if (FindChildByName(clone->m_strName)) {
      clone->Rename(MakeUniqueChildName(CutUtf8(clone->m_strName, 259)), false);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!InsertChild(clone.get(), position)) return nullptr;
  return clone.release();
}

bool CQVO_BaseObject::InsertChild(CQVO_BaseObject* child, InsertPos position) {
  // A child that already hangs somewhere would end up in two arrays and be deleted twice.
  if (!child || child->m_pParent || child == this) return false;
  try {
    if (position.IsHead()) {
      m_children.insert(m_children.begin(), child);
    } else if (position.IsTail()) {
      m_children.push_back(child);
    } else {
      const int index = IndexOfChild(position.Sibling());
      if (index < 0) return false;
      m_children.insert(m_children.begin() + index + 1, child);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  child->m_pParent = this;
  return true;
}

bool CQVO_BaseObject::RemoveChild(CQVO_BaseObject* child) {
  const int index = IndexOfChild(child);
  if (index < 0) return false;
  m_children.erase(m_children.begin() + index);
  child->m_pParent = nullptr;
  return true;
}

CQVO_BaseObject* CQVO_BaseObject::FindChildByName(std::string_view text) const {
  const FoldedName folded(text);
  const std::uint32_t hash = NameHashOf(text);
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
    if ((*it)->m_nNameHash == hash && folded.Matches((*it)->m_strName)) return *it;
  }
  return nullptr;
}

CQVO_BaseObject* CQVO_BaseObject::FindChildByUid(const ObjectUid& id) const {
  for (CQVO_BaseObject* child : m_children) {
    if (child->m_uid == id) return child;
  }
  return nullptr;
}

int CQVO_BaseObject::IndexOfChild(const CQVO_BaseObject* child) const {
  if (!child) return -1;
  for (int i = static_cast<int>(m_children.size()) - 1; i >= 0; --i) {
    if (m_children[static_cast<std::size_t>(i)] == child) return i;
  }
  return -1;
}

CQVO_BaseObject* CQVO_BaseObject::GetChildAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_children.size()) return nullptr;
  return m_children[static_cast<std::size_t>(index)];
}

void CQVO_BaseObject::ReserveChildren(std::size_t count) {
  try {
    m_children.reserve(count);
  } catch (const std::exception&) {
    // Adding the children grows the array as it goes instead.
  }
}

CQVO_BaseObject* CQVO_BaseObject::GetRoot() {
  CQVO_BaseObject* node = this;
  while (node->m_pParent) node = node->m_pParent;
  return node;
}

bool CQVO_BaseObject::Rename(std::string_view text, bool allow_other_type) {
  // The emptiness test comes before trimming, so a name of blanks becomes an empty name rather
  // than keeping the previous one.
  if (text.empty()) return false;
  const std::string_view name = Trim(text);
  if (name == m_strName) return true;
  if (m_pParent) {
    const FoldedName folded(name);
    const std::uint32_t hash = NameHashOf(name);
    for (const CQVO_BaseObject* sibling : m_pParent->m_children) {
      if (sibling == this || sibling->m_nNameHash != hash || !folded.Matches(sibling->m_strName)) {
        continue;
      }
      if (!allow_other_type || sibling->GetTypeCode() == GetTypeCode()) return false;
    }
  }
  m_strName = name;
  m_nNameHash = NameHashOf(m_strName);
  if (m_bCaptionFollowsName) m_strCaption = m_strName.View();
  if (m_bTooltipFollowsName) m_strTooltip = m_strName.View();
  return true;
}

void CQVO_BaseObject::SetExtraText(std::string_view text) {
  if (text.empty()) {
    m_pExtra.reset();
  } else if (m_pExtra) {
    m_pExtra->assign(text);
  } else {
    m_pExtra = std::make_unique<std::string>(text);
  }
}

void CQVO_BaseObject::SetCaption(std::string_view text) {
  if (text.empty()) return;
  const std::string_view trimmed = Trim(text);
  if (trimmed != m_strCaption) m_strCaption = trimmed;
}

void CQVO_BaseObject::SetTooltip(std::string_view text) {
  if (text.empty()) return;
  const std::string_view trimmed = Trim(text);
  if (trimmed != m_strTooltip) m_strTooltip = trimmed;
}

std::string CQVO_BaseObject::GetCaptionOrName() const {
  return m_strCaption.empty() ? m_strName.Str() : m_strCaption;
}

std::uint32_t CQVO_BaseObject::GetColor(int kind) const {
  if (kind < 1 || kind > 5) return kQvoColorNotSet;
  return m_colors[kind - 1];
}

void CQVO_BaseObject::SetColor(int kind, std::uint32_t value) {
  if (kind < 1 || kind > 5) return;
  m_colors[kind - 1] = value;
}

void CQVO_BaseObject::SetImage(const ObjectUid& id) {
  if (id == m_imageId) return;
  CQV_Images* images = GetImages();
  if (!m_imageId.IsZero() && images) images->Release(m_imageId);
  m_imageId = id;
  if (!m_imageId.IsZero()) {
    if (!images || images->AddRef(m_imageId) < 0) m_imageId = ObjectUid{};
  }
}

void CQVO_BaseObject::SetUid(const ObjectUid& id) {
  if (!id.IsZero()) m_uid = id;
}

bool CQVO_BaseObject::StripNumberSuffix(std::string& name) {
  if (name.size() < 4 || name.back() != ')') return false;
  std::size_t pos = name.size() - 1;
  std::size_t digits = 0;
  while (pos > 0 && name[pos - 1] >= '0' && name[pos - 1] <= '9') {
    --pos;
    ++digits;
  }
  // pos is now the first digit; the character before it must be '(' and not the first one.
  if (digits == 0 || pos < 2 || name[pos - 1] != '(') return false;
  name.resize(pos - 1);
  return true;
}

std::int32_t CQVO_BaseObject::QueryInterface(const ObjectUid& iid, void** out) {
  if (!out) return qvo_result::kInvalidArg;
  if (iid == IQVO_TreeNode::InterfaceId() || iid == IQVO_TreeNode::BaseInterfaceId()) {
    *out = static_cast<IQVO_TreeNode*>(this);
    AddRef();
    return qvo_result::kOk;
  }
  *out = nullptr;
  return qvo_result::kNoInterface;
}

std::uint32_t CQVO_BaseObject::AddRef() { return ++m_nRefCount; }

std::uint32_t CQVO_BaseObject::Release() {
  // The count owns nothing: an object is deleted by its parent, or a root by its owner, and
  // never here, so a stray Release cannot free an object that a parent still lists. The count
  // stops at 0.
  if (m_nRefCount > 0) --m_nRefCount;
  return m_nRefCount;
}

std::int32_t CQVO_BaseObject::GetName(char* buffer, int size) const {
  return CopyName(buffer, size) > 0 ? qvo_result::kOk : qvo_result::kFail;
}

std::int32_t CQVO_BaseObject::GetUid(ObjectUid* out) const {
  if (!out) return qvo_result::kInvalidArg;
  *out = m_uid;
  return qvo_result::kOk;
}

std::int32_t CQVO_BaseObject::GetImageId(ObjectUid* out) const {
  if (!out) return qvo_result::kInvalidArg;
  *out = m_imageId;
  return qvo_result::kOk;
}

std::int32_t CQVO_BaseObject::GetChild(int index, IQVO_TreeNode** out) const {
  if (!out) return qvo_result::kInvalidArg;
  CQVO_BaseObject* child = GetChildAt(index);
  if (!child) return qvo_result::kFail;
  *out = child;
  return qvo_result::kOk;
}

std::int32_t CQVO_BaseObject::GetParent(IQVO_TreeNode** out) const {
  if (!out) return qvo_result::kInvalidArg;
  if (!m_pParent) return qvo_result::kFail;
  *out = m_pParent;
  return qvo_result::kOk;
}

void CQVO_BaseObject::DrawImage(cairo_t* cr, const ItemRect& rect, bool large) const {
  if (!HasImage()) return;
  CQV_Images* images = GetImages();
  if (!images) return;
  const int size = large ? 32 : 16;
  const int x = rect.left + (rect.right - rect.left - size) / 2;
  const int y = rect.top + (rect.bottom - rect.top - size) / 2;
  images->Draw(cr, m_imageId, x, y, ILD_TRANSPARENT, large, false);
}

CImageList* GetObjectTypeImages() { return g_objectTypeImages.get(); }

bool LoadObjectTypeImages() {
  if (g_objectTypeImages) return true;
  auto list = std::make_unique<CImageList>();
  list->Create(16, 18, ILC_COLOR24 | ILC_MASK, 7, 1);
  // Without the bitmap the list stays empty and trees show no pictures.
  if (const Glib::RefPtr<Gdk::Pixbuf> strip = LoadBitmapResource(IDB_OBJECT_TYPES)) {
    list->AddMasked(strip, kMaskMagenta);
  }
  g_objectTypeImages = std::move(list);
  return true;
}

void CQVO_BaseObject::FillClone(CQVO_BaseObject& clone, bool with_children) const {
  clone.CopyFrom(*this);
  if (clone.GetUid().IsZero()) {
    ObjectUid id;
    if (id.Init(ObjectUid::kNew)) clone.SetUid(id);
  }
  if (!with_children) return;
  // Room for every child first: a clone is made whole or, when memory runs out, not at all
  // (std::bad_alloc), never with children missing.
  clone.m_children.reserve(m_children.size());
  for (const CQVO_BaseObject* child : GetChildren()) {
    // Held until the clone takes it, so that running out of memory meanwhile loses nothing.
    std::unique_ptr<CQVO_BaseObject> copy(child->Clone());
    if (copy && clone.AddChild(copy.get(), false, false)) copy.release();
  }
}
