#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/object_uid.h"
#include "library/pooled_text.h"

class ArchiveWriter;
class CImageList;

// A rectangle with exclusive right and bottom edges, as the item display draws into.
struct ItemRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Result codes of the tree-node interface, with the values of the component model it mirrors.
namespace qvo_result {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kInvalidArg = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t kNoInterface = static_cast<std::int32_t>(0x80004002u);
}  // namespace qvo_result

// The reference-counted tree-node interface of every library object.
class IQVO_TreeNode {
 public:
  // {EB82B283-6F59-11D2-BBD3-00A0247CA574} in memory order.
  static ObjectUid InterfaceId();
  // The id that every interface answers to ("IUnknown").
  static ObjectUid BaseInterfaceId();

  virtual std::int32_t QueryInterface(const ObjectUid& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  // Returns the new count. The count does not own the object: it is never deleted here, only by
  // its parent (a root by its owner).
  virtual std::uint32_t Release() = 0;
  virtual std::int32_t GetName(char* buffer, int size) const = 0;
  virtual std::int32_t GetUid(ObjectUid* out) const = 0;
  virtual std::int32_t GetImageId(ObjectUid* out) const = 0;
  virtual int GetChildCount() const = 0;
  // These two hand out the pointer without adding a reference.
  virtual std::int32_t GetChild(int index, IQVO_TreeNode** out) const = 0;
  virtual std::int32_t GetParent(IQVO_TreeNode** out) const = 0;

 protected:
  ~IQVO_TreeNode() = default;
};

// The display interface of every library object.
class IQVO_ItemDisplay {
 public:
  virtual int GetPictureIndex() const = 0;
  // Draws the object's image, if it has one, centred in the rectangle at 16 or 32 pixels.
  virtual void DrawImage(cairo_t* cr, const ItemRect& rect, bool large) const = 0;
  virtual std::string GetDisplayText() const = 0;
  virtual std::string GetExtraText() const = 0;
  virtual std::string GetTooltip() const = 0;
  virtual bool HasImage() const = 0;

 protected:
  ~IQVO_ItemDisplay() = default;
};

// Where a child is inserted: at the head, at the tail, or after a given child.
class InsertPos {
 public:
  static InsertPos Head() { return InsertPos(kHead, nullptr); }
  static InsertPos Tail() { return InsertPos(kTail, nullptr); }
  static InsertPos After(const class CQVO_BaseObject* sibling) {
    return InsertPos(kAfter, sibling);
  }
  bool IsHead() const { return m_kind == kHead; }
  bool IsTail() const { return m_kind == kTail; }
  const CQVO_BaseObject* Sibling() const { return m_sibling; }

 private:
  enum Kind { kHead, kTail, kAfter };
  InsertPos(Kind kind, const CQVO_BaseObject* sibling) : m_kind(kind), m_sibling(sibling) {}
  Kind m_kind;
  const CQVO_BaseObject* m_sibling;
};

// Colour kinds of GetColor and SetColor.
enum QvoColorKind {
  QVO_COLOR_TEXT = 1,
  QVO_COLOR_BACKGROUND = 2,
  QVO_COLOR_SELECTED_TEXT = 3,
  QVO_COLOR_SELECTED_BACKGROUND = 4,
  QVO_COLOR_FLYBY_TEXT = 5,
};
// A colour (0x00BBGGRR) that is not set.
inline constexpr std::uint32_t kQvoColorNotSet = 0xFFFFFFFFu;

// Image positions.
enum QvoImagePos {
  QVO_IMAGE_NONE = 0,
  QVO_IMAGE_LEFT = 1,
  QVO_IMAGE_RIGHT = 2,
  QVO_IMAGE_TOP = 3,
  QVO_IMAGE_BOTTOM = 4,
};

// Type codes.
enum QvoTypeCode {
  QVO_TYPE_BASE = 0,
  // Codes that no class of this program has; the desktop's default images
  // (CQVO_Desktop::GetDefaultImageId) still reserve an image for each.
  QVO_TYPE_RESERVED_1 = 1,
  QVO_TYPE_RESERVED_2 = 2,
  QVO_TYPE_RESERVED_29 = 29,
  QVO_TYPE_LIBRARY = 6,
  QVO_TYPE_LINK_MANAGER = 8,
  QVO_TYPE_SECTION = 9,
  QVO_TYPE_DRAWER = 11,
  QVO_TYPE_CABINET = 19,
  QVO_TYPE_SKIN = 25,
};

// The base of every object of the Library tree and of the long-lived owner objects that hang in
// the same tree. It owns its children: deleting an object deletes its subtree and takes it out
// of its parent's array. The one exception are the objects that their maker owns (the Library,
// the link manager and the skin manager, which the desktop owns and deletes in an order of its
// own): the tree only lists them, and a parent that goes first lets them go without deleting
// them.
class CQVO_BaseObject : public IQVO_TreeNode, public IQVO_ItemDisplay {
 public:
  // Appended to the parent's children when a parent is given.
  explicit CQVO_BaseObject(CQVO_BaseObject* parent = nullptr);
  virtual ~CQVO_BaseObject();
  CQVO_BaseObject(const CQVO_BaseObject&) = delete;
  CQVO_BaseObject& operator=(const CQVO_BaseObject&) = delete;

