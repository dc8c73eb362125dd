// Offset lists, directional shading, contour colouring, bit-run images and
// entry splats over small solids whose answers are worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/CImageF.h"
#include "foundation/CImageRGB.h"
#include "platform/d3dx9/d3dx9math.h"
#include "procedural/CSolid.h"

namespace {

std::set<std::array<int32_t, 3>> AsSet(const NeighbourOffsetList& list) {
  return {list.offsets.begin(), list.offsets.end()};
}

TEST(OffsetLists, ShellsHoldTheCellsOfTheirShape) {
  NeighbourOffsetList list;
  OctahedralShellOffsets(list, 1);
  EXPECT_EQ(AsSet(list), (std::set<std::array<int32_t, 3>>{
                             {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}));
  EXPECT_EQ(list.mode, 1);
  EXPECT_FLOAT_EQ(list.divisor, 6);
  OctahedralShellOffsets(list, 4);
  EXPECT_EQ(list.offsets.size(), 66u);  // 4 r^2 + 2

  // Radius 1: 0 <= d^2 <= 3, the whole 3 x 3 x 3 block.
  SphereShellOffsets(list, 1);
  EXPECT_EQ(list.offsets.size(), 27u);
  // Radius 2: 3 <= d^2 <= 12 leaves out the centre and its 6 face and 12
  // edge neighbours: 125 - 1 - 6 - 12 = 106.
  SphereShellOffsets(list, 2);
  EXPECT_EQ(list.offsets.size(), 106u);
  EXPECT_EQ(list.mode, 1);

  // Half size 8, every 8th cell: the 26 corners, edge middles and face
  // middles of the cube.
  CubeShellOffsets(list, 8);
  EXPECT_EQ(list.offsets.size(), 26u);
  EXPECT_EQ(list.mode, 2);
  EXPECT_TRUE(AsSet(list).count({8, -8, 0}));
  EXPECT_FALSE(AsSet(list).count({0, 0, 0}));

  // r = 1: two points, at angles 0 and pi.
  CircleOffsets(list, 1);
  EXPECT_EQ(list.offsets, (std::vector<std::array<int32_t, 3>>{{0, 12, 0}, {0, -12, 0}}));
  // r = 2: five points; the second at 72 degrees: (0, trunc(3.708), trunc(11.41)).
  CircleOffsets(list, 2);
  ASSERT_EQ(list.offsets.size(), 5u);
  EXPECT_EQ(list.offsets[1], (std::array<int32_t, 3>{0, 3, 11}));
  EXPECT_EQ(list.mode, 2);
  EXPECT_GE(list.offsets.capacity(), 125u);
}

TEST(OffsetLists, NeighbourFractionCountsSetCellsOverTheDivisor) {
  CSolid solid;
  solid.Resize(8, 8, 8);
  NeighbourOffsetList list;
  OctahedralShellOffsets(list, 1);
  solid.Set(4, 4, 5);
  solid.Set(3, 4, 4);
  solid.Set(4, 4, 4);  // the centre is not among the offsets
  EXPECT_FLOAT_EQ(solid.NeighbourFraction(4, 4, 4, list), 2.f / 6.f);
  // At the corner three of the six lie outside the grid and count as free.
  EXPECT_FLOAT_EQ(solid.NeighbourFraction(0, 0, 0, list), 0.f);
}

TEST(SolidMarch, FindsTheFirstSetStep) {
  CSolid solid;
  solid.Resize(8, 8, 16);
  solid.Set(2, 2, 9);
  // From (2, 2, 1) in steps of 2 up: z = 1, 3, 5, 7, 9 -> step 4.
  EXPECT_EQ(solid.MarchUntilSet(CVec3(2, 2, 1), CVec3(0, 0, 2), 16), 4);
  EXPECT_EQ(solid.MarchUntilSet(CVec3(2, 2, 1), CVec3(0, 0, 2), 4), -1);
  EXPECT_EQ(solid.MarchUntilSet(CVec3(2, 2, 9), CVec3(1, 0, 0), 16), 0);
  EXPECT_EQ(solid.MarchUntilSet(CVec3(3, 2, 1), CVec3(0, 0, 2), 16), -1);
}

// One upward-facing entry on a floor, a ceiling of set cells from z = 10.
class DirectionalShading : public ::testing::Test {
 protected:
  void SetUp() override {
    solid.Resize(64, 64, 16);
    solid.StoreEntry(32, 32, 2, CVec3(32.5f, 32.5f, 3), CVec3(0, 0, 1));
    solid.FindEntry(32, 32, 2)->colour = CVec3(1, 1, 1);
  }
  CSolid solid;
};

TEST_F(DirectionalShading, AnOpenSkyLeavesTheColour) {
  solid.ShadeDirectional();
  const CVec3 c = solid.FindEntry(32, 32, 2)->colour;
  EXPECT_FLOAT_EQ(c.x, 1);
  EXPECT_FLOAT_EQ(c.y, 1);
  EXPECT_FLOAT_EQ(c.z, 1);
}

TEST_F(DirectionalShading, ACeilingDarkensByHowSoonTheRaysMeetIt) {
  for (int z = 10; z < 16; ++z)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) solid.Set(x, y, z);
  solid.ShadeDirectional();
  // The march starts at z = 4. Only the nine upward q face the normal; each
  // pairs with the 25 s other than -q (8 with s.z = -1, 8 with 0, 9 with 1).
  // A ray rises 3 + s.z a step: 2 meets z = 10 at step 3, 3 and 4 at step 2.
  // Weight (3 + s.z + 5) m / 9, so per q the m / 9 cancels:
  //   f = (8*7*3 + 8*8*2 + 9*9*2) / 16 / (8*7 + 8*8 + 9*9) = 458 / 3216.
  const float f = 458.f / 3216.f;
  const CVec3 c = solid.FindEntry(32, 32, 2)->colour;
  EXPECT_NEAR(c.x, (1 - f) * 0.05f + f, 1e-5);
  EXPECT_NEAR(c.y, (1 - f) * 0.1f + f, 1e-5);
  EXPECT_NEAR(c.z, (1 - f) * 0.15f + f, 1e-5);
}

TEST_F(DirectionalShading, ABuriedEntryKeepsOnlyTheAmbientShare) {
  for (int z = 0; z < 16; ++z)
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) solid.Set(x, y, z);
  solid.FindEntry(32, 32, 2)->colour = CVec3(0.5f, 1, 1);
  solid.ShadeDirectional();  // every ray is stopped at its first step: f = 0
  const CVec3 c = solid.FindEntry(32, 32, 2)->colour;
  EXPECT_FLOAT_EQ(c.x, 0.025f);
  EXPECT_FLOAT_EQ(c.y, 0.1f);
  EXPECT_FLOAT_EQ(c.z, 0.15f);
}

