// Outlines of regions of equal value, their normals from the walk's shape,
// and normals painted along them from the key pixels of a key image.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/CImageF.h"
#include "procedural/InflationContours.h"

namespace {

std::unique_ptr<CImageF> Mask(int w, int h, std::initializer_list<std::pair<int, int>> set) {
  auto image = std::make_unique<CImageF>(1);
  image->Resize(w, h);
  for (auto [x, y] : set) *image->At(x, y) = 1;
  return image;
}

// The walks that start on a pixel of value 1.
std::vector<Contour> SetWalks(const std::unique_ptr<CImageF>& pointer) {
  const CImageF& image = *pointer;
  std::vector<Contour> all, set;
  TraceContours(all, image);
  for (const Contour& c : all)
    if (*image.At(c[0].x, c[0].y) == 1) set.push_back(c);
  return set;
}

TEST(Contours, ASinglePixelIsOnePointAndItsSurroundingsAreWalked) {
  const auto image = Mask(5, 5, {{2, 2}});
  std::vector<Contour> all;
  TraceContours(all, *image);
  const auto set = SetWalks(image);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].size(), 1u);
  EXPECT_EQ(set[0][0].pixel, 12);
  EXPECT_GE(all.size(), 3u);  // also round the pixel and along the border
}

TEST(Contours, TwoAdjacentPixelsWalkThereAndBack) {
  const auto set = SetWalks(Mask(4, 3, {{1, 1}, {2, 1}}));
  ASSERT_EQ(set.size(), 1u);
  ASSERT_EQ(set[0].size(), 3u);
  EXPECT_EQ(set[0][0].x, 1);
  EXPECT_EQ(set[0][1].x, 2);
  EXPECT_EQ(set[0][2].x, 1);
  EXPECT_EQ(set[0][1].arcLength, 1.0f);
  EXPECT_EQ(set[0][2].arcLength, 2.0f);
}

TEST(Contours, DiagonalContactIsNotCrossed) {
  const auto set = SetWalks(Mask(4, 4, {{1, 1}, {2, 2}}));
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[0].size(), 1u);
  EXPECT_EQ(set[1].size(), 1u);
}

TEST(Contours, InnerCornersTakeTwoHalfDiagonalSteps) {
  const auto set = SetWalks(Mask(4, 4, {{0, 0}, {1, 0}, {1, 1}}));
  ASSERT_EQ(set.size(), 1u);
  bool halfStep = false;
  for (size_t i = 1; i < set[0].size(); ++i)
    halfStep = halfStep || std::fabs(set[0][i].arcLength - set[0][i - 1].arcLength - 0.70710677f) < 1e-6f;
  EXPECT_TRUE(halfStep);
  EXPECT_EQ(SetWalks(Mask(0, 0, {})).size(), 0u);
}

TEST(Contours, NormalsOfAWalk) {
  Contour tiny = {{0, 0, 0, 0}, {1, 0, 1, 1}};
  EXPECT_EQ(ContourNormalAt(tiny, 0), CVec3(0, 0, 1));
  // A square block: on its top edge the normal points nearly straight up or
  // down (the window reaches round the corners).
  auto block = Mask(12, 12, {});
  for (int y = 3; y < 9; ++y)
    for (int x = 3; x < 9; ++x) *block->At(x, y) = 1;
  const auto walks = SetWalks(block);
  ASSERT_EQ(walks.size(), 1u);
  const Contour& walk = walks[0];
  for (int k = 0; k < (int)walk.size(); ++k)
    if (walk[(size_t)k].y == 3 && walk[(size_t)k].x == 5) {
      const CVec3 n = ContourNormalAt(walk, k);
      EXPECT_GT(std::fabs(n.y), 0.99f);
      EXPECT_NEAR(n.Length(), 1, 1e-5);
    }
}

TEST(Contours, PaintingInterpolatesBetweenKeys) {
  auto block = Mask(10, 10, {});
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 8; ++x) *block->At(x, y) = 1;
  const auto walks = SetWalks(block);
  ASSERT_EQ(walks.size(), 1u);
  CImageF key(3);
  key.Resize(10, 10);
  for (int i = 0; i < key.ValueCount(); ++i) key.Data()[i] = -1;  // black
  CImageF out(3);
  PaintContourNormals(out, key, walks);
  for (const ContourPoint& p : walks[0]) EXPECT_EQ(out.Data()[p.pixel * 3], -1);
  // One key: its normalised value all round.
  float* k = key.At(2, 2);
  k[0] = 0, k[1] = 0.6f, k[2] = 0.8f;
  PaintContourNormals(out, key, walks);
  for (const ContourPoint& p : walks[0]) {
    EXPECT_NEAR(out.Data()[p.pixel * 3 + 1], 0.6f, 1e-5);
    EXPECT_NEAR(out.Data()[p.pixel * 3 + 2], 0.8f, 1e-5);
  }
  // Two red-coded keys one after the other: unknown between them.
  k[0] = 1, k[1] = 0, k[2] = -1;
  float* k2 = key.At(4, 2);
  k2[0] = 1, k2[1] = 0.5f, k2[2] = -1;
  PaintContourNormals(out, key, walks);
  EXPECT_EQ(out.At(3, 2)[0], -1);
  EXPECT_EQ(out.At(3, 2)[2], -1);
}

}  // namespace