  IQVO_TreeNode* GetTreeNode() { return this; }
  IQVO_ItemDisplay* GetItemDisplay() { return this; }

  // ---- virtual operations ----
  // Writes the object's own state; library objects are not archived, so the base writes
  // nothing.
  virtual void Serialize(ArchiveWriter& archive);
  virtual bool HasChildren() const { return !m_children.empty(); }
  virtual int GetTypeCode() const { return m_nTypeCode; }
  // With a buffer: copies the name with its NUL and returns its length when it is shorter than
  // `size`, else -1 with nothing copied. Without a buffer: the name's length.
  virtual int CopyName(char* buffer, int size) const;
  virtual std::string GetName() const { return m_strName.Str(); }
  virtual std::string MakeUniqueChildName(std::string_view name) const;
  virtual bool AddChild(CQVO_BaseObject* child, bool rename_on_clash, bool update_existing);
  virtual void CopyFrom(const CQVO_BaseObject& other);
  virtual CQVO_BaseObject* Clone() const { return nullptr; }
  virtual int GetTreeImage(bool selected) const;
  virtual std::string GetTitle() const;
  // Clones the template and inserts the clone, named uniquely among the children, at the
  // position. Null, with nothing changed, when there is no template or clone, the position's
  // sibling is not a child, or memory runs out.
  virtual CQVO_BaseObject* InsertCloneOf(InsertPos position, const CQVO_BaseObject* templ);

  // ---- children ----
  bool InsertChild(CQVO_BaseObject* child, InsertPos position);
  bool RemoveChild(CQVO_BaseObject* child);
  CQVO_BaseObject* FindChildByName(std::string_view text) const;
  CQVO_BaseObject* FindChildByUid(const ObjectUid& id) const;
  int IndexOfChild(const CQVO_BaseObject* child) const;
  CQVO_BaseObject* GetChildAt(int index) const;
  const std::vector<CQVO_BaseObject*>& GetChildren() const { return m_children; }
  // Whether the parent deletes this object with itself (false for an object its maker owns).
  bool IsOwnedByParent() const { return m_bOwnedByParent; }
  CQVO_BaseObject* GetParentObject() const { return m_pParent; }
  CQVO_BaseObject* GetRoot();
  // Makes room for `count` children in all, so that adding them does not grow the array step by
  // step; without memory for it nothing changes.
  void ReserveChildren(std::size_t count);

  // ---- texts, colours, image, id ----
  bool Rename(std::string_view text, bool allow_other_type);
  void SetCaption(std::string_view text);
  void SetTooltip(std::string_view text);
  void SetExtraText(std::string_view text);
  const std::string& GetCaption() const { return m_strCaption; }
  std::string GetCaptionOrName() const;
  bool GetCaptionFollowsName() const { return m_bCaptionFollowsName; }
  bool GetTooltipFollowsName() const { return m_bTooltipFollowsName; }
  void SetCaptionFollowsName(bool on) { m_bCaptionFollowsName = on; }
  void SetTooltipFollowsName(bool on) { m_bTooltipFollowsName = on; }

