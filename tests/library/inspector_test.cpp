// The Library inspector tool run on files from the Library writer: the tree it prints must be
// the tree the program builds, whatever the text encoding and protection of the file, and a
// failed load must print its result and error text and no tree.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/library_file.h"
#include "support/library_writer.h"
#include "support/tool_run.h"

namespace {

using brenvo_test::Bytes;

using brenvo_test::RunTool;
using brenvo_test::ToolRun;

// A Library with what the tree lines show: nesting, default and clashing names, escaped
// characters, a Section without a link, script addresses, frames texts whose addresses are
// counted as a Page-Tab view splits them, and a Cabinet without Drawers. {e} stands for a
// non-ASCII letter, written in each test's encoding.
const char kLibraryXml[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<LIBRARY>\r\n"
    " <BOOK name=\"Caf{e} &amp; Co\">\r\n"
    "  <CHAPTER name=\"News\">\r\n"
    "   <PAGE name=\"Front\"><LINK><PAGEURL>http://news.test/caf{e}</PAGEURL>"
    "<SCRIPT>javascript:go(1)</SCRIPT><FRAMES>http://a.test/\r\nhttp://b.test/</FRAMES>"
    "</LINK></PAGE>\r\n"
    "   <PAGE name=\"Front\"><LINK><PAGEURL>http://news.test/two</PAGEURL>"
    "<FRAMES>http://a.test/\r\n\r\nhttp://c.test/\r\n</FRAMES></LINK></PAGE>\r\n"
    "   <PAGE/>\r\n"
    "   <PAGE name=\"C:\\dir\"><LINK><PAGEURL>http://tab.test/</PAGEURL>"
    "<SCRIPT>a\tb</SCRIPT></LINK></PAGE>\r\n"
    "  </CHAPTER>\r\n"
    "  <CHAPTER/>\r\n"
    " </BOOK>\r\n"
    " <BOOK name=\"Empty\"/>\r\n"
    "</LIBRARY>\r\n";

const char kExpectedTree[] =
    "BOOK Caf\xC3\xA9 & Co\n"
    "  CHAPTER News\n"
    "    PAGE Front -> http://news.test/caf\xC3\xA9 [script javascript:go(1)] [frames 2]\n"
    "    PAGE Front(1) -> http://news.test/two [frames 3]\n"
    "    PAGE Section -> about:blank\n"
    "    PAGE C:\\\\dir -> http://tab.test/ [script a\\x09b]\n"
    "  CHAPTER Drawer\n"
    "BOOK Empty\n";

// Cancels every password question, as the inspector does without a right password.
class CancellingPrompts : public CQV_LibraryPrompts {
 public:
  bool AskPassword(const std::string&, std::string&, bool&) override { return false; }
  void ShowWrongPassword() override {}
  bool ConfirmCancel(const std::string&) override { return true; }
};

std::string WithLetter(const std::string& letter) {
  std::string text = kLibraryXml;
  for (std::size_t at; (at = text.find("{e}")) != std::string::npos;) {
    text.replace(at, 3, letter);
  }
  return text;
}

std::string Utf16LeWithMark(const std::string& utf8) {
  glong units = 0;
  gunichar2* wide = g_utf8_to_utf16(utf8.c_str(), -1, nullptr, &units, nullptr);
  std::string out = "\xFF\xFE";
  for (glong i = 0; i < units; ++i) {
    out += static_cast<char>(wide[i] & 0xFF);
    out += static_cast<char>(wide[i] >> 8);
  }
  g_free(wide);
  return out;
}

class InspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::getenv("HOME");
    SetRememberedLibraryPassword(std::nullopt);
  }

  std::string Write(const std::string& text, const brenvo_test::LibraryWriteOptions& options,
                    const std::string& name = "inspect.bvl") {
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(brenvo_test::WriteBytesToFile(path, brenvo_test::WriteLibraryBytes(text, options)));
    return path;
  }

  std::string dir_;
};

