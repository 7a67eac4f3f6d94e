#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/base_object.h"

class CQVO_LinkManager;

// Link kinds.
enum QvoLinkKind {
  QVO_LINK_NONE = 0,
  QVO_LINK_FOLDER = 2,
  QVO_LINK_FILE = 8,
  QVO_LINK_ADDRESS = 16,
};

// The target of a Section: an address with a script address and a frames text, or a file or
// folder path. A link is kept alive by its referrers (each registered once, by pointer) and by
// its own reference count; the operation that removes the last reference deletes it, so links
// are only ever made with new, by the link manager.
class CQVO_Link {
 public:
  explicit CQVO_Link(CQVO_LinkManager* manager);
  ~CQVO_Link();
  CQVO_Link(const CQVO_Link&) = delete;
  CQVO_Link& operator=(const CQVO_Link&) = delete;

  // Sets the target once; false when it is already set or the text is empty. An absolute path
  // that names an existing folder or file becomes a folder or file link; anything else
  // (addresses, texts with "://", relative names, paths that do not exist) an address link.
  bool SetTarget(std::string_view text, std::string_view script = {}, std::string_view frames = {});
  // Compares without regard to case. An absent script or frames text matches only an empty one.
  bool Matches(std::string_view text, std::string_view script = {},
               std::string_view frames = {}) const;

  int GetKind() const { return m_nKind; }
  // The whole path of a folder or file link; empty for an address link.
  std::string GetPathText() const { return m_strPath; }
  const std::string& GetAddress() const { return m_strAddress; }
  const std::string& GetScript() const { return m_strScript; }
  const std::string& GetFrames() const { return m_strFrames; }
  CQVO_LinkManager* GetManager() const { return m_pManager; }

  // False when the referrer is already registered.
  bool AddReferrer(const void* referrer);
  // False when the referrer is not registered. May delete the link.
  bool ReleaseReferrer(const void* referrer);
  bool HasReferrer(const void* referrer) const { return m_referrers.count(referrer) != 0; }
  int GetReferrerCount() const { return static_cast<int>(m_referrers.size()); }
  // Own references, held other than through the referrer map.
  int AddRef() { return ++m_nOwnRefs; }
  // Returns the new own count; deletes the link when that is 0 and no referrer is left.
  int Release();

 private:
  friend class CQVO_LinkManager;

  // The kind a text names: folder, file or address (see SetTarget).
  static int KindOfText(std::string_view text);
  void DeleteIfUnused();

  CQVO_LinkManager* m_pManager;
  int m_nKind = QVO_LINK_NONE;
  std::string m_strPath;
  std::string m_strAddress;
  std::string m_strScript;
  std::string m_strFrames;
  std::map<const void*, std::uint16_t> m_referrers;
  int m_nOwnRefs = 0;
  // The case-folded address, script and frames under which the manager indexes an address link.
  std::string m_strKey;
  // Where the link sits in its manager's list, valid while m_bListed.
  std::list<CQVO_Link*>::iterator m_listPos;
  bool m_bListed = false;
};

// The one link manager: lists the file-system links and the address links without owning them,
// and hands out shared address links. It hangs in the object tree under the desktop root.
class CQVO_LinkManager : public CQVO_BaseObject {
 public:
  CQVO_LinkManager();
  ~CQVO_LinkManager() override;

  // Appends the manager to the parent's children; always true.
  bool AttachToParent(CQVO_BaseObject* parent);

  // The link for (address, script, frames) for `referrer`, which moves off `current` when that
  // does not match. A matching address link is shared; a file or folder link never is. Null
  // when no link can be made.
  CQVO_Link* AcquireLink(std::string_view address, CQVO_Link* current, const void* referrer,
                         std::string_view script = {}, std::string_view frames = {});
  // The first listed address link that matches, or null.
  CQVO_Link* FindAddressLink(std::string_view address, std::string_view script = {},
                             std::string_view frames = {}) const;
  bool RegisterLink(CQVO_Link* link);
  bool UnregisterLink(CQVO_Link* link);

  const std::list<CQVO_Link*>& GetFileLinks() const { return m_fileLinks; }
  const std::list<CQVO_Link*>& GetAddressLinks() const { return m_addressLinks; }

 private:
  static std::string KeyOf(std::string_view address, std::string_view script,
                           std::string_view frames);

  std::list<CQVO_Link*> m_fileLinks;
  std::list<CQVO_Link*> m_addressLinks;
  // Address links by their case-folded texts, in list order, so lookups do not walk the list.
  std::unordered_map<std::string, std::vector<CQVO_Link*>> m_addressIndex;
};

// The desktop's link manager, registered by its owner; null when there is none.
CQVO_LinkManager* GetLinkManager();
void SetLinkManager(CQVO_LinkManager* manager);
