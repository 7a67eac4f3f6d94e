// The link manager's lookup of address links and the referrer bookkeeping of shared links, on
// Libraries large enough that the lookup index grows and links leave it in any order.

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/link.h"

namespace {

// The three texts a link is told apart by; any of them may be empty.
struct Texts {
  const char* address;
  const char* script;
  const char* frames;
};

// One pair of text triples and whether the manager must hand out one link for both; `what` labels
// the case in failure output.
struct SharingCase {
  const char* what;
  Texts first;
  Texts second;
  bool shared;
};

// Passes its own manager to SetLinkManager before each test and null after it, so every test
// starts from an empty manager of its own.
class LinkIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLinkManager(&manager_); }
  void TearDown() override { SetLinkManager(nullptr); }

  CQVO_LinkManager manager_;
};

TEST_F(LinkIndexTest, LinksAreSharedExactlyWhenAllThreeTextsFoldAlike) {
  const SharingCase cases[] = {
      {"ASCII case", {"http://A.example/", "", ""}, {"HTTP://a.EXAMPLE/", "", ""}, true},
      {"script case", {"http://a/", "JS:Go()", ""}, {"http://a/", "js:go()", ""}, true},
      {"frames case", {"http://a/", "", "F\r\nG"}, {"http://a/", "", "f\r\ng"}, true},
      {"sharp s folds to ss",
       {"http://stra\xC3\x9F"
        "e/",
        "", ""},
       {"http://STRASSE/", "", ""},
       true},
      {"Kelvin sign folds to k", {"http://\xE2\x84\xAA/", "", ""}, {"http://K/", "", ""}, true},
      {"accented capitals",
       {"http://\xC3\x89T\xC3\x89/", "", ""},
       {"http://\xC3\xA9t\xC3\xA9/", "", ""},
       true},
      {"8-bit text", {"http://caf\xE9/", "", ""}, {"http://CAF\xC9/", "", ""}, true},
      {"text moved from address to script", {"http://ab", "", ""}, {"http://a", "b", ""}, false},
      {"text moved from script to frames", {"x", "ab", ""}, {"x", "a", "b"}, false},
      {"script against none", {"http://a/", "s", ""}, {"http://a/", "", ""}, false},
      {"different address", {"http://a/", "", ""}, {"http://b/", "", ""}, false},
      {"trailing blank", {"http://a/", "", ""}, {"http://a/ ", "", ""}, false},
  };
  for (const SharingCase& test : cases) {
    SCOPED_TRACE(test.what);
    // Only the addresses of one and two matter; they are the two referrers, and their values are
    // never read.
    int one = 0, two = 0;
    CQVO_Link* first = manager_.AcquireLink(test.first.address, nullptr, &one, test.first.script,
                                            test.first.frames);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager_.FindAddressLink(test.second.address, test.second.script,
                                       test.second.frames) == first,
              test.shared);
    CQVO_Link* second = manager_.AcquireLink(test.second.address, nullptr, &two, test.second.script,
                                             test.second.frames);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first == second, test.shared);
    EXPECT_EQ(first->GetReferrerCount(), test.shared ? 2 : 1);
    // When shared, both releases go to the same link and only the second one empties the list,
    // which the check below needs before the next case starts.
    second->ReleaseReferrer(&two);
    first->ReleaseReferrer(&one);
    EXPECT_TRUE(manager_.GetAddressLinks().empty());
  }
}

