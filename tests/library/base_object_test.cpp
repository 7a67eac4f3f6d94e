#include "library/base_object.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/book.h"
#include "library/chapter.h"
#include "library/images.h"
#include "library/page.h"

namespace {

std::vector<std::string> Names(const CQVO_BaseObject& parent) {
  std::vector<std::string> names;
  for (const CQVO_BaseObject* child : parent.GetChildren()) names.push_back(child->GetName());
  return names;
}

// A Drawer named `name` without a parent, owned by the caller until it is added.
std::unique_ptr<CQVO_Chapter> Drawer(const std::string& name) {
  auto drawer = std::make_unique<CQVO_Chapter>();
  drawer->Rename(name, false);
  return drawer;
}

// Counts its destructions, to show what deleting a parent deletes.
class Probe : public CQVO_BaseObject {
 public:
  Probe(CQVO_BaseObject* parent, int* deaths) : CQVO_BaseObject(parent), deaths_(deaths) {}
  ~Probe() override { ++*deaths_; }

 private:
  int* deaths_;
};

TEST(BaseObjectChildren, InsertAtHeadTailAndAfterASibling) {
  CQVO_Book cabinet;
  auto a = Drawer("a"), b = Drawer("b"), c = Drawer("c"), d = Drawer("d");
  ASSERT_TRUE(cabinet.InsertChild(a.get(), InsertPos::Tail()));
  ASSERT_TRUE(cabinet.InsertChild(b.get(), InsertPos::Head()));
  // After the last child: appended.
  ASSERT_TRUE(cabinet.InsertChild(c.get(), InsertPos::After(a.get())));
  EXPECT_EQ(Names(cabinet), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(c->GetParentObject(), &cabinet);

  CQVO_Chapter stranger;
  EXPECT_FALSE(cabinet.InsertChild(d.get(), InsertPos::After(&stranger)));
  EXPECT_FALSE(cabinet.InsertChild(d.get(), InsertPos::After(nullptr)));
  EXPECT_EQ(Names(cabinet), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(d->GetParentObject(), nullptr);

  // A child that already hangs somewhere is refused, so it cannot be owned twice.
  CQVO_Book other;
  EXPECT_FALSE(other.InsertChild(a.get(), InsertPos::Tail()));
  EXPECT_EQ(other.GetChildCount(), 0);

  EXPECT_TRUE(cabinet.RemoveChild(a.get()));
  EXPECT_FALSE(cabinet.RemoveChild(a.get()));
  EXPECT_EQ(a->GetParentObject(), nullptr);
  EXPECT_EQ(Names(cabinet), (std::vector<std::string>{"b", "c"}));
  // Nothing owns `a` any more; the rest go with the cabinet.
  b.release();
  c.release();
}

TEST(BaseObjectChildren, DeletingAnObjectDeletesItsSubtreeAndUnlinksIt) {
  int deaths = 0;
  CQVO_BaseObject root;
  auto* middle = new Probe(&root, &deaths);
  new Probe(middle, &deaths);
  new Probe(middle, &deaths);
  auto* sibling = new Probe(&root, &deaths);
  ASSERT_EQ(root.GetChildCount(), 2);
  delete middle;
  EXPECT_EQ(deaths, 3);
  ASSERT_EQ(root.GetChildCount(), 1);
  EXPECT_EQ(root.GetChildAt(0), sibling);
}

TEST(BaseObjectNames, RenameOnClashCountsFromOneAfterStripping) {
  CQVO_Book cabinet;
  const char* added[] = {"box", "Box", "Box", "Box(1)"};
  for (const char* name : added) {
    auto drawer = Drawer(name);
    ASSERT_TRUE(cabinet.AddChild(drawer.get(), true, false)) << name;
    drawer.release();
  }
  EXPECT_EQ(Names(cabinet), (std::vector<std::string>{"box", "Box(1)", "Box(2)", "Box(3)"}));
  // The follow flags were still set, so caption and tooltip follow the new name.
  EXPECT_EQ(cabinet.GetChildAt(1)->GetCaption(), "Box(1)");
  EXPECT_EQ(cabinet.GetChildAt(1)->GetTooltip(), "Box(1)");

  auto refused = Drawer("BOX");
  EXPECT_FALSE(cabinet.AddChild(refused.get(), false, false));
  EXPECT_EQ(refused->GetParentObject(), nullptr);

  // A name shared with a child of another type code is no clash.
  auto section = std::make_unique<CQVO_Page>();
  section->Rename("box", false);
  ASSERT_TRUE(cabinet.AddChild(section.get(), false, false));
  EXPECT_EQ(section.release()->GetName(), "box");
}

TEST(BaseObjectNames, MakeUniqueChildNameAfterStrippingTheSuffix) {
  CQVO_Book cabinet;
  for (const char* name : {"Box", "Box(1)"}) {
    auto drawer = Drawer(name);
    ASSERT_TRUE(cabinet.AddChild(drawer.get(), false, false));
    drawer.release();
  }
  EXPECT_EQ(cabinet.MakeUniqueChildName("Other"), "Other");
  EXPECT_EQ(cabinet.MakeUniqueChildName("box(1)"), "box(2)");
  EXPECT_EQ(cabinet.MakeUniqueChildName("BOX"), "BOX(2)");
}

TEST(BaseObjectNames, StripNumberSuffix) {
  struct Case {
    const char* name;
    const char* after;
    bool cut;
  } const cases[] = {
      {"Box(12)", "Box", true},      {"A (12)", "A ", true},
      {"(12)", "(12)", false},       {"Box()", "Box()", false},
      {"Box(1a)", "Box(1a)", false}, {"Box", "Box", false},
      {"a(1)(2)", "a(1)", true},     {"", "", false},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(CQVO_BaseObject::StripNumberSuffix(name), c.cut) << c.name;
    EXPECT_EQ(name, c.after) << c.name;
  }
}

TEST(BaseObjectNames, RenameRules) {
  CQVO_Book cabinet;
  auto* first = new CQVO_Chapter(&cabinet);
  first->Rename("One", false);
  auto* second = new CQVO_Chapter(&cabinet);
  second->Rename("Two", false);
  auto* section = new CQVO_Page(&cabinet);
  section->Rename("Other", false);

  EXPECT_FALSE(second->Rename("one", true));  // same type: never
  EXPECT_FALSE(second->Rename("other", false));
  EXPECT_TRUE(second->Rename("other", true));  // another type, allowed
  EXPECT_EQ(second->GetName(), "other");
  EXPECT_TRUE(second->Rename("OTHER", false) == false);
  EXPECT_TRUE(first->Rename("ONE", false));  // only the case differs: the object itself
  EXPECT_EQ(first->GetName(), "ONE");
  EXPECT_FALSE(first->Rename("", false));
  EXPECT_TRUE(first->Rename("  Spaced \t", false));
  EXPECT_EQ(first->GetName(), "Spaced");
  EXPECT_EQ(first->GetCaption(), "Spaced");
  // Blanks only: the test for emptiness comes before trimming, so the name becomes empty.
  EXPECT_TRUE(first->Rename("   ", false));
  EXPECT_EQ(first->GetName(), "");

  // Case-insensitive beyond ASCII: É clashes with é.
  first->Rename("été", false);
  EXPECT_FALSE(second->Rename("ÉTÉ", false));

  // Caption and tooltip follow the name only while their flags are set.
  section->SetCaptionFollowsName(false);
  section->SetCaption(" Own ");
  section->Rename("Renamed", true);
  EXPECT_EQ(section->GetCaption(), "Own");
  EXPECT_EQ(section->GetTooltip(), "Renamed");
  section->SetCaption("");
  EXPECT_EQ(section->GetCaption(), "Own");
}

TEST(BaseObjectMerge, AddChildWithAKnownUidUpdatesTheExistingChild) {
  CQVO_Book cabinet;
  auto* existing = new CQVO_Chapter(&cabinet);
  existing->Rename("Old", false);
  const ObjectUid id = ObjectUid::Make(ObjectUid::kNew);
  existing->SetUid(id);

  CQVO_Chapter incoming;
  incoming.Rename("New", false);
  incoming.SetUid(id);
  incoming.SetColor(QVO_COLOR_TEXT, 0x123456);
  EXPECT_FALSE(cabinet.AddChild(&incoming, false, false));
  EXPECT_EQ(existing->GetName(), "Old");
  EXPECT_TRUE(cabinet.AddChild(&incoming, false, true));
  EXPECT_EQ(cabinet.GetChildCount(), 1);
  EXPECT_EQ(existing->GetName(), "New");
  EXPECT_EQ(existing->GetColor(QVO_COLOR_TEXT), 0x123456u);
  EXPECT_EQ(incoming.GetParentObject(), nullptr);  // the caller still owns it
}

TEST(BaseObjectClone, CabinetCloneCopiesTheSubtreeAndGetsAnIdWhenItHasNone) {
  CQVO_Book cabinet;
  cabinet.Rename("C", false);
  cabinet.SetColor(QVO_COLOR_BACKGROUND, 0xFF);
  cabinet.SetImagePos(QVO_IMAGE_TOP);
  auto* drawer = new CQVO_Chapter(&cabinet);
  drawer->Rename("D", false);
  auto* section = new CQVO_Page(drawer);
  section->Rename("S", false);

  std::unique_ptr<CQVO_BaseObject> clone(cabinet.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetTypeCode(), QVO_TYPE_CABINET);
  EXPECT_EQ(clone->GetName(), "C");
  EXPECT_EQ(clone->GetColor(QVO_COLOR_BACKGROUND), 0xFFu);
  EXPECT_EQ(clone->GetImagePos(), QVO_IMAGE_TOP);
  EXPECT_FALSE(clone->GetUid().IsZero());
  ASSERT_EQ(clone->GetChildCount(), 1);
  EXPECT_NE(clone->GetChildAt(0), drawer);
  ASSERT_EQ(clone->GetChildAt(0)->GetChildCount(), 1);
  EXPECT_EQ(clone->GetChildAt(0)->GetChildAt(0)->GetName(), "S");

  const ObjectUid id = ObjectUid::Make(-5);
  cabinet.SetUid(id);
  std::unique_ptr<CQVO_BaseObject> kept(cabinet.Clone());
  EXPECT_EQ(kept->GetUid(), id);
  // The zero id is never set.
  cabinet.SetUid(ObjectUid{});
  EXPECT_EQ(cabinet.GetUid(), id);
  EXPECT_EQ(CQVO_BaseObject().Clone(), nullptr);
}

TEST(BaseObjectClone, InsertCloneOfNamesTheCloneUniquelyAndCutsAtACharacter) {
  CQVO_Book cabinet;
  CQVO_Chapter templ;
  templ.Rename("Same", false);
  CQVO_BaseObject* first = cabinet.InsertCloneOf(InsertPos::Tail(), &templ);
  CQVO_BaseObject* second = cabinet.InsertCloneOf(InsertPos::After(nullptr), &templ);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Names(cabinet), (std::vector<std::string>{"Same(1)", "Same"}));

  // A clashing long name is cut to 259 bytes before it is made unique, never inside a
  // character: the "é" straddles bytes 258 and 259, so the cut leaves 258 bytes.
  std::string long_name(258, 'x');
  long_name += "é";
  templ.Rename(long_name, false);
  ASSERT_NE(cabinet.InsertCloneOf(InsertPos::Tail(), &templ), nullptr);
  CQVO_BaseObject* cut = cabinet.InsertCloneOf(InsertPos::Tail(), &templ);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->GetName(), std::string(258, 'x'));
  CQVO_BaseObject* numbered = cabinet.InsertCloneOf(InsertPos::Tail(), &templ);
  ASSERT_NE(numbered, nullptr);
  EXPECT_EQ(numbered->GetName(), std::string(258, 'x') + "(1)");

  CQVO_Chapter stranger;
  EXPECT_EQ(cabinet.InsertCloneOf(InsertPos::After(&stranger), &templ), nullptr);
  EXPECT_EQ(cabinet.GetChildCount(), 5);
}

TEST(BaseObjectTexts, CopyNameColoursAndTitles) {
  CQVO_Chapter drawer;
  drawer.Rename("Name", false);
  char buffer[8];
  EXPECT_EQ(drawer.CopyName(nullptr, 0), 4);
  EXPECT_EQ(drawer.CopyName(buffer, 5), 4);
  EXPECT_STREQ(buffer, "Name");
  EXPECT_EQ(drawer.CopyName(buffer, 4), -1);
  // An object without a name copies an empty text (its name has no storage at all).
  CQVO_Chapter unnamed;
  std::strcpy(buffer, "old");
  EXPECT_EQ(unnamed.CopyName(buffer, 8), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(unnamed.CopyName(nullptr, 0), 0);
  EXPECT_EQ(unnamed.GetName(buffer, 8), qvo_result::kFail);

  for (int kind = 0; kind <= 6; ++kind) EXPECT_EQ(drawer.GetColor(kind), kQvoColorNotSet);
  drawer.SetColor(0, 1);
  drawer.SetColor(6, 1);
  drawer.SetColor(QVO_COLOR_FLYBY_TEXT, 0xABCDEF);
  EXPECT_EQ(drawer.GetColor(QVO_COLOR_FLYBY_TEXT), 0xABCDEFu);
  EXPECT_EQ(drawer.GetColor(6), kQvoColorNotSet);

  drawer.SetCaption("Shown");
  EXPECT_EQ(drawer.GetTitle(), "Shown");
  EXPECT_EQ(drawer.GetDisplayText(), "Shown");
  CQVO_Page section;
  section.Rename("Home", false);
  EXPECT_EQ(section.GetTitle(), "Section: Home");
  // A Section's name has no length limit.
  const std::string long_name(400, 's');
  section.Rename(long_name, false);
  EXPECT_EQ(section.GetName(), long_name);
}

TEST(BaseObjectInterfaces, TreeNodeAnswersAsTheInterfaceSays) {
  CQVO_Book cabinet;
  auto* drawer = new CQVO_Chapter(&cabinet);
  drawer->Rename("D", false);
  IQVO_TreeNode* node = cabinet.GetTreeNode();

  void* out = nullptr;
  EXPECT_EQ(node->QueryInterface(IQVO_TreeNode::InterfaceId(), &out), qvo_result::kOk);
  EXPECT_EQ(out, node);
  EXPECT_EQ(node->Release(), 1u);  // the reference QueryInterface added
  EXPECT_EQ(node->QueryInterface(ObjectUid::Make(-3), &out), qvo_result::kNoInterface);

  EXPECT_EQ(node->GetChildCount(), 1);
  IQVO_TreeNode* child = nullptr;
  EXPECT_EQ(node->GetChild(0, &child), qvo_result::kOk);
  EXPECT_EQ(child, drawer->GetTreeNode());
  EXPECT_EQ(node->GetChild(1, &child), qvo_result::kFail);
  IQVO_TreeNode* parent = nullptr;
  EXPECT_EQ(node->GetParent(&parent), qvo_result::kFail);
  EXPECT_EQ(node->GetParent(nullptr), qvo_result::kInvalidArg);
  EXPECT_EQ(child->GetParent(&parent), qvo_result::kOk);
  EXPECT_EQ(parent, node);
  EXPECT_EQ(node->GetUid(nullptr), qvo_result::kInvalidArg);

  char name[4];
  EXPECT_EQ(child->GetName(name, 4), qvo_result::kOk);
  EXPECT_EQ(node->GetName(name, 4), qvo_result::kFail);  // an empty name gives 0
  EXPECT_EQ(cabinet.GetTreeImage(false), 3);
  EXPECT_EQ(drawer->GetTreeImage(true), 4);
  EXPECT_EQ(CQVO_BaseObject().GetTreeImage(false), -1);
}

TEST(BaseObjectInterfaces, ReleaseNeverDeletesAnObject) {
  // A stray Release of an owned object must not free it while its parent still lists it: the
  // parent deletes it, once.
  int deaths = 0;
  {
    CQVO_BaseObject parent;
    auto* child = new Probe(&parent, &deaths);
    IQVO_TreeNode* node = child->GetTreeNode();
    EXPECT_EQ(node->AddRef(), 2u);
    EXPECT_EQ(node->Release(), 1u);
    EXPECT_EQ(node->Release(), 0u);
    ASSERT_EQ(deaths, 0) << "Release deleted an object its parent owns";
    EXPECT_EQ(node->Release(), 0u) << "the count stops at 0";
    EXPECT_EQ(parent.GetChildAt(0), child);
    EXPECT_EQ(node->AddRef(), 1u);
  }
  EXPECT_EQ(deaths, 1);

  // Nor a root, which its owner deletes (here, the end of the block).
  {
    Probe root(nullptr, &deaths);
    EXPECT_EQ(root.Release(), 0u);
    ASSERT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 2);
}

class BaseObjectImages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The C++ wrappers of the image types need their tables, which a test run has no
    // application object to set up.
    Gtk::Main::init_gtkmm_internals();
    ASSERT_EQ(images_.Create(16, 16, 32, 32, ILC_COLOR32 | ILC_MASK, 0, 10), 1);
    auto large = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 64, 32);
    auto small = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 32, 16);
    large->fill(0x00FF00FF);
    small->fill(0x00FF00FF);
    ids_[0] = ObjectUid::Make(-1);
    ids_[1] = ObjectUid::Make(-2);
    ASSERT_EQ(images_.AddStrip(2, ids_, large, small, kMaskMagenta), 1);
    SetImages(&images_);
  }
  void TearDown() override { SetImages(nullptr); }

  CQV_Images images_;
  ObjectUid ids_[2];
};

