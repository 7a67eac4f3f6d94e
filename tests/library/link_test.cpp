/*
 * Tests address, file and folder links through CQVO_Page sections and the link manager: sections
 * setting texts that fold alike share one link, a link lives while it has a referrer or its own
 * count, existing absolute paths give unshared file or folder links, and links that outlive their
 * manager lose their pointer to it. The fixture passes its manager to SetLinkManager and owns
 * every Section, so erasing or clearing sections_ releases their links.
 */
#include "library/link.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "library/page.h"

namespace {

// A link manager registered as the desktop's for the test, and Sections that refer to links.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLinkManager(&manager_); }
  void TearDown() override {
    // The Sections are destroyed first, so they release their links while the manager is still
    // passed to SetLinkManager.
    sections_.clear();
    SetLinkManager(nullptr);
  }

  // The Section is owned by sections_; the raw pointer stays valid until the fixture clears or
  // erases it.
  CQVO_Page* Section() {
    sections_.push_back(std::make_unique<CQVO_Page>());
    return sections_.back().get();
  }
  std::string TempFolder() {
    const char* base = g_get_tmp_dir();
    std::string path = std::string(base) + "/brenvo-link-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in path's own buffer; on failure the empty string is returned,
    // which callers assert against.
    return mkdtemp(path.data()) ? path : std::string();
  }

  CQVO_LinkManager manager_;
  std::vector<std::unique_ptr<CQVO_Page>> sections_;
};

TEST_F(LinkTest, SectionsWithTheSameTextsInAnyCaseShareOneLink) {
  CQVO_Page* a = Section();
  CQVO_Page* b = Section();
  CQVO_Page* c = Section();
  CQVO_Page* d = Section();
  ASSERT_TRUE(a->SetLink("http://Example.org/", "javascript:x()", "f1"));
  ASSERT_TRUE(b->SetLink("HTTP://example.ORG/", "JavaScript:X()", "F1"));
  ASSERT_TRUE(c->SetLink("http://example.org/", "javascript:y()", "f1"));
  ASSERT_TRUE(d->SetLink("http://example.org/", "", "f1"));
  EXPECT_EQ(a->GetLink(), b->GetLink());
  // c differs in its script and d has none, so three links are listed and only a and b share one.
  EXPECT_NE(a->GetLink(), c->GetLink());
  EXPECT_NE(a->GetLink(), d->GetLink());
  EXPECT_EQ(a->GetLink()->GetReferrerCount(), 2);
  EXPECT_EQ(a->GetLink()->GetKind(), QVO_LINK_ADDRESS);
  // The link keeps the texts of the first Section to set them, with their case as given.
  EXPECT_EQ(a->GetLink()->GetAddress(), "http://Example.org/");
  EXPECT_EQ(a->GetLink()->GetScript(), "javascript:x()");
  EXPECT_EQ(manager_.GetAddressLinks().size(), 3u);
  // The same texts again change nothing.
  EXPECT_FALSE(b->SetLink("http://example.org/", "javascript:x()", "f1"));
  EXPECT_FALSE(a->SetLink(""));
}

TEST_F(LinkTest, ALinkGoesWithItsLastReferrer) {
  CQVO_Page* a = Section();
  CQVO_Page* b = Section();
  ASSERT_TRUE(a->SetLink("http://one/"));
  ASSERT_TRUE(b->SetLink("http://one/"));
  // Moving a to another link leaves the first one with b as its only referrer.
  ASSERT_TRUE(a->SetLink("http://two/"));
  // b still refers to the first link, so it stays.
  ASSERT_NE(manager_.FindAddressLink("http://one/"), nullptr);
  EXPECT_EQ(b->GetLink()->GetReferrerCount(), 1);
  ASSERT_TRUE(b->SetLink("http://three/"));
  EXPECT_EQ(manager_.FindAddressLink("http://one/"), nullptr);
  EXPECT_EQ(manager_.GetAddressLinks().size(), 2u);
  // Deleting a Section releases its link.
  sections_.erase(sections_.begin());
  EXPECT_EQ(manager_.FindAddressLink("http://two/"), nullptr);
  EXPECT_EQ(manager_.GetAddressLinks().size(), 1u);
}

