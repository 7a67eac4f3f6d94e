#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "library/base_object.h"
#include "library/object_pool.h"
#include "library/pooled_text.h"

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
// are only ever made with new, by the link manager, which takes them from a pool.
class CQVO_Link : public CQV_Pooled<CQVO_Link> {
 public:
  explicit CQVO_Link(CQVO_LinkManager* manager);
  ~CQVO_Link();
  CQVO_Link(const CQVO_Link&) = delete;
  CQVO_Link& operator=(const CQVO_Link&) = delete;

  // Sets the target once; false when it is already set or the text is empty. An absolute path
  // that names an existing folder or file becomes a folder or file link; anything else
  // (addresses, texts with "://", relative names, paths that do not exist) an address link.
  // Throws std::bad_alloc, with the link left without a target and unlisted, when memory runs
  // out.
  bool SetTarget(std::string_view text, std::string_view script = {}, std::string_view frames = {});
  // Compares without regard to case. An absent script or frames text matches only an empty one.
  bool Matches(std::string_view text, std::string_view script = {},
               std::string_view frames = {}) const;

  int GetKind() const { return m_nKind; }
  // The whole path of a folder or file link; empty for an address link.
  std::string GetPathText() const { return IsPathKind() ? m_strText.Str() : std::string(); }
  std::string GetAddress() const { return IsPathKind() ? std::string() : m_strText.Str(); }
  const std::string& GetScript() const { return m_pExtra ? m_pExtra->script : EmptyText(); }
  const std::string& GetFrames() const { return m_pExtra ? m_pExtra->frames : EmptyText(); }
  CQVO_LinkManager* GetManager() const { return m_pManager; }

  // False when the referrer is already registered.
  bool AddReferrer(const void* referrer);
  // False when the referrer is not registered. May delete the link.
  bool ReleaseReferrer(const void* referrer);
  bool HasReferrer(const void* referrer) const;
  int GetReferrerCount() const { return static_cast<int>(m_nReferrers); }
  // Own references, held other than through the referrer map.
  int AddRef() { return ++m_nOwnRefs; }
  // Returns the new own count; deletes the link when that is 0 and no referrer is left.
  int Release();

 private:
  friend class CQVO_LinkManager;
  friend class CQVO_LinkList;

  // Script and frames texts are rare, so a link carries them only when one of them is set.
  struct ExtraTexts : CQV_Pooled<ExtraTexts> {
    std::string script;
    std::string frames;
  };

  // The kind a text names: folder, file or address (see SetTarget).
  static int KindOfText(std::string_view text);
  static const std::string& EmptyText();
  bool IsPathKind() const { return m_nKind == QVO_LINK_FOLDER || m_nKind == QVO_LINK_FILE; }
  void DeleteIfUnused();

  // The flags are kept together, so that a link, of which a Library holds one for nearly every
  // Section, takes no room for padding.
  CQVO_LinkManager* m_pManager;
  int m_nKind = QVO_LINK_NONE;
  int m_nOwnRefs = 0;
  // The path of a folder or file link, or the address of an address link, pooled like the
  // names of objects.
  CQV_PooledText m_strText;
  std::unique_ptr<ExtraTexts> m_pExtra;
  // Most links have one referrer, which is kept in place; the others of a shared link live in
  // a set made when the second one comes.
  const void* m_pFirstReferrer = nullptr;
  std::size_t m_nReferrers = 0;
  std::unique_ptr<std::unordered_set<const void*>> m_pOtherReferrers;
  // The manager's index of address links: the hash of the case-folded texts and the next link
  // of the same bucket, valid while m_bListed.
  std::size_t m_nHash = 0;
  CQVO_Link* m_pNextInBucket = nullptr;
  // The neighbours in its manager's list, valid while m_bListed.
  CQVO_Link* m_pPrevListed = nullptr;
  CQVO_Link* m_pNextListed = nullptr;
  bool m_bHasFirstReferrer = false;
  bool m_bHashKnown = false;
  bool m_bListed = false;
};

// The links of one kind that a manager lists, in the order they were registered. The list is
// chained through the links themselves, so listing a link allocates nothing.
class CQVO_LinkList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CQVO_Link*;
    using difference_type = std::ptrdiff_t;
    using pointer = CQVO_Link* const*;
    using reference = CQVO_Link* const&;

    const_iterator() = default;
    explicit const_iterator(CQVO_Link* link) : m_pLink(link) {}
    reference operator*() const { return m_pLink; }
    const_iterator& operator++() {
      m_pLink = m_pLink->m_pNextListed;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_pLink == other.m_pLink; }
    bool operator!=(const const_iterator& other) const { return m_pLink != other.m_pLink; }

   private:
    CQVO_Link* m_pLink = nullptr;
  };

  const_iterator begin() const { return const_iterator(m_pFirst); }
  const_iterator end() const { return const_iterator(); }
  std::size_t size() const { return m_nCount; }
  bool empty() const { return m_nCount == 0; }
  CQVO_Link* front() const { return m_pFirst; }
  CQVO_Link* back() const { return m_pLast; }

 private:
  friend class CQVO_LinkManager;
  void PushBack(CQVO_Link* link);
  void Remove(CQVO_Link* link);

  CQVO_Link* m_pFirst = nullptr;
  CQVO_Link* m_pLast = nullptr;
  std::size_t m_nCount = 0;
};

