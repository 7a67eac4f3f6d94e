/*
 * Tests for the Library loader CQV_LibraryFile and for CQV_ProgressFile, the reader beneath it.
 * Each test builds a file with the test writer, often with one field changed, and writes it under
 * $HOME. It then loads the file and checks the result code, error text, text and header fields.
 * ScriptedPrompts stands in for the password and cancel dialogs and records every question, and
 * RecordingSink records progress. SetUp and TearDown clear the global remembered password, so a
 * "use next time" answer in one test cannot open files in another. The last tests run the writer
 * and inspector tools and the program's real dialogs.
 */
#include "library/library_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/password_dialog.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "recording_sink.h"
#include "support/key_events.h"
#include "support/library_writer.h"
#include "support/test_profile.h"
#include "support/tool_run.h"
#include "support/wait.h"

namespace {

using brenvo_test::FindDialog;

using brenvo_test::Bytes;
using brenvo_test::LibraryImage;
using brenvo_test::LibraryWriteOptions;
using brenvo_test::MakeLibraryImage;
using brenvo_test::ProtectedBy;
using brenvo_test::WriteLibraryBytes;

// What the loader reports for every damaged file.
constexpr const char* kCorruptedText = "Library File is corrupted and unusable";

// A small Library text with an XML declaration and a CRLF. It is the text most cases load, and the
// input for the tool tests.
const std::string kXml =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<LIBRARY><BOOK name=\"Work\"><CHAPTER "
    "name=\"Daily\"><PAGE name=\"News\"><LINK><PAGEURL>https://example.org/</PAGEURL></LINK>"
    "</PAGE></CHAPTER></BOOK></LIBRARY>";

// Answers the questions of a load from a script: each password question takes the next answer
// (nullopt = Cancel); the cancel question answers `confirmCancel`.
class ScriptedPrompts : public CQV_LibraryPrompts {
 public:
  // An empty script answers Cancel to every password question.
  explicit ScriptedPrompts(std::deque<std::optional<std::string>> answers = {})
      : answers_(std::move(answers)) {}

  // Records the file name, the pre-filled password and the flag before answering. This lets tests
  // check what the dialog opened with.
  bool AskPassword(const std::string& fileName, std::string& password, bool& useNextTime) override {
    asked.push_back(fileName);
    openedWith.push_back(password);
    openedWithUseNextTime.push_back(useNextTime);
    // A nullopt answer is consumed, so the next question takes the following answer. Once the
    // script runs out, every further question is cancelled, so a load that asks too often still
    // ends.
    if (answers_.empty() || !answers_.front()) {
      if (!answers_.empty()) answers_.pop_front();
      return false;
    }
    password = *answers_.front();
    answers_.pop_front();
    // The "use next time" flag is only set on an OK answer, never on a Cancel.
    useNextTime = answerUseNextTime;
    return true;
  }
  void ShowWrongPassword() override { ++wrongNotices; }
  bool ConfirmCancel(const std::string& prompt) override {
    cancelPrompts.push_back(prompt);
    return confirmCancel;
  }
  // Counts only the calls that turn busy on.
  void SetBusy(bool busy) override { busyCalls += busy ? 1 : 0; }

  std::vector<std::string> asked;
  std::vector<std::string> openedWith;
  std::vector<bool> openedWithUseNextTime;
  std::vector<std::string> cancelPrompts;
  int wrongNotices = 0;
  int busyCalls = 0;
  bool confirmCancel = true;
  bool answerUseNextTime = false;

 private:
  std::deque<std::optional<std::string>> answers_;
};

// The trailer is the 32-bit sum of all payload bytes, wrapping modulo 2^32, stored low byte first.
// For example, payload {1, 2, 3} gives 06 00 00 00.
Bytes WithTrailer(Bytes payload) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : payload) sum += b;
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
  return payload;
}

// Serialises without the trailer, keeps the first `length` bytes and adds a correct trailer.
Bytes CutPayload(LibraryImage image, std::size_t length) {
  // The writer's trailer is left out, so the cut payload gets a correct sum of its own. Any
  // failure then comes from the cut, not from the checksum.
  image.withTrailer = false;
  Bytes payload = image.Serialize();
  payload.resize(length);
  return WithTrailer(payload);
}

class LibraryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HOME must name a writable directory, because every file is written there.
    dir_ = std::getenv("HOME");
    SetRememberedLibraryPassword(std::nullopt);
  }
  void TearDown() override {
    SetRememberedLibraryPassword(std::nullopt);
  }

  std::string Write(const Bytes& bytes, const std::string& name = "test.bvl") {
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(brenvo_test::WriteBytesToFile(path, bytes));
    return path;
  }

  int Load(CQV_LibraryFile& library, const Bytes& bytes, CQV_LibraryPrompts& prompts,
           CQV_ProgressSink* sink = nullptr) {
    // Every call writes to the same test.bvl, overwriting the previous file.
    return library.Load(Write(bytes), sink, &prompts);
  }

  std::string dir_;
};

