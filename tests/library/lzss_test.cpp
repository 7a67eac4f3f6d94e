#include "library/lzss.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/library_writer.h"

namespace {

using brenvo_test::Bytes;
using brenvo_test::LzssBitWriter;
using brenvo_test::LzssCompress;
using brenvo_test::LzssMode;

// Expands into a buffer with guard bytes on both sides, so that a write outside the capacity
// shows up as a changed guard.
struct Expansion {
  std::int64_t result;
  Bytes output;
};

Expansion ExpandChecked(const Bytes& input, std::size_t capacity, COXCompressor& expander) {
  constexpr std::size_t kGuard = 32;
  Bytes buffer(capacity + 2 * kGuard, 0xEE);
  std::int64_t result =
      expander.Expand(input.data(), input.size(), buffer.data() + kGuard, capacity);
  for (std::size_t i = 0; i < kGuard; ++i) {
    EXPECT_EQ(buffer[i], 0xEE) << "guard before the output changed at " << i;
    EXPECT_EQ(buffer[kGuard + capacity + i], 0xEE) << "guard after the output changed at " << i;
  }
  Bytes output(buffer.begin() + kGuard, buffer.begin() + kGuard + capacity);
  if (result >= 0) output.resize(static_cast<std::size_t>(result));
  return {result, output};
}

Expansion ExpandChecked(const Bytes& input, std::size_t capacity) {
  COXCompressor expander;
  return ExpandChecked(input, capacity, expander);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Stream(const std::function<void(LzssBitWriter&)>& write) {
  LzssBitWriter writer;
  write(writer);
  return writer.Finish();
}

// The value of the k-th literal of the window-wrap case.
std::uint8_t Pattern(std::size_t k) { return static_cast<std::uint8_t>((k * 7 + 3) % 251); }

struct StreamCase {
  const char* name;
  Bytes input;
  std::size_t capacity;
  std::int64_t result;
  Bytes output;
};

TEST(LzssExpand, HandMadeStreams) {
  Bytes wrapOutput;
  for (std::size_t k = 0; k < 600; ++k) wrapOutput.push_back(Pattern(k));
  // After 600 bytes the write index is 89. Position 511 holds byte 510, position 0 byte 511
  // and position 1 byte 512, so the copy wraps around the end of the window.
  Bytes wrapExpected = wrapOutput;
  wrapExpected.insert(wrapExpected.end(), {Pattern(510), Pattern(511), wrapOutput[512]});

  const StreamCase cases[] = {
      {"single literal from raw bytes", {0xA0, 0x80, 0x00}, 16, 1, {0x41}},
      {"empty input", {}, 16, 0, {}},
      {"literals then end", Stream([](LzssBitWriter& w) {
         for (char c : std::string("Brenvo")) w.Literal(static_cast<std::uint8_t>(c));
         w.End();
       }),
       16, 6, Text("Brenvo")},
      // After one literal the write index is 2, so position 1 is the byte just written and a
      // length code of 15 repeats it 17 more times.
      {"run of the previous byte", Stream([](LzssBitWriter& w) {
         w.Literal('x');
         w.Match(1, 15);
         w.End();
       }),
       64, 18, Text(std::string(18, 'x'))},
      // Two bytes back, five long: the copy reads bytes it has just written.
      {"overlapping copy", Stream([](LzssBitWriter& w) {
         w.Literal('a');
         w.Literal('b');
         w.Match(1, 3);
         w.End();
       }),
       64, 7, Text("abababa")},
      // Position 0 while bytes remain is an ordinary match: window index 0 still holds 0.
      {"position zero before the end", Stream([](LzssBitWriter& w) {
         w.Literal('a');
         w.Match(0, 0);
         w.Literal('z');
         w.End();
       }),
       64, 4, Bytes{'a', 0, 'a', 'z'}},
      {"window wrap", Stream([&](LzssBitWriter& w) {
         for (std::uint8_t b : wrapOutput) w.Literal(b);
         w.Match(511, 1);
         w.End();
       }),
       1024, 603, wrapExpected},
      // Without an end item the zero padding reads as flag 0 and position 0 at the end.
      {"stream without end item", Stream([](LzssBitWriter& w) {
         w.Literal('a');
         w.Literal('b');
       }),
       64, 2, Text("ab")},
      // A literal cut short reads as 0 as a whole; then the input is used up and ends.
      {"truncated literal", Stream([](LzssBitWriter& w) {
         w.Literal('a');
         w.Literal('b');
         w.Bits(1, 1);
         w.Bits(0x1F, 5);
       }),
       64, 3, Bytes{'a', 'b', 0}},
      // A position whose bits run out before the end reads as 0 and ends the stream.
      {"truncated match position", Stream([](LzssBitWriter& w) {
         w.Literal('q');
         w.Bits(0, 1);
         w.Bits(0x1F, 5);
       }),
       64, 1, Text("q")},
      {"exactly the capacity", Stream([](LzssBitWriter& w) {
         w.Literal('x');
         w.Match(1, 15);
         w.End();
       }),
       18, 18, Text(std::string(18, 'x'))},
      {"one literal past the capacity",
       Stream([](LzssBitWriter& w) {
         w.Literal('a');
         w.Literal('b');
         w.Literal('c');
         w.End();
       }),
       2,
       -1,
       {}},
      {"match past the capacity",
       Stream([](LzssBitWriter& w) {
         w.Literal('x');
         w.Match(1, 15);
         w.End();
       }),
       17,
       -1,
       {}},
      {"zero capacity", {0xA0, 0x80, 0x00}, 0, -1, {}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    Expansion got = ExpandChecked(c.input, c.capacity);
    EXPECT_EQ(got.result, c.result);
    if (c.result >= 0) {
      EXPECT_EQ(got.output, c.output);
    }
  }
}

TEST(LzssExpand, OverflowStoresNothingBeyondTheCapacity) {
  Bytes input = Stream([](LzssBitWriter& w) {
    for (int i = 0; i < 10; ++i) w.Literal('k');
    w.End();
  });
  Expansion got = ExpandChecked(input, 7);
  EXPECT_EQ(got.result, -1);
  // The bytes up to the capacity were produced before the overflow was seen.
  EXPECT_EQ(got.output, Text("kkkkkkk"));
}

TEST(LzssExpand, BitReaderReadsAcrossBytesAndStopsAtTheEnd) {
  const std::uint8_t input[] = {0b10110011, 0b01010101};
  COXBitBuffer bits(input, sizeof input);
  EXPECT_EQ(bits.ReadBit(), 1u);
  EXPECT_EQ(bits.ReadBits(9), 0b011001101u);  // seven bits of the first byte, two of the second
  EXPECT_EQ(bits.ReadIndex(), 2u);
  EXPECT_EQ(bits.ReadBits(4), 0b0101u);
  // Two bits remain: a code longer than that reads as 0 as a whole, and so does every later one.
  EXPECT_EQ(bits.ReadBits(8), 0u);
  EXPECT_EQ(bits.ReadBit(), 0u);
  EXPECT_EQ(bits.ReadBits(32), 0u);
  EXPECT_EQ(bits.ReadIndex(), 2u);
}

// Walks the items of a stream: a match at position 0 would be taken for the end item whenever
// its position bits come in the last byte, so the writer must never emit one.
void ExpectNoMatchAtPositionZero(const Bytes& stream) {
  COXBitBuffer bits(stream.data(), stream.size());
  while (bits.ReadIndex() < bits.Length()) {
    if (bits.ReadBit()) {
      bits.ReadBits(8);
      continue;
    }
    if (bits.ReadBits(9) == 0) {
      EXPECT_EQ(bits.ReadIndex(), bits.Length()) << "a match at position 0 inside the stream";
      return;
    }
    bits.ReadBits(4);
  }
}

TEST(LzssExpand, CompressorRoundTrips) {
  std::mt19937 random(7);
  std::string noise(3000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string skewed(5000, 'a');
  for (char& c : skewed) c = (random() % 5 == 0) ? 'b' : 'a';
  std::string xml;
  for (int i = 0; i < 200; ++i) {
    xml += "<PAGE name=\"Section " + std::to_string(i) + "\"><LINK><PAGEURL>https://example.org/" +
           std::to_string(i * 37) + "</PAGEURL></LINK></PAGE>\r\n";
  }
  // A long run makes the natural match position pass through 0 again and again.
  const std::string texts[] = {"", "a", "ab", std::string(2000, 'z'), noise, skewed, xml};
  for (LzssMode mode : {LzssMode::kLiteralsOnly, LzssMode::kGreedy}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << static_cast<int>(mode) << ", size " << text.size());
      for (bool withEnd : {true, false}) {
        Bytes stream = LzssCompress(text, mode, withEnd);
        Expansion got = ExpandChecked(stream, text.size());
        ASSERT_EQ(got.result, static_cast<std::int64_t>(text.size())) << "end item " << withEnd;
        EXPECT_EQ(got.output, Text(text));
        ExpectNoMatchAtPositionZero(stream);
      }
    }
  }
  // Repetitive text really is compressed by matches.
  EXPECT_LT(LzssCompress(xml).size(), xml.size() / 3);
}

// The expander written the plain way, one bit at a time through COXBitBuffer and byte by byte
// through the window: the reading of the format that the fast expander must give byte for
// byte, including on streams that end in the middle of an item.
Expansion ExpandBitByBit(const Bytes& input, std::size_t capacity,
                         std::uint8_t (&window)[COXCompressor::kWindowSize]) {
  Expansion result;
  std::size_t write = COXCompressor::kFirstWriteIndex;
  COXBitBuffer bits(input.data(), input.size());
  auto put = [&](std::uint8_t byte) {
    if (result.output.size() == capacity) return false;
    result.output.push_back(byte);
    window[write] = byte;
    write = (write + 1) % COXCompressor::kWindowSize;
    return true;
  };
  for (;;) {
    if (bits.ReadBit()) {
      if (!put(static_cast<std::uint8_t>(bits.ReadBits(8)))) return {-1, result.output};
      continue;
    }
    const std::uint32_t position = bits.ReadBits(COXCompressor::kPositionBits);
    if (position == 0 && bits.ReadIndex() == bits.Length()) break;
    const std::uint32_t count = bits.ReadBits(COXCompressor::kLengthBits) + 2;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!put(window[(position + i) % COXCompressor::kWindowSize])) return {-1, result.output};
    }
  }
  result.result = static_cast<std::int64_t>(result.output.size());
  return result;
}

