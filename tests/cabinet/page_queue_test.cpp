#include "cabinet/page_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cabinet/section_pages.h"

namespace {

// ---- Sections ----

// A Section whose owner closes its windows and takes it out of the queue, as the controller
// does, unless told to refuse.
struct FakeSection : CQV_QueuedSection {
  char name;
  CQV_ActiveSectionsQueue* queue;
  std::string* log;
  bool refuse = false;
  std::function<void()> onEvict;

  void OnSectionQueueEvict() override {
    *log += name;
    if (onEvict) onEvict();
    if (!refuse) queue->Remove(this);
  }
};

class SectionsQueueTest : public ::testing::Test {
 protected:
  void Make(int limit) {
    queue = std::make_unique<CQV_ActiveSectionsQueue>(limit);
    ASSERT_TRUE(queue->Create());
    for (char c = 'A'; c <= 'H'; ++c) {
      auto& s = sections[c];
      s.name = c;
      s.queue = queue.get();
      s.log = &closed;
    }
  }
  void Touch(const std::string& names) {
    for (char c : names) queue->Touch(&sections[c]);
  }
  std::string Contents() const {
    std::string out;
    for (auto* m : queue->Members()) out += static_cast<FakeSection*>(m)->name;
    return out;
  }

  std::unique_ptr<CQV_ActiveSectionsQueue> queue;
  std::map<char, FakeSection> sections;
  std::string closed;
};

struct SectionStep {
  const char* touch;
  const char* contents;
  const char* closed;  // all Sections closed so far, in order
};

TEST_F(SectionsQueueTest, MostRecentlyUsedOrderAndEvictionAtSizeThree) {
  Make(3);
  const SectionStep steps[] = {
      {"ABC", "ABC", ""}, {"D", "BCD", "A"},  // A is the oldest when D becomes current.
      {"B", "CDB", "A"},                      // Already there: only moves to the end.
      {"A", "DBA", "AC"},                     // A comes back and C, now the oldest, goes.
      {"A", "DBA", "AC"},                     // Touching the newest changes nothing.
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.touch);
    Touch(step.touch);
    EXPECT_EQ(Contents(), step.contents);
    EXPECT_EQ(closed, step.closed);
  }
}

TEST_F(SectionsQueueTest, LimitChanges) {
  Make(10);
  Touch("ABCDEF");
  queue->SetLimit(2);  // The four least recently used go at once, oldest first.
  EXPECT_EQ(closed, "ABCD");
  EXPECT_EQ(Contents(), "EF");

  queue->SetLimit(5);  // Raising evicts nothing.
  EXPECT_EQ(closed, "ABCD");
  Touch("GAB");
  EXPECT_EQ(Contents(), "EFGAB");

  queue->SetLimit(-1);  // Ignored.
  EXPECT_EQ(queue->GetLimit(), 5);

  queue->SetLimit(0);  // Off: forgotten, not closed.
  EXPECT_EQ(closed, "ABCD");
  EXPECT_TRUE(queue->Members().empty());
  Touch("ABCDEFGH");
  EXPECT_TRUE(queue->Members().empty());
  EXPECT_EQ(closed, "ABCD");
  EXPECT_TRUE(queue->Remove(&sections['A']));  // Always true while off.

  queue->SetLimit(2);  // Members touched while off are not in it until touched again.
  EXPECT_TRUE(queue->Members().empty());
  Touch("C");
  EXPECT_EQ(Contents(), "C");
  EXPECT_TRUE(queue->Remove(&sections['C']));
  EXPECT_FALSE(queue->Remove(&sections['C']));
}

TEST_F(SectionsQueueTest, OwnerThatRefusesCannotStallTheQueue) {
  Make(10);
  for (auto& [name, s] : sections) s.refuse = true;
  Touch("ABCDEF");
  queue->SetLimit(2);
  EXPECT_EQ(closed, "ABCD");  // Each asked once.
  EXPECT_EQ(Contents(), "EF");
  Touch("G");
  EXPECT_EQ(closed, "ABCDE");
  EXPECT_EQ(Contents(), "FG");
}

TEST_F(SectionsQueueTest, SectionMadeCurrentDuringAnEvictionKeepsTheQueueConsistent) {
  Make(3);
  Touch("ABC");
  // Closing A's windows makes E current, as happens when closing activates another Section.
  sections['A'].onEvict = [this] { queue->Touch(&sections['E']); };
  Touch("D");
  EXPECT_LE(queue->Members().size(), 3u);
  const std::string contents = Contents();
  EXPECT_EQ(std::set<char>(contents.begin(), contents.end()).size(), contents.size());
  EXPECT_EQ(contents.back(), 'D');
  EXPECT_EQ(contents.find('A'), std::string::npos);
}

