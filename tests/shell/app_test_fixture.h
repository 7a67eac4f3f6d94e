#pragma once

// A fixture that runs the application object in-process under the test display: the program
// shows its own dialogs, and the fixture's dialog driver answers them and records every message
// they showed.

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/book.h"
#include "library/library.h"
#include "platform/app_services.h"
#include "platform/commands.h"
#include "platform/dialogs.h"
#include "platform/main_loop.h"
#include "platform/password_dialog.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "platform/warning_dialog.h"
#include "shell/app.h"
#include "shell/desktop.h"
#include "shell/desktop_state.h"
#include "shell/main_frame.h"
#include "shell/splash_window.h"
#include "support/dialog_driver.h"
#include "support/library_writer.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace brenvo_test {

// One Cabinet "Shelf" with one Drawer and one Section without a link, which shows a blank
// page.
inline constexpr const char* kSampleXml =
    "<LIBRARY><BOOK name=\"Cab\" caption=\"Shelf\"><CHAPTER name=\"Dr\"><PAGE name=\"Sec\"/>"
    "</CHAPTER></BOOK></LIBRARY>";

// Stands at the head of the command chain, in front of `next` (the main frame), and records
// every command that runs before passing it on.
class CommandSpy : public CommandTarget {
 public:
  explicit CommandSpy(CommandTarget* next) : next_(next) { SetCommandChainHead(this); }
  ~CommandSpy() override {
    if (CommandChainHead() == this) SetCommandChainHead(next_);
  }
  bool OnCommand(unsigned id, int source) override {
    commands.push_back(id);
    return next_->OnCommand(id, source);
  }
  bool OnUpdateCommandUI(CCmdUI& ui) override { return next_->OnUpdateCommandUI(ui); }

  std::vector<unsigned> commands;

 private:
  CommandTarget* next_;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DisplayAvailable()) << "no display: run the GUI tests under xvfb-run";
    folder_ = Glib::build_filename(Glib::getenv("HOME"), "libraries");
    g_mkdir_with_parents(folder_.c_str(), 0700);
  }

  void TearDown() override { EndProgram(); }

  // Ends the program: its main window is destroyed when it is still there and the application
  // lets go of what it holds, so that the next Start makes a new program on the same profile.
  void EndProgram() {
    if (app_) {
      if (app_->GetMainFrame() && !app_->GetMainFrame()->IsWindowDestroyed()) {
        app_->GetMainFrame()->DestroyWindow();
      }
      app_->ExitInstance();
      app_.reset();
    }
    ConsumeQuitRequest();
    DrainEvents();
  }
  // Ends the program as the user does, with the main window's close box, so that it keeps what
  // it saves between runs.
  void CloseAsTheUserDoes() {
    ASSERT_TRUE(app_ && app_->GetMainFrame());
    app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
    ASSERT_TRUE(app_->GetMainFrame()->IsWindowDestroyed());
    EndProgram();
  }

  // Writes a Library file into the test's folder and returns its path.
  std::string WriteLibrary(const std::string& name, const std::string& xml = kSampleXml,
                           const LibraryWriteOptions& options = {}) {
    const std::string path = Glib::build_filename(folder_, name);
    EXPECT_TRUE(WriteBytesToFile(path, WriteLibraryBytes(xml, options)));
    return path;
  }
  std::string WriteGarbage(const std::string& name) {
    const std::string path = Glib::build_filename(folder_, name);
    EXPECT_TRUE(WriteBytesToFile(path, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'L', 'i', 'b'}));
    return path;
  }
  std::string MissingPath(const std::string& name) { return Glib::build_filename(folder_, name); }

  // Marks the profile as used before (the start is not the first).
  static void MarkNotFirstRun() {
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Settings"), ERROR_SUCCESS);
  }
  // Stores a desktop state whose library-open flag is `open`.
  static void StoreLibraryOpenFlag(bool open) {
    CQV_DesktopState state;
    state.libraryOpen = open ? 1 : 0;
    ArchiveWriter writer;
    state.Write(writer);
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, kOptionsKeyPath, kDesktopValueName, REG_BINARY,
                              writer.bytes().data(),
                              static_cast<std::uint32_t>(writer.bytes().size())));
  }
  static void StoreRecent(const std::vector<std::string>& paths) {
    SetRegistryKey("Corvanta");
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::string entry = "File" + std::to_string(i + 1);
      ASSERT_TRUE(WriteProfileString("Recent File List", entry.c_str(), paths[i].c_str()));
    }
  }
  // The stored "Desktop" value; empty when there is none.
  static std::vector<std::uint8_t> StoredDesktopValue() {
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kOptionsKeyPath) != ERROR_SUCCESS) return {};
    std::uint32_t type = 0;
    std::string data;
    if (key.QueryValue(kDesktopValueName, &type, &data) != ERROR_SUCCESS) return {};
    return {data.begin(), data.end()};
  }
  static int StoredLibraryOpenFlag() {
    const std::vector<std::uint8_t> value = StoredDesktopValue();
    CQV_DesktopState state;
    ArchiveReader reader(value.data(), value.size());
    state.Read(reader);
    return state.libraryOpen;
  }

  bool Start(std::vector<std::string> arguments = {}) {
    app_ = std::make_unique<CQV_App>();
    arguments.insert(arguments.begin(), "brenvo");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return app_->InitInstance(static_cast<int>(argv.size()), argv.data());
  }

  std::string Title() const { return app_->GetMainFrame()->get_title(); }
  // Waits until the window title is `title` (the page part arrives with the page).
  bool TitleBecomes(const std::string& title) {
    return WaitUntil([&] { return Title() == title; });
  }
  std::string RecentEntry(int index) const {
    RecentFileList* recent = GetRecentFileList();
    return recent ? (*recent)[index] : std::string();
  }
  // The name of the Library's first Cabinet ("Empty" for the built-in Library).
  std::string FirstCabinetName() const {
    CQVO_Library* library = app_->GetDesktop() ? app_->GetDesktop()->GetLibrary() : nullptr;
    if (!library || library->GetChildCount() == 0) return {};
    return library->GetChildAt(0)->GetName();
  }
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& message : dialogs_.shown) texts.push_back(message.text);
    return texts;
  }

  DialogDriver dialogs_;
  std::unique_ptr<CQV_App> app_;
  std::string folder_;
};

}  // namespace brenvo_test