TEST_F(InspectorTest, TreeRoundTripsForEveryTextEncodingWithAndWithoutProtection) {
  struct Encoding {
    const char* name;
    std::string text;
  };
  const Encoding encodings[] = {
      {"8-bit Windows-1252", WithLetter("\xE9")},
      {"UTF-8", WithLetter("\xC3\xA9")},
      {"UTF-16LE", Utf16LeWithMark(WithLetter("\xC3\xA9"))},
  };
  for (const Encoding& encoding : encodings) {
    for (const bool isProtected : {false, true}) {
      SCOPED_TRACE(std::string(encoding.name) + (isProtected ? ", protected" : ", unprotected"));
      std::vector<std::string> arguments;
      if (isProtected) {
        arguments = {Write(encoding.text, brenvo_test::ProtectedBy("Open \xC3\x9Csame")),
                     "--password", "Open \xC3\x9Csame"};
      } else {
        arguments = {Write(encoding.text, {})};
      }
      const ToolRun run = RunTool("brenvo-libinspect", arguments);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, std::string("result 0\nerror\n") + kExpectedTree);
    }
  }
}

TEST_F(InspectorTest, WriterToolFilesGiveTheSameTree) {
  const std::string xml = dir_ + "/in.xml";
  const std::string text = WithLetter("\xC3\xA9");
  ASSERT_TRUE(brenvo_test::WriteBytesToFile(xml, Bytes(text.begin(), text.end())));
  const std::string locked = dir_ + "/locked.bvl";
  ASSERT_EQ(RunTool("brenvo-libwrite", {xml, locked, "--password", "k"}).status, 0);
  EXPECT_EQ(RunTool("brenvo-libinspect", {locked, "--password", "k"}).output,
            std::string("result 0\nerror\n") + kExpectedTree);
}

TEST_F(InspectorTest, FailedLoadsPrintResultAndErrorOnlyAndExitZero) {
  const std::string locked =
      Write(WithLetter("e"), brenvo_test::ProtectedBy("right"), "locked.bvl");
  Bytes corrupt = brenvo_test::WriteLibraryBytes(WithLetter("e"));
  corrupt[corrupt.size() / 2] ^= 0x01;
  const std::string badSum = dir_ + "/bad_sum.bvl";
  ASSERT_TRUE(brenvo_test::WriteBytesToFile(badSum, corrupt));

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int result;
  };
  const Case cases[] = {
      {"wrong password", {locked, "--password", "Right"}, kLibraryLoadCancelled},
      {"no password", {locked}, kLibraryLoadCancelled},
      {"sum trailer", {badSum}, kLibraryLoadBadChecksum},
      {"missing file", {dir_ + "/missing.bvl"}, kLibraryLoadReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool("brenvo-libinspect", c.arguments);
    EXPECT_EQ(run.status, 0);
    // The error text is the loader's own, on the second and last line.
    CancellingPrompts prompts;
    CQV_LibraryFile loader;
    EXPECT_EQ(loader.Load(c.arguments[0], nullptr, &prompts), c.result);
    EXPECT_FALSE(loader.ErrorText().empty());
    EXPECT_EQ(run.output,
              "result " + std::to_string(c.result) + "\nerror " + loader.ErrorText() + "\n");
  }
}

TEST_F(InspectorTest, LibrariesWithoutCabinetsPrintNoTree) {
  // An empty text, a root other than LIBRARY and a text that does not parse all load and give a
  // Library without Cabinets; the default Cabinet of a fresh desktop does not show through.
  for (const char* text : {"", "<CABINETS><BOOK name=\"x\"/></CABINETS>", "<LIBRARY><BOOK>"}) {
    SCOPED_TRACE(text);
    const ToolRun run = RunTool("brenvo-libinspect", {Write(text, {})});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "result 0\nerror\n");
  }
}

TEST_F(InspectorTest, HeaderOptionPrintsTheRecordBeforeTheTree) {
  const std::string text = WithLetter("e");
  const ToolRun run = RunTool("brenvo-libinspect", {Write(text, brenvo_test::ProtectedBy("pw")),
                                                    "--header", "--password", "pw"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.substr(0, run.output.find("values")),
            "result 0\nerror\nmagic Brenvo Library\nversion 1 0\n"
            "header_text_1 Brenvo test Library\nheader_text_2\nprotected 1\n");
  const std::string size = std::to_string(text.size());
  EXPECT_NE(run.output.find("\nuncompressed_size " + size + "\n"), std::string::npos);
  EXPECT_NE(run.output.find("\ntext_size " + size + "\nBOOK Cafe & Co\n"), std::string::npos)
      << run.output;
}

TEST_F(InspectorTest, UsageErrorsExitTwoWithoutOutput) {
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{}, {"a.bvl", "b.bvl"}, {"a.bvl", "--password"}}) {
    const ToolRun run = RunTool("brenvo-libinspect", arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
