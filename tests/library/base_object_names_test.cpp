// Sibling names compared without regard to case, where ASCII and other names meet: lookups,
// clashes on adding and renaming, and unique naming of clones.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "library/base_object.h"
#include "library/chapter.h"
#include "library/page.h"

namespace {

struct NameCase {
  const char* what;
  const char* existing;
  const char* sought;
  bool equal;
};

const NameCase kNameCases[] = {
    {"ASCII case", "News Today", "nEWS tODAY", true},
    {"ASCII differs", "News", "Newt", false},
    {"ASCII length differs", "News", "News!", false},
    {"sharp s against ASCII",
     "Stra\xC3\x9F"
     "e",
     "STRASSE", true},
    {"ASCII against sharp s", "strasse",
     "STRA\xC3\x9F"
     "E",
     true},
    {"Kelvin sign against ASCII",
     "\xE2\x84\xAA"
     "elvin",
     "kelvin", true},
    {"accented capitals", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true},
    {"accent differs", "\xC3\xA9t\xC3\xA9", "ete", false},
    {"8-bit against UTF-8", "Caf\xE9", "CAF\xC3\x89", true},
    {"blank-separated", "a b", "ab", false},
};

TEST(SiblingNameFolding, LookupsClashesAndRenamesFoldBothSides) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.what);
    CQVO_Chapter drawer;
    auto* first = new CQVO_Page();
    first->Rename(c.existing, false);
    ASSERT_TRUE(drawer.AddChild(first, false, false));
    EXPECT_EQ(drawer.FindChildByName(c.sought) == first, c.equal);

    // Adding a sibling of an equal name is refused, or the sibling is numbered.
    auto clashing = std::make_unique<CQVO_Page>();
    clashing->Rename(c.sought, false);
    EXPECT_EQ(drawer.AddChild(clashing.get(), false, false), !c.equal);
    if (!c.equal) {
      clashing.release();
      continue;
    }
    ASSERT_TRUE(drawer.AddChild(clashing.get(), true, false));
    CQVO_Page* numbered = clashing.release();
    EXPECT_EQ(numbered->GetName(), std::string(c.sought) + "(1)");

    // Renaming into an equal name is refused; the object's own name is no clash.
    auto* other = new CQVO_Page();
    other->Rename("Other", false);
    ASSERT_TRUE(drawer.AddChild(other, false, false));
    EXPECT_FALSE(other->Rename(c.sought, false));
    EXPECT_EQ(other->GetName(), "Other");
    EXPECT_TRUE(first->Rename(c.sought, false));
    EXPECT_EQ(first->GetName(), c.sought);

    // A clone of an equal name is numbered past the names taken.
    CQVO_Page templ;
    templ.Rename(c.existing, false);
    CQVO_BaseObject* clone = drawer.InsertCloneOf(InsertPos::Tail(), &templ);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), std::string(c.existing) + "(2)");
  }
}

TEST(SiblingNameFolding, ExtraTextIsKeptCopiedAndCleared) {
  CQVO_Page page;
  EXPECT_EQ(page.GetExtraText(), "");
  page.SetExtraText("note");
  EXPECT_EQ(page.GetExtraText(), "note");
  std::unique_ptr<CQVO_BaseObject> clone(page.Clone());
  page.SetExtraText("changed");
  EXPECT_EQ(clone->GetExtraText(), "note");
  EXPECT_EQ(page.GetExtraText(), "changed");
  page.SetExtraText("");
  EXPECT_EQ(page.GetExtraText(), "");
}

}  // namespace
