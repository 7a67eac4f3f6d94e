#pragma once

// Bounded most-recently-used lists that keep the number of live web views down: the Sections
// recently made current, and the unlocked Page-Tabs of each Section chained to one global list.
// The queues only order and evict; what eviction does is up to the members' owners.

#include <list>

// A Page-Tab as a page queue sees it. Evicting asks the Page-Tab to close; its owner normally
// answers by closing it, which takes it out of its queues through CQV_PageQueue::Remove.
class CQV_QueuedPage {
 public:
  virtual void OnPageQueueEvict() = 0;

 protected:
  ~CQV_QueuedPage() = default;
};

class CQV_ActiveSectionsQueue;

// A Section as the Sections queue sees it. Evicting asks the Section to close its windows; its
// owner normally answers by taking it out of the queue through CQV_ActiveSectionsQueue::Remove.
//
// The entry also knows the queue it is in, and a Section that goes while still queued takes
// itself out as it is destroyed: whoever releases a Section need not remember to remove it, and
// the queue never keeps the address of a Section that is gone. Taking itself out touches only
// the queue's list, never the queue's owner, so it is safe from wherever the Section is
// released, also while its owner clears its table of Sections. A queue that goes first tells
// its members, which then have nothing to leave.
class CQV_QueuedSection {
 public:
  virtual void OnSectionQueueEvict() = 0;
  CQV_QueuedSection(const CQV_QueuedSection&) = delete;
  CQV_QueuedSection& operator=(const CQV_QueuedSection&) = delete;

 protected:
  CQV_QueuedSection() = default;
  ~CQV_QueuedSection();

 private:
  friend class CQV_ActiveSectionsQueue;
  CQV_ActiveSectionsQueue* queue_ = nullptr;  // The queue this Section is in, if any.
};

namespace queue_detail {

// The list and limit shared by both queues. Members are borrowed, never owned.
//
// Eviction calls into the owner, which may re-enter the queue (normally through Remove, but a
// close may also make another member current) and change the list under us, so no iterator is
// held across the call: the oldest member is read and unlinked, and only then is the owner asked
// to evict it. An owner that refuses therefore cannot keep a loop going for ever.
template <typename Member>
class MruList {
 public:
  bool Contains(Member* m) const;
  // Unlinks `m`; returns whether it was there.
  bool Unlink(Member* m);
  void Append(Member* m) { list_.push_back(m); }
  Member* Oldest() const { return list_.empty() ? nullptr : list_.front(); }
  std::size_t Size() const { return list_.size(); }
  void Clear() { list_.clear(); }
  const std::list<Member*>& Members() const { return list_; }

 private:
  std::list<Member*> list_;
};

}  // namespace queue_detail

// The Sections of the shown Cabinet, oldest first. A limit of 0 switches it off.
class CQV_ActiveSectionsQueue {
 public:
  explicit CQV_ActiveSectionsQueue(int limit) : limit_(limit) {}
  // The members that are still queued forget this queue.
  ~CQV_ActiveSectionsQueue();
  CQV_ActiveSectionsQueue(const CQV_ActiveSectionsQueue&) = delete;
  CQV_ActiveSectionsQueue& operator=(const CQV_ActiveSectionsQueue&) = delete;

  // Makes the empty list. Returns false when that fails.
  bool Create();
  // Negative: nothing. Lowering evicts the oldest until the list fits; 0 forgets every member
  // without evicting; raising evicts nothing.
  void SetLimit(int n);
  // The Section became current: it becomes the newest, evicting the oldest when full.
  void Touch(CQV_QueuedSection* section);
  // True while the queue is off or when the Section was in it.
  bool Remove(CQV_QueuedSection* section);

  int GetLimit() const { return limit_; }
  // Oldest first.
  const std::list<CQV_QueuedSection*>& Members() const { return list_.Members(); }

 private:
  friend class CQV_QueuedSection;
  void Evict(CQV_QueuedSection* section);
  // The list changes only through these, which keep each member's link to this queue.
  void Link(CQV_QueuedSection* section);
  bool Unlink(CQV_QueuedSection* section);
  void UnlinkAll();

  bool created_ = false;
  queue_detail::MruList<CQV_QueuedSection> list_;
  int limit_;
};

// The unlocked Page-Tabs of one Section, or the global list that every Section's queue is
// chained to. A limit of 0 switches it off.
class CQV_PageQueue {
 public:
  CQV_PageQueue() = default;
  ~CQV_PageQueue() = default;
  CQV_PageQueue(const CQV_PageQueue&) = delete;
  CQV_PageQueue& operator=(const CQV_PageQueue&) = delete;

  // Makes the empty list and chains `next` after this queue (null for none). Returns false when
  // that fails.
  bool Create(CQV_PageQueue* next);
  // Negative: nothing. Lowering evicts the oldest until the list fits; 0 forgets every member
  // without evicting, here and in the chained queues, so a Section whose queue is off leaves no
  // stale entries behind in the global list; raising evicts nothing.
  void SetLimit(int n);
  // The Page-Tab was added, selected or unlocked: it becomes the newest here and in each chained
  // queue in turn, up to the first queue that is off, evicting the oldest of a full queue.
  void Touch(CQV_QueuedPage* entry);
  // The Page-Tab was locked or closed: it leaves this queue and every chained one. True while
  // this queue is off or when the entry was here.
  bool Remove(CQV_QueuedPage* entry);

  int GetLimit() const { return limit_; }
  CQV_PageQueue* Next() const { return next_; }
  // Oldest first.
  const std::list<CQV_QueuedPage*>& Members() const { return list_.Members(); }

 private:
  void Evict(CQV_QueuedPage* entry);

  bool created_ = false;
  queue_detail::MruList<CQV_QueuedPage> list_;
  int limit_ = 0;
  CQV_PageQueue* next_ = nullptr;
};
