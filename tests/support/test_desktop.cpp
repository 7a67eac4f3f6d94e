#include "support/test_desktop.h"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "support/wait.h"

namespace brenvo_test {

namespace {

// The variable that names the folder the stand-in writes to.
constexpr const char* kLaunchesVariable = "BRENVO_TEST_LAUNCHES";

// The folder of the stand-in's desktop entry, first of the system's data folders.
constexpr const char* kStandInFolder = "/stand-in";

// Each start is written to a file of its own, named so that the names sort in the order of the
// starts, and moved into place whole.
constexpr const char* kStandInScript =
    "#!/bin/sh\n"
    "# A stand-in for the desktop's programs: it writes what it was asked and does nothing else.\n"
    "[ -n \"$BRENVO_TEST_LAUNCHES\" ] || exit 0\n"
    "mkdir -p \"$BRENVO_TEST_LAUNCHES\" 2>/dev/null || exit 0\n"
    "record=\"$BRENVO_TEST_LAUNCHES/$(date +%s%N)-$$\"\n"
    "output=$(readlink /proc/$$/fd/1); errors=$(readlink /proc/$$/fd/2)\n"
    "for a in \"$output\" \"$errors\" \"$@\"; do printf '%s\\0' \"$a\"; done > \"$record.part\" &&\n"
    "  mv \"$record.part\" \"$record\"\n";

// The variables by which the desktop's tools (xdg-open, xdg-settings) pick a desktop's own
// launcher, a browser or a mail program instead of the desktop entries.
constexpr const char* kDesktopVariables[] = {
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",     "DESKTOP_SESSION",
    "KDE_FULL_SESSION",    "KDE_SESSION_VERSION",     "GNOME_DESKTOP_SESSION_ID",
    "MATE_DESKTOP_SESSION_ID", "BROWSER",             "MAILER",
};

void WriteFile(const std::string& path, const std::string& text, int mode) {
  if (!g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr) ||
      g_chmod(path.c_str(), mode) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
}

// The system's data folders as the environment names them, in their order (the base-directory
// rules' default when it names none). They are read here, not from GLib, which would keep the
// first answer for the life of the process.
std::vector<std::string> SystemDataFolders() {
  const char* value = std::getenv("XDG_DATA_DIRS");
  const std::string list = value && *value ? value : "/usr/local/share/:/usr/share/";
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) folders.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

}  // namespace

TestDesktop::TestDesktop() {
  char* dir = g_dir_make_tmp("brenvo-desktop-XXXXXX", nullptr);
  if (!dir) throw std::runtime_error("cannot make the test desktop's folder");
  root_ = dir;
  g_free(dir);
  namespace fs = std::filesystem;

  // The stand-in and its desktop entry, named the default for what it handles.
  const std::string applications = root_ + kStandInFolder + "/applications";
  fs::create_directories(applications);
  const std::string program = root_ + kStandInFolder + "/record-launch";
  WriteFile(program, kStandInScript, 0755);
  WriteFile(applications + "/" + kStandInProgramId,
            "[Desktop Entry]\nType=Application\nName=Stand-in\nNoDisplay=true\nExec=\"" +
                program +
                "\" %U\nMimeType=inode/directory;application/pdf;x-scheme-handler/mailto;\n",
            0644);
  WriteFile(applications + "/mimeapps.list",
            std::string("[Default Applications]\ninode/directory=") + kStandInProgramId +
                "\napplication/pdf=" + kStandInProgramId +
                "\nx-scheme-handler/mailto=" + kStandInProgramId + "\n",
            0644);

  // Each system data folder is seen through a folder of links to all it holds but its desktop
  // entries.
  std::string data_dirs = root_ + kStandInFolder;
  int index = 0;
  for (const std::string& folder : SystemDataFolders()) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) continue;
    const std::string mirror = root_ + "/system-" + std::to_string(index++);
    fs::create_directories(mirror);
    for (const fs::directory_entry& entry : entries) {
      const std::string name = entry.path().filename().string();
      if (name == "applications") continue;
      fs::create_symlink(entry.path(), mirror + "/" + name, error);
    }
    data_dirs += ":" + mirror;
  }
  g_setenv("XDG_DATA_DIRS", data_dirs.c_str(), TRUE);
  for (const char* name : kDesktopVariables) g_unsetenv(name);
}

