// The solid file: written as laid out (checked against bytes written by
// hand), read back, and damaged files refused without touching the solid.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "procedural/CSolid.h"

namespace {

// Assembles solid files byte by byte and compares them with what the solid writes, or feeds them
// to the reader. A file is a 32-byte header of eight words, a count of transitions, their
// positions, and then an optional block of 40-byte entries. Cells are stored as the positions
// where the bits change between empty and set, counted through the whole grid. When the entry
// block is absent the reader works the surface entries out from the cells, and a file it refuses
// must leave the solid as it was.
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  // Shifting puts the low byte first whatever the machine's own order: 0xA1000002 gives 02 00 00
  // A1.
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

std::vector<uint8_t> F32s(std::initializer_list<float> values) {
  std::vector<uint8_t> out;
  for (float f : values) {
    uint32_t u;
    // Copies the bit pattern, as a float cannot be shifted and a cast would convert its value:
    // 1.0f becomes 0x3F800000 and is stored as 00 00 80 3F.
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
  }
  return out;
}

// The left side is taken by value, so appending changes a copy and a header can be reused with
// several tails.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class SolidFile : public ::testing::Test {
 protected:
  ~SolidFile() override { std::remove(path.c_str()); }
  // Binary mode and stream buffer iterators keep every byte, including those that look like spaces
  // or line ends. A file that cannot be opened gives an empty vector, which then fails the
  // comparison.
  std::vector<uint8_t> ReadBack() {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string path = ::testing::TempDir() + "vorla_solid_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sld";
};

TEST_F(SolidFile, WritesHeaderAndTransitionsAsLaidOut) {
  CSolid solid;
  solid.Resize(8, 2, 1);
  // In the grid's running order these are bits 1, 2, 7 and 8, as row 1 starts at bit 8. The runs
  // 1-2 and 7-8 begin and end at 1, 3, 7 and 9, so a run passes over the end of a row without a
  // break.
  solid.Set(1, 0, 0), solid.Set(2, 0, 0), solid.Set(7, 0, 0), solid.Set(0, 1, 0);
  solid.StoreEntry(1, 0, 0, CVec3(1, 0, 0), CVec3(0, 0, 1));
  ASSERT_TRUE(solid.WriteFile(path));
  // magic, header size, X, Y, Z, bytes, entries, entry block (never written), n, positions
  const std::vector<uint8_t> expected = {0x02, 0x00, 0x00, 0xA1, 0x20, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0,
                                         1,    0,    0,    0,    2,    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                         4,    0,    0,    0,    1,    0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0,
                                         9,    0,    0,    0};
  EXPECT_EQ(ReadBack(), expected);
}

TEST_F(SolidFile, EmptyAndFullGridsRoundTrip) {
  for (bool full : {false, true}) {
    CSolid solid;
    solid.Resize(16, 3, 2);
    for (int z = 0; z < 2 && full; ++z)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x) solid.Set(x, y, z);
    ASSERT_TRUE(solid.WriteFile(path));
    const std::vector<uint8_t> bytes = ReadBack();
    // The header and the count take 32 + 4 bytes. A full grid adds one position of 4 bytes: the
    // bits are taken to start empty, change at 0, and the last run goes on to the end of the grid
    // without a closing transition.
    ASSERT_EQ(bytes.size(), full ? 40u : 36u);
    if (full) {
      EXPECT_EQ(bytes[36], 0);  // the one transition is at position 0
    }
    CSolid read;
    ASSERT_TRUE(read.ReadFile(path));
    EXPECT_EQ(read.X, 16);
    EXPECT_EQ(read.byteCount, 12);
    for (int i = 0; i < read.byteCount; ++i) ASSERT_EQ(read.bits[i], full ? 0xFF : 0x00) << i;
  }
}

// A file without entries gets one for every surface cell and none for a
// buried one, each with a unit normal pointing out of the solid: checked
// over the whole surface of a small cube and of a ball.
TEST_F(SolidFile, EntriesAreRebuiltWhenTheFileHasNone) {
  // Both shapes stay clear of the grid's border, so each surface cell is open because of the shape
  // and not because the grid ends. The normal may differ by up to 60 degrees from the direction
  // away from the centre, a cosine of at least 0.5, which leaves room for the steps of a coarse
  // grid.
  struct Case {
    const char* what;
    int size;
    CVec3 centre;
    std::function<bool(int, int, int)> inside;
    float maxDegrees;
  } cases[] = {
      {"cube of 3", 8, CVec3(3, 3, 3), [](int x, int y, int z) { return x >= 2 && x < 5 && y >= 2 && y < 5 && z >= 2 && z < 5; },
       60},
      {"ball of radius 10", 32, CVec3(16, 16, 16),
       [](int x, int y, int z) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) + (z - 16) * (z - 16) <= 100; }, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSolid solid;
    solid.Resize(c.size, c.size, c.size);
    for (int z = 0; z < c.size; ++z)
      for (int y = 0; y < c.size; ++y)
        for (int x = 0; x < c.size; ++x)
          if (c.inside(x, y, z)) solid.Set(x, y, z);
    // No entry was stored, so every entry found after reading was made by the reader.
    ASSERT_TRUE(solid.WriteFile(path));
    CSolid read;
    ASSERT_TRUE(read.ReadFile(path));
    // Every set cell with an empty one among its six neighbours is surface.
    size_t surface = 0;
    for (int z = 0; z < c.size; ++z)
      for (int y = 0; y < c.size; ++y)
        for (int x = 0; x < c.size; ++x) {
          if (!c.inside(x, y, z)) continue;
          const bool open = !c.inside(x - 1, y, z) || !c.inside(x + 1, y, z) || !c.inside(x, y - 1, z) ||
                            !c.inside(x, y + 1, z) || !c.inside(x, y, z - 1) || !c.inside(x, y, z + 1);
          const SolidEntry* entry = read.FindEntry(x, y, z);
          if (!open) {
            EXPECT_EQ(entry, nullptr) << "buried cell " << x << "," << y << "," << z;
            continue;
          }
          ++surface;
          ASSERT_NE(entry, nullptr) << "surface cell " << x << "," << y << "," << z;
          EXPECT_NEAR(entry->normal.Length(), 1, 1e-5);
          CVec3 out = CVec3(float(x), float(y), float(z)) - c.centre;
          out.Normalise();
          const float cosine = out.x * entry->normal.x + out.y * entry->normal.y + out.z * entry->normal.z;
          EXPECT_GE(cosine, std::cos(c.maxDegrees * 3.14159265f / 180))
              << "cell " << x << "," << y << "," << z << " normal " << entry->normal.x << "," << entry->normal.y
              << "," << entry->normal.z;
        }
    EXPECT_GT(surface, 0u);
    // The loop looks only at set cells; comparing the totals also catches an entry on an empty
    // cell.
    EXPECT_EQ(read.entries.size(), surface);
  }
}