TEST_F(BaseObjectImages, AnObjectHoldsOneReferenceOnItsImage) {
  {
    CQVO_Chapter drawer;
    drawer.SetImage(ids_[0]);
    EXPECT_TRUE(drawer.HasImage());
    EXPECT_EQ(images_.GetRefCount(ids_[0]), 1);
    drawer.SetImage(ids_[0]);
    EXPECT_EQ(images_.GetRefCount(ids_[0]), 1);
    drawer.SetImage(ids_[1]);
    EXPECT_EQ(images_.GetRefCount(ids_[0]), 0);
    EXPECT_EQ(images_.GetRefCount(ids_[1]), 1);

    CQVO_Chapter copy;
    copy.CopyFrom(drawer);
    EXPECT_EQ(images_.GetRefCount(ids_[1]), 2);

    // An id the store does not hold leaves the object without an image.
    copy.SetImage(ObjectUid::Make(-9));
    EXPECT_FALSE(copy.HasImage());
    EXPECT_EQ(images_.GetRefCount(ids_[1]), 1);
  }
  EXPECT_EQ(images_.GetRefCount(ids_[1]), 0);
}

TEST_F(BaseObjectImages, DrawImageCentresTheImageInTheRectangle) {
  CQVO_Chapter drawer;
  drawer.SetImage(ids_[0]);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_paint(cr);
  // A 21 x 21 rectangle at (3, 5): the 16-pixel image goes to (5, 7), by integer division.
  drawer.DrawImage(cr, ItemRect{3, 5, 24, 26}, false);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto green_at = [&](int x, int y) {
    const unsigned char* p = data + y * stride + x * 4;  // B, G, R, A
    return p[1] == 0xFF && p[0] == 0 && p[2] == 0;
  };
  EXPECT_TRUE(green_at(5, 7));
  EXPECT_TRUE(green_at(20, 22));
  EXPECT_FALSE(green_at(4, 7));
  EXPECT_FALSE(green_at(5, 6));
  EXPECT_FALSE(green_at(21, 22));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace
