#pragma once

#include <string>

typedef struct _GdkWindow GdkWindow;

namespace brenvo_test {

// A private profile for one test: a temporary folder holding config, data, cache and home
// folders, exported as XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and HOME while the object
// lives. The previous values come back and the folder is removed when it is destroyed.
class TestProfile {
 public:
  TestProfile();
  ~TestProfile();
  TestProfile(const TestProfile&) = delete;
  TestProfile& operator=(const TestProfile&) = delete;

  const std::string& root() const { return root_; }
  std::string config_dir() const { return root_ + "/config"; }
  std::string data_dir() const { return root_ + "/data"; }
  std::string cache_dir() const { return root_ + "/cache"; }

 private:
  std::string root_;
  struct Saved {
    const char* name;
    bool had_value;
    std::string value;
  };
  Saved saved_[4];
};

// Where a test saves a picture called `name` for people to look at: in the folder that
// BRENVO_SCREENSHOT_DIR names, where it stays, or else in the running test's private profile,
// which goes with the test. The folder is made, and the path printed so that a run tells where
// to look.
std::string ScreenshotPath(const std::string& name);

// Saves what a shown window holds on the screen as the picture `name` (a file name ending in
// ".png"), where ScreenshotPath puts it. Returns whether the window could be read.
bool SaveWindowShot(GdkWindow* window, const std::string& name);

// Whether GTK could open a display when the suite started. GUI tests call RequireDisplay().
void SetDisplayAvailable(bool available);
bool DisplayAvailable();

}  // namespace brenvo_test

// Fails the current test (and returns from it) when there is no display: GUI tests are run
// under xvfb-run, and a missing display is a broken set-up, not a reason to skip.
#define BRENVO_REQUIRE_DISPLAY()                                                   \
  do {                                                                             \
    if (!::brenvo_test::DisplayAvailable()) {                                      \
      FAIL() << "no display: run the GUI tests under xvfb-run";                    \
    }                                                                              \
  } while (0)
