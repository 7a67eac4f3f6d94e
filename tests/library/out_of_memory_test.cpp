// Running out of memory while the Library is built. Each test runs one operation once for every
// allocation it makes, with that allocation failing (see allocation_failure.h), and checks that
// no exception escapes and that the tree and the link manager are still whole: every Section is
// registered on its link, every listed link is held by exactly the Sections that show it, and
// nothing is left alive that nobody holds.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "library/book.h"
#include "library/chapter.h"
#include "library/images.h"
#include "library/library.h"
#include "library/link.h"
#include "library/object_pool.h"
#include "library/page.h"
#include "library_fixture.h"

namespace {

using allocation_failure::Mode;

// Each sweep runs under both modes: only the chosen allocation fails, or it and every later one
// fail.
constexpr Mode kModes[] = {Mode::kOnce, Mode::kFromThenOn};

const char* ModeName(Mode mode) { return mode == Mode::kOnce ? "one failure" : "all from then on"; }

// The objects alive in the pools of the Library's classes, to show that nothing leaked. Without
// pools (sanitizer builds) the leak checker of the sanitizer does this instead.
struct PoolCounts {
  // Each field reads its pool's live count when a PoolCounts is constructed, so a const PoolCounts
  // is a snapshot to compare against later; the defaulted == compares all four.
  std::size_t cabinets = CQVO_Book::Pool().LiveCount();
  std::size_t drawers = CQVO_Chapter::Pool().LiveCount();
  std::size_t sections = CQVO_Page::Pool().LiveCount();
  std::size_t links = CQVO_Link::Pool().LiveCount();
  bool operator==(const PoolCounts&) const = default;
};

// Walks the tree depth first, collecting every Section and checking on the way that each child
// points back to the object that lists it.
void CollectSections(const CQVO_BaseObject& object, std::vector<const CQVO_Page*>& sections) {
  if (const auto* section = dynamic_cast<const CQVO_Page*>(&object)) sections.push_back(section);
  for (const CQVO_BaseObject* child : object.GetChildren()) {
    EXPECT_EQ(child->GetParentObject(), &object) << "a child names another parent";
    CollectSections(*child, sections);
  }
}

// Checks that the Sections below `tops` and the manager's lists agree, and returns the number of
// links listed.
std::size_t ExpectLinksWhole(const std::vector<const CQVO_BaseObject*>& tops,
                             const CQVO_LinkManager& manager) {
  std::vector<const CQVO_Page*> sections;
  for (const CQVO_BaseObject* top : tops) CollectSections(*top, sections);
  // Counts, for each link, how many Sections below the tops show it; a Section whose link does not
  // list its referrer fails here.
  std::map<const CQVO_Link*, int> holders;
  for (const CQVO_Page* section : sections) {
    if (const CQVO_Link* link = section->GetLink()) {
      EXPECT_TRUE(link->HasReferrer(section->GetReferrer())) << "a Section is not on its link";
      ++holders[link];
    }
  }
  std::size_t listed = 0;
  // Each listed link must be shown by some Section, and its referrer count must equal the number
  // of Sections showing it. Address links must also be found by the index from their own address,
  // script and frames.
  for (const CQVO_LinkList* list : {&manager.GetAddressLinks(), &manager.GetFileLinks()}) {
    for (const CQVO_Link* link : *list) {
      ++listed;
      const auto held = holders.find(link);
      EXPECT_NE(held, holders.end())
          << "a listed link that no Section shows: " << link->GetAddress();
      if (held == holders.end()) continue;
      EXPECT_EQ(link->GetReferrerCount(), held->second) << link->GetAddress();
      if (list == &manager.GetAddressLinks()) {
        EXPECT_EQ(manager.FindAddressLink(link->GetAddress(), link->GetScript(), link->GetFrames()),
                  link)
            << "a listed link the index does not find: " << link->GetAddress();
      }
    }
  }
  // Every listed link is already known to be in holders, so a shown link missing from the lists
  // makes holders larger than the number listed.
  EXPECT_EQ(listed, holders.size()) << "a link that a Section shows is not listed";
  if (CQV_ObjectPool::kEnabled) {
    // Only holds when no other links are alive, as in these tests.
    EXPECT_EQ(CQVO_Link::Pool().LiveCount(), listed) << "a link alive outside the lists";
  }
  return listed;
}

// Sections without a parent, as the link tests make them, with the desktop's link manager.
class LinksOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is installed before the snapshot, so anything it allocates is counted in before_
    // and in the final compare alike.
    SetLinkManager(&manager_);
    before_ = PoolCounts();
  }
  void TearDown() override {
    // Runs after every Section made by the test is gone, so any pooled object still alive is a
    // leak.
    SetLinkManager(nullptr);
    if (CQV_ObjectPool::kEnabled) {
      EXPECT_EQ(PoolCounts(), before_);
    }
  }

  CQVO_LinkManager manager_;
  PoolCounts before_;
};

