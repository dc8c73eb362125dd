// Thinning of dark shapes to one-pixel skeletons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "foundation/CImageRGB.h"
#include "procedural/InflationThinning.h"

namespace {

// '#' dark, '.' light; rows top to bottom as buffer rows.
void Picture(CImageRGB& image, const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and none may be shorter than
  // the first.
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
      // Checks that the output is pure black or white, since the character below is taken from the
      // first channel alone. EXPECT is used because ASSERT cannot leave a function that returns a
      // value.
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
  // A line, a diagonal, a single dot and an empty picture: each is already one pixel wide or has
  // nothing to thin, so the result must equal the input, line ends included.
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
  // With the corner gone, (1, 2) and (2, 3) still touch diagonally, so the skeleton stays in one
  // piece when diagonal neighbours count as joined.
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
  // The block has 8 x 5 = 40 dark pixels; a line along its length needs at most 8, and the bound
  // of 12 leaves room for short branches.
  EXPECT_LT(dark, 12);
  // A fully dark picture is thinned against the border round it.
  const auto full = Thin({"######", "######", "######", "######"});
  int left = 0;
  for (const auto& row : full) left += (int)std::count(row.begin(), row.end(), '#');
  EXPECT_GT(left, 0);
  // All 24 pixels of the 6 x 4 picture start dark, so at least one must go and at least one must
  // stay.
  EXPECT_LT(left, 24);
}

TEST(Thinning, GridsTooLargeForMemoryAreRefused) {
  // 2^30 x 2^30 is 2^60 cells, a product that does not fit in 32 bits, so the size has to be
  // worked out in something wider before it can be refused.
  EXPECT_EQ(ByteGrid::Alloc(1 << 30, 1 << 30), nullptr);
  EXPECT_EQ(ByteGrid::Alloc(-1, 4), nullptr);
  auto grid = ByteGrid::Alloc(3, 2, 1);
  ASSERT_NE(grid, nullptr);
  // With a border of 1 round 3 columns and 2 rows, the valid indices run from -1 to 3 across and
  // -1 to 2 down. These two reads are opposite corners of the border.
  EXPECT_EQ((*grid)[-1][-1], 0);
  EXPECT_EQ((*grid)[2][3], 0);
}

// Rows of '#' and '.' as a 0/1 grid.
std::unique_ptr<ByteGrid> Grid(const std::vector<std::string>& rows, int border = 0) {
  // Cells of the border are not written here; only the width x height inside takes its values from
  // the rows.
  auto grid = ByteGrid::Alloc((int)rows[0].size(), (int)rows.size(), border);
  for (int y = 0; y < grid->height; ++y)
    for (int x = 0; x < grid->width; ++x) (*grid)[y][x] = rows[(size_t)y][(size_t)x] == '#';
  return grid;
}

// Any nonzero cell becomes '#', so a 7 reads the same as a 1, and the border is left out.
std::vector<std::string> Rows(const ByteGrid& grid) {
  std::vector<std::string> rows;
  for (int y = 0; y < grid.height; ++y) {
    std::string row;
    for (int x = 0; x < grid.width; ++x) row += grid[y][x] ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(ThinningGrids, KeepTableFromMasksTakesEveryTurnAndMirror) {
  // One mask: north set, east and north-east clear. Its turns and mirrors
  // name the other three sides.
  const uint8_t masks[6][2] = {{16, 128 + 32}, {16, 128 + 32}, {16, 128 + 32},
                               {16, 128 + 32}, {16, 128 + 32}, {16, 128 + 32}};
  uint8_t table[32];
  BuildKeepTable(masks, table);
  // The 32 bytes hold 256 bits, one for each neighbour code: code 144 is byte 18, bit 0.
  auto in = [&](int c) { return (table[c >> 3] >> (c & 7)) & 1; };
  // Code 0 fails because the mask needs a set side, and 255 because it needs clear neighbours
  // beside that side.
  const struct {
    int code;
    int expected;
  } cases[] = {{16, 1},           {128, 1}, {64, 1}, {2, 1}, {16 + 8, 1},
               {16 + 128, 1},     // east set with south and south-east clear: a turn of the mask
               {128 + 64 + 16 + 2, 0},  // every side set: no side has its neighbour clear
               {0, 0},            {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(in(c.code), c.expected) << c.code;
  // Masks that ask for nothing take every code.
  const uint8_t all[6][2] = {};
  BuildKeepTable(all, table);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(in(c), 1);
}

TEST(ThinningGrids, LimitedAndPaddedInverseRuns) {
  const std::vector<std::string> block = {"........", ".######.", ".######.", ".######.", ".######.", "........"};
  auto grid = Grid(block);
  // A limit of 0 must return the shape untouched.
  auto none = ThinLimited(*grid, 0);
  EXPECT_EQ(Rows(*none), block);
  auto one = ThinLimited(*grid, 1), all = ThinLimited(*grid, 1000);
  EXPECT_LT(CountSet(*one), CountSet(*grid));
  // One step must leave more than a run to the end does, so the counts fall strictly from 24 cells
  // to one to all.
  EXPECT_GT(CountSet(*one), CountSet(*all));
  // The inverse run thickens: it only adds, and adds next to the shape.
  auto dot = Grid({".....", ".....", "..#..", ".....", "....."});
  auto thick = ThinPaddedInverse(*dot, 2);
  ASSERT_NE(thick, nullptr);
  // The result has the size of the input, whatever padding the run itself needed.
  EXPECT_EQ(thick->width, 5);
  EXPECT_EQ((*thick)[2][2], 1);
  EXPECT_GT(CountSet(*thick), 1);
  EXPECT_EQ(Rows(*ThinPaddedInverse(*dot, 0)), Rows(*dot));
}

TEST(ThinningGrids, NeighbourMarksBoxCountCentroidAndPrinting) {
  auto line = Grid({".......", ".#####.", "...#...", "......."});
  struct Case {
    bool eight;
    std::vector<std::string> marks;
  };
  // The bar's ends have one neighbour either way and stay unmarked. The cell under the bar has one
  // side neighbour, the bar cell above it, but three once diagonals count, so only the second case
  // marks it. Clear cells are unmarked in both.
  for (const Case& c : {Case{false, {".......", "..###..", ".......", "......."}},
                        Case{true, {".......", "..###..", "...#...", "......."}}}) {
    auto marks = MarkNeighbourCountNotOne(*line, c.eight);
    EXPECT_EQ(Rows(*marks), c.marks) << c.eight;
  }
  // First and last are both inclusive: rows 1 to 2 and columns 1 to 5 crop to 2 rows of 5.
  const GridBox box = CropBox(*line);
  EXPECT_EQ(box.firstRow, 1);
  EXPECT_EQ(box.lastRow, 2);
  EXPECT_EQ(box.firstColumn, 1);
  EXPECT_EQ(box.lastColumn, 5);
  EXPECT_EQ(Rows(*CropGrid(*line, box)), (std::vector<std::string>{"#####", "..#.."}));
  // A grid with nothing set has no box, which shows as a first row of -1.
  EXPECT_EQ(CropBox(*Grid({"...", "..."})).firstRow, -1);
  EXPECT_EQ(CountSet(*line), 6);
  float x = 0, y = 0;
  GridCentroid(*line, 2, x, y);
  // The columns of the six set cells add up to 1 + 2 + 3 + 4 + 5 + 3 = 18 and the rows to 5 * 1 +
  // 2 = 7. The means are scaled by the factor 2 passed in, giving 6 and about 2.33.
  EXPECT_FLOAT_EQ(x, 2 * 18.0f / 6);
  EXPECT_FLOAT_EQ(y, 2 * 7.0f / 6);
  testing::internal::CaptureStdout();
  // The text is both returned and printed, so the capture has to start before this call. Set cells
  // print as '@' here, unlike the '#' of Rows.
  const std::string text = PrintGrid(*Grid({"#.", ".#"}));
  EXPECT_EQ(text, "@.\n.@\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
}

TEST(ThinningGrids, InvertBinariseRandomCompareClearCopyAndDuplicate) {
  auto grid = ByteGrid::Alloc(3, 1);
  (*grid)[0][0] = 0, (*grid)[0][1] = 1, (*grid)[0][2] = 7;
  // The copy is taken while the 7 is still there, so the logical inversion is tried on a cell that
  // is neither 0 nor 1; any nonzero value must become 0.
  auto logical = DuplicateGrid(*grid);
  InvertGrid(*logical, true);
  EXPECT_EQ(std::vector<int>({(*logical)[0][0], (*logical)[0][1], (*logical)[0][2]}), std::vector<int>({1, 0, 0}));
  BinariseGrid(*grid);
  EXPECT_EQ(std::vector<int>({(*grid)[0][0], (*grid)[0][1], (*grid)[0][2]}), std::vector<int>({0, 1, 1}));
  // Runs after BinariseGrid, on cells 0, 1, 1, so this mode must give 1, 0, 0 as the logical one
  // did.
  InvertGrid(*grid, false);
  EXPECT_TRUE(SameGrid(*grid, *logical));
  // The last argument is the seed: equal seeds must repeat the grid and different ones must not.
  auto a = RandomGrid(16, 16, 7), b = RandomGrid(16, 16, 7), c = RandomGrid(16, 16, 8);
  EXPECT_TRUE(SameGrid(*a, *b));
  EXPECT_FALSE(SameGrid(*a, *c));
  // About half of the 256 cells should be set; the bounds allow 64 either side of 128.
  EXPECT_GT(CountSet(*a), 64);
  EXPECT_LT(CountSet(*a), 192);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_LE((*a)[y][x], 1);
  CopyGrid(*c, *a);
  EXPECT_TRUE(SameGrid(*a, *c));
  ClearGrid(*c);
  EXPECT_EQ(CountSet(*c), 0);
  EXPECT_FALSE(SameGrid(*a, *ByteGrid::Alloc(16, 15)));
}

TEST(ThinningGrids, SkeletonFramesAreNumberedPicturesOfTheLastThinnedSize) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vorla_skeleton_frames";
  // Frames left by an earlier run would upset the check that no third file exists.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Images" / "Out");
  const std::filesystem::path before = std::filesystem::current_path();
  // SaveSkeletonFrame takes no path and writes to Images/Out under the current folder, so the test
  // moves into a folder of its own where those directories exist.
  std::filesystem::current_path(folder);
  CImageRGB in, out;
  Picture(in, {"....", ".##.", "...."});
  // This call sets the 4 x 3 size that the frames must have, so it comes before the first save.
  ASSERT_TRUE(ThinBinaryImage(out, in));
  auto grid = Grid({"#...", "....", "...#"});
  EXPECT_TRUE(SaveSkeletonFrame(*grid));
  EXPECT_TRUE(SaveSkeletonFrame(*grid));
  EXPECT_FALSE(SaveSkeletonFrame(*Grid({"#", "."}))) << "another size";
  // Goes back before the folder is removed below; the pictures are loaded by full path, so they
  // are still found.
  std::filesystem::current_path(before);
  CImageRGB first, second;
  EXPECT_TRUE(first.LoadFile((folder / "Images/Out/Skel0001.BMP").c_str()));
  EXPECT_TRUE(second.LoadFile((folder / "Images/Out/Skel0002.BMP").c_str()));
  ASSERT_EQ(first.width, 4);
  ASSERT_EQ(first.height, 3);
  int dark = 0;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) dark += first.PixelAt(x, y)[0] == 0;
  // The grid had two set cells, and each shows as one dark pixel.
  EXPECT_EQ(dark, 2);
  // The refused grid of another size must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "Images/Out/Skel0003.BMP"));
  std::filesystem::remove_all(folder);
}

}  // namespace