  std::uint32_t GetColor(int kind) const;
  void SetColor(int kind, std::uint32_t value);
  int GetImagePos() const { return m_nImagePos; }
  void SetImagePos(int pos) { m_nImagePos = pos; }

  // Takes a reference on the new image in the image store and drops the one on the old; an id
  // the store does not hold leaves the object without an image.
  void SetImage(const ObjectUid& id);
  const ObjectUid& GetImage() const { return m_imageId; }
  // Sets the object uid unless the id is zero.
  void SetUid(const ObjectUid& id);
  const ObjectUid& GetUid() const { return m_uid; }

  bool IsModified() const { return m_bModified; }
  void SetModified(bool modified = true) { m_bModified = modified; }

  // Cuts a trailing "(digits)" that does not start the name; true when something was cut.
  static bool StripNumberSuffix(std::string& name);

  // ---- IQVO_TreeNode ----
  std::int32_t QueryInterface(const ObjectUid& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  std::int32_t GetName(char* buffer, int size) const override;
  std::int32_t GetUid(ObjectUid* out) const override;
  std::int32_t GetImageId(ObjectUid* out) const override;
  int GetChildCount() const override { return static_cast<int>(m_children.size()); }
  std::int32_t GetChild(int index, IQVO_TreeNode** out) const override;
  std::int32_t GetParent(IQVO_TreeNode** out) const override;

  // ---- IQVO_ItemDisplay ----
  int GetPictureIndex() const override { return -1; }
  void DrawImage(cairo_t* cr, const ItemRect& rect, bool large) const override;
  std::string GetDisplayText() const override { return GetCaptionOrName(); }
  std::string GetExtraText() const override { return m_pExtra ? *m_pExtra : std::string(); }
  std::string GetTooltip() const override { return m_strTooltip; }
  bool HasImage() const override { return !m_imageId.IsZero(); }

 protected:
  void SetTypeCode(int code) { m_nTypeCode = code; }
  // Marks an object whose maker owns it: its parent only lists it (see the class).
  void SetOwnedByMaker() { m_bOwnedByParent = false; }
  // Deletes the children one by one, always the first remaining; a child its maker owns is only
  // let go.
  void DeleteChildren();
  // Makes the clone of a class: the fields copied, a new uid when this object has none, and,
  // when `with_children` is set, a clone of every child that the clone accepts. Throws
  // std::bad_alloc when memory runs out.
  template <class T>
  CQVO_BaseObject* CloneAs(bool with_children) const {
    auto clone = std::make_unique<T>();
    FillClone(*clone, with_children);
    return clone.release();
  }
  void FillClone(CQVO_BaseObject& clone, bool with_children) const;

 private:
  // Names are compared without regard to case by folding them as they are compared: plain
  // ASCII names, nearly all of them, fold without a copy, so no folded copy is kept. The name
  // is pooled, since a large Library holds hundreds of thousands of names.
  CQV_PooledText m_strName;
  std::string m_strCaption;
  std::string m_strTooltip;
  // Almost no object has an extra text, so it takes room only when set.
  std::unique_ptr<std::string> m_pExtra;
  std::uint32_t m_colors[5] = {kQvoColorNotSet, kQvoColorNotSet, kQvoColorNotSet, kQvoColorNotSet,
                               kQvoColorNotSet};
  int m_nImagePos = QVO_IMAGE_NONE;
  ObjectUid m_imageId;
  bool m_bCaptionFollowsName = true;
  bool m_bTooltipFollowsName = true;
  bool m_bModified = false;
  bool m_bOwnedByParent = true;
  std::uint32_t m_nRefCount = 1;
  int m_nTypeCode = QVO_TYPE_BASE;
  // A hash of the case-folded name, set with the name: siblings whose hashes differ cannot have
  // the same name, so looking for a name among siblings rarely compares texts at all.
  std::uint32_t m_nNameHash;
  ObjectUid m_uid;
  CQVO_BaseObject* m_pParent = nullptr;
  std::vector<CQVO_BaseObject*> m_children;
};

// The image list of the object-type pictures (16 x 18 cells) that tree views show; made once
// from bitmap 161 and kept for the process. Null until LoadObjectTypeImages made it.
CImageList* GetObjectTypeImages();
bool LoadObjectTypeImages();
