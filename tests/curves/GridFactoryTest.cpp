// Grid-point factories: grid size choice, bevel row spacing, the lathe,
// line and loft factories against points worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CurveTestUtil.h"
#include "curves/CEllipseLatheFactory.h"
#include "curves/CLineFactory.h"
#include "curves/CLoftFactory.h"
#include "curves/CMultiLineLatheFactory.h"
#include "curves/COneLineLatheFactory.h"
#include "curves/CSemiEllipseLatheFactory.h"

namespace {

// A flat sheet whose rows are `width` long and whose guiding length is
// `length`: the grid size choice sees exactly these two lengths.
class SheetFactory : public CGridPointFactory {
 public:
  SheetFactory(float w, float l) : width(w), length(l) {}
  void ComputePoint(CVec3* p, CVec2* uv) override {
    *p = CVec3(width * static_cast<float>(currentCol) / static_cast<float>(cols),
               length * static_cast<float>(currentRow) / static_cast<float>(rows), 0);
    if (uv) *uv = GridUV();
  }
  void BeginRow(CVec3* centre) override {
    if (centre) *centre = CVec3(0, length * static_cast<float>(currentRow) / static_cast<float>(rows), 0);
  }
  float GetLength() override { return length; }
  float width, length;
};

struct GridSizeCase {
  int resolution;
  float rowLength, guideLength;
  bool ok;
  int cols, rows;
};

class GridSizeTable : public ::testing::TestWithParam<GridSizeCase> {};

TEST_P(GridSizeTable, ChoosesTheCountsOfRoughlySquareCells) {
  const GridSizeCase& c = GetParam();
  SheetFactory sheet(c.rowLength, c.guideLength);
  int cols = -1, rows = -1;
  EXPECT_EQ(sheet.ChooseGridSize(c.resolution, &cols, &rows), c.ok);
  if (c.ok) {
    EXPECT_EQ(cols, c.cols);
    EXPECT_EQ(rows, c.rows);
  } else {
    EXPECT_EQ(cols, -1);
    EXPECT_EQ(rows, -1);
  }
}

// Row lengths are multiples of 32 so that the trial walk's 32 steps add up exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridSizeTable,
    ::testing::Values(GridSizeCase{32, 32, 32, true, 32, 32},        // square cells
                      GridSizeCase{256, 32, 32, true, 256, 256},     // the largest grid
                      GridSizeCase{300, 32, 32, true, 256, 256},     // above 256 behaves as 256
                      GridSizeCase{32, 32, 128, true, 16, 64},       // four times longer than wide
                      GridSizeCase{32, 128, 32, true, 64, 16},       // four times wider than long
                      GridSizeCase{32, 32, 32000, true, 4, 248},     // rows capped at (R^2 - R) / 4
                      GridSizeCase{32, 32000, 32, true, 341, 3},     // at least three rows
                      GridSizeCase{4, 32, 32, true, 4, 3},           // small resolution
                      GridSizeCase{1, 32, 32, false, 0, 0},          // no column left
                      GridSizeCase{0, 32, 32, false, 0, 0},          // no resolution
                      GridSizeCase{-7, 32, 32, false, 0, 0},         // negative resolution
                      GridSizeCase{32, 0, 32, false, 0, 0},          // rows of no length
                      GridSizeCase{32, 32, 0, false, 0, 0}));        // guide of no length

TEST(BevelRowSpacing, ThreeRowsCrowdEachEnd) {
  const float e = 0.1f;
  const float eight[] = {0, 0.0001f, 0.0002f, e, 0.5f, 1 - e, 0.9998f, 0.9999f, 1};
  for (int r = 0; r <= 8; ++r) EXPECT_NEAR(BevelRowFraction(r, 8, e), eight[r], 1e-6f) << r;
  const float five[] = {0, 0.0001f, 0.0002f, 0.9998f, 0.9999f, 1};
  for (int r = 0; r <= 5; ++r) EXPECT_FLOAT_EQ(BevelRowFraction(r, 5, e), five[r]) << r;
  EXPECT_FLOAT_EQ(BevelRowFraction(3, 6, e), 0.5f);  // no 0 / 0
}