// The hash of the texts of a link about to be acquired, taken ahead by
// CQVO_LinkManager::PrepareLookup.
struct CQVO_LinkLookup {
  const CQVO_LinkManager* manager = nullptr;
  std::size_t hash = 0;
};

// The one link manager: lists the file-system links and the address links without owning them,
// and hands out shared address links. It hangs in the object tree under the desktop root, which
// only lists it: its maker owns it.
class CQVO_LinkManager : public CQVO_BaseObject {
 public:
  CQVO_LinkManager();
  ~CQVO_LinkManager() override;

  // Appends the manager to the parent's children; always true.
  bool AttachToParent(CQVO_BaseObject* parent);

  // The link for (address, script, frames) for `referrer`, which moves off `current` when that
  // does not match. A matching address link is shared; a file or folder link never is. Null
  // when no link can be made, also when memory runs out: the referrer is then registered
  // nowhere, and no link made for it is left listed.
  CQVO_Link* AcquireLink(std::string_view address, CQVO_Link* current, const void* referrer,
                         std::string_view script = {}, std::string_view frames = {});
  // Hashes the texts of a link that is about to be acquired and starts fetching the part of the
  // index that looking them up reads, so that work done meanwhile hides the wait for memory.
  CQVO_LinkLookup PrepareLookup(std::string_view address, std::string_view script = {},
                                std::string_view frames = {}) const;
  // AcquireLink for the texts that `lookup` was prepared for by this manager; a lookup of
  // another manager is taken for none.
  CQVO_Link* AcquireLink(std::string_view address, CQVO_Link* current, const void* referrer,
                         std::string_view script, std::string_view frames,
                         const CQVO_LinkLookup& lookup);
  // The first listed address link that matches, or null.
  CQVO_Link* FindAddressLink(std::string_view address, std::string_view script = {},
                             std::string_view frames = {}) const;
  // Makes room in the index for `count` more address links at once, so that listing them does
  // not rebuild the index again and again as it grows.
  void ReserveAddressLinks(std::size_t count);
  // Throws std::bad_alloc, with the link unlisted, when memory runs out.
  bool RegisterLink(CQVO_Link* link);
  bool UnregisterLink(CQVO_Link* link);

  const CQVO_LinkList& GetFileLinks() const { return m_fileLinks; }
  const CQVO_LinkList& GetAddressLinks() const { return m_addressLinks; }

 private:
  // The hash of the case-folded texts: texts that are equal without regard to case have the
  // same hash. Plain ASCII texts are folded on the fly, without a copy.
  std::size_t HashOf(std::string_view address, std::string_view script,
                     std::string_view frames) const;
  CQVO_Link* FindIndexed(std::size_t hash, std::string_view address, std::string_view script,
                         std::string_view frames) const;
  // The part of AcquireLink after the referrer has left its old link. Throws std::bad_alloc,
  // having left no new link behind.
  CQVO_Link* FindOrMakeLink(std::string_view address, const void* referrer, std::string_view script,
                            std::string_view frames, const CQVO_LinkLookup& lookup);
  // Grows the index, when needed, so that one more link fits; throws std::bad_alloc with the
  // index unchanged.
  void MakeIndexRoom();
  // Puts a listed link into the index, which has room for it.
  void IndexLink(CQVO_Link* link) noexcept;
  void UnindexLink(CQVO_Link* link);
  // Rebuilds the index with at least `buckets` buckets (a power of two).
  void GrowIndex(std::size_t buckets);

  CQVO_LinkList m_fileLinks;
  CQVO_LinkList m_addressLinks;
  // A bucket of the index: its chain of links, the last listed first, with the count of the
  // chain and the high half of the hash of its first link. Most lookups are for texts not yet
  // listed, and most of those are answered by the bucket alone, without reading a link.
  struct LinkBucket {
    CQVO_Link* head = nullptr;
    std::uint32_t headTag = 0;
    std::uint32_t count = 0;
  };
  static std::uint32_t TagOf(std::size_t hash) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
  }

  // Address links by the hash of their case-folded texts, so that lookups do not walk the list.
  // Each bucket chains its links in reverse list order, so the first listed match is the last
  // one of its chain.
  CQV_ZeroedArray<LinkBucket> m_buckets;
  std::size_t m_nIndexed = 0;
  // Varies the hash from run to run, so that no Library can be made to put all its links into
  // one bucket.
  std::size_t m_nHashSeed = 0;
};

// The desktop's link manager, registered by its owner; null when there is none.
CQVO_LinkManager* GetLinkManager();
void SetLinkManager(CQVO_LinkManager* manager);
