#include "platform/mail.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/string_table.h"
#include "support/test_profile.h"
#include "support/wait.h"
#include "support/window_driver.h"

namespace {

// Puts a fake "xdg-email" first on PATH. It writes its arguments, each ended by a NUL, to a
// record file and exits with $FAKE_MAIL_EXIT. On the test desktop, which has no programs of the
// machine's, the test profile names a mail program for "mailto:" addresses.
class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    home_ = std::getenv("HOME");
    brenvo_test::NameMailProgram();
    main_window_ = std::make_unique<Gtk::Window>();
    SetMainWindow(main_window_.get());
    bin_ = home_ + "/bin";
    record_ = home_ + "/argv";
    ASSERT_EQ(mkdir(bin_.c_str(), 0700), 0);
    std::string script = bin_ + "/xdg-email";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_MAIL_RECORD\"\n"
           "outputs=$(readlink /proc/$$/fd/1 /proc/$$/fd/2)\n"
           "printf '%s\\n' \"$outputs\" > \"$FAKE_MAIL_RECORD.outputs\"\n"
           "exit ${FAKE_MAIL_EXIT:-0}\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    old_path_ = std::getenv("PATH");
    setenv("PATH", (bin_ + ":" + old_path_).c_str(), 1);
    setenv("FAKE_MAIL_RECORD", record_.c_str(), 1);
    unsetenv("FAKE_MAIL_EXIT");
  }
  void TearDown() override {
    for (Gtk::Window* box = WarningBox(); box; box = WarningBox()) delete box;
    SetMainWindow(nullptr);
    if (old_path_.empty()) return;
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("FAKE_MAIL_RECORD");
    unsetenv("FAKE_MAIL_EXIT");
  }

  // Sends and waits for the outcome.
  std::optional<bool> Send(const char* subject, const char* note, const char* attachment) {
    std::optional<bool> outcome;
    EXPECT_TRUE(SendMailAsync(subject, note, attachment, [&](bool ok) { outcome = ok; }));
    // Never reported from inside the call itself.
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(brenvo_test::WaitUntil([&] { return outcome.has_value(); }))
        << "the mail program's outcome never came";
    return outcome;
  }

  std::vector<std::string> RecordedArgs() {
    std::ifstream in(record_, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> args;
    std::string all = bytes.str(), current;
    for (char c : all) {
      if (c == '\0') {
        args.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    return args;
  }

  // The shown box that says the mail could not be handed over, or null.
  static Gtk::Dialog* WarningBox() { return brenvo_test::ShownWindow<Gtk::Dialog>("Brenvo Warning"); }

  std::string home_, bin_, record_, old_path_;
  std::unique_ptr<Gtk::Window> main_window_;
};

TEST_F(MailTest, HostileTextsArriveAsLiteralArguments) {
  std::string marker = home_ + "/shell-ran";
  std::string subject = "Title \"; touch " + marker + " #\r\n$(touch " + marker + ") `id` -x";
  std::string body = "http://example.com/?a=1&b='2'\nsecond line $(touch " + marker + ")";
  std::string attachment = home_ + "/page copy.htm";
  std::ofstream(attachment) << "<p>x</p>";

  ASSERT_EQ(Send(subject.c_str(), body.c_str(), attachment.c_str()), true);
  std::vector<std::string> expected{
      "--subject", "Title \"; touch " + marker + " #$(touch " + marker + ") `id` -x",
      "--body",    body,
      "--attach",  attachment,
  };
  EXPECT_EQ(RecordedArgs(), expected);
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a shell ran the text";
  // What the mail tool prints goes nowhere, not to this program's terminal or pipe.
  std::ifstream outputs(record_ + ".outputs");
  std::stringstream targets;
  targets << outputs.rdbuf();
  EXPECT_EQ(targets.str(), "/dev/null\n/dev/null\n");
}

TEST_F(MailTest, EmptyValuesLeaveTheirOptionsOut) {
  struct Case {
    const char* subject;
    const char* note;
    const char* attachment;
    std::vector<std::string> args;
  } cases[] = {
      {nullptr, nullptr, nullptr, {}},
      {"", "", "", {}},
      {"Page", nullptr, nullptr, {"--subject", "Page"}},
      {nullptr, "http://example.com/", nullptr, {"--body", "http://example.com/"}},
      {"--attach", "", nullptr, {"--subject", "--attach"}},
  };
  for (const Case& c : cases) {
    unlink(record_.c_str());
    ASSERT_EQ(Send(c.subject, c.note, c.attachment), true);
    EXPECT_EQ(RecordedArgs(), c.args);
  }
}

// A client that fails, a mail tool that is missing and a desktop that names no mail program
// are each reported on every send, by a warning box that the main window owns and that leaves
// every window usable. A message that was handed over shows no box.
TEST_F(MailTest, EveryFailureShowsTheWarningBoxWithoutBlockingTheWindows) {
  struct Case {
    const char* what;
    const char* exit_code;
    bool handler;
    bool tool_on_path;
    bool handed_over;
  };
  const Case cases[] = {
      {"handed over", "0", true, true, true},
      {"the client fails", "3", true, true, false},
      {"no mail program is named", "0", false, true, false},
      {"no mail tool", "0", true, false, false},
  };
  const std::string path = std::getenv("PATH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(record_.c_str());
    setenv("FAKE_MAIL_EXIT", c.exit_code, 1);
    if (!c.handler) brenvo_test::RemoveMailProgram();
    // Without the tool, the path holds the shell and the desktop's query tool alone.
    if (!c.tool_on_path) {
      const std::string tools = home_ + "/tools";
      ASSERT_EQ(g_mkdir_with_parents(tools.c_str(), 0700), 0);
      for (const char* tool : {"xdg-mime", "sh", "true"}) {
        gchar* found = g_find_program_in_path(tool);
        ASSERT_NE(found, nullptr) << tool;
        symlink(found, (tools + "/" + tool).c_str());
        g_free(found);
      }
      setenv("PATH", tools.c_str(), 1);
    }
    for (int send = 0; send < 2; ++send) {
      EXPECT_EQ(Send("Page", "text", nullptr), c.handed_over);
      EXPECT_EQ(access(record_.c_str(), F_OK) == 0, c.handler && c.tool_on_path);
      Gtk::Dialog* box = WarningBox();
      if (c.handed_over) {
        EXPECT_EQ(box, nullptr);
        continue;
      }
      ASSERT_NE(box, nullptr);
      EXPECT_FALSE(box->get_modal());
      EXPECT_EQ(box->get_transient_for(), main_window_.get());
      EXPECT_EQ(gtk_grab_get_current(), nullptr);
      EXPECT_TRUE(main_window_->is_sensitive());
      std::vector<std::string> texts;
      std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) texts.push_back(label->get_text());
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
          for (Gtk::Widget* child : container->get_children()) collect(*child);
      };
      collect(*box->get_content_area());
      EXPECT_NE(std::find(texts.begin(), texts.end(), LoadString(44018)), texts.end());
      // OK closes it.
      box->response(Gtk::RESPONSE_OK);
      EXPECT_TRUE(brenvo_test::WaitUntil([&] { return WarningBox() == nullptr; }));
    }
    setenv("PATH", path.c_str(), 1);
    brenvo_test::NameMailProgram();
  }
}

TEST_F(MailTest, SeveralSendsRunAtOnceAndAnEmptyHandlerIsAllowed) {
  int done = 0, sent = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(SendMailAsync("Page", nullptr, nullptr, [&](bool ok) {
      ++done;
      sent += ok;
    }));
  }
  ASSERT_TRUE(SendMailAsync("Page", nullptr, nullptr));
  EXPECT_TRUE(brenvo_test::WaitUntil([&] { return done == 3; }));
  EXPECT_EQ(sent, 3);
}

}  // namespace
