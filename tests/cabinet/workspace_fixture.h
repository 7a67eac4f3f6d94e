#pragma once

// A workspace on the screen for tests that act on it as its user would: a window with the
// two-row control, the cabinet controller attached to it with the Page-Tab bar, and a Library
// whose Sections are pages of the loopback server. The host records the questions and answers
// them as the test says.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "cabinet/cabinet_controller.h"
#include "cabinet/cabinet_fixture.h"
#include "platform/commands.h"
#include "platform/main_loop.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace cabinet_test {

class AnsweringHost : public CabinetHost {
 public:
  CQVO_Library* GetLibrary() const override { return library; }
  bool IsLibraryLoaded() const override { return library != nullptr; }
  void UpdateTitle(const char* title) override { titles.push_back(title ? title : "<none>"); }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  bool AskQuestion(const std::string& text, bool* dont_show) override {
    questions.push_back(text);
    if (dont_show) *dont_show = tick_dont_show;
    return answer_yes;
  }

  CQVO_Library* library = nullptr;
  bool answer_yes = true;
  bool tick_dont_show = false;
  std::vector<std::string> questions, warnings, titles;
};

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    library_ = std::make_unique<CQVO_Library>(&root_);
  }
  void TearDown() override {
    if (Gtk::Menu* menu = controller_.DropMenu()) menu->deactivate();
    SetCommandChainHead(nullptr);
    controller_.DetachAll();
    window_.reset();
    library_.reset();
  }
  void Start(int cabinets, int drawers, int sections) {
    ASSERT_TRUE(library_->LoadXml(LibraryXml(server_, cabinets, drawers, sections), nullptr));
    host_.library = library_.get();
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
  CQV_SectionPages* Current() { return controller_.CurrentSectionPages(); }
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