// The index holds 32 links; the moving Section shares site 0 with the first Section. Worked
// example: a new link gives 33 listed links, an already listed address gives 32, and a failure
// leaves the Section on no link, also 32.
TEST_F(LinksOutOfMemory, AcquiringALinkLeavesTheSectionOnItsNewLinkOrOnNone) {
  // Enough links that the next one makes the index grow.
  constexpr int kLinks = 32;
  struct Case {
    const char* label;
    std::string address, script, frames;
  } const cases[] = {
      {"a new link that grows the index", "http://new.test/", "", ""},
      {"a new link with script and frames texts", "http://new.test/", "javascript:go()", "a\nb"},
      {"a link that is already listed", "http://site.test/3", "", ""},
      {"a new link for a text that is not ASCII", "http://xn.test/\xC3\x89t\xC3\xA9", "", ""},
  };
  for (const Case& c : cases) {
    for (const Mode mode : kModes) {
      for (long n = 0;; ++n) {
        SCOPED_TRACE(std::string(c.label) + ", " + ModeName(mode) + ", allocation " +
                     std::to_string(n));
        // The Sections are rebuilt for each n, so every run starts from the same state and a
        // failed run leaves nothing for the next.
        std::vector<std::unique_ptr<CQVO_Page>> sections;
        for (int i = 0; i < kLinks; ++i) {
          sections.push_back(std::make_unique<CQVO_Page>());
          ASSERT_TRUE(sections.back()->SetLink("http://site.test/" + std::to_string(i)));
        }
        // The Section that moves was sharing its link with the first one.
        sections.push_back(std::make_unique<CQVO_Page>());
        CQVO_Page* moving = sections.back().get();
        ASSERT_TRUE(moving->SetLink("http://site.test/0"));

        bool linked = false;
        const bool failed = allocation_failure::Run(
            n, mode, [&] { linked = moving->SetLink(c.address, c.script, c.frames); });

        std::vector<const CQVO_BaseObject*> tops;
        for (const auto& section : sections) tops.push_back(section.get());
        const std::size_t listed = ExpectLinksWhole(tops, manager_);
        EXPECT_EQ(linked, moving->GetLink() != nullptr);
        if (moving->GetLink()) {
          EXPECT_TRUE(moving->GetLink()->Matches(c.address, c.script, c.frames));
        }
        // A link held only by the moving Section is one it made; joining site 3 gives that link
        // two referrers.
        const bool new_link = moving->GetLink() && moving->GetLink()->GetReferrerCount() == 1;
        EXPECT_EQ(listed, static_cast<std::size_t>(kLinks) + (new_link ? 1 : 0));
        // Whether SetLink succeeded or not, the moving Section must have left its old link.
        EXPECT_EQ(sections[0]->GetLink()->GetReferrerCount(), 1) << "the old link kept the Section";
        // The sweep ends at the first n for which Run reports no failure, and then the link must
        // have been set.
        if (!failed) {
          EXPECT_TRUE(linked);
          break;
        }
      }
    }
  }
}

