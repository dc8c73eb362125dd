/*
 * Tests an archive that moves values between variables and a memory block or a file, with the
 * direction fixed when it is constructed. The same Transfer calls write or read, and the data
 * holds no field names, so both sides have to make them in the same order. Strings carry a 4-byte
 * length in front. Objects are stored as numbers, and pointers to them are read as numbers first
 * and resolved in a second pass, once the identities are known. Transfers that cannot be completed
 * leave the variable as it was, which the tests detect by presetting it.
 */
#include "foundation/SArc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The defaults differ from the values the test writes, so a field that was not read back shows up.
struct Record {
  uint8_t b = 0;
  int32_t i = 0;
  float f = 0;
  double d = 0;
  bool flag = false;
  std::string name;
  float v3[3] = {0, 0, 0};
};

// One routine serves both directions.
void Serialise(SArc& ar, Record& r) {
  // The order of these calls is the data format. Moving one changes the layout for both directions
  // and makes blocks written earlier unreadable.
  ar.TransferValue(r.b);
  ar.TransferValue(r.i);
  ar.TransferValue(r.f);
  ar.TransferValue(r.d);
  ar.TransferBool(r.flag);
  ar.TransferString(r.name);
  ar.TransferValue(r.v3);
}

TEST(SArc, MemoryImageIsLittleEndianFieldByField) {
  Record r;
  r.b = 0xAB;
  r.i = -2;
  r.f = 1.0f;
  r.d = 2.0;
  r.flag = true;
  r.name = "Hi";
  r.v3[0] = 0.5f;
  // The filler 0xCC reveals a write past the last field.
  Bytes block(64, 0xCC);
  SArc out(false, block.data(), static_cast<int32_t>(block.size()));
  Serialise(out, r);
  // The fields follow each other without padding: 1 + 4 + 4 + 8 + 1 + 6 + 12 = 36 bytes, whatever
  // the layout of Record in memory.
  const Bytes expected = {0xAB,                                            // byte
                          0xFE, 0xFF, 0xFF, 0xFF,                          // -2
                          0x00, 0x00, 0x80, 0x3F,                          // 1.0f
                          0, 0, 0, 0, 0, 0, 0x00, 0x40,                    // 2.0
                          0x01,                                            // true
                          2, 0, 0, 0, 'H', 'i',                            // string
                          0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0};          // 0.5, 0, 0
  EXPECT_EQ(Bytes(block.begin(), block.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(out.Tell(), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(block[expected.size()], 0xCC);

  Record back;
  SArc in(true, block.data(), static_cast<int32_t>(block.size()));
  Serialise(in, back);
  EXPECT_EQ(back.b, r.b);
  EXPECT_EQ(back.i, r.i);
  EXPECT_EQ(back.f, r.f);
  EXPECT_EQ(back.d, r.d);
  EXPECT_TRUE(back.flag);
  EXPECT_EQ(back.name, "Hi");
  EXPECT_EQ(back.v3[0], 0.5f);
}

TEST(SArc, EmptyStringIsFourZeroBytes) {
  Bytes block(8, 0xCC);
  std::string empty;
  SArc out(false, block.data(), 8);
  out.TransferString(empty);
  EXPECT_EQ(out.Tell(), 4);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes{0, 0, 0, 0}));
  // A stored length of 0 has to clear the string, unlike a damaged length, which leaves the old
  // text.
  std::string back = "old";
  SArc in(true, block.data(), 8);
  in.TransferString(back);
  EXPECT_EQ(back, "");
}

TEST(SArc, AnyNonZeroByteReadsAsTrue) {
  uint8_t block[] = {0, 1, 2, 0xFF};
  SArc in(true, block, 4);
  const bool expected[] = {false, true, true, true};
  for (bool e : expected) {
    // Starting from the opposite value makes a transfer that does nothing fail.
    bool v = !e;
    in.TransferBool(v);
    EXPECT_EQ(v, e);
  }
}

// Stored lengths the 4048-byte string buffer cannot hold, and damaged ones.
struct StringCase {
  const char* name;
  // Written in front of the text as it is, even where it does not match the bytes that follow.
  int32_t storedLength;
  size_t bytesPresent;
  std::string expected;
  int32_t positionAfter;  // where the next value is read from
};

// googletest finds this by the type of its argument, so it has to stay in the namespace of
// StringCase.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class SArcLongString : public ::testing::TestWithParam<StringCase> {};

TEST_P(SArcLongString, StaysInsideItsBuffer) {
  const StringCase& c = GetParam();
  // Four more bytes follow the text. With 10 bytes present and a stored length of 5000, the reader
  // therefore uses up 14 bytes and stops at the end of the block, at 18.
  Bytes block(4 + c.bytesPresent + 4, 'x');
  std::memcpy(block.data(), &c.storedLength, 4);
  SArc in(true, block.data(), static_cast<int32_t>(block.size()));
  std::string s = "old";
  in.TransferString(s);
  EXPECT_EQ(s, c.expected);
  EXPECT_EQ(in.Tell(), c.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SArcLongString,
    ::testing::Values(StringCase{"limit", 4047, 4047, std::string(4047, 'x'), 4 + 4047},
                      StringCase{"one_over", 4048, 4048, std::string(4047, 'x'), 4 + 4048},
                      StringCase{"far_over", 100000, 100000, std::string(4047, 'x'), 4 + 100000},
                      StringCase{"negative", -5, 0, "old", 4},
                      StringCase{"beyond_block", 5000, 10, "old", 4 + 14}));

TEST(SArc, LongStringFromFileIsCutAndSkipped) {
  char path[] = "/tmp/vorla_sarc_XXXXXX";
  // mkstemp creates and opens the file; its descriptor is closed at once because SArc opens the
  // file by path.
  close(mkstemp(path));
  const std::string longText(6000, 'q');
  {
    // The inner scope ends the writer before the reader opens the same file.
    SArc out(false, path, 0);
    ASSERT_NE(out.File(), nullptr);
    std::string t = longText;
    int32_t after = 77;
    out.TransferString(t);
    out.TransferValue(after);
  }
  SArc in(true, path, 1);
  std::string t;
  int32_t after = 0;
  in.TransferString(t);
  // This reads 77 only if the reader has moved past everything stored for the string, not just
  // past the 4047 characters it kept.
  in.TransferValue(after);
  EXPECT_EQ(t, std::string(4047, 'q'));
  EXPECT_EQ(after, 77);
  std::remove(path);
}

TEST(SArc, ObjectNumbersStartAt2B000000AndRepeat) {
  int a = 0, b = 0;
  Bytes block(16, 0);
  SArc out(false, block.data(), 16);
  out.TransferObjectId(&a);
  out.TransferObjectId(&b);
  out.TransferObjectId(&a);
  // The numbers are 0x2B000000, 0x2B000001 and the first one again, each stored with its low byte
  // first. 0 stays free to stand for null.
  const Bytes expected = {0, 0, 0, 0x2B, 1, 0, 0, 0x2B, 0, 0, 0, 0x2B};
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 12), expected);
  EXPECT_EQ(out.NumberOf(nullptr), 0u);
  EXPECT_TRUE(out.HasNumber(&b));
  int c = 0;
  EXPECT_FALSE(out.HasNumber(&c));
}