// The system's text for an error code as the loader shows it: without its final full stop.
std::string SystemText(int code) {
  // The error code is passed as unsigned, the type GetSystemErrorText takes.
  std::string text = GetSystemErrorText(static_cast<unsigned>(code));
  EXPECT_FALSE(text.empty());
  // Only one final full stop is removed, matching the loader's error text.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string Text(const CQV_LibraryFile& library) { return std::string(library.TextView()); }

TEST_F(LibraryFileTest, RoundTripsWhatTheWriterMakes) {
  // A UTF-16LE byte-order mark followed by each ASCII character and a zero byte.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<LIBRARY></LIBRARY>")) {
    utf16 += c;
    utf16 += '\0';
  }
  // A fixed seed gives the same 40000 letters on every run.
  std::mt19937 random(3);
  std::string big;
  for (int i = 0; i < 40000; ++i) big += static_cast<char>('a' + random() % 26);

  struct Case {
    const char* name;
    std::string text;
    LibraryWriteOptions options;
    std::size_t junk;
  };
  LibraryWriteOptions literal;
  literal.mode = brenvo_test::LzssMode::kLiteralsOnly;
  LibraryWriteOptions noEnd;
  noEnd.withEnd = false;
  LibraryWriteOptions filler;
  filler.randomCheckFiller = true;
  filler.headerText1 = std::string(5000, 'h');  // a header text far longer than any buffer
  filler.headerText2 = "second";
  const Case cases[] = {
      {"unprotected XML", kXml, {}, 0},
      {"empty text", "", {}, 0},
      {"UTF-16 text with its byte-order mark", utf16, {}, 0},
      {"literals only", kXml, literal, 0},
      {"stream without end item", kXml, noEnd, 0},
      {"random check filler and long header texts", kXml, filler, 0},
      {"junk between stored bytes and trailer", kXml, {}, 333},
      {"larger text", big, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryImage image = MakeLibraryImage(c.text, c.options);
    // The values and header block are set away from the writer's defaults, so the checks show the
    // loader passes them through unchanged.
    image.values[0] = 7;
    image.values[2] = 0xFFFFFFFF;
    image.headerBlock[5] = 0x42;
    // Junk bytes are placed between the stored bytes and the trailer. The loader must ignore them
    // while the sum still covers them.
    image.junk.assign(c.junk, 0x99);
    ScriptedPrompts prompts;
    CQV_LibraryFile library;
    ASSERT_EQ(Load(library, image.Serialize(), prompts), kLibraryLoadOk) << library.ErrorText();
    EXPECT_EQ(Text(library), c.text);
    EXPECT_TRUE(library.HasText());
    EXPECT_NE(library.GetText(), nullptr);
    EXPECT_EQ(library.GetTextSize(), c.text.size());
    EXPECT_EQ(library.ErrorText(), "");
    EXPECT_EQ(library.headerText1, c.options.headerText1);
    EXPECT_EQ(library.headerText2, c.options.headerText2);
    EXPECT_EQ(library.versionMajor, 1);
    EXPECT_EQ(library.versionMinor, 0);
    EXPECT_EQ(library.values[0], 7u);
    EXPECT_EQ(library.values[2], 0xFFFFFFFFu);
    EXPECT_EQ(library.headerBlock[5], 0x42);
    EXPECT_TRUE(prompts.asked.empty()) << "an unprotected Library asks for no password";
  }
}

TEST_F(LibraryFileTest, SumCheckCoversEveryPayloadByteWhereverTheTrailerFalls) {
  // Total lengths that are a multiple of 1024 and that leave the trailer across a 1024-byte
  // boundary load; any change of one payload byte or of the trailer does not.
  for (std::size_t total : {2048u, 2050u, 3073u}) {
    SCOPED_TRACE(total);
    LibraryImage image = MakeLibraryImage(kXml);
    std::size_t base = image.Serialize().size();
    ASSERT_LT(base, total);
    // The junk pads the file to exactly the chosen total.
    image.junk.assign(total - base, 0xAB);
    Bytes bytes = image.Serialize();
    ASSERT_EQ(bytes.size(), total);
    ScriptedPrompts prompts;
    CQV_LibraryFile good;
    EXPECT_EQ(Load(good, bytes, prompts), kLibraryLoadOk);

    Bytes changedPayload = bytes;
    // total - 5 is the last payload byte, just before the trailer.
    changedPayload[total - 5] ^= 0x01;
    Bytes changedTrailer = bytes;
    // Flips the top bit of the trailer's last byte.
    changedTrailer[total - 1] ^= 0x80;
    for (const Bytes& bad : {changedPayload, changedTrailer}) {
      CQV_LibraryFile library;
      EXPECT_EQ(Load(library, bad, prompts), kLibraryLoadBadChecksum);
      EXPECT_EQ(library.ErrorText(), kCorruptedText);
    }
  }
}

struct FailureCase {
  const char* name;
  Bytes bytes;
  int result;
  std::string error;
};

TEST_F(LibraryFileTest, EveryBrokenFieldGivesItsResultAndText) {
  const std::string corrupted = kCorruptedText;
  const LibraryImage good = MakeLibraryImage(kXml);
  auto changed = [&](auto change) {
    LibraryImage image = good;
    change(image);
    return image.Serialize();
  };
  // Offsets with the writer's header texts: the size fields follow the header block.
  const std::size_t sizesAt = good.Serialize().size() - 4 - good.stored.size() - 8;

  // Files of 0 to 3 bytes cannot hold a trailer and fail the sum check (-2). Four zero bytes pass
  // it, since 0 is the sum of no bytes, and then fail at the header (-5). Every damaged file gives
  // the same corruption text.
  std::vector<FailureCase> cases = {
      {"empty file", {}, -2, corrupted},
      {"one byte", {0x00}, -2, corrupted},
      {"three bytes", {0x01, 0x00, 0x00}, -2, corrupted},
      {"four zero bytes: a correct sum of nothing", {0, 0, 0, 0}, -5, corrupted},
      {"sum off by one", changed([](LibraryImage& i) { i.trailerDelta = 1; }), -2, corrupted},
      {"magic in other case", changed([](LibraryImage& i) { i.magic = "brenvo library"; }), -5,
       corrupted},
      {"block length 127", changed([](LibraryImage& i) { i.blockLength = 127; }), -5, corrupted},
      {"block length 129", changed([](LibraryImage& i) { i.blockLength = 129; }), -5, corrupted},
      {"header cut inside the block", CutPayload(good, sizesAt - 20), -5, corrupted},
      {"file ends inside the size fields", CutPayload(good, sizesAt + 6), -4, corrupted},
      {"stored size beyond the bytes present", changed([](LibraryImage& i) { i.storedSize += 1; }),
       -4, corrupted},
      {"stored size far beyond the file",
       changed([](LibraryImage& i) { i.storedSize = 0xFFFFFFF0u; }), -4, corrupted},
      {"stored size below the check block", changed([](LibraryImage& i) {
         // 127 stored bytes is one short of the 128-byte check block, so decryption cannot even
         // start (-7).
         i.stored.resize(127);
         i.storedSize = 127;
         i.uncompressedSize = 0;
       }),
       -7, corrupted},
      {"uncompressed size one more", changed([](LibraryImage& i) { i.uncompressedSize += 1; }), -7,
       corrupted},
      {"uncompressed size one less", changed([](LibraryImage& i) { i.uncompressedSize -= 1; }), -7,
       corrupted},
      {"uncompressed size no stream can reach",
       changed([](LibraryImage& i) { i.uncompressedSize = 0xFFFFFFFFu; }), -7, corrupted},
      {"wrong check text",
       [] {
         LibraryWriteOptions options;
         // The writer uses a different check text, so the check block does not match after
         // decryption (-7).
         options.checkText = "Another Library Check Text";
         return WriteLibraryBytes(kXml, options);
       }(),
       -7, corrupted},
      {"encrypted with another password",
       [] {
         LibraryImage image = MakeLibraryImage(kXml, ProtectedBy("secret"));
         // The file is encrypted with a password but marked unprotected. The loader decrypts with
         // the default password, and the check fails (-7) without asking anything.
         image.protectedFlag = 0;
         return image.Serialize();
       }(),
       -7, corrupted},
  };
  // Version texts that do not read as 1 and 0. Load reports all of them as -5, including "1 1" and
  // "2 0", which ReadHeader reports as -3.
  for (const char* version : {"1 1", "2 0", "0 0", "1", "x", "", "1,0", "10", "4294967297 0"}) {
    cases.push_back(
        {version, changed([&](LibraryImage& i) { i.version = version; }), -5, corrupted});
  }
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompts prompts;
    CQV_LibraryFile library;
    EXPECT_EQ(Load(library, c.bytes, prompts), c.result);
    EXPECT_EQ(library.ErrorText(), c.error);
    EXPECT_FALSE(library.HasText());
    EXPECT_EQ(library.GetText(), nullptr);
    EXPECT_EQ(library.GetTextSize(), 0u);
    // Every failure is found before any password question.
    EXPECT_TRUE(prompts.asked.empty());
  }
}

