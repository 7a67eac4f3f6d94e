#include "cabinet/page_queue.h"

#include <algorithm>

namespace queue_detail {

template <typename Member>
bool MruList<Member>::Contains(Member* m) const {
  return std::find(list_.begin(), list_.end(), m) != list_.end();
}

template <typename Member>
bool MruList<Member>::Unlink(Member* m) {
  auto it = std::find(list_.begin(), list_.end(), m);
  if (it == list_.end()) return false;
  list_.erase(it);
  return true;
}

template class MruList<CQV_QueuedSection>;
template class MruList<CQV_QueuedPage>;

}  // namespace queue_detail

// ---- Sections queue ----

CQV_QueuedSection::~CQV_QueuedSection() {
  if (queue_) queue_->Unlink(this);
}

CQV_ActiveSectionsQueue::~CQV_ActiveSectionsQueue() { UnlinkAll(); }

void CQV_ActiveSectionsQueue::Link(CQV_QueuedSection* section) {
  // A Section is in one queue at a time.
  if (section->queue_ && section->queue_ != this) section->queue_->Unlink(section);
  list_.Append(section);
  section->queue_ = this;
}

bool CQV_ActiveSectionsQueue::Unlink(CQV_QueuedSection* section) {
  if (!list_.Unlink(section)) return false;
  section->queue_ = nullptr;
  return true;
}

void CQV_ActiveSectionsQueue::UnlinkAll() {
  for (CQV_QueuedSection* section : list_.Members()) section->queue_ = nullptr;
  list_.Clear();
}

bool CQV_ActiveSectionsQueue::Create() {
  // The list allocates per member, so making it cannot fail.
  UnlinkAll();
  created_ = true;
  return true;
}

void CQV_ActiveSectionsQueue::Evict(CQV_QueuedSection* section) {
  // Unlinked before the owner hears of it: an owner that refuses cannot stall the caller, and
  // a Section made current from inside the eviction cannot find this one still at the head
  // and evict it again.
  Unlink(section);
  section->OnSectionQueueEvict();
}

void CQV_ActiveSectionsQueue::SetLimit(int n) {
  if (n < 0) return;
  const int old = limit_;
  // The new limit holds while members are evicted, so that a Section made current from inside
  // an eviction is already bound by it.
  limit_ = n;
  if (n == 0) {
    UnlinkAll();
    return;
  }
  if (n < old) {
    // Every member present now gets at most one turn; each turn removes its member.
    std::size_t turns = list_.Size();
    while (list_.Size() > static_cast<std::size_t>(n) && turns-- > 0) Evict(list_.Oldest());
  }
}

void CQV_ActiveSectionsQueue::Touch(CQV_QueuedSection* section) {
  if (limit_ == 0 || !created_ || section == nullptr) return;
  Unlink(section);
  std::size_t turns = list_.Size();
  while (list_.Size() >= static_cast<std::size_t>(limit_) && turns-- > 0) Evict(list_.Oldest());
  // The eviction may have made this Section current again through a nested touch.
  Unlink(section);
  Link(section);
}

bool CQV_ActiveSectionsQueue::Remove(CQV_QueuedSection* section) {
  if (limit_ == 0) return true;
  return Unlink(section);
}

// ---- page queues ----

bool CQV_PageQueue::Create(CQV_PageQueue* next) {
  list_.Clear();
  // A queue chained to itself, directly or further down, would make every touch endless.
  for (CQV_PageQueue* q = next; q != nullptr; q = q->next_) {
    if (q == this) return false;
  }
  next_ = next;
  created_ = true;
  return true;
}

void CQV_PageQueue::Evict(CQV_QueuedPage* entry) {
  // Unlinked before the owner hears of it, for the reasons given for the Sections queue.
  list_.Unlink(entry);
  entry->OnPageQueueEvict();
  // A closed Page-Tab has already left its queues. One whose owner refused (a locked Page-Tab,
  // Page-Tab 0, an entry it no longer knows) leaves the queues after this one as well, unless
  // it was touched again meanwhile. Only the pointer's value is compared: the entry may be gone.
  if (!list_.Contains(entry)) {
    for (CQV_PageQueue* q = next_; q != nullptr; q = q->next_) q->list_.Unlink(entry);
  }
}

void CQV_PageQueue::SetLimit(int n) {
  if (n < 0) return;
  const int old = limit_;
  limit_ = n;
  if (n == 0) {
    if (old != 0) {
      // The Page-Tabs stay open and are no longer tracked; they also leave the chained
      // queues, where no touch would refresh them any more.
      for (CQV_QueuedPage* entry : list_.Members()) {
        for (CQV_PageQueue* q = next_; q != nullptr; q = q->next_) q->list_.Unlink(entry);
      }
    }
    list_.Clear();
    return;
  }
  if (n < old) {
    std::size_t turns = list_.Size();
    while (list_.Size() > static_cast<std::size_t>(n) && turns-- > 0) Evict(list_.Oldest());
  }
}

void CQV_PageQueue::Touch(CQV_QueuedPage* entry) {
  if (entry == nullptr) return;
  for (CQV_PageQueue* q = this; q != nullptr && q->limit_ != 0; q = q->next_) {
    if (!q->created_) return;
    q->list_.Unlink(entry);
    const auto limit = static_cast<std::size_t>(q->limit_);
    std::size_t turns = q->list_.Size();
    while (q->list_.Size() >= limit && turns-- > 0) q->Evict(q->list_.Oldest());
    q->list_.Unlink(entry);  // A nested touch may have put it back.
    q->list_.Append(entry);
  }
}

bool CQV_PageQueue::Remove(CQV_QueuedPage* entry) {
  bool found = true;
  if (limit_ != 0) found = list_.Unlink(entry);
  for (CQV_PageQueue* q = next_; q != nullptr; q = q->next_) q->list_.Unlink(entry);
  return found;
}
