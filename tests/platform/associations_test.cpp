#include "platform/associations.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app_services.h"
#include "platform/file_io.h"
#include "support/tool_run.h"
#include "support/wait.h"

namespace {

struct KeyFileFreeForTest {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtrForTest = std::unique_ptr<GKeyFile, KeyFileFreeForTest>;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the desktop's own tool, run in a new process, names as the default program of `type`;
// empty when it names none.
std::string DesktopDefaultFor(const std::string& type) {
  const char* argv[] = {"gio", "mime", type.c_str(), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, &status, &error)) {
    ADD_FAILURE() << "cannot run gio: " << (error ? error->message : "");
    g_clear_error(&error);
    return {};
  }
  const std::string output = out ? out : "";
  g_free(out);
  // "Default application for “<type>”: <id>"
  for (const std::string& line : Lines(output)) {
    if (line.rfind("Default application for", 0) != 0) continue;
    const std::size_t colon = line.rfind(": ");
    if (colon != std::string::npos) return line.substr(colon + 2);
  }
  return {};
}

// The state as a new process reads it through GIO.
unsigned StateSeenAfresh() {
  const brenvo_test::ToolRun run = brenvo_test::RunTool("brenvo-default-browser", {"state"});
  EXPECT_EQ(run.status, 0);
  unsigned state = 0xFFFFFFFF;
  EXPECT_EQ(std::sscanf(run.output.c_str(), "state %x", &state), 1) << run.output;
  return state;
}

class AssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegistryKey("Corvanta");
    config_ = std::getenv("XDG_CONFIG_HOME");
    data_ = std::getenv("XDG_DATA_HOME");
    list_ = config_ + "/mimeapps.list";
    // Another browser the user had chosen before, installed for the user.
    WriteText(data_ + "/applications/other-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Other Browser\nExec=/bin/true %u\n"
              "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n");
  }

  std::string config_;
  std::string data_;
  std::string list_;
};

constexpr const char* kUsersList =
    "# Chosen by hand; keep.\n"
    "[Default Applications]\n"
    "x-scheme-handler/https=other-browser.desktop\n"
    "text/html=other-browser.desktop;\n"
    "image/png=viewer.desktop;\n"
    "\n"
    "[Added Associations]\n"
    "text/plain=editor.desktop;\n"
    "x-scheme-handler/http=other-browser.desktop;\n"
    "\n"
    "[Removed Associations]\n"
    "application/pdf=viewer.desktop;\n";

// The types a desktop entry lists, as the program reads its own entry back: blanks and empty
// items dropped, escapes read. A list that ends with the escape character is none, even after
// an escape that the desktop does not know.
TEST(DesktopEntryTypesTest, ListsTheEntrysTypesAndNoneOfAValueThatIsNoList) {
  struct Case {
    const char* value;
    std::vector<std::string> types;
  };
  const Case cases[] = {
      {"text/html;x-scheme-handler/http;", {"text/html", "x-scheme-handler/http"}},
      {" text/html ; ;application/xhtml+xml", {"text/html", "application/xhtml+xml"}},
      {"text/x\\\\y;a\\;b", {"text/x\\y", "a;b"}},
      {"text/html;a\\\\", {"text/html", "a\\"}},
      {"text/html;\\", {}},
      {"text/html;a\\c;b\\", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopEntryTypes(std::string("[Desktop Entry]\nMimeType=") + c.value + "\n"),
              c.types)
        << c.value;
  }
}

