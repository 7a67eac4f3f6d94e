#include "library/link.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "library/folded_hash.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace {
CQVO_LinkManager* g_linkManager = nullptr;
constexpr unsigned kLinkManagerName = 49801;

}  // namespace

CQVO_LinkManager* GetLinkManager() { return g_linkManager; }
void SetLinkManager(CQVO_LinkManager* manager) { g_linkManager = manager; }

// ---- CQVO_Link ----

CQVO_Link::CQVO_Link(CQVO_LinkManager* manager) : m_pManager(manager) {}

CQVO_Link::~CQVO_Link() {
  if (m_pManager) m_pManager->UnregisterLink(this);
}

int CQVO_Link::KindOfText(std::string_view text) {
  // Only absolute paths are looked up, so that what a Library names does not depend on the
  // folder the program was started in.
  if (text.empty() || text.find("://") != std::string_view::npos || text.front() != '/') {
    return QVO_LINK_ADDRESS;
  }
  const std::string path(text);
  if (path.find('\0') != std::string::npos || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    return QVO_LINK_ADDRESS;
  }
  return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) ? QVO_LINK_FOLDER : QVO_LINK_FILE;
}

const std::string& CQVO_Link::EmptyText() {
  static const std::string empty;
  return empty;
}

bool CQVO_Link::SetTarget(std::string_view text, std::string_view script, std::string_view frames) {
  if (!m_strText.empty() || text.empty()) return false;
  // Everything that allocates is made before the link changes, and a registration that runs
  // out of memory is undone, so that a link that cannot be completed stays without a target.
  const int kind = KindOfText(text);
  std::unique_ptr<ExtraTexts> extra;
  if (kind == QVO_LINK_ADDRESS && (!script.empty() || !frames.empty())) {
    extra = std::make_unique<ExtraTexts>();
    extra->script = script;
    extra->frames = frames;
  }
  m_strText = text;
  m_nKind = kind;
  m_pExtra = std::move(extra);
  if (m_pManager) {
    try {
      m_pManager->RegisterLink(this);
    } catch (const std::bad_alloc&) {
      m_strText = std::string_view();
      m_nKind = QVO_LINK_NONE;
      m_pExtra.reset();
      throw;
    }
  }
  return true;
}

bool CQVO_Link::Matches(std::string_view text, std::string_view script,
                        std::string_view frames) const {
  switch (m_nKind) {
    case QVO_LINK_FOLDER:
    case QVO_LINK_FILE:
      return EqualsNoCase(m_strText, text);
    case QVO_LINK_ADDRESS:
      return EqualsNoCase(m_strText, text) && EqualsNoCase(GetScript(), script) &&
             EqualsNoCase(GetFrames(), frames);
    default:
      return false;
  }
}

bool CQVO_Link::HasReferrer(const void* referrer) const {
  if (m_bHasFirstReferrer && m_pFirstReferrer == referrer) return true;
  return m_pOtherReferrers && m_pOtherReferrers->count(referrer) != 0;
}

bool CQVO_Link::AddReferrer(const void* referrer) {
  if (HasReferrer(referrer)) return false;
  if (!m_bHasFirstReferrer) {
    m_pFirstReferrer = referrer;
    m_bHasFirstReferrer = true;
  } else {
    try {
      if (!m_pOtherReferrers)
        m_pOtherReferrers = std::make_unique<std::unordered_set<const void*>>();
      m_pOtherReferrers->insert(referrer);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  ++m_nReferrers;
  return true;
}

void CQVO_Link::DeleteIfUnused() {
  if (m_nOwnRefs == 0 && m_nReferrers == 0) delete this;
}

bool CQVO_Link::ReleaseReferrer(const void* referrer) {
  if (m_bHasFirstReferrer && m_pFirstReferrer == referrer) {
    m_bHasFirstReferrer = false;
    m_pFirstReferrer = nullptr;
  } else if (!m_pOtherReferrers || m_pOtherReferrers->erase(referrer) == 0) {
    return false;
  }
  --m_nReferrers;
  DeleteIfUnused();
  return true;
}

int CQVO_Link::Release() {
  const int count = --m_nOwnRefs;
  if (count == 0 && m_nReferrers == 0) {
    // The count is taken before the link goes, so nothing is read from a deleted object.
    m_nOwnRefs = 0;
    delete this;
  }
  return count;
}

// ---- CQVO_LinkList ----

void CQVO_LinkList::PushBack(CQVO_Link* link) {
  link->m_pPrevListed = m_pLast;
  link->m_pNextListed = nullptr;
  if (m_pLast) {
    m_pLast->m_pNextListed = link;
  } else {
    m_pFirst = link;
  }
  m_pLast = link;
  ++m_nCount;
}

void CQVO_LinkList::Remove(CQVO_Link* link) {
  if (link->m_pPrevListed) {
    link->m_pPrevListed->m_pNextListed = link->m_pNextListed;
  } else {
    m_pFirst = link->m_pNextListed;
  }
  if (link->m_pNextListed) {
    link->m_pNextListed->m_pPrevListed = link->m_pPrevListed;
  } else {
    m_pLast = link->m_pPrevListed;
  }
  link->m_pPrevListed = link->m_pNextListed = nullptr;
  --m_nCount;
}

// ---- CQVO_LinkManager ----

CQVO_LinkManager::CQVO_LinkManager() {
  SetOwnedByMaker();
  SetTypeCode(QVO_TYPE_LINK_MANAGER);
  Rename(LoadString(kLinkManagerName), false);
  m_nHashSeed = static_cast<std::size_t>(0xCBF29CE484222325ull ^
                                         (static_cast<std::uint64_t>(g_random_int()) << 16));
}

CQVO_LinkManager::~CQVO_LinkManager() {
  // Links that outlive the manager must not reach back into it.
  for (CQVO_Link* link : m_fileLinks) {
    link->m_pManager = nullptr;
    link->m_bListed = false;
  }
  for (CQVO_Link* link : m_addressLinks) {
    link->m_pManager = nullptr;
    link->m_bListed = false;
    link->m_pNextInBucket = nullptr;
  }
  if (g_linkManager == this) g_linkManager = nullptr;
}

bool CQVO_LinkManager::AttachToParent(CQVO_BaseObject* parent) {
  if (parent) parent->InsertChild(this, InsertPos::Tail());
  return true;
}

std::size_t CQVO_LinkManager::HashOf(std::string_view address, std::string_view script,
                                     std::string_view frames) const {
  std::uint64_t hash = m_nHashSeed;
  hash = folded_hash::Add(hash, address);
  hash = folded_hash::Add(hash, script);
  hash = folded_hash::Add(hash, frames);
  // The low bits choose the bucket, so the high bits are folded into them.
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9ull;
  hash ^= hash >> 32;
  return static_cast<std::size_t>(hash);
}

CQVO_Link* CQVO_LinkManager::FindIndexed(std::size_t hash, std::string_view address,
                                         std::string_view script, std::string_view frames) const {
  if (m_buckets.empty()) return nullptr;
  const LinkBucket& bucket = m_buckets[hash & (m_buckets.size() - 1)];
  if (bucket.count == 0 || (bucket.count == 1 && bucket.headTag != TagOf(hash))) return nullptr;
  CQVO_Link* found = nullptr;
  for (CQVO_Link* link = bucket.head; link; link = link->m_pNextInBucket) {
    if (link->m_nHash == hash && link->Matches(address, script, frames)) found = link;
  }
  return found;
}

void CQVO_LinkManager::ReserveAddressLinks(std::size_t count) {
  const std::size_t wanted = (m_nIndexed + count) * 2;
  if (wanted <= m_buckets.size()) return;
  std::size_t buckets = m_buckets.empty() ? 64 : m_buckets.size();
  while (buckets < wanted) buckets *= 2;
  try {
    GrowIndex(buckets);
  } catch (const std::bad_alloc&) {
    // The index grows step by step instead.
  }
}

void CQVO_LinkManager::GrowIndex(std::size_t size) {
  CQV_ZeroedArray<LinkBucket> buckets(size);
  // Walking the list forwards and putting each link at the head of its bucket keeps every
  // bucket in reverse list order.
  for (CQVO_Link* link = m_addressLinks.front(); link; link = link->m_pNextListed) {
    LinkBucket& bucket = buckets[link->m_nHash & (buckets.size() - 1)];
    link->m_pNextInBucket = bucket.head;
    bucket.head = link;
    bucket.headTag = TagOf(link->m_nHash);
    ++bucket.count;
  }
  m_buckets = std::move(buckets);
}

void CQVO_LinkManager::MakeIndexRoom() {
  // At most one link for every two buckets, so that most buckets a lookup meets hold none or
  // one link.
  if ((m_nIndexed + 1) * 2 > m_buckets.size()) {
    GrowIndex(m_buckets.empty() ? 64 : m_buckets.size() * 2);
  }
}

void CQVO_LinkManager::IndexLink(CQVO_Link* link) noexcept {
  ++m_nIndexed;
  LinkBucket& bucket = m_buckets[link->m_nHash & (m_buckets.size() - 1)];
  link->m_pNextInBucket = bucket.head;
  bucket.head = link;
  bucket.headTag = TagOf(link->m_nHash);
  ++bucket.count;
}

void CQVO_LinkManager::UnindexLink(CQVO_Link* link) {
  if (m_buckets.empty()) return;
  LinkBucket& bucket = m_buckets[link->m_nHash & (m_buckets.size() - 1)];
  for (CQVO_Link** slot = &bucket.head; *slot; slot = &(*slot)->m_pNextInBucket) {
    if (*slot != link) continue;
    *slot = link->m_pNextInBucket;
    link->m_pNextInBucket = nullptr;
    --bucket.count;
    if (slot == &bucket.head && bucket.head) bucket.headTag = TagOf(bucket.head->m_nHash);
    // The index of an unloaded Library goes with its last link.
    if (--m_nIndexed == 0) m_buckets = CQV_ZeroedArray<LinkBucket>();
    return;
  }
}

bool CQVO_LinkManager::RegisterLink(CQVO_Link* link) {
  if (!link || link->m_bListed) return false;
  if (link->m_nKind == QVO_LINK_NONE && !link->m_strText.empty()) {
    link->m_nKind = CQVO_Link::KindOfText(link->m_strText);
  }
  if (link->m_nKind == QVO_LINK_FOLDER || link->m_nKind == QVO_LINK_FILE) {
    m_fileLinks.PushBack(link);
  } else if (link->m_nKind == QVO_LINK_ADDRESS) {
    // What may run out of memory comes first, so that a link is listed and indexed whole or
    // not at all.
    const std::size_t hash = link->m_bHashKnown
                                 ? link->m_nHash
                                 : HashOf(link->m_strText, link->GetScript(), link->GetFrames());
    MakeIndexRoom();
    link->m_nHash = hash;
    link->m_bHashKnown = false;
    m_addressLinks.PushBack(link);
    IndexLink(link);
  } else {
    return false;
  }
  link->m_pManager = this;
  link->m_bListed = true;
  return true;
}

bool CQVO_LinkManager::UnregisterLink(CQVO_Link* link) {
  if (!link || !link->m_bListed || link->m_pManager != this) return false;
  if (link->m_nKind == QVO_LINK_ADDRESS) {
    UnindexLink(link);
    m_addressLinks.Remove(link);
  } else {
    m_fileLinks.Remove(link);
  }
  link->m_bListed = false;
  return true;
}

CQVO_Link* CQVO_LinkManager::FindAddressLink(std::string_view address, std::string_view script,
                                             std::string_view frames) const {
  return FindIndexed(HashOf(address, script, frames), address, script, frames);
}

CQVO_LinkLookup CQVO_LinkManager::PrepareLookup(std::string_view address, std::string_view script,
                                                std::string_view frames) const {
  const std::size_t hash = HashOf(address, script, frames);
  if (!m_buckets.empty()) __builtin_prefetch(&m_buckets[hash & (m_buckets.size() - 1)]);
  return CQVO_LinkLookup{this, hash};
}

CQVO_Link* CQVO_LinkManager::AcquireLink(std::string_view address, CQVO_Link* current,
                                         const void* referrer, std::string_view script,
                                         std::string_view frames) {
  return AcquireLink(address, current, referrer, script, frames, CQVO_LinkLookup{});
}

CQVO_Link* CQVO_LinkManager::AcquireLink(std::string_view address, CQVO_Link* current,
                                         const void* referrer, std::string_view script,
                                         std::string_view frames, const CQVO_LinkLookup& lookup) {
  // Whatever happens, the referrer ends up registered on the link returned and on no other:
  // when no link can be had, not even on `current`.
  if (current) {
    bool matches = false;
    try {
      matches = current->Matches(address, script, frames);
    } catch (const std::bad_alloc&) {
      matches = false;
    }
    if (matches) return current;
    // Held while the referrer moves off it, so that it cannot go before this call is done.
    current->AddRef();
    current->ReleaseReferrer(referrer);
  }
  CQVO_Link* result = nullptr;
  try {
    result = FindOrMakeLink(address, referrer, script, frames, lookup);
  } catch (const std::bad_alloc&) {
    // Running out of memory gives no link; a link made meanwhile has gone again.
    result = nullptr;
  }
  if (current) current->Release();
  return result;
}

CQVO_Link* CQVO_LinkManager::FindOrMakeLink(std::string_view address, const void* referrer,
                                            std::string_view script, std::string_view frames,
                                            const CQVO_LinkLookup& lookup) {
  const std::size_t hash = lookup.manager == this ? lookup.hash : HashOf(address, script, frames);
  if (CQVO_Link* found = FindIndexed(hash, address, script, frames)) {
    // A link the referrer could not be registered on is not handed to it: the referrer would
    // not keep it alive.
    if (found->HasReferrer(referrer) || found->AddReferrer(referrer)) return found;
    return nullptr;
  }
  // Until it is complete the link is deleted on every way out, which also takes it off the
  // lists when it got that far.
  std::unique_ptr<CQVO_Link> link(new (std::nothrow) CQVO_Link(this));
  if (!link) return nullptr;
  // The texts were just hashed; registering the new link need not hash them again.
  link->m_nHash = hash;
  link->m_bHashKnown = true;
  if (!link->SetTarget(address, script, frames) || !link->AddReferrer(referrer)) return nullptr;
  return link.release();
}