TEST_F(LibraryFileTest, VersionTextIsReadAsTwoIntegers) {
  // What "%d %d" accepts as 1 and 0 loads.
  for (const char* version : {"1 0", "1-0", "+1 0", "01 00", "1 0 later", "1\t0", " 1\n0"}) {
    SCOPED_TRACE(version);
    LibraryImage image = MakeLibraryImage(kXml);
    image.version = version;
    ScriptedPrompts prompts;
    CQV_LibraryFile library;
    EXPECT_EQ(Load(library, image.Serialize(), prompts), kLibraryLoadOk);
  }
}

TEST_F(LibraryFileTest, ReadHeaderTellsTheHeaderFailuresApart) {
  const struct {
    const char* name;
    void (*change)(LibraryImage&);
    int result;
  } cases[] = {
      {"valid", [](LibraryImage&) {}, 0},
      {"magic", [](LibraryImage& i) { i.magic = "Brenvo Librar"; }, -1},
      {"version numbers", [](LibraryImage& i) { i.version = "1 2"; }, -3},
      {"version text", [](LibraryImage& i) { i.version = "one zero"; }, -5},
      {"block length", [](LibraryImage& i) { i.blockLength = 0; }, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryImage image = MakeLibraryImage(kXml);
    c.change(image);
    CQV_ProgressFile file;
    ASSERT_TRUE(file.OpenBytes(image.Serialize()));
    CQV_LibraryFile library;
    // ReadHeader gives finer results than Load: -1 for the magic, -3 for a version that parses but
    // is not 1 0, and -5 for an unreadable version or a bad block length.
    EXPECT_EQ(library.ReadHeader(file), c.result);
  }
  CQV_ProgressFile closed;
  CQV_LibraryFile library;
  // A file that was never opened gives -4.
  EXPECT_EQ(library.ReadHeader(closed), -4);
}

TEST_F(LibraryFileTest, FilesThatCannotBeReadGiveTheSystemText) {
  ScriptedPrompts prompts;
  {
    CQV_LibraryFile library;
    EXPECT_EQ(library.Load(dir_ + "/missing.bvl", nullptr, &prompts), kLibraryLoadReadFailed);
    // A missing file reports the ENOENT text, without its full stop.
    EXPECT_EQ(library.ErrorText(), SystemText(ENOENT));
  }
  {
    CQV_LibraryFile library;
    // Loading a directory is refused with the EISDIR text.
    EXPECT_EQ(library.Load(dir_, nullptr, &prompts), kLibraryLoadReadFailed);
    EXPECT_EQ(library.ErrorText(), SystemText(EISDIR));
  }
  {
    // A named pipe is no Library: refused at once instead of waiting for a writer.
    std::string path = dir_ + "/pipe.bvl";
    // Creates a named pipe at the path, so the load meets a FIFO instead of a regular file.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    CQV_LibraryFile library;
    EXPECT_EQ(library.Load(path, nullptr, &prompts), kLibraryLoadReadFailed);
    EXPECT_EQ(library.ErrorText(), SystemText(EINVAL));
  }
  {
    // A sparse file just over the size limit is refused before it is read.
    std::string path = dir_ + "/huge.bvl";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate makes the file one byte over kLibraryMaxFileSize without writing data, so the size
    // check alone must refuse it.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kLibraryMaxFileSize + 1)), 0);
    ::close(fd);
    CQV_LibraryFile library;
    EXPECT_EQ(library.Load(path, nullptr, &prompts), kLibraryLoadReadFailed);
    EXPECT_EQ(library.ErrorText(), SystemText(EFBIG));
  }
}

TEST_F(LibraryFileTest, ProgressFileHidesTheTrailerFromReadsAndLength) {
  CQV_ProgressFile file;
  // The trailer is on by default: of these ten bytes the last four are the trailer, so the length
  // is 6.
  ASSERT_TRUE(file.OpenBytes({'a', 'b', 0, 'c', 'd', 'e', 1, 2, 3, 4}));
  EXPECT_EQ(file.GetLength(), 6u);
  // ReadHeaderString reads up to a zero byte and moves past it.
  EXPECT_EQ(ReadHeaderString(file), "ab");
  // A text that runs into the trailer ends where the payload ends.
  EXPECT_EQ(ReadHeaderString(file), "cde");
  EXPECT_EQ(ReadHeaderString(file), "");

  file.Seek(4);
  std::uint8_t buffer[8] = {};
  // From position 4 only 'd' and 'e' are payload, so Read counts 2 bytes.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u);
  // The trailer bytes still reach the buffer; they are only not counted.
  EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{'d', 'e', 1, 2, 3, 4}));
  EXPECT_EQ(file.Read(buffer, 1), 0u);

  // With the trailer off, all ten bytes count. From position 8, two bytes remain.
  file.SetTrailer(false);
  EXPECT_EQ(file.GetLength(), 10u);
  file.Seek(8);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u);

  CQV_ProgressFile tiny;
  ASSERT_TRUE(tiny.OpenBytes({1, 2, 3}));
  EXPECT_EQ(tiny.GetLength(), 3u);
  // Three bytes cannot hold a four-byte trailer. The whole file counts as payload, and the
  // checksum fails.
  EXPECT_FALSE(tiny.VerifyChecksum());
}