TEST(SArc, PointersResolveAfterIdentitiesAreRead) {
  struct Node {
    Node* next = nullptr;
    Node* missing = nullptr;
  };
  Node first, second;
  first.next = &second;
  second.next = nullptr;
  Node stranger;
  // The pointer is written, but no identity for it will be read, so it has to resolve to null.
  first.missing = &stranger;  // never written with its identity

  Bytes block(64, 0);
  {
    SArc out(false, block.data(), 64);
    out.TransferObjectId(&first);
    out.TransferPointer(first.next, false);
    out.TransferPointer(first.missing, false);
    out.TransferObjectId(&second);
    out.TransferPointer(second.next, false);
  }
  Node a, b;
  SArc in(true, block.data(), 64);
  in.TransferObjectId(&a);
  // The target of this pointer comes later in the block, so at this point there is nothing to
  // resolve it to. The reads mirror the order of the writes above.
  in.TransferPointer(a.next, false);
  in.TransferPointer(a.missing, false);
  in.TransferObjectId(&b);
  in.TransferPointer(b.next, false);
  // The second pass turns numbers into pointers.
  in.TransferPointer(a.next, true);
  in.TransferPointer(a.missing, true);
  in.TransferPointer(b.next, true);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(a.missing, nullptr);
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(in.PointerOf(0), nullptr);
  EXPECT_EQ(in.PointerOf(0x2B000000), &a);
}

TEST(SArc, MemoryBlockBoundsStopTransfers) {
  uint8_t block[6] = {1, 2, 3, 4, 5, 6};
  SArc in(true, block, 6);
  int32_t first = 0, second = 42;
  // The first value uses 4 of the 6 bytes. The second needs 4 as well, so it is not read in part:
  // it keeps 42 and the position stays at 4.
  in.TransferValue(first);
  in.TransferValue(second);  // only 2 bytes left
  EXPECT_EQ(first, 0x04030201);
  EXPECT_EQ(second, 42);
  EXPECT_EQ(in.Tell(), 4);

  uint8_t small[3] = {9, 9, 9};
  SArc out(false, small, 3);
  out.TransferValue(first);
  EXPECT_EQ(small[0], 9);
  EXPECT_EQ(out.Tell(), 0);
}

TEST(SArc, ShortFileReadLeavesValueAndMissingFileIsNull) {
  char path[] = "/tmp/vorla_sarc_XXXXXX";
  const int fd = mkstemp(path);
  // Two bytes are too few for an int32_t, so the value must stay 42 rather than receive half a
  // number.
  ASSERT_EQ(write(fd, "\x01\x02", 2), 2);
  close(fd);
  SArc in(true, path, 0);
  int32_t v = 42;
  in.TransferValue(v);
  EXPECT_EQ(v, 42);
  std::remove(path);

  SArc missing(true, "/nonexistent/vorla/FontList.txt", 0);
  EXPECT_EQ(missing.File(), nullptr);
  missing.TransferValue(v);
  EXPECT_EQ(v, 42);
  // Kinds 0 and 1 are used for files in the tests above; with kind 2 no file is opened, even for
  // writing.
  SArc otherKind(false, path, 2);
  EXPECT_EQ(otherKind.File(), nullptr);
}

}  // namespace
