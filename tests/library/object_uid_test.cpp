/*
 * Tests ObjectUid, a 16-byte id with fixed values for reserved kinds, random values for kNew and a
 * 32-hex-digit text form. Reserved ids are checked both as text and as raw bytes, which pins the
 * layout of four little-endian 32-bit words printed high digit first. New ids are made on several
 * threads to check that they are distinct and carry the RFC 4122 version and variant bits. Parsing
 * must round-trip and leave the id untouched on any malformed text.
 */
#include "library/object_uid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ObjectUid, ReservedKindsHaveTheirByteValuesAndTextForms) {
  // Each case pins both the bytes Init writes and the text ToString gives, so a change to either
  // shows here.
  struct Case {
    int kind;
    const char* text;
  } const cases[] = {
      {0, "00000000000000000000000000000000"},
      {2, "FFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFF"},  // last byte 0xFE sits in the high byte of word 3
      {-1, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {-2, "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF"},
      {-20, "FFFFFFECFFFFFFFFFFFFFFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ObjectUid id;
    ASSERT_TRUE(id.Init(c.kind));
    EXPECT_TRUE(id.IsKind(c.kind));
    EXPECT_EQ(id.ToString(), c.text);
  }
  ObjectUid last;
  last.Init(2);
  EXPECT_EQ(last.bytes[15], 0xFE);
  EXPECT_EQ(last.bytes[14], 0xFF);
  // Worked example: -20 as a 32-bit word is 0xFFFFFFEC; stored low byte first, bytes[0] is 0xEC
  // and bytes[3] is 0xFF, while the text prints the word high digit first as FFFFFFEC.
  ObjectUid low;
  low.Init(-20);
  EXPECT_EQ(low.bytes[0], 0xEC);
  EXPECT_EQ(low.bytes[3], 0xFF);
}

TEST(ObjectUid, ExactlyTwentyOneValuesAreReserved) {
  std::set<std::string> reserved;
  for (int kind = -25; kind <= 3; ++kind) {
    ObjectUid id;
    // kNew is skipped because it gives a random id. Ids are collected by text, so two kinds giving
    // one value count once, and kinds Init refuses add nothing.
    if (kind != ObjectUid::kNew && id.Init(kind) && id.IsReserved()) reserved.insert(id.ToString());
  }
  EXPECT_EQ(reserved.size(), 21u);
  ObjectUid unknown;
  // Init refuses the kinds just past each end of the accepted range.
  EXPECT_FALSE(unknown.Init(-21));
  EXPECT_FALSE(unknown.Init(3));
  EXPECT_FALSE(ObjectUid::Make(0).IsReserved());
}

TEST(ObjectUid, NewIdsAreRandomNonZeroAndMatchNoReservedKind) {
  ObjectUid a, b;
  ASSERT_TRUE(a.Init(ObjectUid::kNew));
  ASSERT_TRUE(b.Init(ObjectUid::kNew));
  EXPECT_FALSE(a.IsZero());
  EXPECT_NE(a, b);
  EXPECT_FALSE(a.IsKind(ObjectUid::kNew));
}

TEST(ObjectUid, NewIdsFromManyThreadsAreAllDistinctVersionFourIds) {
  // More ids than one draw of random bytes holds, made on several threads at once: no bytes
  // are handed out twice, and each id is marked as a random (version 4, RFC 4122) one.
  constexpr int kThreads = 4;
  constexpr int kIdsPerThread = 5000;
  // Each thread writes only its own vector, and the outer vector is sized before any thread
  // starts, so no container is resized while shared.
  std::vector<std::vector<ObjectUid>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      made[t].resize(kIdsPerThread);
      for (ObjectUid& id : made[t]) {
        // A failed Init leaves a zero id, which the IsZero assertion below reports.
        if (!id.Init(ObjectUid::kNew)) id = ObjectUid{};
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& ids : made) {
    for (const ObjectUid& id : ids) {
      ASSERT_FALSE(id.IsZero());
      // The high nibble of byte 6 holds version 4, and the top two bits of byte 8 hold the variant
      // 10.
      EXPECT_EQ(id.bytes[6] & 0xF0, 0x40);
      EXPECT_EQ(id.bytes[8] & 0xC0, 0x80);
      distinct.insert(id.ToString());
    }
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kIdsPerThread));
}

TEST(ObjectUid, TextFormRoundTripsAndRefusesOtherTexts) {
  ObjectUid id;
  ASSERT_TRUE(id.Init(ObjectUid::kNew));
  ObjectUid back;
  ASSERT_TRUE(back.FromString(id.ToString()));
  EXPECT_EQ(back, id);

  ObjectUid words;
  // Lowercase digits are accepted. The group 01234567 is the word 0x01234567, stored low byte
  // first, and ToString prints uppercase.
  ASSERT_TRUE(words.FromString("0123456789abcdefFEDCBA9876543210"));
  // Each group of eight digits is one little-endian 32-bit word.
  EXPECT_EQ(words.bytes[0], 0x67);
  EXPECT_EQ(words.bytes[3], 0x01);
  EXPECT_EQ(words.Word(1), 0x89ABCDEFu);
  EXPECT_EQ(words.ToString(), "0123456789ABCDEFFEDCBA9876543210");

  // The last literal is split so the hex escape ends at \xFF instead of taking the digits after
  // it, keeping the text 32 characters long.
  const char* bad[] = {"", "0123456789ABCDEF0123456789ABCDE", "0123456789ABCDEF0123456789ABCDEF0",
                       " 123456789ABCDEF0123456789ABCDEF", "0x23456789ABCDEF0123456789ABCDEF",
                       "G123456789ABCDEF0123456789ABCDEF",
                       // The characters next to the digit ranges, in the middle and at the end.
                       "0123456789ABCDEF/123456789ABCDEF",
                       "0123456789ABCDEF0123456789ABCDE:", "0123456789AB@DEF0123456789ABCDEF",
                       "0123456789ABCDEF0123456789ABCDEg", "0123456`89ABCDEF0123456789ABCDEF",
                       ("0123456789ABCDEF01234567\xFF"
                        "9ABCDEF")};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // A refused text must leave the id as it was.
    ObjectUid unchanged = words;
    EXPECT_FALSE(unchanged.FromString(text));
    EXPECT_EQ(unchanged, words);
  }
}

}  // namespace