TEST_F(LinkTest, ReferrersAreRegisteredOnceAndOwnReferencesKeepALink) {
  // The fixture itself serves as the referrer; only its address is used.
  CQVO_Link* link = manager_.AcquireLink("http://x/", nullptr, this);
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->AddReferrer(this));
  EXPECT_EQ(link->GetReferrerCount(), 1);
  // The count from AddRef is separate from the referrers and keeps the link alive after its last
  // referrer leaves.
  EXPECT_EQ(link->AddRef(), 1);
  EXPECT_TRUE(link->ReleaseReferrer(this));
  EXPECT_FALSE(link->ReleaseReferrer(this));
  ASSERT_EQ(manager_.FindAddressLink("http://x/"), link);  // held by its own count
  EXPECT_EQ(link->Release(), 0);                           // and now gone
  EXPECT_EQ(manager_.FindAddressLink("http://x/"), nullptr);
}

TEST_F(LinkTest, ExistingAbsolutePathsBecomeFileLinksThatAreNeverShared) {
  const std::string folder = TempFolder();
  ASSERT_FALSE(folder.empty());
  const std::string file = folder + "/page.html";
  std::ofstream(file) << "<p>x</p>";

  CQVO_Page* a = Section();
  CQVO_Page* b = Section();
  CQVO_Page* c = Section();
  CQVO_Page* d = Section();
  CQVO_Page* e = Section();
  ASSERT_TRUE(a->SetLink(folder));
  ASSERT_TRUE(b->SetLink(folder));
  ASSERT_TRUE(c->SetLink(file));
  ASSERT_TRUE(d->SetLink("file://" + file));
  ASSERT_TRUE(e->SetLink("page.html"));  // relative: never looked up as a file
  EXPECT_EQ(a->GetLink()->GetKind(), QVO_LINK_FOLDER);
  EXPECT_EQ(a->GetLink()->GetPathText(), folder);
  EXPECT_EQ(a->GetLink()->GetAddress(), "");
  // Two Sections naming the same folder each get their own link.
  EXPECT_NE(a->GetLink(), b->GetLink());
  EXPECT_EQ(c->GetLink()->GetKind(), QVO_LINK_FILE);
  EXPECT_EQ(d->GetLink()->GetKind(), QVO_LINK_ADDRESS);
  EXPECT_EQ(e->GetLink()->GetKind(), QVO_LINK_ADDRESS);
  EXPECT_EQ(manager_.GetFileLinks().size(), 3u);
  // Paths are kept whole, however long.
  const std::string missing = "/" + std::string(300, 'p');
  CQVO_Page* f = Section();
  ASSERT_TRUE(f->SetLink(missing));
  EXPECT_EQ(f->GetLink()->GetKind(), QVO_LINK_ADDRESS);
  EXPECT_EQ(f->GetLink()->GetAddress(), missing);

  sections_.clear();
  EXPECT_TRUE(manager_.GetFileLinks().empty());
  unlink(file.c_str());
  rmdir(folder.c_str());
}

// An empty target is refused, the first non-empty one is kept, and later calls return false and
// leave it in place.
TEST_F(LinkTest, SetTargetOnlyOnce) {
  CQVO_Link link(nullptr);
  EXPECT_FALSE(link.SetTarget(""));
  EXPECT_TRUE(link.SetTarget("http://a/"));
  EXPECT_FALSE(link.SetTarget("http://b/"));
  EXPECT_EQ(link.GetAddress(), "http://a/");
  EXPECT_FALSE(CQVO_Link(nullptr).Matches("http://a/"));  // kind 0 matches nothing
}

TEST(LinkManagerLifetime, LinksThatOutliveTheManagerDoNotReachBack) {
  auto manager = std::make_unique<CQVO_LinkManager>();
  EXPECT_EQ(manager->GetTypeCode(), QVO_TYPE_LINK_MANAGER);
  EXPECT_EQ(manager->GetName(), "Link Manager");
  int referrer = 0;
  CQVO_Link* link = manager->AcquireLink("http://late/", nullptr, &referrer);
  ASSERT_NE(link, nullptr);
  // The manager is destroyed while the link still has a referrer, after which GetManager must
  // return null.
  manager.reset();
  EXPECT_EQ(link->GetManager(), nullptr);
  // Under the address sanitizer this would be a write into the freed manager.
  EXPECT_TRUE(link->ReleaseReferrer(&referrer));
}

}  // namespace
