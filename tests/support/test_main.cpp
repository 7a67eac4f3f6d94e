// The GoogleTest main of every test suite. GTK starts inside a test environment rather than in
// main(), so that listing the tests (which CTest does before running them) needs no display.
#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "support/test_profile.h"

namespace {

class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Many test processes and their web processes share one virtual display; under load the
    // server can refuse a connection for a moment, so a failed start is tried again briefly.
    bool available = gtk_init_check(nullptr, nullptr);
    for (int attempt = 0; !available && attempt < 20 && std::getenv("DISPLAY"); ++attempt) {
      g_usleep(250 * 1000);
      available = gtk_init_check(nullptr, nullptr);
    }
    brenvo_test::SetDisplayAvailable(available);
    // The program gets the gtkmm wrappers from its application object; tests that wrap GTK
    // objects in gtkmm need them registered too.
    if (available) Gtk::Main::init_gtkmm_internals();
  }
};

// Every test gets its own XDG folders, so no test reads or writes a real profile and no test
// sees what another one left behind.
class ProfileListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { profile_ = std::make_unique<brenvo_test::TestProfile>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { profile_.reset(); }

 private:
  std::unique_ptr<brenvo_test::TestProfile> profile_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GtkEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProfileListener);
  return RUN_ALL_TESTS();
}