// A Section runtime released by a path that does not take it out of the Sections queue leaves
// no entry behind: a stale entry would be evicted later through the address of a Section that
// is gone. And a queue that goes before its Sections is not written to by them as they go.
TEST(SectionsQueueMembers, ReleasedSectionsLeaveTheQueueAndOutliveIt) {
  auto queue = std::make_unique<CQV_ActiveSectionsQueue>(3);
  ASSERT_TRUE(queue->Create());
  auto first = std::make_shared<CQV_SectionPages>(nullptr);
  auto second = std::make_shared<CQV_SectionPages>(nullptr);
  auto third = std::make_shared<CQV_SectionPages>(nullptr);
  queue->Touch(first.get());
  queue->Touch(second.get());
  queue->Touch(third.get());

  second.reset();  // Released without a word to the queue.
  ASSERT_EQ(queue->Members().size(), 2u);
  EXPECT_EQ(queue->Members().front(), first.get());
  EXPECT_EQ(queue->Members().back(), third.get());
  // The queue carries on over the living Sections only: the oldest one is evicted, and it
  // closes its windows and stays.
  queue->SetLimit(1);
  ASSERT_EQ(queue->Members().size(), 1u);
  EXPECT_EQ(queue->Members().front(), third.get());
  EXPECT_TRUE(first);

  queue.reset();  // The queue goes first; its last member goes after it.
  third.reset();
  first.reset();
}

// ---- Page-Tabs ----

// A Section's runtime: its page queue chained to the global one, and its Page-Tabs. Closing a
// Page-Tab takes it out of the Section's queue and the chained one, as the Section does;
// locked Page-Tabs refuse to close through the queue.
struct FakeSectionPages;

struct FakePage final : CQV_QueuedPage {
  std::string name;
  FakeSectionPages* owner = nullptr;
  bool locked = false;
  void OnPageQueueEvict() override;
};

struct FakeSectionPages {
  CQV_PageQueue queue;
  std::vector<std::unique_ptr<FakePage>> pages;
  std::vector<std::string>* closed = nullptr;
  std::function<void(FakePage*)> afterClose;

  FakePage* Add(const std::string& name) {
    pages.push_back(std::make_unique<FakePage>());
    pages.back()->name = name;
    pages.back()->owner = this;
    return pages.back().get();
  }
  void Close(FakePage* page) {
    if (page->locked) return;
    closed->push_back(page->name);
    queue.Remove(page);
    if (afterClose) afterClose(page);
  }
};

void FakePage::OnPageQueueEvict() { owner->Close(this); }

std::string Names(const CQV_PageQueue& q) {
  std::string out;
  for (auto* m : q.Members()) {
    if (!out.empty()) out += ' ';
    out += static_cast<FakePage*>(m)->name;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

class PageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(global.Create(nullptr));
    global.SetLimit(100);
    for (auto* s : {&s1, &s2}) {
      s->closed = &closed;
      ASSERT_TRUE(s->queue.Create(&global));
      s->queue.SetLimit(9);
    }
  }

  CQV_PageQueue global;
  FakeSectionPages s1, s2;
  std::vector<std::string> closed;
};

TEST_F(PageQueueTest, TenthExtraPageTabClosesTheLeastRecentlySelected) {
  std::vector<FakePage*> p;
  for (int i = 1; i <= 9; ++i) s1.queue.Touch(p.emplace_back(s1.Add("p" + std::to_string(i))));
  s1.queue.Touch(p[0]);  // Selecting p1 protects it.
  EXPECT_TRUE(closed.empty());
  s1.queue.Touch(s1.Add("p10"));
  EXPECT_EQ(Joined(closed), "p2");
  EXPECT_EQ(Names(s1.queue), "p3 p4 p5 p6 p7 p8 p9 p1 p10");
  EXPECT_EQ(Names(global), "p3 p4 p5 p6 p7 p8 p9 p1 p10");
}

TEST_F(PageQueueTest, GlobalQueueClosesTheOldestOfAnySection) {
  global.SetLimit(3);
  FakePage* a = s1.Add("a");
  FakePage* b = s2.Add("b");
  FakePage* c = s1.Add("c");
  for (auto* page : {a, b, c}) page->owner->queue.Touch(page);
  s2.queue.Touch(s2.Add("d"));
  EXPECT_EQ(Joined(closed), "a");  // a belongs to the other Section.
  EXPECT_EQ(Names(global), "b c d");
  EXPECT_EQ(Names(s1.queue), "c");
  EXPECT_EQ(Names(s2.queue), "b d");
}