TEST(GridBevel, OnlyACapEndsLatheBuildGetsBevelRowsAndTheRatioIsCapped) {
  SheetFactory sheet(32, 32);
  sheet.SetBevel(0.5f, 10);
  EXPECT_FALSE(sheet.HasBevelRows());
  EXPECT_FLOAT_EQ(sheet.GetBevelRatio(), 0.05f);
  {
    LatheBuildScope scope(true, false);
    sheet.SetBevel(8, 10);  // 0.8 is above 2 / 32
    EXPECT_TRUE(sheet.HasBevelRows());
    EXPECT_FLOAT_EQ(sheet.GetBevelRatio(), 2.0f / 32);
    EXPECT_FLOAT_EQ(sheet.GetBevel(), 2.0f / 32 * 10);
  }
  {
    LatheBuildScope scope(true, true);  // rounded bevel: no crowded rows
    sheet.SetBevel(1, 10);
    EXPECT_FALSE(sheet.HasBevelRows());
  }
  EXPECT_FALSE(LatheCapEndsFlag());
  EXPECT_FALSE(LatheRoundedBevelFlag());
}

TEST(GridWalk, GivesRowsPlusOneRowsOfColsPlusOnePointsWithTheirUVs) {
  SheetFactory sheet(32, 32);
  sheet.SetGridSize(4, 2);
  int points = 0, rowsSeen = 0;
  CVec3 centre, p;
  CVec2 uv;
  while (sheet.NextRow(&centre)) {
    int col = 0;
    while (sheet.NextPoint(&p, &uv)) {
      EXPECT_FLOAT_EQ(uv.x, col / 4.0f);
      EXPECT_FLOAT_EQ(uv.y, rowsSeen / 2.0f);
      ++col;
      ++points;
    }
    ++rowsSeen;
  }
  EXPECT_EQ(rowsSeen, 3);
  EXPECT_EQ(points, 15);
}

// Every point of a factory walk, row by row.
std::vector<std::vector<CVec3>> Walk(CGridPointFactory& f) {
  std::vector<std::vector<CVec3>> grid;
  CVec3 centre, p;
  while (f.NextRow(&centre)) {
    grid.emplace_back();
    while (f.NextPoint(&p, nullptr)) grid.back().push_back(p);
  }
  return grid;
}

TEST(OneLineLathe, RevolvesTheProfileAboutItsChord) {
  // A "<" shape about the y axis: rows at quarter lengths lie at radius
  // 0.5, 1 and 0.5.
  const CPolyLine profile = MakeLine({{0, 0, 0}, {1, 1, 0}, {0, 2, 0}});
  COneLineLatheFactory f(profile, 0);
  f.SetGridSize(4, 4);
  const auto g = Walk(f);
  ASSERT_EQ(g.size(), 5u);
  ASSERT_EQ(g[1].size(), 5u);
  EXPECT_VEC3_NEAR(g[0][0], CVec3(0, 0, 0), 1e-5f);
  EXPECT_VEC3_NEAR(g[1][0], CVec3(0.5f, 0.5f, 0), 1e-5f);
  EXPECT_VEC3_NEAR(g[1][1], CVec3(0, 0.5f, 0.5f), 1e-5f);   // a quarter turn: radial x axis
  EXPECT_VEC3_NEAR(g[2][2], CVec3(-1, 1, 0), 1e-5f);
  EXPECT_VEC3_NEAR(g[3][3], CVec3(0, 1.5f, -0.5f), 1e-5f);
  EXPECT_VEC3_NEAR(g[4][0], CVec3(0, 2, 0), 1e-5f);
  EXPECT_NEAR(f.GetLength(), 2 * std::sqrt(2.0f), 1e-5f);
}

// Vertical profiles of height 2 standing at the given (x, z) places.
std::vector<CPolyLine> Posts(std::initializer_list<std::pair<float, float>> places) {
  std::vector<CPolyLine> out;
  for (auto [x, z] : places) out.push_back(MakeLine({{x, 0, z}, {x, 2, z}}));
  return out;
}

