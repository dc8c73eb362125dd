/*
 * Exercises edits to a drawn polyline: cutting it at a node, reshaping a stretch, drawing over it
 * with a new stroke, and moving or colouring points by a falloff around a centre. Two pieces of
 * state outside the line steer these edits: the tool parameter set through CMisc and one global
 * falloff table. The fixture sets both before each of its tests, and a test may then overwrite
 * single table entries. Points that an edit should only copy are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/CImagePaintBox.h"
#include "tools/BrushFalloff.h"
#include "CurveTestUtil.h"
#include "curves/NodeFalloff.h"
#include "curves/StrokeReshape.h"
#include "exchange/CMisc.h"
#include "foundation/MatrixUtil.h"

namespace {

// For rising values the arc length between two points is just their difference, so the longer side
// of a cut can be read off the case.
std::vector<CVec3> AlongX(std::initializer_list<float> xs) {
  std::vector<CVec3> out;
  for (float x : xs) out.push_back({x, 0, 0});
  return out;
}

struct TrimCase {
  const char* name;
  std::vector<CVec3> points;
  int node;
  std::vector<CVec3> expected;
  // GoogleTest finds this friend through the argument type and prints the case name; without it a
  // failure would dump the raw bytes of the struct.
  friend void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, KeepsTheLongerSide) {
  const TrimCase& c = GetParam();
  CPolyLine line = MakeLine(c.points);
  line.Trim(c.node);
  EXPECT_EQ(line.GetPoints(), c.expected);
}

// Node 3 of 0, 1, 2, 3, 4 has 3 units before it and 1 after, so the head stays. In 0, 1, 2, 3, 10
// it has 3 before and 7 after, so the tail stays, starting one point early at 2. At node 1 that
// early start would keep the whole line, so there the cut falls on the node itself.
INSTANTIATE_TEST_SUITE_P(
    PolyLineEditing, TrimTest,
    ::testing::Values(
        TrimCase{"node_in_second_half_keeps_head", AlongX({0, 1, 2, 3, 4}), 3, AlongX({0, 1, 2, 3})},
        TrimCase{"node_zero_drops_first_point", AlongX({0, 1, 2, 3, 4}), 0, AlongX({1, 2, 3, 4})},
        TrimCase{"short_first_segment_drops_first_only", AlongX({0, 0.1f, 1.1f, 2.1f, 3.1f}), 1,
                 AlongX({0.1f, 1.1f, 2.1f, 3.1f})},
        TrimCase{"middle_keeps_the_tail_from_the_point_before", AlongX({0, 1, 2, 3, 10}), 3, AlongX({2, 3, 10})},
        TrimCase{"equal_halves_keep_the_tail", AlongX({0, 1, 2, 3, 4}), 2, AlongX({1, 2, 3, 4})},
        // Trimming at the last point keeps it: the user kept points 0 .. node.
        TrimCase{"last_node_keeps_every_point", AlongX({0, 1, 2, 3, 4}), 4, AlongX({0, 1, 2, 3, 4})},
        TrimCase{"two_points_unchanged", AlongX({0, 1}), 1, AlongX({0, 1})},
        // Node numbers come from bus lines and scripts.
        TrimCase{"node_past_the_end_ignored", AlongX({0, 1, 2, 3, 4}), 5, AlongX({0, 1, 2, 3, 4})},
        TrimCase{"negative_node_ignored", AlongX({0, 1, 2, 3, 4}), -1, AlongX({0, 1, 2, 3, 4})}),
    [](const auto& info) { return std::string(info.param.name); });

class PolyLineEditing : public CurveServicesFixture {
 protected:
  void SetUp() override {
    CurveServicesFixture::SetUp();
    misc.SetToolParameter(B_LINE);  // the reshaping mode
    // The shared falloff table, written in place: linear for these tests.
    for (int k = 0; k <= 64; ++k) table[k] = 1.0f - k / 64.0f;
  }
  // NaN compares unequal to every value, itself included, so no intensity can match the cached one
  // and the linear table cannot leak into later users.
  void TearDown() override {
    // The next brush that sets its falloff rebuilds the table.
    GetBrushFalloffTables().cachedIntensity = std::numeric_limits<float>::quiet_NaN();
    CurveServicesFixture::TearDown();
  }
  CMisc misc;
  // Points into the global table itself, not at a copy, so a test that writes an entry changes
  // what the code under test reads.
  float* table = GetBrushFalloffTables().falloffTable;
};

const std::vector<CVec3> kZigzag = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}};

// In line mode the stretch from node 1 to node 4 shrinks to its two ends, so points 2 and 3
// vanish. Both orders of the nodes must give the same result.
TEST_F(PolyLineEditing, ReshapeRangeSplicesTheReshapedStretchBetweenTheNodes) {
  for (auto [a, b] : {std::pair{1, 4}, std::pair{4, 1}}) {
    CPolyLine line = MakeLine(kZigzag);
    line.ReshapeRange(a, b);
    EXPECT_EQ(line.GetPoints(), (std::vector<CVec3>{kZigzag[0], kZigzag[1], kZigzag[4], kZigzag[5]}));
  }
  // The closed shape starts and ends at one place, here (1, 0, 0), halfway between nodes 0 and 2.
  // The stretch still has three points, so old point 3 keeps its index.
  misc.SetToolParameter(B_LOOP);
  CPolyLine loop = MakeLine(kZigzag);
  loop.ReshapeRange(0, 2);
  EXPECT_VEC3_NEAR(loop[0], CVec3(1, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(loop[2], CVec3(1, 0, 0), 1e-6f);
  EXPECT_EQ(loop[3], kZigzag[3]);
}

TEST_F(PolyLineEditing, ReshapeRangeIgnoresBadNodes) {
  // Six points give valid nodes 0 to 5. The pairs cover an empty range, a node past the end in
  // either position, and a negative one.
  for (auto [a, b] : {std::pair{2, 2}, std::pair{1, 6}, std::pair{6, 1}, std::pair{-1, 3}}) {
    CPolyLine line = MakeLine(kZigzag);
    line.ReshapeRange(a, b);
    EXPECT_EQ(line.GetPoints(), kZigzag) << a << "," << b;
  }
}

// The straight old curve x = 0 .. 10 with a point at every unit.
CPolyLine OldCurve() {
  CPolyLine old = MakeLine(AlongX({0, 10}));
  // Eleven points make ten steps over a length of 10, so point i sits at x = i.
  old.Resample(11);
  return old;
}

const CVec3 kAlongZ(0, 0, 2);  // unnormalised on purpose

TEST_F(PolyLineEditing, OversketchReplacesTheCoveredStretch) {
  const CPolyLine stroke = MakeLine({{3.5f, 0.1f, 0}, {4.5f, 0.4f, 0}, {5.5f, 0.4f, 0}, {6.5f, 0.1f, 0}});
  // The stroke starts between old points 3 and 4, and the kept head stops at point 2. It ends
  // between 6 and 7, and the kept tail begins at point 6.
  std::vector<CVec3> expected = {OldCurve()[0], OldCurve()[1], OldCurve()[2]};
  expected.insert(expected.end(), stroke.GetPoints().begin(), stroke.GetPoints().end());
  for (int i = 6; i <= 10; ++i) expected.push_back(OldCurve()[i]);

  CPolyLine result;
  result.Oversketch(OldCurve(), stroke, kAlongZ, false, false);
  EXPECT_EQ(result.GetPoints(), expected);

  // Drawn backwards, the stroke is turned to run with the old curve.
  CPolyLine backwards;
  backwards.CopyReversed(stroke);
  result.Oversketch(OldCurve(), backwards, kAlongZ, false, false);
  EXPECT_EQ(result.GetPoints(), expected);
}

TEST_F(PolyLineEditing, OversketchJoinsOnlyTheEndsThatMeetTheOldCurve) {
  CPolyLine result;
  // Only the start meets: the old curve up to it, then the stroke.
  const CPolyLine tail = MakeLine({{8.5f, 0.2f, 0}, {8.5f, 5, 0}});
  // The start lies 0.2 from the old curve, inside the limit of 0.5 (5% of 10), while the end is 5
  // away. Old points 0 to 7 and the two stroke points make 10.
  result.Oversketch(OldCurve(), tail, kAlongZ, false, false);
  ASSERT_EQ(result.GetCount(), 10);
  EXPECT_EQ(result[7], OldCurve()[7]);
  EXPECT_EQ(result[8], tail[0]);

  // Neither end within 5% of the old length: the stroke alone.
  const CPolyLine far = MakeLine({{2, 3, 0}, {6, 3, 0}});
  result.Oversketch(OldCurve(), far, kAlongZ, false, false);
  EXPECT_EQ(result.GetPoints(), far.GetPoints());

  // Too few points on either side: nothing.
  result.Oversketch(OldCurve(), MakeLine({{1, 0, 0}}), kAlongZ, false, false);
  // The result still held the two points of the previous call, so a count of 0 shows that it is
  // emptied and not just left alone.
  EXPECT_EQ(result.GetCount(), 0);
  result.Oversketch(MakeLine({{1, 0, 0}}), far, kAlongZ, false, false);
  EXPECT_EQ(result.GetCount(), 0);
}

TEST_F(PolyLineEditing, OversketchSmoothsOnlyAroundTheJoins) {
  std::vector<CVec3> strokePoints;
  // Only the first and last points dip to y = 0.1, within joining distance; the rest run at y = 1,
  // which makes a clear corner at each join.
  for (int i = 0; i <= 10; ++i) strokePoints.push_back({1.5f + i * 0.7f, i == 0 || i == 10 ? 0.1f : 1.0f, 0});
  const CPolyLine stroke = MakeLine(strokePoints);
  CPolyLine sharp, smooth;
  sharp.Oversketch(OldCurve(), stroke, kAlongZ, false, false);
  smooth.Oversketch(OldCurve(), stroke, kAlongZ, true, false);
  // Smoothing may move points but not add or drop any; otherwise the comparisons by index below
  // would pair different points.
  ASSERT_EQ(smooth.GetCount(), sharp.GetCount());
  // The join at the start is at index 1 (old point 0, then the stroke).
  EXPECT_NE(smooth[1], sharp[1]);
  EXPECT_EQ(smooth[7], sharp[7]);  // the middle of the stroke is left alone
  EXPECT_EQ(smooth[0], sharp[0]);
  EXPECT_EQ(smooth[smooth.GetCount() - 1], sharp[sharp.GetCount() - 1]);
}

TEST(NodeFalloff, WeightsFallLinearlyOverTheWidthOnEachSide) {
  struct Case {
    int count, centre;
    float fraction;
    std::vector<float> weights;
  };
  // With a width of 3 the weight at distance d from the centre is 1 - d / 3, so it runs 1, 2/3,
  // 1/3, 0.
  const float t = 1.0f / 3.0f;
  // A width never reaches past the points on its side: 1e30 with two points on each side acts as
  // width 2, giving 0.5 at distance 1. NaN acts like no width, which matters because converting
  // either value to an integer is undefined.
  for (const Case& c : {Case{10, 4, 0.2f, {0, 0, t, 1 - t, 1, 1 - t, t, 0, 0, 0}},
                        // Only one point after the centre: the width after it shrinks to 1.
                        Case{10, 8, 0.2f, {0, 0, 0, 0, 0, 0, t, 1 - t, 1, 0}},
                        Case{5, 0, 0.0f, {1, 0, 0, 0, 0}},
                        Case{5, 2, std::numeric_limits<float>::quiet_NaN(), {0, 0, 1, 0, 0}},
                        Case{5, 2, 1e30f, {0, 0.5f, 1, 0.5f, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.count << " points, centre " << c.centre << ", fraction " << c.fraction);
    // Weight takes only an index and answers from what the last Set stored, so Set has to run
    // first for every case.
    NodeFalloff::Set(c.count, c.centre, CVec3(c.fraction, 0, 0));
    for (int i = 0; i < c.count; ++i) EXPECT_NEAR(NodeFalloff::Weight(i), c.weights[i], 1e-6f) << i;
  }
}

TEST_F(PolyLineEditing, SoftTransformWithNoWidthMovesTheCentreByTheFirstEntryAndOthersByTheLast) {
  // The last entry is made non-zero on purpose: points outside the width then visibly move by
  // 0.25, which shows that they read table[64] and are not skipped.
  table[0] = 1.0f;
  table[64] = 0.25f;
  CPolyLine line = MakeLine(AlongX({0, 1, 2, 3, 4}));
  D3DXMATRIX up;
  MatrixTranslation(&up, 0, 1, 0);
  const int centre = 2;
  line.SoftTransform(up, &centre, CVec3(0, 0, 0));
  const float expectedY[5] = {0.25f, 0.25f, 1.0f, 0.25f, 0.25f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(line[i].y, expectedY[i]) << i;
    // The matrix moves along y only, so blending the old and moved positions must leave x as it
    // was.
    EXPECT_EQ(line[i].x, static_cast<float>(i)) << i;
  }
}

TEST_F(PolyLineEditing, SoftTransformInterpolatesTheFalloffTable) {
  CPolyLine line = MakeLine(AlongX({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  D3DXMATRIX up;
  MatrixTranslation(&up, 0, 1, 0);
  const int centre = 4;
  // Width 3 on both sides; the linear table gives each point its weight.
  line.SoftTransform(up, &centre, CVec3(0.2f, 0, 0));
  // Weight 2/3 falls at table position 64 / 3 = 21.33, between two entries. Taking entry 21 alone
  // would give 0.6719, about 0.005 off and far outside the tolerance.
  const float t = 1.0f / 3.0f;
  const float expectedY[10] = {0, 0, t, 1 - t, 1, 1 - t, t, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(line[i].y, expectedY[i], 1e-6f) << i;
}

TEST_F(PolyLineEditing, SoftTransformByTheIdentityLeavesThePoints) {
  CPolyLine line = MakeLine(kZigzag);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  const int centre = 3;
  // The moved and unmoved positions coincide, so any blend of them must give the point back,
  // whatever its weight. The tolerance allows for rounding in the blend.
  line.SoftTransform(identity, &centre, CVec3(0.5f, 0, 0));
  for (size_t i = 0; i < kZigzag.size(); ++i) EXPECT_VEC3_NEAR(line[static_cast<int>(i)], kZigzag[i], 1e-6f);
}

TEST_F(PolyLineEditing, GradientColoursEachPointByItsWeight) {
  const CPolyLine line = MakeLine(AlongX({0, 1, 2}));
  const int centre = 1;
  // Without a width the weights are 0, 1, 0: the centre takes the first colour and its neighbours
  // the second. Each line carries the colours of its own two ends.
  line.DrawGradient(0xFFFF0000, 0x800000FF, &centre, CVec3(0, 0, 0));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].colourA, 0x800000FFu);
  EXPECT_EQ(lines[0].colourB, 0xFFFF0000u);
  EXPECT_EQ(lines[1].colourA, 0xFFFF0000u);
  EXPECT_EQ(lines[1].colourB, 0x800000FFu);
}

}  // namespace