TEST_F(LinksOutOfMemory, SettingATargetThatCannotBeListedLeavesTheLinkUnlisted) {
  // Fill the index up to the point where the next link makes it grow.
  std::vector<std::unique_ptr<CQVO_Page>> sections;
  for (int i = 0; i < 32; ++i) {
    sections.push_back(std::make_unique<CQVO_Page>());
    ASSERT_TRUE(sections.back()->SetLink("http://site.test/" + std::to_string(i)));
  }
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    // The link is made outside the failing run, so only SetTarget's own allocations fail.
    std::unique_ptr<CQVO_Link> link(new CQVO_Link(&manager_));
    bool threw = false;
    // bad_alloc is caught inside the run so the test can check what a throwing SetTarget leaves
    // behind.
    const bool failed = allocation_failure::Run(n, Mode::kOnce, [&] {
      try {
        link->SetTarget("http://target.test/", "javascript:x()");
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    });
    // On a throw, the link keeps no target and is neither listed nor found, so the list stays at
    // 32.
    if (threw) {
      EXPECT_EQ(manager_.GetAddressLinks().size(), 32u);
      EXPECT_EQ(link->GetAddress(), "") << "a link that could not be listed keeps no target";
      EXPECT_EQ(link->GetScript(), "");
      EXPECT_EQ(manager_.FindAddressLink("http://target.test/", "javascript:x()"), nullptr);
    } else {
      EXPECT_EQ(manager_.GetAddressLinks().size(), 33u);
      EXPECT_EQ(manager_.FindAddressLink("http://target.test/", "javascript:x()"), link.get());
    }
    // Deleting the link must take it out of the list again, and every remaining link must still be
    // found by its address.
    link.reset();
    EXPECT_EQ(manager_.GetAddressLinks().size(), 32u);
    for (const CQVO_Link* listed : manager_.GetAddressLinks()) {
      EXPECT_EQ(manager_.FindAddressLink(listed->GetAddress()), listed);
    }
    if (!failed) break;
  }
}

// The template is inserted once as is; inserting it a second time gives a clone named Box(1) at
// the tail. Each failing run must yield either the whole clone or no trace of it.
TEST(TreeOutOfMemory, InsertingACloneGivesTheWholeCloneOrNothingAndLeaksNothing) {
  CQVO_LinkManager links;
  SetLinkManager(&links);
  const PoolCounts before;
  {
    // A Cabinet template of two Drawers of two Sections, inserted where a Cabinet of the same
    // name stands, so that the clone is also renamed.
    CQVO_Book templ;
    templ.Rename("Box", false);
    for (const char* drawer_name : {"First", "Second"}) {
      auto* drawer = new CQVO_Chapter(&templ);
      drawer->Rename(drawer_name, false);
      for (const char* section_name : {"a", "\xC3\xA9t\xC3\xA9"}) {
        (new CQVO_Page(drawer))->Rename(section_name, false);
      }
    }
    for (const Mode mode : kModes) {
      for (long n = 0;; ++n) {
        SCOPED_TRACE(std::string(ModeName(mode)) + ", allocation " + std::to_string(n));
        CQVO_BaseObject root;
        auto library = std::make_unique<CQVO_Library>(&root);
        ASSERT_NE(library->AddCabinet(InsertPos::Tail(), &templ), nullptr);
        // Snapshot with just the first Cabinet alive, so a clone that failed part way must free
        // every object it made.
        const PoolCounts with_one;

        CQVO_Book* clone = nullptr;
        const bool failed = allocation_failure::Run(
            n, mode, [&] { clone = library->AddCabinet(InsertPos::Tail(), &templ); });

        if (clone) {
          ASSERT_EQ(library->GetChildCount(), 2);
          EXPECT_EQ(library->GetChildAt(1), clone);
          EXPECT_EQ(clone->GetParentObject(), library.get());
          EXPECT_EQ(clone->GetName(), "Box(1)");
          // Every object of the clone names its parent, and none is missing.
          std::vector<const CQVO_Page*> sections;
          CollectSections(*clone, sections);
          EXPECT_EQ(clone->GetChildCount(), 2);
          // Two Drawers of two Sections each: a clone missing one of them fails this.
          EXPECT_EQ(sections.size(), 4u);
        } else {
          EXPECT_EQ(library->GetChildCount(), 1);
          if (CQV_ObjectPool::kEnabled) {
            EXPECT_EQ(PoolCounts(), with_one) << "a clone that was not inserted is gone whole";
          }
        }
        if (!failed) {
          EXPECT_NE(clone, nullptr);
          break;
        }
      }
    }
  }
  // The template and each run's Library are gone here, so the counts must be back where they
  // started.
  if (CQV_ObjectPool::kEnabled) {
    EXPECT_EQ(PoolCounts(), before);
  }
  SetLinkManager(nullptr);
}