TEST_F(LibraryFileTest, PasswordLoopAsksUntilRightOrCancelled) {
  const Bytes file = WriteLibraryBytes(kXml, ProtectedBy("Good Pass"));
  const struct {
    const char* name;
    std::deque<std::optional<std::string>> answers;
    int result;
    int wrongNotices;
    std::size_t questions;
  } cases[] = {
      {"right at once", {"Good Pass"}, 0, 0, 1},
      {"wrong, then right", {"bad", "good pass", "Good Pass"}, 0, 2, 3},
      {"cancelled at once", {std::nullopt}, -6, 0, 1},
      {"wrong, then cancelled", {"bad", std::nullopt}, -6, 1, 2},
      {"the default password is no answer", {kLibraryDefaultPassword, std::nullopt}, -6, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lowercase "good pass" shows that case matters. "wrong, then right" gets three questions
    // and two notices, one after each wrong answer.
    ScriptedPrompts prompts(c.answers);
    CQV_LibraryFile library;
    EXPECT_EQ(library.Load(Write(file, "Private Links.bvl"), nullptr, &prompts), c.result);
    EXPECT_EQ(prompts.wrongNotices, c.wrongNotices);
    ASSERT_EQ(prompts.asked.size(), c.questions);
    // The question names the file by its base name, not by the full path under HOME.
    EXPECT_EQ(prompts.asked[0], "Private Links.bvl");
    if (c.result == 0) {
      EXPECT_EQ(Text(library), kXml);
      EXPECT_EQ(library.password, "Good Pass");
      EXPECT_EQ(library.ErrorText(), "");
    } else {
      EXPECT_EQ(library.ErrorText(), "Password entering cancelled");
      EXPECT_FALSE(library.HasText());
      // A cancelled load leaves the password empty.
      EXPECT_EQ(library.password, "");
    }
    // The dialog opens again with what was typed last.
    for (std::size_t i = 1; i < prompts.openedWith.size(); ++i) {
      // Question i opens with answer i-1, whether that answer was right or wrong.
      EXPECT_EQ(prompts.openedWith[i], *c.answers[i - 1]);
    }
  }
}

TEST_F(LibraryFileTest, PasswordsAreHashedAsTheirCodePageBytes) {
  // "Kennwort Größe" has Windows-1252 bytes; a password outside that code page is hashed as
  // UTF-8. Both open what the writer made with the same text.
  for (const std::string password : {"Kennwort Gr\xC3\xB6\xC3\x9F"
                                     "e",
                                     "\xE5\xAF\x86\xE7\xA0\x81"}) {
    SCOPED_TRACE(password);
    ScriptedPrompts prompts({password});
    CQV_LibraryFile library;
    EXPECT_EQ(Load(library, WriteLibraryBytes(kXml, ProtectedBy(password)), prompts),
              kLibraryLoadOk);
    EXPECT_EQ(prompts.wrongNotices, 0);
  }
  // The Windows-1252 form really is what is hashed: a file keyed with the UTF-8 bytes C3 A9 of
  // "\u00e9" does not open with "\u00e9" (hashed as E9). The writer keys with those bytes when
  // given "\u00c3\u00a9", whose code-page bytes they are.
  LibraryImage image = MakeLibraryImage(kXml, ProtectedBy("\xC3\x83\xC2\xA9"));
  // "\xC3\xA9" is hashed as the single code-page byte E9, which does not match the key built from
  // C3 A9. The second answer, a cancel, ends the load.
  ScriptedPrompts prompts({"\xC3\xA9", std::nullopt});
  CQV_LibraryFile library;
  EXPECT_EQ(Load(library, image.Serialize(), prompts), kLibraryLoadCancelled);
  EXPECT_EQ(prompts.wrongNotices, 1);
}

TEST_F(LibraryFileTest, PresetPasswordAndPasswordMemory) {
  const Bytes file = WriteLibraryBytes(kXml, ProtectedBy("mine"));
  {
    // A record that already holds the right password asks nothing.
    ScriptedPrompts prompts;
    CQV_LibraryFile library;
    // A preset password is tried before any question is asked.
    library.password = "mine";
    EXPECT_EQ(Load(library, file, prompts), kLibraryLoadOk);
    EXPECT_TRUE(prompts.asked.empty());
  }
  {
    // A wrong preset password is told and then asked for.
    ScriptedPrompts prompts({"mine"});
    CQV_LibraryFile library;
    // A wrong preset costs one wrong-password notice, then the dialog asks.
    library.password = "yours";
    EXPECT_EQ(Load(library, file, prompts), kLibraryLoadOk);
    EXPECT_EQ(prompts.wrongNotices, 1);
    EXPECT_EQ(prompts.asked.size(), 1u);
  }
  // Without "use next time" nothing is remembered.
  EXPECT_EQ(RememberedLibraryPassword(), std::nullopt);
  {
    ScriptedPrompts prompts({"mine"});
    prompts.answerUseNextTime = true;
    CQV_LibraryFile library;
    EXPECT_EQ(Load(library, file, prompts), kLibraryLoadOk);
    // With nothing remembered, the first dialog opens empty, with "use next time" off.
    EXPECT_EQ(prompts.openedWith[0], "");
    EXPECT_FALSE(prompts.openedWithUseNextTime[0]);
  }
  // An OK answer with "use next time" stores the password globally.
  EXPECT_EQ(RememberedLibraryPassword(), "mine");
  {
    // The next dialog opens with the remembered password; a cancel changes nothing.
    ScriptedPrompts prompts({std::nullopt});
    CQV_LibraryFile library;
    EXPECT_EQ(Load(library, file, prompts), kLibraryLoadCancelled);
    // The remembered password pre-fills the dialog, with its flag on, even when the load is then
    // cancelled.
    EXPECT_EQ(prompts.openedWith[0], "mine");
    EXPECT_TRUE(prompts.openedWithUseNextTime[0]);
  }
  EXPECT_EQ(RememberedLibraryPassword(), "mine");
}

TEST_F(LibraryFileTest, ImpossibleSizesAreRefusedBeforeAnyQuestion) {
  // A protected file whose sizes cannot be right fails at once, without asking for a password
  // that could not help, and without allocating for the stated text size.
  const struct {
    const char* name;
    void (*change)(LibraryImage&);
  } cases[] = {
      {"stored bytes shorter than the check block",
       [](LibraryImage& i) {
         i.stored.resize(100);
         i.storedSize = 100;
       }},
      {"text size beyond what the stream can give",
       [](LibraryImage& i) { i.uncompressedSize = 0xFFFFFFFFu; }},
      {"text size just beyond the bound",
       [](LibraryImage& i) { i.uncompressedSize = 10 * (i.storedSize - 128) + 18; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryImage image = MakeLibraryImage(kXml, ProtectedBy("pw"));
    c.change(image);
    ScriptedPrompts prompts({"pw"});
    CQV_LibraryFile library;
    EXPECT_EQ(Load(library, image.Serialize(), prompts), kLibraryLoadBadContent);
    EXPECT_EQ(library.ErrorText(), kCorruptedText);
    // Refused before any password question.
    EXPECT_TRUE(prompts.asked.empty());
  }
}

TEST_F(LibraryFileTest, DefaultPasswordComesFromTheSetting) {
  const std::string custom = "Our own scrambling text";
  // REG_SZ data includes its terminating zero, hence size + 1.
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, kLibraryOptionsKey, kLibraryDefaultPasswordValue,
                            REG_SZ, custom.c_str(), static_cast<std::uint32_t>(custom.size() + 1)));
  EXPECT_EQ(LibraryDefaultPassword(), custom);

  // The writer's unprotected files use the built-in text, which no longer opens them.
  ScriptedPrompts prompts;
  CQV_LibraryFile builtIn;
  // Unprotected files from the writer are keyed with the built-in text, so under the custom
  // setting their check block fails (-7).
  EXPECT_EQ(Load(builtIn, WriteLibraryBytes(kXml), prompts), kLibraryLoadBadContent);
  LibraryImage image = MakeLibraryImage(kXml, ProtectedBy(custom));
  // Marked unprotected but keyed with the custom text, this file opens through the setting without
  // a question.
  image.protectedFlag = 0;
  CQV_LibraryFile fromSetting;
  EXPECT_EQ(Load(fromSetting, image.Serialize(), prompts), kLibraryLoadOk);
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(LibraryFileTest, DefaultPasswordWithoutTheSettingIsTheBuiltInText) {
  EXPECT_EQ(LibraryDefaultPassword(), kLibraryDefaultPassword);
}

TEST_F(LibraryFileTest, ProgressReachesTheSink) {
  std::mt19937 random(11);
  std::string text;
  // 300000 random bytes make a file that spans hundreds of kilobytes.
  for (int i = 0; i < 300000; ++i) text += static_cast<char>(random());
  Bytes file = WriteLibraryBytes(text);
  ScriptedPrompts prompts;
  RecordingSink sink;
  CQV_LibraryFile library;
  ASSERT_EQ(Load(library, file, prompts, &sink), kLibraryLoadOk);
  ASSERT_FALSE(sink.ranges.empty());
  EXPECT_EQ(sink.low, 0);
  // The range is the payload in whole kilobytes, excluding the trailer. For example, a 307204-byte
  // file gives (307204 - 4) / 1024 = 300.
  EXPECT_EQ(sink.ranges.front(), static_cast<int>((file.size() - 4) / 1024));
  ASSERT_FALSE(sink.positions.empty());
  EXPECT_EQ(sink.positions.front(), 0);
  // The first count is right-aligned to five characters, as "    0".
  const std::string firstLine =
      "    0 KBytes of " + std::to_string((file.size() - 4) / 1024) + " KBytes read";
  ASSERT_GE(sink.details.size(), 2u);
  EXPECT_EQ(sink.details.front(), firstLine);
  EXPECT_EQ(sink.details.back(), "") << "closing empties the detail line";

  // A file under 1 KB gets the range 100.
  RecordingSink small;
  CQV_LibraryFile tiny;
  ASSERT_EQ(Load(tiny, WriteLibraryBytes(""), prompts, &small), kLibraryLoadOk);
  // A file under 1 KB would give a range of 0 whole kilobytes. The range 100 is used instead.
  EXPECT_EQ(small.ranges.front(), 100);
}

TEST_F(LibraryFileTest, CancelThroughTheSinkAsksAndStopsOnYes) {
  const Bytes file = WriteLibraryBytes(kXml);
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    ScriptedPrompts prompts;
    prompts.confirmCancel = yes;
    RecordingSink sink;
    // The sink asks to cancel at its third poll. The loader must then ask for confirmation once.
    sink.cancel_at_poll = 3;
    CQV_LibraryFile library;
    int result = Load(library, file, prompts, &sink);
    ASSERT_EQ(prompts.cancelPrompts.size(), 1u);
    EXPECT_EQ(prompts.cancelPrompts[0], "Stop loading?");
    EXPECT_EQ(sink.cancel_resets, 1) << "the request is cleared when it is seen";
    if (yes) {
      // A confirmed stop is reported as a read failure with the ECANCELED text, and no text is
      // kept.
      EXPECT_EQ(result, kLibraryLoadReadFailed);
      EXPECT_EQ(library.ErrorText(), SystemText(ECANCELED));
      EXPECT_FALSE(library.HasText());
    } else {
      // Declining the stop lets the load finish normally.
      EXPECT_EQ(result, kLibraryLoadOk);
      EXPECT_EQ(Text(library), kXml);
    }
  }
}

TEST_F(LibraryFileTest, DecryptLibraryBlockChecksTheBlockAndSkipsIt) {
  const Bytes lzss = {1, 2, 3, 4, 5};
  Bytes stored = brenvo_test::EncryptStored(lzss, ProtectedBy("k"));
  // Filled with 0xEE, so any byte the call did not write can be detected.
  Bytes out(stored.size(), 0xEE);
  std::size_t length = stored.size();
  // Returns 0 on success and sets length to N - 128, the size without the check block.
  EXPECT_EQ(DecryptLibraryBlock(stored.data(), out.data(), length, "k"), 0u);
  EXPECT_EQ(length, lzss.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), lzss);
  EXPECT_EQ(out[5], 0xEE) << "nothing beyond N - 128 bytes is written";

  length = stored.size();
  // A wrong key, even one differing only in case, gives nonzero and sets length to 0.
  EXPECT_NE(DecryptLibraryBlock(stored.data(), out.data(), length, "K"), 0u);
  EXPECT_EQ(length, 0u);
  // A length below the 128-byte check block fails the same way.
  length = 127;
  EXPECT_NE(DecryptLibraryBlock(stored.data(), out.data(), length, "k"), 0u);
  EXPECT_EQ(length, 0u);
}