// Each address differs by its number, so 5000 distinct links are listed; they are all looked up in
// upper case, then removed in two interleaved passes.
TEST_F(LinkIndexTest, LookupsStayRightWhileTheIndexGrowsAndLinksLeaveInAnyOrder) {
  constexpr int kLinks = 5000;
  std::vector<int> referrers(kLinks);
  std::vector<CQVO_Link*> links;
  auto address = [](int i) { return "http://site" + std::to_string(i) + ".example/Page"; };
  for (int i = 0; i < kLinks; ++i) {
    // Script and frames are left at their defaults, and referrers[i] is the only referrer of
    // links[i].
    links.push_back(manager_.AcquireLink(address(i), nullptr, &referrers[i]));
    ASSERT_NE(links.back(), nullptr);
  }
  ASSERT_EQ(manager_.GetAddressLinks().size(), static_cast<std::size_t>(kLinks));
  for (int i = 0; i < kLinks; ++i) {
    std::string upper = address(i);
    for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
    ASSERT_EQ(manager_.FindAddressLink(upper), links[i]) << i;
  }
  // Every third link goes, from the end backwards, then every other one of the rest.
  for (int i = kLinks - 1; i >= 0; --i) {
    // ReleaseReferrer is true when the referrer was registered; this pass removes the 1667
    // multiples of 3, starting from 4998.
    if (i % 3 == 0) {
      EXPECT_TRUE(links[i]->ReleaseReferrer(&referrers[i]));
    }
  }
  for (int i = 0; i < kLinks; ++i) {
    // The second pass takes the even numbers left, such as 2, 4, 8 and 10; only numbers sharing no
    // factor with 6 remain, such as 1, 5, 7 and 11.
    if (i % 3 != 0 && i % 2 == 0) {
      EXPECT_TRUE(links[i]->ReleaseReferrer(&referrers[i]));
    }
  }
  for (int i = 0; i < kLinks; ++i) {
    const bool kept = i % 3 != 0 && i % 2 != 0;
    // Removed links must read as null, not as a neighbour still in the index.
    ASSERT_EQ(manager_.FindAddressLink(address(i)), kept ? links[i] : nullptr) << i;
  }
  // New links after the removals are found too, and old ones are not found in their place.
  int late = 0;
  // address(0) was released, so this acquire makes a new link; address(3), also released, must
  // stay absent.
  CQVO_Link* again = manager_.AcquireLink(address(0), nullptr, &late);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(manager_.FindAddressLink(address(0)), again);
  EXPECT_EQ(manager_.FindAddressLink(address(3)), nullptr);
  again->ReleaseReferrer(&late);
  // Only the survivors of both passes still hold a referrer, so this leaves the list empty.
  for (int i = 0; i < kLinks; ++i) {
    if (i % 3 != 0 && i % 2 != 0) links[i]->ReleaseReferrer(&referrers[i]);
  }
  EXPECT_TRUE(manager_.GetAddressLinks().empty());
  // A lookup on the emptied manager finds nothing.
  EXPECT_EQ(manager_.FindAddressLink(address(1)), nullptr);
}

// Of several listed links whose texts fold alike, the lookup returns the one listed earliest, and
// the index keeps that order through reservation, growth, unregistering and registering again.
TEST_F(LinkIndexTest, OfLinksWithEqualTextsTheFirstListedIsFoundThroughGrowth) {
  // Links made directly are registered even when their texts are already listed.
  std::vector<std::unique_ptr<CQVO_Link>> twins;
  for (int i = 0; i < 3; ++i) {
    // The second twin differs only in case, so all three fold alike; each is owned by its
    // unique_ptr, and AddRef gives it a count of its own.
    twins.push_back(std::make_unique<CQVO_Link>(&manager_));
    ASSERT_TRUE(twins.back()->SetTarget(i == 1 ? "HTTP://TWIN/" : "http://twin/", "s"));
    twins.back()->AddRef();
  }
  // The query mixes case in both address and script, so folding covers the script as well.
  EXPECT_EQ(manager_.FindAddressLink("http://Twin/", "S"), twins[0].get());
  // Making room for many links at once rebuilds the index in the same order.
  manager_.ReserveAddressLinks(5000);
  EXPECT_EQ(manager_.FindAddressLink("http://Twin/", "S"), twins[0].get());
  // Enough other links to grow the index several times.
  std::vector<int> referrers(1000);
  std::vector<CQVO_Link*> others;
  for (int i = 0; i < 1000; ++i) {
    others.push_back(
        manager_.AcquireLink("http://other/" + std::to_string(i), nullptr, &referrers[i]));
  }
  EXPECT_EQ(manager_.FindAddressLink("http://twin/", "s"), twins[0].get());
  // UnregisterLink takes twins[0] out of the list without destroying it, since the unique_ptr
  // still owns it; the next in list order is then found.
  manager_.UnregisterLink(twins[0].get());
  EXPECT_EQ(manager_.FindAddressLink("http://twin/", "s"), twins[1].get());
  // Registered again, it is listed last and found last.
  EXPECT_TRUE(manager_.RegisterLink(twins[0].get()));
  EXPECT_FALSE(manager_.RegisterLink(twins[0].get()));
  // Destroying twins[1] takes it out of the list, so the lookup moves on to twins[2].
  twins[1].reset();
  EXPECT_EQ(manager_.FindAddressLink("http://twin/", "s"), twins[2].get());
  twins[2].reset();
  EXPECT_EQ(manager_.FindAddressLink("http://twin/", "s"), twins[0].get());
  twins[0].reset();
  EXPECT_EQ(manager_.FindAddressLink("http://twin/", "s"), nullptr);
  for (int i = 0; i < 1000; ++i) others[i]->ReleaseReferrer(&referrers[i]);
  EXPECT_TRUE(manager_.GetAddressLinks().empty());
  // The index of the links that went is given up; links listed afterwards are found again.
  CQVO_Link* again = manager_.AcquireLink("http://other/7", nullptr, &referrers[7]);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(manager_.FindAddressLink("HTTP://OTHER/7"), again);
  again->ReleaseReferrer(&referrers[7]);
}