TEST_F(AssociationsTest, MakingAndUndoingChangeOnlyTheProgramsEntries) {
  WriteText(list_, kUsersList);
  ASSERT_EQ(DesktopDefaultFor("x-scheme-handler/https"), "other-browser.desktop");
  EXPECT_EQ(StateSeenAfresh(), kDefaultBrowserReserved);

  std::string error;
  ASSERT_TRUE(MakeDefaultBrowser(&error)) << error;
  for (const DefaultBrowserClass& kind : DefaultBrowserClassTable()) {
    EXPECT_EQ(DesktopDefaultFor(kind.content_type), kDesktopEntryId) << kind.content_type;
  }
  EXPECT_EQ(StateSeenAfresh(), kDefaultBrowserAllClasses);
  // Every line that is not about one of the five types is still there, in its order.
  std::vector<std::string> others;
  for (const std::string& line : Lines(kUsersList)) {
    bool ours = false;
    for (const DefaultBrowserClass& kind : DefaultBrowserClassTable()) {
      ours = ours || line.rfind(std::string(kind.content_type) + "=", 0) == 0;
    }
    if (!ours) others.push_back(line);
  }
  std::vector<std::string> kept;
  for (const std::string& line : Lines(ReadText(list_))) {
    if (line.find(kDesktopEntryId) == std::string::npos) kept.push_back(line);
  }
  EXPECT_EQ(kept, others);

  // Giving back one type leaves the others the program's.
  ASSERT_TRUE(RegisterDefaultBrowser(kDefaultBrowserAllClasses & ~kDefaultBrowserHttp,
                                     kDefaultBrowserHttp, &error))
      << error;
  EXPECT_EQ(StateSeenAfresh(), kDefaultBrowserAllClasses & ~kDefaultBrowserHttp);
  EXPECT_EQ(ReadText(DesktopEntryPath()).find("x-scheme-handler/http;"), std::string::npos);

  // Undoing gives every type its earlier program back, and the file is as the user left it.
  ASSERT_TRUE(UndoDefaultBrowser(&error)) << error;
  EXPECT_EQ(DesktopDefaultFor("x-scheme-handler/https"), "other-browser.desktop");
  EXPECT_EQ(DesktopDefaultFor("text/html"), "other-browser.desktop");
  EXPECT_EQ(StateSeenAfresh(), kDefaultBrowserReserved);
  EXPECT_EQ(ReadText(list_), kUsersList);
}

// However the user's list is written, undoing gives it back byte for byte.
TEST_F(AssociationsTest, ListsInEveryStyleComeBackAsTheyWere) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"CR LF line ends",
       "[Default Applications]\r\nx-scheme-handler/https=other-browser.desktop;\r\n"},
      {"blanks around '='", "[Default Applications]\ntext/html = other-browser.desktop\n"},
      {"no final line end", "[Added Associations]\ntext/plain=editor.desktop;"},
      {"a group twice",
       "[Default Applications]\ntext/html=a.desktop;\n[Other]\nk=v\n"
       "[Default Applications]\nx-scheme-handler/http=b.desktop;\n"},
      {"comments only", "# nothing chosen yet\n"},
      {"a blank line at the end", "[Other]\nk=v\n\n"},
      {"blanks after a value", "[Default Applications]\ntext/html=a.desktop; \t\r\n"},
      // The desktop takes a vertical tab for part of the value, not for a blank.
      {"a vertical tab after a value", "[Default Applications]\ntext/html =a.desktop;\v\n"},
      {"a part kept for notes", "[Default Applications]\n# mine\n[Other]\nk=v\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(list_, c.text);
    std::string error;
    ASSERT_TRUE(MakeDefaultBrowser(&error)) << error;
    const std::string made = ReadText(list_);
    for (const DefaultBrowserClass& kind : DefaultBrowserClassTable()) {
      EXPECT_NE(made.find(std::string(kind.content_type)), std::string::npos) << made;
    }
    ASSERT_TRUE(UndoDefaultBrowser(&error)) << error;
    EXPECT_EQ(ReadText(list_), c.text);
  }
}

TEST_F(AssociationsTest, AForeignFirstChoiceIsNotTheProgramsAndIsOfferedAgain) {
  // Another program put itself in front of the program's entry.
  WriteText(list_,
            "[Default Applications]\n"
            "x-scheme-handler/https=other-browser.desktop;brenvo.desktop;\n");
  std::string error;
  ASSERT_TRUE(RegisterDefaultBrowser(kDefaultBrowserAllClasses, kDefaultBrowserHttp, &error))
      << error;
  EXPECT_EQ(StateSeenAfresh(), kDefaultBrowserReserved | kDefaultBrowserHttp);
  ASSERT_TRUE(RegisterDefaultBrowser(kDefaultBrowserAllClasses, kDefaultBrowserHttps, &error))
      << error;
  EXPECT_EQ(StateSeenAfresh(),
            kDefaultBrowserReserved | kDefaultBrowserHttp | kDefaultBrowserHttps);
  EXPECT_NE(ReadText(list_).find("x-scheme-handler/https=brenvo.desktop;other-browser.desktop;\n"),
            std::string::npos)
      << ReadText(list_);
}