// The default Cabinet is Private holding System holding one child; a failed run must leave the
// Library empty and every pooled object freed.
TEST(TreeOutOfMemory, TheDefaultCabinetIsMadeWholeOrNotAtAll) {
  const PoolCounts before;
  for (const Mode mode : kModes) {
    for (long n = 0;; ++n) {
      SCOPED_TRACE(std::string(ModeName(mode)) + ", allocation " + std::to_string(n));
      CQVO_Library library;
      bool made = false;
      const bool failed =
          allocation_failure::Run(n, mode, [&] { made = library.EnsureDefaultCabinet(); });
      if (made) {
        ASSERT_EQ(library.GetChildCount(), 1);
        const CQVO_BaseObject* cabinet = library.GetChildAt(0);
        EXPECT_EQ(cabinet->GetName(), "Private");
        ASSERT_EQ(cabinet->GetChildCount(), 1);
        EXPECT_EQ(cabinet->GetChildAt(0)->GetName(), "System");
        EXPECT_EQ(cabinet->GetChildAt(0)->GetChildCount(), 1);
      } else {
        EXPECT_EQ(library.GetChildCount(), 0);
        if (CQV_ObjectPool::kEnabled) {
          EXPECT_EQ(PoolCounts(), before) << "what was made is gone";
        }
      }
      if (!failed) {
        EXPECT_TRUE(made);
        break;
      }
    }
  }
}

TEST(ImagesOutOfMemory, CreateMakesTheWholeStoreOrLeavesItAsItWas) {
  for (const Mode mode : kModes) {
    for (long n = 0;; ++n) {
      SCOPED_TRACE(std::string(ModeName(mode)) + ", allocation " + std::to_string(n));
      CQV_Images images;
      int created = -1;
      // Create must answer 1 when it made the store and 0 when it ran out of memory.
      const bool failed = allocation_failure::Run(
          n, mode, [&] { created = images.Create(16, 16, 32, 32, 0, 4, 10); });
      if (created == 1) {
        EXPECT_EQ(images.GetGroups().size(), 3u);
        EXPECT_TRUE(images.GetImageList(true)->IsCreated());
        EXPECT_TRUE(images.GetImageList(false)->IsCreated());
      } else {
        EXPECT_EQ(created, 0);
        EXPECT_FALSE(images.GetImageList(true)->IsCreated());
        EXPECT_FALSE(images.GetImageList(false)->IsCreated());
        EXPECT_TRUE(images.GetGroups().empty());
        // With memory back, the store can still be made.
        EXPECT_EQ(images.Create(16, 16, 32, 32, 0, 4, 10), 1);
        EXPECT_EQ(images.GetGroups().size(), 3u);
      }
      if (!failed) {
        EXPECT_EQ(created, 1);
        break;
      }
    }
  }
}