using brenvo_test::RunTool;
using brenvo_test::ToolRun;

TEST_F(LibraryFileTest, WriterAndInspectorToolsAgreeWithTheLoader) {
  std::string xml = dir_ + "/in.xml";
  ASSERT_TRUE(brenvo_test::WriteBytesToFile(xml, Bytes(kXml.begin(), kXml.end())));
  const std::string size = std::to_string(kXml.size());
  const std::string plain = dir_ + "/plain.bvl", locked = dir_ + "/locked.bvl";
  // Without --password, the writer tool makes an unprotected file.
  ASSERT_EQ(RunTool("brenvo-libwrite", {xml, plain}).status, 0);
  ASSERT_EQ(RunTool("brenvo-libwrite", {xml, locked, "--password", "Open Sesame"}).status, 0);

  ToolRun run = RunTool("brenvo-libinspect", {plain, "--header"});
  EXPECT_EQ(run.status, 0);
  // The output starts with the result and error lines, followed by the header record.
  EXPECT_EQ(run.output.substr(0, run.output.find("header_text_1")),
            "result 0\nerror\nmagic Brenvo Library\nversion 1 0\n");
  EXPECT_NE(run.output.find("\nprotected 0\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\ntext_size " + size + "\n"), std::string::npos) << run.output;

  run = RunTool("brenvo-libinspect", {locked, "--password", "Open Sesame", "--header"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\nprotected 1\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\ntext_size " + size + "\n"), std::string::npos) << run.output;

  // A wrong or missing password ends as a cancelled password entry.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{locked, "--password", "open sesame", "--header"},
        std::vector<std::string>{locked, "--header"}}) {
    run = RunTool("brenvo-libinspect", arguments);
    EXPECT_EQ(run.status, 0);
    // Both a wrong password and a missing one give result -6, then the "Password entering
    // cancelled" text.
    EXPECT_EQ(run.output.substr(0, run.output.find("magic")),
              "result -6\nerror Password entering cancelled\n");
  }

  // The file the writer tool made is what the writer library makes, and the loader reads it.
  ScriptedPrompts prompts;
  CQV_LibraryFile library;
  EXPECT_EQ(library.Load(plain, nullptr, &prompts), kLibraryLoadOk);
  EXPECT_EQ(Text(library), kXml);
}