TEST(ContourColours, TheOutlineRunsFromRedToGreen) {
  CSolid solid;
  solid.Resize(8, 8, 4);  // middle row y = 4
  // A ring of eight entry cells around (3, 4) in slice 1; the centre is set
  // but has no entry.
  const int ring[8][2] = {{2, 3}, {3, 3}, {4, 3}, {4, 4}, {4, 5}, {3, 5}, {2, 5}, {2, 4}};
  for (const auto& c : ring) {
    solid.Set(c[0], c[1], 1);
    solid.StoreEntry(c[0], c[1], 1, CVec3((float)c[0], (float)c[1], 1), CVec3(0, 0, 1));
  }
  solid.Set(3, 4, 1);
  // An entry in a slice whose middle row is empty keeps its colour.
  solid.StoreEntry(5, 1, 2, CVec3(5, 1, 2), CVec3(0, 0, 1));
  solid.FindEntry(5, 1, 2)->colour = CVec3(0.3f, 0.3f, 0.3f);
  solid.ColourContours();
  // From (2, 4), the first set cell of row 4, the walk goes around:
  // (2,4) (2,5) (3,5) (4,5) (4,4) (4,3) (3,3) (2,3), t = i / 7.
  const int walk[8][2] = {{2, 4}, {2, 5}, {3, 5}, {4, 5}, {4, 4}, {4, 3}, {3, 3}, {2, 3}};
  for (int i = 0; i < 8; ++i) {
    const CVec3 c = solid.FindEntry(walk[i][0], walk[i][1], 1)->colour;
    EXPECT_FLOAT_EQ(c.x, 1 - i / 7.f) << i;
    EXPECT_FLOAT_EQ(c.y, i / 7.f) << i;
    EXPECT_FLOAT_EQ(c.z, 0) << i;
  }
  EXPECT_FLOAT_EQ(solid.FindEntry(5, 1, 2)->colour.x, 0.3f);
}

TEST(BitRuns, FirstSetBitGivesDepthAndGap) {
  EXPECT_EQ(FirstSetBit((const uint8_t*)"\x00\x00", 16), -1);
  EXPECT_EQ(FirstSetBit((const uint8_t*)"\x00\x04", 16), 10);
  EXPECT_EQ(FirstSetBit((const uint8_t*)"\x00\x04", 8), -1);  // beyond the run
  // A 2 x 2 picture of one-byte runs: none, bit 0, bit 4, bit 7.
  const uint8_t runs[4] = {0x00, 0x01, 0x10, 0x80};
  CImageRGB depth;
  RunDepthImage(runs, 1, 2, 2, depth);
  ASSERT_EQ(depth.width, 2);
  const int greys[4] = {255, 0, 128, 224};  // index x 256 / 8
  for (int i = 0; i < 4; ++i) {
    const BYTE* p = depth.PixelAt(i % 2, i / 2);
    EXPECT_EQ(p[0], greys[i]) << i;
    EXPECT_EQ(p[1], greys[i]) << i;
    EXPECT_EQ(p[2], greys[i]) << i;
  }
  CImageF gap(1);
  RunGapImage(runs, 1, 2, 2, gap);
  const float gaps[4] = {0, 8, 4, 1};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(gap.At(i % 2, i / 2)[0], gaps[i]) << i;
}