TestDesktop::~TestDesktop() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

DesktopWithoutStandIn::DesktopWithoutStandIn() {
  const char* value = std::getenv("XDG_DATA_DIRS");
  data_dirs_ = value ? value : "";
  // The stand-in's folder comes first.
  const std::size_t colon = data_dirs_.find(':');
  const std::string first = data_dirs_.substr(0, colon);
  const std::string suffix = kStandInFolder;
  if (colon != std::string::npos && first.size() > suffix.size() &&
      first.compare(first.size() - suffix.size(), suffix.size(), suffix) == 0) {
    g_setenv("XDG_DATA_DIRS", data_dirs_.substr(colon + 1).c_str(), TRUE);
  }
}

DesktopWithoutStandIn::~DesktopWithoutStandIn() {
  g_setenv("XDG_DATA_DIRS", data_dirs_.c_str(), TRUE);
}

void RecordDesktopLaunchesIn(const std::string& profile_root) {
  g_setenv(kLaunchesVariable, (profile_root + "/desktop-launches").c_str(), TRUE);
}

std::string LocalPathOfArgument(const std::string& argument) {
  GFile* file = g_file_new_for_commandline_arg(argument.c_str());
  char* path = g_file_get_path(file);
  g_object_unref(file);
  std::string local = path ? path : "";
  g_free(path);
  return local;
}

std::string MailFieldOfPlainText(const std::string& text) {
  std::string encoded;
  for (char c : text) {
    if (c == '/') {
      encoded += "%2F";
    } else if (c == ':') {
      encoded += "%3A";
    } else {
      EXPECT_TRUE(g_ascii_isalnum(c) || std::string_view("-._~").find(c) != std::string::npos)
          << "'" << c << "' of " << text << " is not a plain character";
      encoded += c;
    }
  }
  return encoded;
}

std::string MailField(const std::string& address, const std::string& name) {
  const std::size_t query = address.find('?');
  if (query == std::string::npos) return {};
  std::size_t start = query + 1;
  while (start <= address.size()) {
    std::size_t end = address.find('&', start);
    if (end == std::string::npos) end = address.size();
    const std::string field = address.substr(start, end - start);
    if (field.compare(0, name.size() + 1, name + "=") == 0) {
      gchar* value = g_uri_unescape_string(field.c_str() + name.size() + 1, nullptr);
      const std::string decoded = value ? value : "";
      g_free(value);
      return decoded;
    }
    start = end + 1;
  }
  return {};
}

std::vector<DesktopLaunch> TakeDesktopLaunches() {
  std::vector<DesktopLaunch> launches;
  const char* folder = std::getenv(kLaunchesVariable);
  if (!folder) return launches;
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".part") != 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = std::string(folder) + "/" + name;
    gchar* bytes = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &bytes, &length, nullptr)) continue;
    std::vector<std::string> values;
    std::string current;
    for (gsize i = 0; i < length; ++i) {
      if (bytes[i] == '\0') {
        values.push_back(current);
        current.clear();
      } else {
        current += bytes[i];
      }
    }
    g_free(bytes);
    g_unlink(path.c_str());
    DesktopLaunch launch;
    if (values.size() >= 2) {
      launch.output = values[0];
      launch.errors = values[1];
      launch.args.assign(values.begin() + 2, values.end());
    }
    launches.push_back(std::move(launch));
  }
  return launches;
}

std::vector<DesktopLaunch> WaitForDesktopLaunches(std::size_t count) {
  std::vector<DesktopLaunch> launches;
  // Whether all came shows in how many the caller gets.
  static_cast<void>(WaitUntil([&] {
    for (DesktopLaunch& launch : TakeDesktopLaunches()) launches.push_back(std::move(launch));
    return launches.size() >= count;
  }));
  return launches;
}

}  // namespace brenvo_test
