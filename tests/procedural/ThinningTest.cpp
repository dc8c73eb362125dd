// Thinning of dark shapes to one-pixel skeletons.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/CImageRGB.h"
#include "procedural/InflationThinning.h"

namespace {

// '#' dark, '.' light; rows top to bottom as buffer rows.
void Picture(CImageRGB& image, const std::vector<std::string>& rows) {
  image.Resize((int)rows[0].size(), (int)rows.size());
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      BYTE* p = image.PixelAt(x, y);
      p[0] = p[1] = p[2] = rows[(size_t)y][(size_t)x] == '#' ? 0 : 255;
    }
}

std::vector<std::string> Text(const CImageRGB& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const BYTE* p = image.PixelAt(x, y);
      EXPECT_TRUE((p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255));
      row += p[0] == 0 ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Thin(const std::vector<std::string>& rows) {
  CImageRGB in, out;
  Picture(in, rows);
  EXPECT_TRUE(ThinBinaryImage(out, in));
  return Text(out);
}

TEST(Thinning, ThinShapesStay) {
  const std::vector<std::vector<std::string>> cases = {
      {".......", ".#####.", "......."},
      {"......", ".#....", "..#...", "...#..", "......"},
      {"...", ".#.", "..."},
      {"....", "....", "...."},
  };
  for (const auto& c : cases) EXPECT_EQ(Thin(c), c);
}

TEST(Thinning, TheCornerOfAnLBecomesAStep) {
  const std::vector<std::string> l = {".......", ".#.....", ".#.....", ".#####.", "......."};
  const auto out = Thin(l);
  EXPECT_EQ(out[3][1], '.');
  EXPECT_EQ(out[2][1], '#');
  EXPECT_EQ(out[3][2], '#');
}

TEST(Thinning, AFilledBlockShrinksToALineInsideIt) {
  const std::vector<std::string> block = {"..........", ".########.", ".########.", ".########.",
                                          ".########.", ".########.", ".........."};
  const auto out = Thin(block);
  int dark = 0;
  for (size_t y = 0; y < out.size(); ++y)
    for (size_t x = 0; x < out[y].size(); ++x)
      if (out[y][x] == '#') {
        ++dark;
        EXPECT_EQ(block[y][x], '#');  // only ever removes
      }
  EXPECT_GT(dark, 0);
  EXPECT_LT(dark, 12);
  // A fully dark picture is thinned against the border round it.
  const auto full = Thin({"######", "######", "######", "######"});
  int left = 0;
  for (const auto& row : full) left += (int)std::count(row.begin(), row.end(), '#');
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 24);
}

TEST(Thinning, GridsTooLargeForMemoryAreRefused) {
  EXPECT_EQ(ByteGrid::Alloc(1 << 30, 1 << 30), nullptr);
  EXPECT_EQ(ByteGrid::Alloc(-1, 4), nullptr);
  auto grid = ByteGrid::Alloc(3, 2, 1);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ((*grid)[-1][-1], 0);
  EXPECT_EQ((*grid)[2][3], 0);
}

}  // namespace