TEST(EllipseLathe, FourProfilesAQuarterTurnApartGetEightColumnsEach) {
  // Listed out of angle order: +x, -z, -x, +z.
  const auto profiles = Posts({{1, 0}, {0, -1}, {-1, 0}, {0, 1}});
  CEllipseLatheFactory f(profiles, 0);
  f.SetGridSize(32, 4);
  EXPECT_EQ(f.GetCols(), 32);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.SectorColumns(i), 8) << i;
  EXPECT_EQ(f.OrderAt(0), 0);
  EXPECT_EQ(f.OrderAt(1), 3);
  EXPECT_EQ(f.OrderAt(2), 2);
  EXPECT_EQ(f.OrderAt(3), 1);
  EXPECT_VEC3_NEAR(f.GetAxis(), CVec3(0, 1, 0), 1e-6f);
  // Quarter ellipses between unit radii are the unit circle.
  const auto g = Walk(f);
  for (int c = 0; c <= 32; ++c) {
    const CVec3& p = g[2][static_cast<size_t>(c)];
    EXPECT_NEAR(std::hypot(p.x, p.z), 1.0f, 1e-5f) << c;
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  }
  EXPECT_VEC3_NEAR(g[2][4], CVec3(std::cos(0.25f * 3.1415927f), 1, std::sin(0.25f * 3.1415927f)), 1e-5f);
  // The last point repeats the start of the last sector.
  EXPECT_VEC3_NEAR(g[2][32], g[2][24], 1e-6f);
}

TEST(EllipseLathe, NarrowSectorsKeepOneColumnAndEqualAnglesKeepListOrder) {
  // Angles 0, pi, 2 pi (at the reference side again), pi.
  const auto profiles = Posts({{2, 0}, {-2, 0}, {1, 0}, {-1, 0}});
  CEllipseLatheFactory f(profiles, 0);
  EXPECT_EQ(f.OrderAt(0), 0);
  EXPECT_EQ(f.OrderAt(1), 1);
  EXPECT_EQ(f.OrderAt(2), 3);
  EXPECT_EQ(f.OrderAt(3), 2);
  f.SetGridSize(32, 4);
  EXPECT_EQ(f.SectorColumns(1), 1);  // pi to pi: no span, one column
  EXPECT_EQ(f.SectorColumns(2), 1);  // 2 pi back round to 0
  EXPECT_EQ(f.GetCols(), f.SectorColumns(0) + f.SectorColumns(1) + f.SectorColumns(2) + f.SectorColumns(3));
}

TEST(EllipseLathe, ManyProfilesGoInAngleOrderKeepingListOrderForEqualAngles) {
  // Posts on 64 directions, each direction listed five times and the
  // directions in scrambled order (k = 37 i mod 63 + 1, never the reference
  // side).
  constexpr int kDirections = 64, kRepeats = 5;
  std::vector<std::pair<float, float>> places;
  std::vector<int> directionOf;
  for (int r = 0; r < kRepeats; ++r)
    for (int i = 0; i < kDirections; ++i) {
      const int k = (37 * i) % 63 + 1;
      const double a = 2 * 3.14159265358979 * k / kDirections;
      places.emplace_back(static_cast<float>(3 * std::cos(a)), static_cast<float>(3 * std::sin(a)));
      directionOf.push_back(k);
    }
  std::vector<CPolyLine> profiles;
  profiles.push_back(MakeLine({{3, 0, 0}, {3, 2, 0}}));  // the reference, angle 0
  for (auto [x, z] : places) profiles.push_back(MakeLine({{x, 0, z}, {x, 2, z}}));
  CEllipseLatheFactory f(profiles, 0);
  const int n = static_cast<int>(profiles.size());
  ASSERT_EQ(f.OrderAt(0), 0);
  int previousDirection = 0, previousIndex = 0;
  for (int k = 1; k < n; ++k) {
    const int index = f.OrderAt(k);
    ASSERT_GE(index, 1);
    ASSERT_LE(index, kDirections * kRepeats);
    const int direction = directionOf[static_cast<size_t>(index - 1)];
    ASSERT_GE(direction, previousDirection) << k;
    if (direction == previousDirection) EXPECT_GT(index, previousIndex) << k;
    previousDirection = direction, previousIndex = index;
  }
}

TEST(MultiLineLathe, TwoOpposedPostsMakeACircularCrossSection) {
  const auto profiles = Posts({{1, 0}, {-1, 0}});
  CMultiLineLatheFactory f(profiles, 0);
  f.SetGridSize(16, 2);
  EXPECT_EQ(f.GetCols(), 16);
  const auto g = Walk(f);
  for (int c = 0; c < 16; ++c) {
    const double a = 2 * 3.14159265358979 * c / 16;
    EXPECT_VEC3_NEAR(g[1][static_cast<size_t>(c)], CVec3(float(std::cos(a)), 1, float(std::sin(a))), 1e-5f);
  }
}

