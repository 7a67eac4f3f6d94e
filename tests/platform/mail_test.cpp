#include "platform/mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/wait.h"

namespace {

// Puts a fake "xdg-email" first on PATH. It writes its arguments, each ended by a NUL, to a
// record file and exits with $FAKE_MAIL_EXIT.
class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::getenv("HOME");
    bin_ = home_ + "/bin";
    record_ = home_ + "/argv";
    ASSERT_EQ(mkdir(bin_.c_str(), 0700), 0);
    std::string script = bin_ + "/xdg-email";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_MAIL_RECORD\"\n"
           "exit ${FAKE_MAIL_EXIT:-0}\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    old_path_ = std::getenv("PATH");
    setenv("PATH", (bin_ + ":" + old_path_).c_str(), 1);
    setenv("FAKE_MAIL_RECORD", record_.c_str(), 1);
    unsetenv("FAKE_MAIL_EXIT");
  }
  void TearDown() override {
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

  std::string home_, bin_, record_, old_path_;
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

TEST_F(MailTest, AClientErrorOrAMissingClientIsReportedOnEachSend) {
  setenv("FAKE_MAIL_EXIT", "3", 1);
  EXPECT_EQ(Send("Page", "text", nullptr), false);
  EXPECT_EQ(Send("Page", "text", nullptr), false);

  setenv("PATH", home_.c_str(), 1);  // a folder without any xdg-email
  EXPECT_EQ(Send("Page", "text", nullptr), false);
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
