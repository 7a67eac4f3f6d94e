#include "platform/mail.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/string_table.h"
#include "support/own_process.h"
#include "support/test_desktop.h"
#include "support/test_profile.h"
#include "support/wait.h"
#include "support/window_driver.h"

namespace {

using brenvo_test::DesktopLaunch;

// The mail program of the test desktop is its stand-in, which writes down the address it was
// asked to open.
class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    home_ = std::getenv("HOME");
    main_window_ = std::make_unique<Gtk::Window>();
    SetMainWindow(main_window_.get());
  }
  void TearDown() override {
    for (Gtk::Window* box = WarningBox(); box; box = WarningBox()) delete box;
    SetMainWindow(nullptr);
  }

  // Sends and waits for the outcome.
  std::optional<bool> Send(const char* subject, const char* note, const char* attachment) {
    std::optional<bool> outcome;
    EXPECT_TRUE(SendMailAsync(subject, note, attachment, [&](bool ok) { outcome = ok; }));
    // Never reported from inside the call itself.
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(brenvo_test::WaitUntil([&] { return outcome.has_value(); }))
        << "the outcome of the send never came";
    return outcome;
  }

  // The one address the mail program was asked to open, once it has been started.
  static std::string AskedAddress() {
    std::vector<DesktopLaunch> launches = brenvo_test::WaitForDesktopLaunches(1);
    EXPECT_EQ(launches.size(), 1u) << "the mail program was not started once";
    if (launches.size() != 1) return {};
    // What the mail program prints goes nowhere, not to this program's terminal or pipe.
    EXPECT_EQ(launches[0].output, "/dev/null");
    EXPECT_EQ(launches[0].errors, "/dev/null");
    EXPECT_EQ(launches[0].args.size(), 1u);
    return launches[0].args.empty() ? std::string() : launches[0].args[0];
  }

  // The shown box that says the mail could not be handed over, or null.
  static Gtk::Dialog* WarningBox() { return brenvo_test::ShownWindow<Gtk::Dialog>("Brenvo Warning"); }

  // The warning box shows text 44018, leaves every window usable, and OK closes it.
  void ExpectWarningBoxClosedWithOk() {
    Gtk::Dialog* box = WarningBox();
    ASSERT_NE(box, nullptr) << "no warning box";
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
    box->response(Gtk::RESPONSE_OK);
    EXPECT_TRUE(brenvo_test::WaitUntil([&] { return WarningBox() == nullptr; }));
  }

  std::string home_;
  std::unique_ptr<Gtk::Window> main_window_;
};

// The message reaches the mail program as one "mailto:" address in which every value is
// encoded: no title or note can end its field, add one (a recipient, an attachment), or change
// the address. A value that is null or empty leaves its field out.
TEST_F(MailTest, TheMessageReachesTheMailProgramAsOneEncodedAddress) {
  const std::string attachment = home_ + "/page.htm";
  std::ofstream(attachment) << "<p>x</p>";
  const std::string attach_field = "attach=file%3A%2F%2F" + brenvo_test::MailFieldOfPlainText(attachment);
  struct Case {
    const char* what;
    const char* subject;
    const char* note;
    const char* attachment;
    std::string address;
  } cases[] = {
      {"nothing", nullptr, nullptr, nullptr, "mailto:"},
      {"all empty", "", "", "", "mailto:"},
      {"an empty note", "Page", "", nullptr, "mailto:?subject=Page"},
      {"a title with line breaks, delimiters, escapes and other scripts",
       "A&to=x@evil.example #1 1+1=2 100%\r\nBcc: x@evil.example?&attach=/etc/passwd "
       "caf\xc3\xa9 \xe6\x97\xa5",
       nullptr, nullptr,
       "mailto:?subject=A%26to%3Dx%40evil.example%20%231%201%2B1%3D2%20100%25Bcc%3A%20x%40evil."
       "example%3F%26attach%3D%2Fetc%2Fpasswd%20caf%C3%A9%20%E6%97%A5"},
      {"a link as the note, its line breaks as mail writes them", "Page",
       "\nhttp://example.com/a b?x=1&y=%41#top\n", nullptr,
       "mailto:?subject=Page&body=%0D%0Ahttp%3A%2F%2Fexample.com%2Fa%20b%3Fx%3D1%26y%3D%2541%23top"
       "%0D%0A"},
      {"each kind of line break in the note", nullptr, "one\r\ntwo\rthree\n\nfour", nullptr,
       "mailto:?body=one%0D%0Atwo%0D%0Athree%0D%0A%0D%0Afour"},
      {"an attachment", "Page", nullptr, attachment.c_str(),
       "mailto:?subject=Page&" + attach_field},
      {"all three", "Page", "text", attachment.c_str(),
       "mailto:?subject=Page&body=text&" + attach_field},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(c.subject, c.note, c.attachment), true);
    EXPECT_EQ(AskedAddress(), c.address);
    EXPECT_EQ(WarningBox(), nullptr);
  }
}

// An attachment whose name holds characters that addresses reserve arrives as the file: address
// of that very file.
TEST_F(MailTest, AnAttachmentWithReservedCharactersIsNamedExactly) {
  const std::string attachment = home_ + "/page copy&attach=x #1 100% caf\xc3\xa9?.htm";
  std::ofstream(attachment) << "<p>x</p>";
  ASSERT_EQ(Send(nullptr, nullptr, attachment.c_str()), true);
  const std::string address = AskedAddress();
  const std::string prefix = "mailto:?attach=";
  ASSERT_EQ(address.compare(0, prefix.size(), prefix), 0) << address;
  const std::string value = address.substr(prefix.size());
  // One field whose value holds nothing but unreserved characters and escapes.
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '%') {
      ASSERT_TRUE(i + 2 < value.size() && g_ascii_isxdigit(value[i + 1]) &&
                  g_ascii_isxdigit(value[i + 2]))
          << value;
      i += 2;
    } else {
      EXPECT_TRUE(g_ascii_isalnum(c) || std::string("-._~").find(c) != std::string::npos)
          << "'" << c << "' in " << value;
    }
  }
  const std::string uri = brenvo_test::MailField(address, "attach");
  EXPECT_EQ(uri.compare(0, 8, "file:///"), 0) << uri;
  EXPECT_EQ(brenvo_test::LocalPathOfArgument(uri), attachment) << uri;
}

// On a desktop where nothing handles "mailto:" addresses, every send is reported by a warning
// box that the main window owns and that leaves every window usable. Nothing is started.
TEST_F(MailTest, WithoutAMailProgramEverySendShowsTheWarningBoxWithoutBlockingTheWindows) {
  if (brenvo_test::OwnProcessPart().empty()) {
    // GIO reads the desktop's programs once per process: the test desktop without its stand-in
    // gets a process of its own.
    brenvo_test::DesktopWithoutStandIn without_stand_in;
    brenvo_test::RunPartInItsOwnProcess("no mail program");
    return;
  }
  for (int send = 0; send < 2; ++send) {
    SCOPED_TRACE("send " + std::to_string(send));
    EXPECT_EQ(Send("Page", "text", nullptr), false);
    ExpectWarningBoxClosedWithOk();
  }
  EXPECT_TRUE(brenvo_test::TakeDesktopLaunches().empty());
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
  const std::vector<DesktopLaunch> launches = brenvo_test::WaitForDesktopLaunches(4);
  ASSERT_EQ(launches.size(), 4u);
  for (const DesktopLaunch& launch : launches) {
    EXPECT_EQ(launch.args, std::vector<std::string>{"mailto:?subject=Page"});
  }
}

}  // namespace