// The writer tool refuses a text that the loader cannot parse, and one that the loader, loose
// as it is, would read otherwise than it was written: a quote left open (the loader ends the tag
// at the '>' inside it), anything but comments after the root (which the loader never looks
// at), a root that is not a Library (which loads as an empty one).
TEST_F(LibraryFileTest, WriterToolRefusesATextTheLoaderCannotReadAsWrittenAndNamesItsLine) {
  struct Case {
    const char* label;
    std::string text;
    const char* where;  // what the tool's message starts with after the file name
  };
  const Case cases[] = {
      {"an attribute never closed", "<LIBRARY>\n <BOOK NAME=\"x></BOOK>\n</LIBRARY>\n",
       ":2: Attribute value of BOOK element not closed"},
      {"a value cut by a '>'", "<LIBRARY>\n<BOOK name=\"a>b\"></BOOK>\n</LIBRARY>\n",
       ":2: Attribute value of BOOK element not closed"},
      {"a stray end tag after the root", "<LIBRARY>\n<BOOK/>\n</LIBRARY>\n</BOOK>\n",
       ":4: End tag after the LIBRARY element"},
      {"an element left open after the root",
       "<LIBRARY>\n</LIBRARY>\n<!-- more -->\n<BOOK name=\"Late\">\n",
       ":4: Element after the LIBRARY element"},
      {"a root that is not LIBRARY", "<?xml version=\"1.0\"?>\n<CABINETS>\n<BOOK/>\n</CABINETS>\n",
       ":2: Root element is CABINETS, not LIBRARY"},
      {"elements never closed", "<?xml version=\"1.0\"?>\n<LIBRARY>\n <BOOK name=\"Work\">\n",
       ":3: End tag of BOOK element not found"},
      {"the root never closed", "<LIBRARY>\n<BOOK/>\n", ":1: End tag of LIBRARY element not found"},
      {"a wrong end tag", "<LIBRARY>\n<BOOK>\n</CHAPTER>\n</LIBRARY>\n",
       ":3: End tag does not correspond to BOOK"},
      {"UTF-16 text, cut short", std::string("\xFF\xFE<\0L\0>\0\n\0<\0B\0>\0", 16),
       ":2: End tag of B element not found"},
      {"no element at all", "just words\n", ":2: Element tag not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string xml = dir_ + "/broken.xml", out = dir_ + "/broken.bvl";
    ASSERT_TRUE(brenvo_test::WriteBytesToFile(xml, Bytes(c.text.begin(), c.text.end())));
    const ToolRun run = RunTool("brenvo-libwrite", {xml, out});
    // The tool exits with 3 for a refused text. Its message starts with the file name, a colon and
    // the line number.
    EXPECT_EQ(run.status, 3);
    // rfind at position 0 checks that the message starts with xml + where.
    EXPECT_EQ(run.errors.rfind(xml + c.where, 0), 0u) << run.errors;
    // A refused text leaves no output file behind.
    EXPECT_FALSE(g_file_test(out.c_str(), G_FILE_TEST_EXISTS)) << "a Library was written";
  }
  // What a well-formed Library may hold besides its elements is written as it stands.
  const std::string whole =
      "<LIBRARY><BOOK name='Work' caption=\"a&gt;b\"/></LIBRARY>\r\n<!-- by hand -->\n<?end?>\n";
  const std::string xml = dir_ + "/whole.xml", out = dir_ + "/whole.bvl";
  ASSERT_TRUE(brenvo_test::WriteBytesToFile(xml, Bytes(whole.begin(), whole.end())));
  const ToolRun run = RunTool("brenvo-libwrite", {xml, out});
  EXPECT_EQ(run.status, 0) << run.errors;
  ScriptedPrompts prompts;
  CQV_LibraryFile library;
  ASSERT_EQ(library.Load(out, nullptr, &prompts), kLibraryLoadOk);
  EXPECT_EQ(Text(library), whole);
}

TEST_F(LibraryFileTest, WithoutPromptsTheProgramsDialogsAskForThePassword) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string path = Write(WriteLibraryBytes(kXml, ProtectedBy("right")), "dialog.bvl");
  std::vector<std::string> seen;
  // Answers each dialog as it comes: a wrong password, the notice, then the right password.
  std::function<void()> answer = [&] {
    Gtk::Dialog* dialog = nullptr;
    std::string title;
    // WaitUntil polls until one of the two dialogs shows up; each answer runs from an idle
    // callback while the load waits on its dialog.
    if (!brenvo_test::WaitUntil([&] {
          for (const char* t : {"Library Password", "Brenvo Error"}) {
            if ((dialog = FindDialog(t))) {
              title = t;
              return true;
            }
          }
          return false;
        })) {
      ADD_FAILURE() << "no dialog came";
      return;
    }
    if (title == "Library Password") {
      auto* password = dynamic_cast<CQV_LibraryPasswordDlg*>(dialog);
      ASSERT_NE(password, nullptr);
      // Records what the password field held when the dialog opened.
      seen.push_back("password:" + password->Edit().GetRealText());
      password->Edit().set_text(seen.size() == 1 ? "wrong" : "right");
      dialog->response(Gtk::RESPONSE_OK);
    } else {
      seen.push_back("notice");
      // The error notice is closed with response 1.
      dialog->response(1);
    }
    // Each idle callback answers one dialog and reschedules itself until three dialogs have been
    // seen.
    if (seen.size() < 3) Glib::signal_idle().connect_once(answer);
  };
  // Scheduled before Load, so the first answer is already waiting when the first dialog appears.
  Glib::signal_idle().connect_once(answer);
  CQV_LibraryFile library;
  // Without a prompts argument, the program's own dialogs ask for the password.
  EXPECT_EQ(library.Load(path, nullptr), kLibraryLoadOk) << library.ErrorText();
  // The second password dialog opens with "wrong", the text typed last.
  EXPECT_EQ(seen, (std::vector<std::string>{"password:", "notice", "password:wrong"}));
  EXPECT_EQ(Text(library), kXml);
}

}  // namespace