// Every acquire with "about:blank" from a new referrer returns the one link, whose count is the
// number of distinct referrers.
TEST_F(LinkIndexTest, ASharedLinkCountsEachReferrerOnceAndGoesWithTheLast) {
  constexpr int kReferrers = 300;
  // Only the addresses of these chars serve as referrers.
  std::vector<char> referrers(kReferrers);
  CQVO_Link* link = nullptr;
  for (int i = 0; i < kReferrers; ++i) {
    CQVO_Link* got = manager_.AcquireLink("about:blank", nullptr, &referrers[i]);
    ASSERT_NE(got, nullptr);
    if (link) {
      ASSERT_EQ(got, link);
    }
    link = got;
  }
  ASSERT_EQ(link->GetReferrerCount(), kReferrers);
  // A null referrer is a referrer like any other.
  EXPECT_TRUE(link->AddReferrer(nullptr));
  EXPECT_FALSE(link->AddReferrer(nullptr));
  EXPECT_FALSE(link->AddReferrer(&referrers[0]));
  EXPECT_FALSE(link->AddReferrer(&referrers[kReferrers - 1]));
  EXPECT_EQ(link->GetReferrerCount(), kReferrers + 1);
  EXPECT_TRUE(link->HasReferrer(nullptr));
  // Releasing the null referrer brings the count back to 300.
  EXPECT_TRUE(link->ReleaseReferrer(nullptr));
  EXPECT_FALSE(link->HasReferrer(nullptr));
  // The first referrer leaves first; registering it again is allowed once.
  EXPECT_TRUE(link->ReleaseReferrer(&referrers[0]));
  EXPECT_FALSE(link->ReleaseReferrer(&referrers[0]));
  EXPECT_FALSE(link->HasReferrer(&referrers[0]));
  // After its release referrers[0] may be added again, which restores the count to 300.
  EXPECT_TRUE(link->AddReferrer(&referrers[0]));
  EXPECT_FALSE(link->AddReferrer(&referrers[0]));
  EXPECT_EQ(link->GetReferrerCount(), kReferrers);
  // Released from the last down to index 1, the link stays listed, and its count equals i after
  // each step: releasing referrers[299] leaves 299.
  for (int i = kReferrers - 1; i > 0; --i) {
    ASSERT_TRUE(link->HasReferrer(&referrers[i]));
    ASSERT_TRUE(link->ReleaseReferrer(&referrers[i]));
    ASSERT_EQ(manager_.FindAddressLink("about:blank"), link);
    ASSERT_EQ(link->GetReferrerCount(), i);
  }
  // referrers[0] is the last referrer, so its release removes the link from lookups and from the
  // list.
  EXPECT_TRUE(link->ReleaseReferrer(&referrers[0]));
  EXPECT_EQ(manager_.FindAddressLink("about:blank"), nullptr);
  EXPECT_TRUE(manager_.GetAddressLinks().empty());
}

TEST_F(LinkIndexTest, TheListsKeepRegistrationOrderWhereverLinksLeave) {
  std::vector<int> referrers(6);
  std::vector<CQVO_Link*> links;
  for (int i = 0; i < 5; ++i) {
    links.push_back(
        manager_.AcquireLink("http://l" + std::to_string(i) + "/", nullptr, &referrers[i]));
  }
  // Copies the list in iteration order and checks that the iterator range agrees with size().
  auto listed = [&] {
    std::vector<CQVO_Link*> out(manager_.GetAddressLinks().begin(),
                                manager_.GetAddressLinks().end());
    EXPECT_EQ(out.size(), manager_.GetAddressLinks().size());
    return out;
  };
  EXPECT_EQ(listed(), links);
  // The first, a middle one and the last leave.
  for (int i : {0, 2, 4}) links[i]->ReleaseReferrer(&referrers[i]);
  EXPECT_EQ(listed(), (std::vector<CQVO_Link*>{links[1], links[3]}));
  // A link made after the removals goes after the survivors.
  CQVO_Link* late = manager_.AcquireLink("http://late/", nullptr, &referrers[5]);
  EXPECT_EQ(listed(), (std::vector<CQVO_Link*>{links[1], links[3], late}));
  for (int i : {3, 1}) links[i]->ReleaseReferrer(&referrers[i]);
  EXPECT_EQ(listed(), std::vector<CQVO_Link*>{late});
  late->ReleaseReferrer(&referrers[5]);
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(manager_.GetAddressLinks().empty());

  // The file links are a list of their own.
  int folder_referrer = 0;
  // "/" is an existing absolute path, so it becomes a folder link listed among file links and not
  // among address links.
  CQVO_Link* folder = manager_.AcquireLink("/", nullptr, &folder_referrer);
  ASSERT_EQ(folder->GetKind(), QVO_LINK_FOLDER);
  EXPECT_EQ(manager_.GetFileLinks().size(), 1u);
  EXPECT_EQ(*manager_.GetFileLinks().begin(), folder);
  EXPECT_TRUE(manager_.GetAddressLinks().empty());
  folder->ReleaseReferrer(&folder_referrer);
  EXPECT_TRUE(manager_.GetFileLinks().empty());
}