TEST_F(AssociationsTest, TheStartUpSwitchIsWrittenOnlyWhenAskedFor) {
  std::string error;
  ASSERT_TRUE(RegisterDefaultBrowser(kDefaultBrowserAsk, kDefaultBrowserAsk, &error)) << error;
  EXPECT_EQ(GetDefaultBrowserState(kDefaultBrowserAsk), kDefaultBrowserAsk);
  // No kind changed: nothing is written to the desktop's files.
  EXPECT_FALSE(g_file_test(list_.c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(g_file_test(DesktopEntryPath().c_str(), G_FILE_TEST_EXISTS));
  ASSERT_TRUE(RegisterDefaultBrowser(0, kDefaultBrowserHttps, &error)) << error;
  EXPECT_EQ(GetDefaultBrowserState(kDefaultBrowserAsk), kDefaultBrowserAsk);
  ASSERT_TRUE(RegisterDefaultBrowser(0, kDefaultBrowserAsk, &error)) << error;
  EXPECT_EQ(GetDefaultBrowserState(kDefaultBrowserAsk | kDefaultBrowserReserved),
            kDefaultBrowserReserved);
}

TEST_F(AssociationsTest, AMissingListIsMadeAndUndoingLeavesNoFileBehind) {
  std::string error;
  ASSERT_TRUE(UndoDefaultBrowser(&error)) << error;
  EXPECT_FALSE(g_file_test(list_.c_str(), G_FILE_TEST_EXISTS));
  ASSERT_TRUE(MakeDefaultBrowser(&error)) << error;
  EXPECT_EQ(DesktopDefaultFor("x-scheme-handler/http"), kDesktopEntryId);
  ASSERT_TRUE(UndoDefaultBrowser(&error)) << error;
  EXPECT_EQ(ReadText(list_), "");
  EXPECT_EQ(DesktopDefaultFor("x-scheme-handler/http"), "");
}

TEST_F(AssociationsTest, AListKeptElsewhereIsEditedWhereItLives) {
  const std::string kept = config_ + "/dotfiles/mimeapps.list";
  WriteText(kept, kUsersList);
  ASSERT_EQ(symlink(kept.c_str(), list_.c_str()), 0);
  std::string error;
  ASSERT_TRUE(MakeDefaultBrowser(&error)) << error;
  struct stat info {};
  ASSERT_EQ(lstat(list_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_NE(ReadText(kept).find("x-scheme-handler/https=brenvo.desktop;"), std::string::npos);
  ASSERT_TRUE(UndoDefaultBrowser(&error)) << error;
  EXPECT_EQ(ReadText(kept), kUsersList);
}

// A list that cannot be edited safely is left exactly as it was, and nothing else is written.
TEST_F(AssociationsTest, AListThatCannotBeEditedSafelyIsReportedAndLeftAlone) {
  struct Case {
    const char* what;
    std::string contents;
    mode_t mode;
    const char* says;
  };
  const std::string huge = "# " + std::string(kMaxMimeAppsListSize, 'x') + "\n";
  const Case cases[] = {
      {"not a key file", "[Default Applications\nthis line means nothing\n", 0644, "damaged"},
      {"a key outside any group", "text/html=other-browser.desktop;\n", 0644, "damaged"},
      {"not text", std::string("[Default Applications]\ntext/html=\xff\xfe;\n"), 0644, "damaged"},
      {"read-only", kUsersList, 0444, "may not be changed"},
      {"huge", huge, 0644, "bytes long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_remove(list_.c_str());
    g_remove(DesktopEntryPath().c_str());
    WriteText(list_, c.contents);
    ASSERT_EQ(chmod(list_.c_str(), c.mode), 0);
    std::string error;
    EXPECT_FALSE(MakeDefaultBrowser(&error));
    EXPECT_NE(error.find(list_), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_TRUE(ReadText(list_) == c.contents);
    EXPECT_FALSE(g_file_test(DesktopEntryPath().c_str(), G_FILE_TEST_EXISTS));
    EXPECT_FALSE(UndoDefaultBrowser(&error));
    EXPECT_TRUE(ReadText(list_) == c.contents);
    chmod(list_.c_str(), 0644);
  }
  // Neither a folder nor a link to nothing in the list's place is replaced.
  g_remove(list_.c_str());
  ASSERT_EQ(g_mkdir(list_.c_str(), 0700), 0);
  std::string error;
  EXPECT_FALSE(MakeDefaultBrowser(&error));
  EXPECT_TRUE(g_file_test(list_.c_str(), G_FILE_TEST_IS_DIR));
  g_rmdir(list_.c_str());
  ASSERT_EQ(symlink((config_ + "/nowhere/mimeapps.list").c_str(), list_.c_str()), 0);
  EXPECT_FALSE(MakeDefaultBrowser(&error));
  EXPECT_TRUE(g_file_test(list_.c_str(), G_FILE_TEST_IS_SYMLINK));
  EXPECT_FALSE(g_file_test((config_ + "/nowhere").c_str(), G_FILE_TEST_EXISTS));
}

// The desktop entry starts the program from a path that its Exec line can hold as it is: the
// desktop launches it with the address as its one argument. A path that the entry rules would
// have quoted (a blank, a quote, a shell character), which the desktop's simpler tools cannot
// start a program from, or that holds a '%', which the desktop reads as the start of a field
// code, is refused with a message naming it, before any content type is given to it.
TEST_F(AssociationsTest, TheDesktopEntryStartsAProgramWhosePathItCanHold) {
  const std::string root = std::filesystem::path(config_).parent_path();
  const std::string received = root + "/received.txt";
  struct Case {
    const char* folder;
    bool starts;
  };
  const Case cases[] = {
      {"plus+comma,equals=at@", true}, {"\xc3\xbcnicode-\xc3\x9f_dots.x", true},
      {"with blanks", false},          {"a \"quoted\" name", false},
      {"dollar$HOME", false},          {"back`tick`", false},
      {"back\\slash", false},          {"semi;colon", false},
      {"single'quote", false},         {"tab\tbed", false},
      {"per%cent", false},
  };
  const std::string address = "https://example.org/a b?x=1&y=\"2\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string program = root + "/" + c.folder + "/brenvo";
    WriteText(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + received + "'\n");
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    g_remove(received.c_str());
    g_remove(list_.c_str());
    g_remove(DesktopEntryPath().c_str());
    std::string error;
    const bool written =
        WriteShellAssociations(program, kDefaultBrowserAllClasses, kDefaultBrowserHttps, &error);
    if (!c.starts) {
      EXPECT_FALSE(written);
      EXPECT_NE(error.find(program), std::string::npos) << error;
      EXPECT_FALSE(g_file_test(list_.c_str(), G_FILE_TEST_EXISTS));
      EXPECT_FALSE(g_file_test(DesktopEntryPath().c_str(), G_FILE_TEST_EXISTS));
      continue;
    }
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(DesktopDefaultFor("x-scheme-handler/https"), kDesktopEntryId);
    GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(DesktopEntryPath().c_str());
    ASSERT_NE(entry, nullptr);
    GList uris{const_cast<char*>(address.c_str()), nullptr, nullptr};
    GError* launch_error = nullptr;
    const bool launched = g_app_info_launch_uris(G_APP_INFO(entry), &uris, nullptr, &launch_error);
    g_object_unref(entry);
    ASSERT_TRUE(launched) << (launch_error ? launch_error->message : "");
    g_clear_error(&launch_error);
    ASSERT_TRUE(brenvo_test::WaitUntil([&] { return Lines(ReadText(received)).size() == 2; }));
    const std::vector<std::string> argv = Lines(ReadText(received));
    EXPECT_EQ(argv[0], program);
    EXPECT_EQ(argv[1], address);
  }
}

TEST_F(AssociationsTest, AProgramThatIsNotThereIsNeverMadeTheDefault) {
  WriteText(list_, kUsersList);
  std::string error;
  EXPECT_FALSE(WriteShellAssociations(config_ + "/no/such/program", kDefaultBrowserAllClasses,
                                      kDefaultBrowserClasses, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(
      WriteShellAssociations("", kDefaultBrowserAllClasses, kDefaultBrowserClasses, &error));
  EXPECT_EQ(ReadText(list_), kUsersList);
  EXPECT_FALSE(g_file_test(DesktopEntryPath().c_str(), G_FILE_TEST_EXISTS));
}

// Runs a tool of the desktop (xdg-open, xdg-mime, xdg-settings) as a session without any named
// desktop runs it: only the test profile's folders, no desktop or session variables, no message
// bus. Returns its exit status and, in `output`, what it printed.
int RunDesktopTool(const std::vector<std::string>& command, std::string* output = nullptr) {
  std::vector<std::string> environment;
  for (const char* name : {"PATH", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "DISPLAY"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  const std::string home = std::getenv("HOME");
  environment.push_back("XDG_DATA_DIRS=" + home + "/no-system-data");
  environment.push_back("XDG_CONFIG_DIRS=" + home + "/no-system-config");
  std::vector<char*> argv, envp;
  std::vector<std::string> args = command;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), envp.data(),
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH_FROM_ENVP |
                                             G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, &out, nullptr, &status, &error)) {
    ADD_FAILURE() << "cannot run " << command[0] << ": " << (error ? error->message : "");
    g_clear_error(&error);
    return -1;
  }
  if (output) *output = out ? out : "";
  g_free(out);
  return g_spawn_check_wait_status(status, nullptr) ? 0 : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// A stand-in for the program that writes its path and its arguments, one a line, to `received`.
void WriteRecordingProgram(const std::string& program, const std::string& received) {
  WriteText(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + received + "'\n");
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
}

// The desktop's own tools, as a session without a named desktop uses them, see the program as
// the default browser and start it with the address: the entry's Exec line holds the program's
// path as it is. A path those tools could not start the program from is never registered, so
// they never name as the default a program they cannot start.
TEST_F(AssociationsTest, TheDesktopsOwnToolsStartTheProgramWithTheAddress) {
  const std::string root = std::filesystem::path(config_).parent_path();
  const std::string received = root + "/received.txt";
  struct Case {
    const char* folder;
    bool registered;
  };
  const Case cases[] = {{"plain", true}, {"plus+comma,equals=at@", true}, {"with blanks", false}};
  const std::string address = "http://example.org/page?a=1&b=2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = root + "/" + c.folder;
    const std::string program = folder + "/brenvo";
    ASSERT_NO_FATAL_FAILURE(WriteRecordingProgram(program, received));
    g_remove(received.c_str());
    g_remove(list_.c_str());
    g_remove(DesktopEntryPath().c_str());
    std::string error;
    const bool written = WriteShellAssociations(program, kDefaultBrowserAllClasses,
                                                kDefaultBrowserClasses, &error);
    std::string output;
    if (!c.registered) {
      EXPECT_FALSE(written);
      EXPECT_NE(error.find(program), std::string::npos) << error;
      EXPECT_EQ(RunDesktopTool({"xdg-settings", "check", "default-url-scheme-handler", "http",
                                kDesktopEntryId},
                               &output),
                0);
      EXPECT_EQ(output, "no\n");
      continue;
    }
    ASSERT_TRUE(written) << error;
    KeyFilePtrForTest entry(g_key_file_new());
    ASSERT_TRUE(g_key_file_load_from_file(entry.get(), DesktopEntryPath().c_str(),
                                          G_KEY_FILE_NONE, nullptr));
    gchar* stored = g_key_file_get_string(entry.get(), "Desktop Entry", "Exec", nullptr);
    EXPECT_EQ(std::string(stored ? stored : ""), program + " %u");
    g_free(stored);

    EXPECT_EQ(RunDesktopTool({"xdg-mime", "query", "default", "x-scheme-handler/http"}, &output), 0);
    EXPECT_EQ(output, std::string(kDesktopEntryId) + "\n");
    EXPECT_EQ(RunDesktopTool({"xdg-settings", "check", "default-url-scheme-handler", "http",
                              kDesktopEntryId},
                             &output),
              0);
    EXPECT_EQ(output, "yes\n");
    EXPECT_EQ(RunDesktopTool({"xdg-open", address}), 0);
    ASSERT_TRUE(brenvo_test::WaitUntil([&] { return Lines(ReadText(received)).size() == 2; }));
    EXPECT_EQ(Lines(ReadText(received)), (std::vector<std::string>{program, address}));
  }
}

// A registration from a place the desktop cannot start the program from fails before it writes
// anything: the entry and the list of an earlier registration stay as they were, and every type
// still opens the program registered first.
TEST_F(AssociationsTest, AFailedRegistrationLeavesTheEarlierOneWorking) {
  const std::string root = std::filesystem::path(config_).parent_path();
  const std::string received = root + "/received.txt";
  const std::string first = root + "/first/brenvo";
  ASSERT_NO_FATAL_FAILURE(WriteRecordingProgram(first, received));
  std::string error;
  ASSERT_TRUE(
      WriteShellAssociations(first, kDefaultBrowserAllClasses, kDefaultBrowserClasses, &error))
      << error;
  const std::string entry = ReadText(DesktopEntryPath());
  const std::string list = ReadText(list_);

  const std::string moved = root + "/per%cent/brenvo";
  ASSERT_NO_FATAL_FAILURE(WriteRecordingProgram(moved, received));
  EXPECT_FALSE(
      WriteShellAssociations(moved, kDefaultBrowserAllClasses, kDefaultBrowserClasses, &error));
  EXPECT_NE(error.find(moved), std::string::npos) << error;
  EXPECT_EQ(ReadText(DesktopEntryPath()), entry);
  EXPECT_EQ(ReadText(list_), list);
  EXPECT_EQ(StateSeenAfresh(), kDefaultBrowserAllClasses);
  for (const DefaultBrowserClass& kind : DefaultBrowserClassTable()) {
    SCOPED_TRACE(kind.content_type);
    EXPECT_EQ(DesktopDefaultFor(kind.content_type), kDesktopEntryId);
  }
  g_remove(received.c_str());
  EXPECT_EQ(RunDesktopTool({"xdg-open", "https://example.org/"}), 0);
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return Lines(ReadText(received)).size() == 2; }));
  EXPECT_EQ(Lines(ReadText(received))[0], first);
}

}  // namespace