TEST(SemiEllipseLathe, WalksWithoutReadingPastItsProfiles) {
  const auto profiles = Posts({{1, 0}, {0, 1}, {-1, 0}});
  CSemiEllipseLatheFactory f(profiles);
  f.SetGridSize(8, 2);
  EXPECT_EQ(f.SectorColumns(2), 1);  // the last sector has exactly one column
  const auto g = Walk(f);
  EXPECT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].size(), static_cast<size_t>(f.GetCols() + 1));
}

TEST(LineFactory, AStraightPathGivesATubeWithClosedEnds) {
  const CPolyLine path = MakeLine({{0, 0, 0}, {10, 0, 0}});
  CLineFactory f(path, 1, 1, false, false, 0);
  f.SetGridSize(8, 12);
  const auto g = Walk(f);
  ASSERT_EQ(g.size(), 13u);
  // Ends close to a point on the path; the rows next to them keep the radius.
  for (const CVec3& p : g[0]) EXPECT_VEC3_NEAR(p, CVec3(0, 0, 0), 1e-6f);
  for (const CVec3& p : g[12]) EXPECT_VEC3_NEAR(p, CVec3(10, 0, 0), 1e-6f);
  for (int r = 1; r < 12; ++r)
    for (const CVec3& p : g[static_cast<size_t>(r)]) EXPECT_NEAR(std::hypot(p.y, p.z), 1.0f, 1e-5f) << r;
  // Row 3 .. 9 spread evenly; the up vector starts at (1,1,1) x (1,0,0).
  const float h = std::sqrt(0.5f);
  EXPECT_VEC3_NEAR(g[3][0], CVec3(0, h, h), 1e-5f);
  EXPECT_VEC3_NEAR(g[6][0], CVec3(5, h, h), 1e-5f);
  EXPECT_VEC3_NEAR(g[6][2], CVec3(5, h, -h), 1e-5f);
  EXPECT_NEAR(g[1][0].x, 0.001f, 1e-6f);  // t = 0.0001
}

TEST(LineFactory, TheBevelNarrowsTheRowsNextToTheEnds) {
  const CPolyLine path = MakeLine({{0, 0, 0}, {10, 0, 0}});
  CLineFactory f(path, 1, 3, false, false, 0.25f);
  f.SetGridSize(4, 10);
  CVec3 centre;
  f.NextRow(&centre);
  EXPECT_FLOAT_EQ(f.GetRowRadius(), 0);
  f.NextRow(&centre);
  EXPECT_NEAR(f.GetRowRadius(), (1 - 0.0001f) * 1 + 0.0001f * 3 - 0.25f, 1e-5f);
}

TEST(LineFactory, AClosedPathKeepsItsRadiusAllRoundAndNeverRoundsItsEnds) {
  const CPolyLine ring = MakeLine(ArcPoints(CVec3(0, 0, 0), 5, 0, 2 * 3.14159265358979, 33));
  CLineFactory f(ring, 1, 1, true, true, 0);
  f.SetGridSize(8, 16);
  const auto g = Walk(f);
  EXPECT_VEC3_NEAR(f.PointAt(0), CVec3(5, 0, 0), 1e-5f);
  for (const auto& row : g)
    for (const CVec3& p : row) {
      const float d = std::hypot(std::hypot(p.x, p.y) - 5.0f, p.z);
      EXPECT_NEAR(d, 1.0f, 0.01f);
    }
}

TEST(LineFactory, RoundedEndsReachTheRadiusWhereTheCapEnds) {
  const CPolyLine path = MakeLine({{0, 0, 0}, {20, 0, 0}});
  CLineFactory f(path, 2, 2, true, false, 0);
  // Rows crowd towards the caps and the caps stay on the path's line.
  EXPECT_FLOAT_EQ(f.MapCapLength(0), 0);
  EXPECT_NEAR(f.MapCapLength(20), 20, 1e-4f);
  EXPECT_LT(f.MapCapLength(1), 1);
  EXPECT_VEC3_NEAR(f.PointAt(-1), CVec3(-1, 0, 0), 1e-5f);
  EXPECT_VEC3_NEAR(f.PointAt(21), CVec3(21, 0, 0), 1e-5f);
  f.SetGridSize(8, 40);
  CVec3 centre;
  float largest = 0;
  while (f.NextRow(&centre)) {
    const int r = f.GetCurrentRow();
    if (r == 0 || r == 40) EXPECT_FLOAT_EQ(f.GetRowRadius(), 0) << r;
    EXPECT_LE(f.GetRowRadius(), 2.0f + 1e-4f);
    largest = std::max(largest, f.GetRowRadius());
  }
  EXPECT_NEAR(largest, 2.0f, 1e-4f);
}