// A Library with equal names, shared links, script and frames texts, a name that is not ASCII
// and more links than the smallest link index holds.
std::string SweepLibrary() {
  // Worked example: the 40 site links, the one link that the two case-differing shared.test
  // addresses share, and s.test make 42 links, more than the 32 that fill a fresh index. Box and
  // box are expected to load as box(1).
  std::string xml =
      "<LIBRARY>"
      "<BOOK name=\"Box\"><CHAPTER name=\"One\">"
      "<PAGE name=\"a\"><LINK><PAGEURL>http://shared.test/</PAGEURL></LINK></PAGE>"
      "<PAGE name=\"A\"><LINK><PAGEURL>HTTP://SHARED.test/</PAGEURL></LINK></PAGE>"
      "<PAGE name=\"\xC3\xA9t\xC3\xA9\"><LINK><PAGEURL>http://s.test/</PAGEURL>"
      "<SCRIPT>javascript:go()</SCRIPT><FRAMES>f</FRAMES></LINK></PAGE>"
      "</CHAPTER></BOOK>"
      "<BOOK name=\"box\">";
  for (int drawer = 0; drawer < 2; ++drawer) {
    xml += "<CHAPTER name=\"D\">";
    for (int section = 0; section < 20; ++section) {
      xml += "<PAGE name=\"p\"><LINK><PAGEURL>http://site.test/" +
             std::to_string(drawer * 20 + section) + "</PAGEURL></LINK></PAGE>";
    }
    xml += "</CHAPTER>";
  }
  xml += "</BOOK></LIBRARY>";
  return xml;
}

class LoadOutOfMemory : public library_test::LibraryFixture {};

TEST_F(LoadOutOfMemory, ALoadThatRunsOutOfMemoryLeavesAWholeTree) {
  const std::string xml = SweepLibrary();
  library_->LoadFromText(xml.data(), xml.size(), nullptr, "/full.bvl");
  // A load without failures gives the link count that every partial load is measured against.
  const std::size_t full_links = ExpectLinksWhole({library_}, links_);
  ASSERT_EQ(full_links, 42u);
  library_->UnloadAll(nullptr);
  const PoolCounts empty;

  for (const Mode mode : kModes) {
    for (long n = 0;; ++n) {
      SCOPED_TRACE(std::string(ModeName(mode)) + ", allocation " + std::to_string(n));
      const bool failed = allocation_failure::Run(
          n, mode, [&] { library_->LoadFromText(xml.data(), xml.size(), nullptr, "/sweep.bvl"); });
      // A load cut short may hold fewer links, but the tree and the lists must still agree.
      EXPECT_LE(ExpectLinksWhole({library_}, links_), full_links);
      // Only Books sit below the Library and only Chapters below them, even after a load that
      // stopped part way.
      for (const CQVO_BaseObject* cabinet : library_->GetChildren()) {
        EXPECT_NE(dynamic_cast<const CQVO_Book*>(cabinet), nullptr);
        for (const CQVO_BaseObject* drawer : cabinet->GetChildren()) {
          EXPECT_NE(dynamic_cast<const CQVO_Chapter*>(drawer), nullptr);
        }
      }
      // Unloading after each run must empty the address list and free every pooled object, so runs
      // cannot leak into each other.
      library_->UnloadAll(nullptr);
      EXPECT_TRUE(links_.GetAddressLinks().empty());
      if (CQV_ObjectPool::kEnabled) {
        EXPECT_EQ(PoolCounts(), empty) << "the unload left objects";
      }
      if (!failed) break;
    }
  }
  // The manager's index still works after all that.
  library_->LoadFromText(xml.data(), xml.size(), nullptr, "/full.bvl");
  // After all the failed loads, a full load must again give 42 links and the same rename.
  EXPECT_EQ(ExpectLinksWhole({library_}, links_), full_links);
  EXPECT_EQ(library_->GetChildAt(1)->GetName(), "box(1)");
}

}  // namespace