TEST(BitRuns, ASolidsRowsAreRuns) {
  // Each row of a solid is one run along x: a picture of depth along x.
  CSolid solid;
  solid.Resize(16, 2, 1);
  solid.Set(12, 1, 0);
  CImageF gap(1);
  RunGapImage(solid.bits, solid.rowStride, 1, 2, gap);
  EXPECT_FLOAT_EQ(gap.At(0, 0)[0], 0);
  EXPECT_FLOAT_EQ(gap.At(0, 1)[0], 4);
}

class Splats : public ::testing::Test {
 protected:
  void Render(const D3DXMATRIX& m) { RenderEntrySplats(solid, m, depth, normals, colours); }
  static D3DXMATRIX Scale(float s) {
    D3DXMATRIX m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    m.m[3][3] = 1;
    return m;
  }
  void Add(float x, float y, float z, const CVec3& normal, const CVec3& colour) {
    solid.StoreEntry((int)x, (int)y, (int)z, CVec3(x, y, z), normal);
    solid.FindEntry((int)x, (int)y, (int)z)->colour = colour;
  }
  CSolid solid;
  CImageF depth{1}, normals{3};
  CImageRGB colours;
};

TEST_F(Splats, ClearedImagesAndTheNearestEntryPerPixel) {
  solid.Resize(32, 32, 32);
  Add(10.5f, 20.5f, 7, CVec3(0, 0, 1), CVec3(1, 0, 0));
  Add(10.5f, 20.5f, 3, CVec3(0, 0, 1), CVec3(0, 1, 0));  // nearer, same pixel
  Add(5.5f, 5.5f, 4, CVec3(0, 0, -1), CVec3(0, 0, 1));   // faces away
  Render(Scale(1));
  ASSERT_EQ(depth.width, 256);
  ASSERT_EQ(colours.height, 256);
  EXPECT_FLOAT_EQ(depth.At(10, 20)[0], 3);
  EXPECT_EQ(colours.PixelAt(10, 20)[1], 255);
  EXPECT_EQ(colours.PixelAt(10, 20)[0], 0);
  EXPECT_FLOAT_EQ(normals.At(10, 20)[2], 1);
  // Scale 1 covers one pixel; the others stay cleared.
  EXPECT_FLOAT_EQ(depth.At(11, 20)[0], 1e32f);
  EXPECT_FLOAT_EQ(depth.At(5, 5)[0], 1e32f);
  EXPECT_EQ(colours.PixelAt(5, 5)[2], 64);
  EXPECT_FLOAT_EQ(normals.At(5, 5)[2], -1);
}

TEST_F(Splats, LargerScalesCoverNeighboursAndThePerspectiveDivides) {
  solid.Resize(32, 32, 32);
  Add(10.5f, 10.5f, 4, CVec3(0, 0, 1), CVec3(1, 1, 1));
  Render(Scale(1.5f));  // pixel (15, 15), a 3 x 3 splat
  EXPECT_FLOAT_EQ(depth.At(14, 16)[0], 6);
  EXPECT_FLOAT_EQ(depth.At(16, 14)[0], 6);
  EXPECT_FLOAT_EQ(depth.At(17, 15)[0], 1e32f);
  Render(Scale(2.5f));  // pixel (26, 26), a 5 x 5 splat
  EXPECT_FLOAT_EQ(depth.At(24, 28)[0], 10);
  EXPECT_FLOAT_EQ(depth.At(29, 26)[0], 1e32f);
  // w = z / 2: the point (10.5, 10.5, 4) lands at (5.25, 5.25), depth 2.
  D3DXMATRIX m = Scale(1);
  m.m[2][3] = 0.5f;
  m.m[3][3] = 0;
  Render(m);
  EXPECT_FLOAT_EQ(depth.At(5, 5)[0], 2);
}

TEST_F(Splats, OnePixelPitsAreFilledFromTheNearerNeighbour) {
  solid.Resize(16, 8, 16);
  Add(4.5f, 3.5f, 1, CVec3(0, 0, 1), CVec3(1, 0, 0));
  Add(6.5f, 3.5f, 2, CVec3(0, 0, 1), CVec3(0, 1, 0));
  Add(5.5f, 3.5f, 9, CVec3(0, 0, 1), CVec3(0, 0, 1));  // more than 2 behind both
  Render(Scale(1));
  EXPECT_FLOAT_EQ(depth.At(5, 3)[0], 1);
  EXPECT_EQ(colours.PixelAt(5, 3)[0], 255);
  EXPECT_EQ(colours.PixelAt(5, 3)[2], 0);
}

}  // namespace
