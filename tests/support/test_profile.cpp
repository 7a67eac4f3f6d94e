/*
 * Gives each test private XDG and home folders, records whether the display opened, and picks
 * where screenshots go. TestProfile makes a temporary folder, creates the config, data, cache and
 * home folders, saves the four variables' old values and points the variables at the new folders.
 * Its destructor restores the saved values, unsets those that had none, and deletes the whole
 * folder. ScreenshotPath reads HOME each time it is called, so during a test it resolves inside
 * that test's profile.
 */
#include "support/test_profile.h"

#include <gdk/gdk.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace brenvo_test {

namespace {
bool g_display_available = false;
}

void SetDisplayAvailable(bool available) { g_display_available = available; }
bool DisplayAvailable() { return g_display_available; }

TestProfile::TestProfile()
    : saved_{{"XDG_CONFIG_HOME", false, {}},
             {"XDG_DATA_HOME", false, {}},
             {"XDG_CACHE_HOME", false, {}},
             {"HOME", false, {}}} {
  GError* error = nullptr;
  char* dir = g_dir_make_tmp("brenvo-test-XXXXXX", &error);
  if (!dir) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot make a test profile: " + message);
  }
  root_ = dir;
  g_free(dir);
  const std::string values[4] = {config_dir(), data_dir(), cache_dir(), root_ + "/home"};
  for (int i = 0; i < 4; ++i) {
    std::filesystem::create_directories(values[i]);
    if (const char* old = std::getenv(saved_[i].name)) {
      saved_[i].had_value = true;
      saved_[i].value = old;
    }
    // The old value is saved before setenv overwrites it, because the destructor restores it from
    // saved_.
    setenv(saved_[i].name, values[i].c_str(), 1);
  }
}

TestProfile::~TestProfile() {
  for (const Saved& saved : saved_) {
    if (saved.had_value) {
      setenv(saved.name, saved.value.c_str(), 1);
    } else {
      unsetenv(saved.name);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

bool SaveWindowShot(GdkWindow* window, const std::string& name) {
  if (!window) return false;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                               gdk_window_get_height(window));
  if (!shot) return false;
  const bool saved = gdk_pixbuf_save(shot, ScreenshotPath(name).c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  return saved;
}

std::string ScreenshotPath(const std::string& name) {
  std::string folder;
  if (const char* kept = std::getenv("BRENVO_SCREENSHOT_DIR"); kept && *kept) {
    folder = kept;
  } else {
    // Every test runs with a private profile whose home folder HOME names.
    const char* home = std::getenv("HOME");
    // With a test's profile in place, HOME is inside the profile folder, which the TestProfile
    // destructor deletes. Setting BRENVO_SCREENSHOT_DIR keeps screenshots after the test ends.
    folder = std::string(home ? home : g_get_tmp_dir()) + "/screenshots";
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = folder + "/" + name;
  std::printf("screenshot: %s\n", path.c_str());
  return path;
}

}  // namespace brenvo_test