TEST_F(PageQueueTest, LockingRemovesFromBothQueues) {
  FakePage* a = s1.Add("a");
  FakePage* b = s1.Add("b");
  s1.queue.Touch(a);
  s1.queue.Touch(b);
  b->locked = true;
  EXPECT_TRUE(s1.queue.Remove(b));
  s1.queue.SetLimit(8);
  EXPECT_EQ(Names(s1.queue), "a");
  EXPECT_EQ(Names(global), "a");
  EXPECT_FALSE(s1.queue.Remove(b));
}

TEST_F(PageQueueTest, LimitChanges) {
  std::vector<FakePage*> p;
  for (int i = 1; i <= 6; ++i) s1.queue.Touch(p.emplace_back(s1.Add("p" + std::to_string(i))));
  s1.queue.Touch(s2.Add("x"));  // Foreign entries of the global queue are untouched below.

  s1.queue.SetLimit(3);  // Lowering closes the oldest at once.
  EXPECT_EQ(Joined(closed), "p1 p2 p3 p4");
  EXPECT_EQ(Names(s1.queue), "p5 p6 x");

  s1.queue.SetLimit(9);  // Raising closes nothing.
  EXPECT_EQ(closed.size(), 4u);

  // Off (maximum equal to the locked Page-Tabs): nothing closes, the entries stay open and
  // also leave the global queue, where no touch would refresh them any more.
  s2.queue.Touch(s2.Add("y"));
  s1.queue.SetLimit(0);
  EXPECT_EQ(closed.size(), 4u);
  EXPECT_EQ(Names(s1.queue), "");
  EXPECT_EQ(Names(global), "y");
  s1.queue.Touch(p[5]);  // A touch stops at the queue that is off.
  EXPECT_EQ(Names(global), "y");
  EXPECT_TRUE(s1.queue.Remove(p[5]));

  // With the Section's queue off, the global queue can no longer close its Page-Tabs.
  global.SetLimit(1);
  s2.queue.Touch(s2.Add("z"));
  EXPECT_EQ(Joined(closed), "p1 p2 p3 p4 y");
}

TEST_F(PageQueueTest, OwnerThatRefusesCannotStallTheQueue) {
  std::vector<FakePage*> p;
  for (int i = 1; i <= 5; ++i) s1.queue.Touch(p.emplace_back(s1.Add("p" + std::to_string(i))));
  for (auto* page : p) page->locked = true;  // Stale entries the owner will not close.
  s1.queue.SetLimit(2);
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(Names(s1.queue), "p4 p5");
  EXPECT_EQ(Names(global), "p4 p5");  // Dropped from the chain as well.

  s1.queue.Touch(s1.Add("n"));
  EXPECT_EQ(Names(s1.queue), "p5 n");
  EXPECT_EQ(Names(global), "p5 n");

  global.SetLimit(1);  // The same holds for the global queue.
  EXPECT_EQ(Names(global), "n");
}

TEST_F(PageQueueTest, ReentrantEvictionKeepsEveryQueueConsistent) {
  global.SetLimit(4);
  s1.queue.SetLimit(3);
  // Closing a Page-Tab selects another one, which touches it from inside the eviction.
  FakePage* neighbour = s1.Add("neighbour");
  s1.afterClose = [&](FakePage*) { s1.queue.Touch(neighbour); };
  for (int i = 0; i < 20; ++i) {
    FakeSectionPages& s = (i % 3 == 0) ? s2 : s1;
    s.queue.Touch(s.Add("n" + std::to_string(i)));
    for (const CQV_PageQueue* q : {&s1.queue, &s2.queue, &global}) {
      std::set<CQV_QueuedPage*> unique(q->Members().begin(), q->Members().end());
      EXPECT_EQ(unique.size(), q->Members().size()) << "duplicate at step " << i;
      EXPECT_LE(q->Members().size(), static_cast<std::size_t>(q->GetLimit()));
    }
    // Every entry of a Section's queue is also in the global one, and nothing closed stays.
    for (auto* m : s1.queue.Members()) {
      EXPECT_NE(std::find(global.Members().begin(), global.Members().end(), m),
                global.Members().end());
    }
    for (auto* m : global.Members()) {
      const std::string& name = static_cast<FakePage*>(m)->name;
      EXPECT_EQ(std::find(closed.begin(), closed.end(), name), closed.end()) << name;
    }
  }
  EXPECT_FALSE(closed.empty());
}

TEST_F(PageQueueTest, RemoveResults) {
  CQV_PageQueue off;
  ASSERT_TRUE(off.Create(&global));
  FakePage* a = s1.Add("a");
  s1.queue.Touch(a);
  EXPECT_TRUE(off.Remove(a));  // Off: true, and the chained queue still loses the entry.
  EXPECT_EQ(Names(global), "");
  EXPECT_EQ(Names(s1.queue), "a");
  EXPECT_TRUE(s1.queue.Remove(a));
  EXPECT_FALSE(s1.queue.Remove(a));
}

}  // namespace