TEST(LoftFactory, BlendsTheCrossSectionsAndAddsTheSecondRailsBend) {
  std::vector<CPolyLine> curves = {MakeLine({{0, 0, 0}, {0, 0, 4}}), MakeLine({{0, 0, 0}, {2, 0, 0}}),
                                   MakeLine({{0, 1, 4}, {2, 1, 4}})};
  {
    CLoftFactory f(curves, false, 0);
    f.SetGridSize(2, 2);
    const auto g = Walk(f);
    EXPECT_VEC3_NEAR(g[0][0], CVec3(0, 0, 0), 1e-6f);
    EXPECT_VEC3_NEAR(g[1][1], CVec3(1, 0.5f, 2), 1e-6f);
    EXPECT_VEC3_NEAR(g[2][2], CVec3(2, 1, 4), 1e-6f);
  }
  curves.push_back(MakeLine({{0, 0, 0}, {1, 0, 2}, {0, 0, 4}}));
  CLoftFactory f(curves, false, 0);
  f.SetGridSize(2, 2);
  const auto g = Walk(f);
  EXPECT_VEC3_NEAR(g[1][0], CVec3(0, 0.5f, 2), 1e-5f);
  EXPECT_VEC3_NEAR(g[1][1], CVec3(1.5f, 0.5f, 2), 1e-5f);
  EXPECT_VEC3_NEAR(g[1][2], CVec3(3, 0.5f, 2), 1e-5f);
  // A fifth curve is ignored.
  curves.push_back(MakeLine({{9, 9, 9}, {-9, 9, 9}}));
  CLoftFactory five(curves, false, 0);
  five.SetGridSize(2, 2);
  EXPECT_EQ(Walk(five), g);
}

TEST(LoftFactory, BevelRowsDoubleTheFirstAndLastRowsAndColumns) {
  const std::vector<CPolyLine> curves = {MakeLine({{0, 0, 0}, {0, 0, 8}}), MakeLine({{0, 0, 0}, {8, 0, 0}}),
                                         MakeLine({{0, 0, 8}, {8, 0, 8}})};
  CLoftFactory f(curves, true, 0.4f);  // ratio 0.05
  f.SetGridSize(8, 8);
  const auto g = Walk(f);
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(g[7], g[8]);
  EXPECT_EQ(g[4][0], g[4][1]);
  EXPECT_EQ(g[4][7], g[4][8]);
  EXPECT_VEC3_NEAR(g[2][2], CVec3(0.4f, 0, 0.4f), 1e-5f);
  EXPECT_VEC3_NEAR(g[4][4], CVec3(4, 0, 4), 1e-5f);
}

TEST(FactoryInput, CurvesThatCannotGiveAGridMakeTheFactoryUnusable) {
  const CPolyLine empty;
  EXPECT_FALSE(COneLineLatheFactory(empty, 0).IsUsable());
  EXPECT_FALSE(CLineFactory(empty, 1, 1, false, false, 0).IsUsable());
  const std::vector<CPolyLine> none;
  EXPECT_FALSE(CEllipseLatheFactory(none, 0).IsUsable());
  EXPECT_FALSE(CMultiLineLatheFactory(std::vector<CPolyLine>{MakeLine({{1, 0, 0}, {1, 1, 0}}), empty}, 0).IsUsable());
  const std::vector<CPolyLine> two = {MakeLine({{0, 0, 0}, {0, 0, 4}}), MakeLine({{0, 0, 0}, {2, 0, 0}})};
  CLoftFactory loft(two, false, 0);
  EXPECT_FALSE(loft.IsUsable());
  int c, r;
  EXPECT_FALSE(loft.ChooseGridSize(32, &c, &r));
}

}  // namespace