TEST(LzssExpand, AgreesWithTheBitByBitReadingOnAnyStream) {
  std::mt19937 random(11);
  // Random bytes are streams of every kind of item, cut off at every bit position; the lengths
  // cover streams shorter and longer than the word the expander reads at a time.
  // One expander serves all streams: it keeps its window from one stream to the next, and so
  // does the reference.
  COXCompressor expander;
  std::uint8_t window[COXCompressor::kWindowSize] = {};
  for (std::size_t length = 0; length < 300; ++length) {
    for (int round = 0; round < 4; ++round) {
      Bytes input(length);
      for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
      // Mostly room enough, sometimes too little, so that overflows are met mid-match too.
      const std::size_t capacity = round == 0 ? length : length * 3 + 40;
      const Expansion expected = ExpandBitByBit(input, capacity, window);
      const Expansion got = ExpandChecked(input, capacity, expander);
      ASSERT_EQ(got.result, expected.result) << "length " << length << " round " << round;
      if (expected.result >= 0) {
        ASSERT_EQ(got.output, expected.output) << "length " << length << " round " << round;
      } else {
        // On overflow the bytes up to the capacity are written.
        ASSERT_EQ(Bytes(got.output.begin(),
                        got.output.begin() + static_cast<std::ptrdiff_t>(expected.output.size())),
                  expected.output);
      }
    }
  }
}

}  // namespace
