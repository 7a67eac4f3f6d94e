// The loader's buffers: stored bytes read and decrypted where they lie in the file's memory,
// and the text buffer, which is mapped on its own for large texts.

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "library/library_file.h"
#include "support/library_writer.h"

namespace {

using brenvo_test::Bytes;
using brenvo_test::LibraryWriteOptions;
using brenvo_test::ProtectedBy;

class PasswordList : public CQV_LibraryPrompts {
 public:
  explicit PasswordList(std::deque<std::optional<std::string>> answers)
      : answers_(std::move(answers)) {}
  bool AskPassword(const std::string&, std::string& password, bool&) override {
    ++asked;
    if (answers_.empty() || !answers_.front()) return false;
    password = *answers_.front();
    answers_.pop_front();
    return true;
  }
  void ShowWrongPassword() override { ++wrong; }
  bool ConfirmCancel(const std::string&) override { return true; }
  int asked = 0;
  int wrong = 0;

 private:
  std::deque<std::optional<std::string>> answers_;
};

// A Library text of about `size` bytes, varied enough that a misplaced byte shows.
std::string LargeText(std::size_t size) {
  std::string text = "<LIBRARY>";
  for (int i = 0; text.size() < size; ++i) {
    text += "<BOOK name=\"Cabinet " + std::to_string(i * 7919 % 100003) + "\"/>\r\n";
  }
  return text + "</LIBRARY>";
}

TEST(LibraryFileBuffers, DecryptingInPlaceGivesWhatACopyGivesAndAWrongKeyWritesNothing) {
  const Bytes lzss = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255};
  const Bytes stored = brenvo_test::EncryptStored(lzss, ProtectedBy("key"));

  Bytes in_place = stored;
  std::size_t length = in_place.size();
  EXPECT_NE(DecryptLibraryBlock(in_place.data(), in_place.data() + 128, length, "KEY"), 0u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(in_place, stored) << "a wrong key leaves the stored bytes for the next try";

  length = in_place.size();
  ASSERT_EQ(DecryptLibraryBlock(in_place.data(), in_place.data() + 128, length, "key"), 0u);
  EXPECT_EQ(length, lzss.size());
  EXPECT_EQ(Bytes(in_place.begin() + 128, in_place.end()), lzss);
  EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 128, in_place.begin()))
      << "the check block is not written";
}

TEST(LibraryFileBuffers, ReadingInPlaceCountsAndHidesLikeReading) {
  // Ten payload bytes and a four-byte trailer; reads of every length from every position.
  Bytes bytes(14);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  for (bool trailer : {true, false}) {
    for (std::size_t position = 0; position <= bytes.size(); ++position) {
      for (std::size_t count = 0; count <= bytes.size() + 2; ++count) {
        SCOPED_TRACE(testing::Message()
                     << "trailer " << trailer << " position " << position << " count " << count);
        CQV_ProgressFile copied, in_place;
        ASSERT_TRUE(copied.OpenBytes(bytes));
        ASSERT_TRUE(in_place.OpenBytes(bytes));
        copied.SetTrailer(trailer);
        in_place.SetTrailer(trailer);
        copied.Seek(position);
        in_place.Seek(position);
        std::vector<std::uint8_t> buffer(count + 1, 0);
        const std::size_t read = copied.Read(buffer.data(), count);
        std::size_t got = 99;
        const std::uint8_t* where = in_place.ReadInPlace(count, &got);
        EXPECT_EQ(got, read);
        EXPECT_EQ(in_place.GetPosition(), copied.GetPosition());
        EXPECT_EQ(std::memcmp(where, buffer.data(), got), 0);
      }
    }
  }
}

TEST(LibraryFileBuffers, LargeTextsSurviveEveryPathThroughTheLoader) {
  // Larger than the size from which the text gets a mapping of its own.
  const std::string large = LargeText(3u << 20);
  const std::string small = "<LIBRARY/>";
  CQV_LibraryFile library;
  PasswordList prompts({"wrong", "right", "right"});
  LibraryWriteOptions literal = ProtectedBy("right");
  literal.mode = brenvo_test::LzssMode::kLiteralsOnly;
  ASSERT_EQ(library.LoadBytes("/big.bvl", brenvo_test::WriteLibraryBytes(large, literal), nullptr,
                              &prompts),
            kLibraryLoadOk);
  EXPECT_EQ(prompts.wrong, 1);
  ASSERT_EQ(library.GetTextSize(), large.size());
  EXPECT_TRUE(library.TextView() == large);

  // Loading again with the same record replaces the text, large by small and back.
  ASSERT_EQ(
      library.LoadBytes("/small.bvl", brenvo_test::WriteLibraryBytes(small), nullptr, &prompts),
      kLibraryLoadOk);
  EXPECT_EQ(library.TextView(), small);
  library.password.clear();
  ASSERT_EQ(library.LoadBytes("/big.bvl", brenvo_test::WriteLibraryBytes(large, literal), nullptr,
                              &prompts),
            kLibraryLoadOk);
  EXPECT_TRUE(library.TextView() == large);

  // A stream that falls one byte short of its stated size frees the text it was expanding.
  brenvo_test::LibraryImage image = brenvo_test::MakeLibraryImage(large);
  image.uncompressedSize += 1;
  ASSERT_EQ(library.LoadBytes("/short.bvl", image.Serialize(), nullptr, &prompts),
            kLibraryLoadBadContent);
  EXPECT_FALSE(library.HasText());
  EXPECT_EQ(library.GetText(), nullptr);
  EXPECT_EQ(library.GetTextSize(), 0u);
}

TEST(LibraryFileBuffers, FilesAreReadWholeBelowAndAboveTheSizeOfALargePage) {
  gchar* folder = g_dir_make_tmp("brenvo-files-XXXXXX", nullptr);
  ASSERT_NE(folder, nullptr);
  const std::string path = std::string(folder) + "/library.bvl";
  // Written literally, a text takes about 9/8 of its size: files from a few bytes to well
  // beyond 2 MB, which are read into memory of their own.
  const std::size_t sizes[] = {10, 1u << 20, (2u << 20) - 4096, 3u << 20};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string text = size < 100 ? std::string("<LIBRARY/>") : LargeText(size);
    LibraryWriteOptions literal;
    literal.mode = brenvo_test::LzssMode::kLiteralsOnly;
    const Bytes bytes = brenvo_test::WriteLibraryBytes(text, literal);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    CQV_LibraryFile library;
    ASSERT_EQ(library.Load(path, nullptr, nullptr), kLibraryLoadOk) << library.ErrorText();
    EXPECT_TRUE(library.TextView() == text);
  }
  // An empty file holds no sum trailer.
  { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
  CQV_LibraryFile library;
  EXPECT_EQ(library.Load(path, nullptr, nullptr), kLibraryLoadBadChecksum);
  g_remove(path.c_str());
  g_rmdir(folder);
  g_free(folder);
}

}  // namespace