TEST_F(LinkIndexTest, ScriptAndFramesBelongToAddressLinksOnly) {
  // With a null manager the link belongs to no list, so these checks see SetTarget and Matches
  // alone.
  CQVO_Link plain(nullptr);
  ASSERT_TRUE(plain.SetTarget("http://a/"));
  EXPECT_EQ(plain.GetScript(), "");
  EXPECT_EQ(plain.GetFrames(), "");
  // Address matching ignores case, but a script given where the link has none does not match.
  EXPECT_TRUE(plain.Matches("HTTP://A/", "", ""));
  EXPECT_FALSE(plain.Matches("http://a/", "x", ""));

  CQVO_Link framed(nullptr);
  ASSERT_TRUE(framed.SetTarget("http://a/", "", "one\r\ntwo"));
  EXPECT_EQ(framed.GetScript(), "");
  EXPECT_EQ(framed.GetFrames(), "one\r\ntwo");
  EXPECT_TRUE(framed.Matches("http://a/", "", "ONE\r\nTWO"));
  // Leaving out frames means empty frames, which differ from the link's frames.
  EXPECT_FALSE(framed.Matches("http://a/"));

  // A folder link keeps its path only; what came with it as script or frames is dropped.
  CQVO_Link folder(nullptr);
  ASSERT_TRUE(folder.SetTarget("/", "script", "frames"));
  EXPECT_EQ(folder.GetKind(), QVO_LINK_FOLDER);
  EXPECT_EQ(folder.GetPathText(), "/");
  EXPECT_EQ(folder.GetAddress(), "");
  EXPECT_EQ(folder.GetScript(), "");
  EXPECT_EQ(folder.GetFrames(), "");
  // A folder link is matched by its path alone, whatever script and frames are given.
  EXPECT_TRUE(folder.Matches("/", "other", "texts"));
}

TEST_F(LinkIndexTest, LookupsPreparedAheadFindWhatPlainLookupsFind) {
  // Used only to prepare a lookup that belongs to another manager.
  CQVO_LinkManager other;
  int first = 0, second = 0, third = 0, fourth = 0;
  CQVO_Link* plain = manager_.AcquireLink("http://Ahead.example/", nullptr, &first, "s", "");
  ASSERT_NE(plain, nullptr);
  // Prepared for texts that fold alike: the same link.
  const CQVO_LinkLookup lookup = manager_.PrepareLookup("HTTP://ahead.EXAMPLE/", "S", "");
  EXPECT_EQ(manager_.AcquireLink("HTTP://ahead.EXAMPLE/", nullptr, &second, "S", "", lookup),
            plain);
  // A lookup prepared by another manager is not taken for this one's.
  const CQVO_LinkLookup foreign = other.PrepareLookup("http://elsewhere/");
  // Acquiring with the foreign lookup still returns plain through the texts themselves, adding a
  // third referrer.
  EXPECT_EQ(manager_.AcquireLink("http://ahead.example/", nullptr, &third, "s", "", foreign),
            plain);
  // Prepared for new texts: a new link, found by plain lookups afterwards.
  const CQVO_LinkLookup fresh = manager_.PrepareLookup("http://new.example/");
  CQVO_Link* made = manager_.AcquireLink("http://new.example/", nullptr, &fourth, "", "", fresh);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, plain);
  EXPECT_EQ(manager_.FindAddressLink("HTTP://NEW.EXAMPLE/"), made);
  // first, second and third all reached plain.
  EXPECT_EQ(plain->GetReferrerCount(), 3);
  plain->ReleaseReferrer(&first);
  plain->ReleaseReferrer(&second);
  plain->ReleaseReferrer(&third);
  made->ReleaseReferrer(&fourth);
  EXPECT_TRUE(manager_.GetAddressLinks().empty());
}

}  // namespace
