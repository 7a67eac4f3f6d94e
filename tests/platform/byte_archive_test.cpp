/*
 * Checks the byte archive: ArchiveWriter appends little-endian fixed-width values, 60-byte LOGFONT
 * records and length-prefixed strings to a buffer it exposes through bytes(). ArchiveReader reads
 * them back in the same order over a byte range, keeping position() and remaining(). Each round
 * trip first compares the exact bytes written, so the layout and the decoding are checked apart. A
 * read that runs past the end must throw ArchiveShortReadError and leave the reader where it was.
 */
#include "platform/byte_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteArchive, WritesLittleEndianValuesOfFixedWidth) {
  ArchiveWriter w;
  w.WriteByte(0xAB);
  w.WriteInt16(-2);
  w.WriteUInt16(0x1234);
  w.WriteInt32(-1);
  w.WriteInt32(0x01020304);
  w.WriteUInt32(0x80000000u);
  // Low byte first: -2 as a 16-bit value is 0xFFFE, stored FE FF, and 0x01020304 is stored 04 03
  // 02 01.
  const Bytes expected = {0xAB, 0xFE, 0xFF, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF,
                          0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(w.bytes(), expected);

  ArchiveReader r(w.bytes());
  EXPECT_EQ(r.ReadByte(), 0xAB);
  EXPECT_EQ(r.ReadInt16(), -2);
  EXPECT_EQ(r.ReadUInt16(), 0x1234);
  EXPECT_EQ(r.ReadInt32(), -1);
  EXPECT_EQ(r.ReadInt32(), 0x01020304);
  EXPECT_EQ(r.ReadUInt32(), 0x80000000u);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteArchive, LogFontIsSixtyBytesInFieldOrder) {
  LOGFONT f;
  f.lfHeight = -13;
  f.lfWidth = 2;
  f.lfEscapement = 900;
  f.lfOrientation = 3;
  f.lfWeight = 700;
  f.lfItalic = 1;
  f.lfUnderline = 2;
  f.lfStrikeOut = 3;
  f.lfCharSet = 4;
  f.lfOutPrecision = 5;
  f.lfClipPrecision = 6;
  f.lfQuality = 7;
  f.lfPitchAndFamily = 8;
  SetFaceName(f, "Tahoma");

  ArchiveWriter w;
  w.WriteLogFont(f);
  // Five 32-bit fields come first (-13 is F3 FF FF FF, 900 is 0x0384, 700 is 0x02BC), then eight
  // one-byte fields, 28 bytes in all, then a 32-byte face name: 28 + 32 = 60.
  Bytes expected = {0xF3, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x84, 0x03, 0, 0, 3, 0,
                    0,    0,    0xBC, 0x02, 0, 0, 1, 2, 3,    4,    5, 6, 7, 8};
  const char face[] = "Tahoma";
  expected.insert(expected.end(), face, face + 6);
  // The face name is zero-padded to fill its 32 bytes.
  expected.resize(60, 0);
  EXPECT_EQ(w.bytes(), expected);

  ArchiveReader r(w.bytes());
  EXPECT_EQ(r.ReadLogFont(), f);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteArchive, FaceNameWithoutTerminatorStopsAtThirtyTwoBytes) {
  Bytes record(60, 0);
  // The face name field starts at offset 28, and here its 32 bytes hold no zero byte.
  std::memset(record.data() + 28, 'A', 32);
  record.push_back('Z');  // A byte after the record must not leak into the name.
  ArchiveReader r(record);
  const LOGFONT f = r.ReadLogFont();
  EXPECT_EQ(FaceNameOf(f), std::string(32, 'A'));
  // One byte left shows that the reader took exactly 60 bytes and no more.
  EXPECT_EQ(r.remaining(), 1u);

  LOGFONT g;
  SetFaceName(g, std::string(40, 'b'));
  // Setting keeps at most 31 characters, so the 32-byte field has room for a terminator.
  EXPECT_EQ(FaceNameOf(g), std::string(31, 'b'));
}

struct PrefixCase {
  std::size_t length;
  Bytes prefix;
};

TEST(ByteArchive, CountedStringPrefixAtEachBoundary) {
  // A length under 255 takes one byte. From 255 the prefix is FF followed by a 16-bit length. From
  // 0xFFFE it is FF FF FF followed by a 32-bit length, so 0x12345 gives FF FF FF 45 23 01 00.
  const PrefixCase cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'x');
    // A different last byte makes a string that is read one byte short or one byte long show up.
    if (!text.empty()) text.back() = 'y';
    ArchiveWriter w;
    w.WriteString(text);
    w.WriteByte(0x5A);  // Whatever follows must be read from the right place.
    const Bytes& b = w.bytes();
    ASSERT_EQ(b.size(), c.prefix.size() + c.length + 1);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + c.prefix.size()), c.prefix);

    ArchiveReader r(b);
    EXPECT_EQ(r.ReadString(), text);
    EXPECT_EQ(r.ReadByte(), 0x5A);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(ByteArchive, SixteenBitLengthOfFFFEIsReadAsALength) {
  // Written only by other writers, but a valid length all the same.
  Bytes b = {0xFF, 0xFE, 0xFF};
  // The prefix is FF then FE FF: a 16-bit 0xFFFE is not the FF FF escape, so it is taken as a
  // length. Three prefix bytes and 0xFFFE body bytes follow with nothing after them, so AtEnd
  // proves the whole body was read.
  b.resize(3 + 0xFFFE, 'q');
  ArchiveReader r(b);
  EXPECT_EQ(r.ReadString().size(), 0xFFFEu);
  EXPECT_TRUE(r.AtEnd());
}

struct ShortCase {
  const char* name;
  Bytes data;
  std::function<void(ArchiveReader&)> read;
};

TEST(ByteArchive, ShortReadsThrowAndConsumeNothing) {
  const ShortCase cases[] = {
      {"byte", {}, [](ArchiveReader& r) { r.ReadByte(); }},
      {"int16", {1}, [](ArchiveReader& r) { r.ReadInt16(); }},
      {"int32", {1, 2, 3}, [](ArchiveReader& r) { r.ReadInt32(); }},
      {"bytes",
       {1, 2},
       [](ArchiveReader& r) {
         uint8_t out[3];
         r.ReadBytes(out, 3);
       }},
      {"logfont", Bytes(59, 0), [](ArchiveReader& r) { r.ReadLogFont(); }},
      {"string body", {5, 'a', 'b'}, [](ArchiveReader& r) { r.ReadString(); }},
      {"16-bit prefix", {0xFF, 0x10}, [](ArchiveReader& r) { r.ReadString(); }},
      {"32-bit prefix", {0xFF, 0xFF, 0xFF, 0x01}, [](ArchiveReader& r) { r.ReadString(); }},
      // A length of four gigabytes with nothing behind it must fail before any allocation.
      {"huge length",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},
       [](ArchiveReader& r) { r.ReadString(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveReader r(c.data);
    EXPECT_THROW(c.read(r), ArchiveShortReadError);
    // A failed read must leave the position at zero, even one that had already parsed a string's
    // prefix.
    EXPECT_EQ(r.position(), 0u);
    EXPECT_EQ(r.remaining(), c.data.size());
  }
}

TEST(ByteArchive, ReaderOverANullRangeIsEmpty) {
  // A null pointer with a nonzero size gives a reader with nothing to read.
  ArchiveReader r(nullptr, 100);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_THROW(r.ReadByte(), ArchiveShortReadError);
}

}  // namespace
