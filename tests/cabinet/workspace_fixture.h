#pragma once

// A workspace on the screen for tests that act on it as its user would: a window with the
// two-row control, the cabinet controller attached to it with the Page-Tab bar, and a Library
// whose Sections are pages of the loopback server. The host records what the controller tells
// the desktop and answers the questions as the test says.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cabinet/cabinet_controller.h"
#include "cabinet/section_pages.h"
#include "library/book.h"
#include "cabinet/cabinet_fixture.h"
#include "platform/commands.h"
#include "platform/main_loop.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace cabinet_test {

// The desktop's side of the controller: records the titles, status texts, progress, warnings
// and questions it is given, answers the questions as the test says, and counts the address
// and tree syncs it is asked for.
class AnsweringHost : public CabinetHost {
 public:
  CQVO_Library* GetLibrary() const override { return library; }
  bool IsLibraryLoaded() const override { return library != nullptr; }
  void UpdateTitle(const char* title) override { titles.push_back(title ? title : "<none>"); }
  void SetStatusText(const std::string& text) override { status.push_back(text); }
  void SetProgress(long position, long maximum) override { progress = {position, maximum}; }
  void StartAddressSync() override { ++address_syncs; }
  void SyncCabinetsTree() override { ++tree_syncs; }
  int SectionsQueueSize() const override { return queue_size; }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  bool AskQuestion(const std::string& text, bool* dont_show) override {
    questions.push_back(text);
    if (dont_show) *dont_show = tick_dont_show;
    return answer_yes;
  }

  CQVO_Library* library = nullptr;
  bool answer_yes = true;
  bool tick_dont_show = false;
  int queue_size = 10;
  int address_syncs = 0;
  int tree_syncs = 0;
  std::vector<std::string> questions, warnings, titles, status;
  std::pair<long, long> progress{-1, -1};
};

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    library_ = std::make_unique<CQVO_Library>(&root_);
  }
  void TearDown() override {
    for (Gtk::Menu* menu :
         {controller_.DropMenu(), controller_.TabRowMenu(), controller_.PageTabMenu()}) {
      if (menu) menu->deactivate();
    }
    SetCommandChainHead(nullptr);
    controller_.DetachAll();
    window_.reset();
    library_.reset();
  }
  // Reads the Library `xml` (unless `with_library` is off: then there is none), puts the
  // control and the controller into a shown window and waits until the control is on the
  // screen.
  void Start(const std::string& xml, bool with_library = true) {
    if (with_library) {
      ASSERT_TRUE(library_->LoadXml(xml, nullptr));
      host_.library = library_.get();
    }
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(800, 600);
    window_->add(frame_);
    ASSERT_TRUE(control_.Create(Rect{0, 0, 800, 560}, 0xE900));
    frame_.pack_start(*control_.widget(), true, true);
    ASSERT_TRUE(controller_.Attach(&host_, &control_, &frame_));
    window_->show_all();
    controller_.ShowSavedCabinet();
    ASSERT_TRUE(brenvo_test::WaitUntil([&] { return control_.widget()->get_mapped(); }));
  }
  // A Library of `cabinets` Cabinets with `drawers` Drawers of `sections` Sections each.
  void Start(int cabinets, int drawers, int sections) {
    Start(LibraryXml(server_, cabinets, drawers, sections));
  }
  CQVO_Book* Cabinet(int c) { return dynamic_cast<CQVO_Book*>(library_->GetChildAt(c)); }
  CQV_SectionPages* Current() { return controller_.CurrentSectionPages(); }
  // Waits until the last title the controller gave is `title`.
  bool TitleShown(const std::string& title) {
    return brenvo_test::WaitUntil(
        [&] { return !host_.titles.empty() && host_.titles.back() == title; });
  }
  // Opens `count` more blank Page-Tabs in the current Section.
  void AddPageTabs(int count) {
    CQV_SectionPages* section = Current();
    ASSERT_NE(section, nullptr);
    for (int i = 0; i < count; ++i)
      ASSERT_GT(section->NewPageTab(-1, NewPageTabKind::kBlank, {}), 0);
  }
  std::vector<uint64_t> EntryIds(CQV_SectionPages* section) {
    std::vector<uint64_t> ids;
    for (const auto& entry : section->PageTabs()) ids.push_back(entry->id);
    return ids;
  }
  // Runs what was posted for later; calls still waiting at the deadline fail the test, since
  // what it checks next would be what they had not done yet.
  void Settle() {
    EXPECT_TRUE(brenvo_test::WaitUntil([] { return PendingPostedCalls() == 0; }))
        << PendingPostedCalls() << " posted calls never ran";
  }

  Environment env_;
  brenvo_test::LoopbackServer server_;
  CQVO_BaseObject root_;
  std::unique_ptr<CQVO_Library> library_;
  AnsweringHost host_;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Box& frame_ = *Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  CCtrlTab2DEx control_;
  CQV_CabinetController controller_;
};

}  // namespace cabinet_test
