#include "library/link.h"

#include <glib.h>

#include <algorithm>
#include <new>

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

bool CQVO_Link::SetTarget(std::string_view text, std::string_view script, std::string_view frames) {
  if (!m_strPath.empty() || !m_strAddress.empty() || text.empty()) return false;
  m_nKind = KindOfText(text);
  if (m_nKind == QVO_LINK_ADDRESS) {
    m_strAddress = text;
    m_strScript = script;
    m_strFrames = frames;
  } else {
    m_strPath = text;
  }
  if (m_pManager) m_pManager->RegisterLink(this);
  return true;
}

bool CQVO_Link::Matches(std::string_view text, std::string_view script,
                        std::string_view frames) const {
  switch (m_nKind) {
    case QVO_LINK_FOLDER:
    case QVO_LINK_FILE:
      return EqualsNoCase(m_strPath, text);
    case QVO_LINK_ADDRESS:
      return EqualsNoCase(m_strAddress, text) && EqualsNoCase(m_strScript, script) &&
             EqualsNoCase(m_strFrames, frames);
    default:
      return false;
  }
}

bool CQVO_Link::AddReferrer(const void* referrer) {
  if (m_referrers.count(referrer) != 0) return false;
  try {
    m_referrers.emplace(referrer, 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CQVO_Link::DeleteIfUnused() {
  if (m_nOwnRefs == 0 && m_referrers.empty()) delete this;
}

bool CQVO_Link::ReleaseReferrer(const void* referrer) {
  const auto it = m_referrers.find(referrer);
  if (it == m_referrers.end()) return false;
  if (--it->second == 0) m_referrers.erase(it);
  DeleteIfUnused();
  return true;
}

int CQVO_Link::Release() {
  const int count = --m_nOwnRefs;
  if (count == 0 && m_referrers.empty()) {
    // The count is taken before the link goes, so nothing is read from a deleted object.
    m_nOwnRefs = 0;
    delete this;
  }
  return count;
}

// ---- CQVO_LinkManager ----

CQVO_LinkManager::CQVO_LinkManager() {
  SetTypeCode(QVO_TYPE_LINK_MANAGER);
  Rename(LoadString(kLinkManagerName), false);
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
  }
  if (g_linkManager == this) g_linkManager = nullptr;
}

bool CQVO_LinkManager::AttachToParent(CQVO_BaseObject* parent) {
  if (parent) parent->InsertChild(this, InsertPos::Tail());
  return true;
}

std::string CQVO_LinkManager::KeyOf(std::string_view address, std::string_view script,
                                    std::string_view frames) {
  std::string key;
  for (std::string_view part : {address, script, frames}) {
    const std::string folded = CaseFold(part);
    key += std::to_string(folded.size());
    key += ':';
    key += folded;
  }
  return key;
}

bool CQVO_LinkManager::RegisterLink(CQVO_Link* link) {
  if (!link || link->m_bListed) return false;
  if (link->m_nKind == QVO_LINK_NONE) {
    const std::string& text = link->m_strPath.empty() ? link->m_strAddress : link->m_strPath;
    if (!text.empty()) link->m_nKind = CQVO_Link::KindOfText(text);
  }
  if (link->m_nKind == QVO_LINK_FOLDER || link->m_nKind == QVO_LINK_FILE) {
    link->m_listPos = m_fileLinks.insert(m_fileLinks.end(), link);
  } else if (link->m_nKind == QVO_LINK_ADDRESS) {
    link->m_strKey = KeyOf(link->m_strAddress, link->m_strScript, link->m_strFrames);
    link->m_listPos = m_addressLinks.insert(m_addressLinks.end(), link);
    m_addressIndex[link->m_strKey].push_back(link);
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
    m_addressLinks.erase(link->m_listPos);
    const auto bucket = m_addressIndex.find(link->m_strKey);
    if (bucket != m_addressIndex.end()) {
      auto& links = bucket->second;
      links.erase(std::remove(links.begin(), links.end(), link), links.end());
      if (links.empty()) m_addressIndex.erase(bucket);
    }
  } else {
    m_fileLinks.erase(link->m_listPos);
  }
  link->m_bListed = false;
  return true;
}

CQVO_Link* CQVO_LinkManager::FindAddressLink(std::string_view address, std::string_view script,
                                             std::string_view frames) const {
  const auto bucket = m_addressIndex.find(KeyOf(address, script, frames));
  if (bucket == m_addressIndex.end() || bucket->second.empty()) return nullptr;
  return bucket->second.front();
}

CQVO_Link* CQVO_LinkManager::AcquireLink(std::string_view address, CQVO_Link* current,
                                         const void* referrer, std::string_view script,
                                         std::string_view frames) {
  if (current && current->Matches(address, script, frames)) return current;
  if (current) {
    // Held while the referrer moves off it, so that it cannot go before this call is done.
    current->AddRef();
    current->ReleaseReferrer(referrer);
  }
  CQVO_Link* result = FindAddressLink(address, script, frames);
  if (result) {
    result->AddReferrer(referrer);
  } else {
    CQVO_Link* link = new (std::nothrow) CQVO_Link(this);
    if (link) {
      if (link->SetTarget(address, script, frames) && link->AddReferrer(referrer)) {
        result = link;
      } else {
        delete link;
      }
    }
  }
  if (current) current->Release();
  return result;
}
