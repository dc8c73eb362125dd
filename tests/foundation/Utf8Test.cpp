/*
 * Checks UTF-8 decoding on whole, cut and malformed sequences. The readers take the cursor by
 * reference and move it past what they used, so the tests compare both the value and the distance
 * moved. Utf8DecodeNext stops at the terminator, while Utf8ReadChar also obeys a byte count and
 * returns -1 when that runs out.
 */
#include "foundation/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct DecodeCase {
  const char* name;
  const char* text;
  uint32_t value;
  int advance;
};

// Makes a failing case show its name instead of its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, ValueAndAdvance) {
  const DecodeCase& c = GetParam();
  const char* cursor = c.text;
  EXPECT_EQ(Utf8DecodeNext(cursor), c.value);
  EXPECT_EQ(cursor - c.text, c.advance);

  const char* counted = c.text;
  int32_t remaining = static_cast<int32_t>(std::strlen(c.text));
  const int32_t before = remaining;
  const int32_t got = Utf8ReadChar(counted, remaining);
  // Zero is a real result here, as lone_continuation shows, so the counted reader needs -1 to
  // report the end.
  if (before == 0 || c.advance > before) {
    EXPECT_EQ(got, -1);  // nothing left, or cut short by the count
  } else {
    EXPECT_EQ(got, static_cast<int32_t>(c.value));
    EXPECT_EQ(before - remaining, c.advance);
  }
}

// Continuation bytes are masked, not checked: C3 41 gives (3 << 6) | 1 = C1. Overlong forms are
// accepted too, so C0 AF decodes to 2F.
INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Decode,
                         ::testing::Values(DecodeCase{"ascii", "A", 0x41, 1},
                                           DecodeCase{"two_bytes", "\xC3\xA9", 0xE9, 2},
                                           DecodeCase{"three_bytes", "\xE2\x82\xAC", 0x20AC, 3},
                                           DecodeCase{"four_bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
                                           DecodeCase{"lone_continuation", "\x80z", 0, 1},
                                           DecodeCase{"overlong_slash", "\xC0\xAF", 0x2F, 2},
                                           DecodeCase{"unchecked_continuation", "\xC3\x41", 0xC1, 2},
                                           DecodeCase{"terminator", "", 0, 0}));

TEST(Utf8, CutSequenceStopsAtTerminator) {
  const char text[] = "\xE2\x82";
  const char* cursor = text;
  EXPECT_EQ(Utf8DecodeNext(cursor), 0u);
  // The lead byte asks for three bytes but two are there. The cursor rests on the terminator, and
  // a repeated call leaves it there.
  EXPECT_EQ(cursor, text + 2);
  EXPECT_EQ(Utf8DecodeNext(cursor), 0u);
  EXPECT_EQ(cursor, text + 2);
}

TEST(Utf8, CountedReadStopsAtCount) {
  const char text[] = "a\xC3\xA9";
  const char* cursor = text;
  int32_t remaining = 2;  // cuts the second character
  EXPECT_EQ(Utf8ReadChar(cursor, remaining), 'a');
  EXPECT_EQ(Utf8ReadChar(cursor, remaining), -1);
  // The lone byte C3 is used up although no character comes of it, so a loop on remaining still
  // ends.
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(cursor, text + 2);
  EXPECT_EQ(Utf8ReadChar(cursor, remaining), -1);
}

TEST(Utf8, CopyCharPadsWithZeros) {
  // The literal is split because b is a hex digit and would otherwise join the escape before it.
  const char text[] = "\xE2\x82\xAC" "b";
  const char* cursor = text;
  char out[5];
  ASSERT_TRUE(Utf8CopyChar(cursor, out));
  EXPECT_EQ(std::memcmp(out, "\xE2\x82\xAC\0\0", 5), 0);
  ASSERT_TRUE(Utf8CopyChar(cursor, out));
  // The three bytes of the previous character must be cleared, not just overwritten by the new
  // one.
  EXPECT_EQ(std::memcmp(out, "b\0\0\0\0", 5), 0);
  EXPECT_FALSE(Utf8CopyChar(cursor, out));
  EXPECT_EQ(std::memcmp(out, "\0\0\0\0\0", 5), 0);
}

TEST(Utf8, SkipToEndNeverPassesTheTerminator) {
  const char text[] = "x\xF0\x9F";
  // F0 announces four bytes; trusting it would jump from offset 1 to 5, beyond the terminator at
  // 3.
  EXPECT_EQ(Utf8SkipToEnd(text), text + 3);
  const char plain[] = "\xC3\xA9z";
  EXPECT_EQ(Utf8SkipToEnd(plain), plain + 3);
}

}  // namespace