TEST_F(SolidFile, ReadsAnEntryBlock) {
  // The header announces one entry in a block of 40 bytes: a key and nine floats for point, normal
  // and colour. Two transitions follow, at 2 and 4, which set bits 2 and 3 and so give 0x0C; the
  // entry's key 3 is one of these cells.
  const auto bytes = U32s({0xA1000002, 32, 8, 1, 1, 1, 1, 40, 2, 2, 4}) + U32s({3}) +
                     F32s({3.25f, 0.5f, 0.5f, 1, 0, 0, 0.5f, 0.25f, 1});
  CSolid solid;
  ASSERT_TRUE(solid.ReadBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(solid.bits[0], 0x0C);
  ASSERT_EQ(solid.entries.size(), 1u);
  const SolidEntry& e = solid.entries.at(3);
  EXPECT_EQ(e.point.x, 3.25f);
  EXPECT_EQ(e.normal.x, 1.0f);
  EXPECT_EQ(e.colour.y, 0.25f);
}

TEST_F(SolidFile, DamagedFilesAreRefusedAndChangeNothing) {
  // The ninth word, n, already lies behind the 32-byte header: it is the count of transitions,
  // whose positions a case appends itself.
  const auto header = [](uint32_t x, uint32_t y, uint32_t z, uint32_t bytes, uint32_t entries, uint32_t block,
                         uint32_t n) { return U32s({0xA1000002, 32, x, y, z, bytes, entries, block, n}); };
  const auto entry = U32s({3}) + F32s({0, 0, 0, 0, 0, 1, 1, 1, 1});
  // Several cases aim at arithmetic that wraps. The dimensions 2^26, 2^26 and 2^28 multiply to
  // 2^80, which is 0 in 64 bits and would agree with the byte count 0. A count of 0x40000000
  // transitions needs 2^32 bytes, which is 0 in 32 bits. Others miss by one step: position 8 and
  // key 8 in a grid whose last cell is 7, or a block of 36 bytes for a 40-byte entry.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wrong magic", U32s({0xA1000003, 32, 8, 1, 1, 1, 0, 0, 0})},
      {"short header", U32s({0xA1000002, 32, 8, 1})},
      {"width not a multiple of 8", header(7, 1, 1, 1, 0, 0, 0)},
      {"no cells", header(8, 0, 1, 0, 0, 0, 0)},
      {"byte count not the grid's", header(8, 1, 1, 2, 0, 0, 0)},
      {"grid beyond the limit", header(4096, 4096, 4096, 0x20000000u * 4, 0, 0, 0)},
      {"dimensions whose product wraps to 0", header(0x4000000, 0x4000000, 0x10000000, 0, 0, 0, 0)},
      {"transitions beyond the file", header(8, 1, 1, 1, 0, 0, 3) + U32s({1, 2})},
      {"huge transition count", header(8, 1, 1, 1, 0, 0, 0x40000000)},
      {"transition beyond the bits", header(8, 1, 1, 1, 0, 0, 2) + U32s({1, 8})},
      {"transitions not ascending", header(8, 1, 1, 1, 0, 0, 2) + U32s({4, 2})},
      {"repeated transition", header(8, 1, 1, 1, 0, 0, 2) + U32s({2, 2})},
      {"entry block not the entries'", header(8, 1, 1, 1, 1, 36, 0) + entry},
      {"entry block beyond the file", header(8, 1, 1, 1, 2, 80, 0) + entry},
      {"entry outside the grid", header(8, 1, 1, 1, 1, 40, 0) + U32s({8}) + F32s({0, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    // Each case starts from a solid with cell 5 set, which is 0x20 in the first byte, and one
    // entry. A reader that stored anything before all its checks were done would show here as a
    // changed byte or a lost entry.
    CSolid solid;
    solid.Resize(8, 1, 1);
    solid.Set(5, 0, 0);
    solid.StoreEntry(5, 0, 0, CVec3(5, 0, 0), CVec3(0, 1, 0));
    EXPECT_FALSE(solid.ReadBytes(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(solid.X, 8) << c.what;
    EXPECT_EQ(solid.bits[0], 0x20) << c.what;
    EXPECT_EQ(solid.entries.size(), 1u) << c.what;
  }
  CSolid solid;
  EXPECT_FALSE(solid.ReadFile(path + ".missing"));
}

}  // namespace
