/*
 * Checks the polyline class on small lines whose results can be worked out by hand: measuring,
 * resampling, smoothing, cutting, transforming, picking, crossing, drawing and storing as bytes. A
 * typical test builds a line with MakeLine, runs one operation and compares points, exactly where
 * they must be copied and within a tolerance where they are computed. The chunk tests share one
 * hand-written byte sequence, which is both the expected output of the writer and, patched in
 * places, the input of the reader. The drawing tests read back the lines collected by their
 * fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CurveTestUtil.h"
#include "foundation/Geometry.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

namespace {

// One segment runs along x and the other across it, each 2 long, so lengths measured along or
// across x pick out a single segment.
const CPolyLine kEll = MakeLine({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});

TEST(PolyLinePoints, AddPointSkipsOnlyAnExactRepeatOfTheLastPoint) {
  CPolyLine line;
  line.AddPoint({1, 2, 3});
  line.AddPoint({1, 2, 3});
  line.AddPoint({1, 2, 3.0001f});
  line.AddPoint({1, 2, 3});
  // The second call repeats the last point and is dropped. The fourth equals the first point but
  // not the last one, which differs by 0.0001 in z, so it is added.
  ASSERT_EQ(line.GetCount(), 3);
  EXPECT_EQ(line[2], CVec3(1, 2, 3));
}

TEST(PolyLinePoints, CopyReversedAndMidPoint) {
  CPolyLine reversed;
  reversed.CopyReversed(MakeLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(reversed[0], CVec3(3, 0, 0));
  EXPECT_EQ(reversed[3], CVec3(0, 0, 0));
  EXPECT_EQ(reversed.GetMidPoint(), CVec3(1, 0, 0));  // index 4 / 2 of the reversed points
  EXPECT_EQ(MakeLine({{5, 5, 5}}).GetMidPoint(), CVec3(5, 5, 5));
  // An empty line has no point at index 0 / 2 to return, so it answers with the origin.
  EXPECT_EQ(CPolyLine().GetMidPoint(), CVec3(0, 0, 0));
}

TEST(PolyLineMeasures, LengthsAlongAndAcrossAnAxis) {
  EXPECT_FLOAT_EQ(kEll.GetLength(), 4.0f);
  EXPECT_FLOAT_EQ(kEll.GetLengthUpTo(1), 2.0f);
  // An index past the last point gives the whole length; zero and negative ones give 0.
  EXPECT_FLOAT_EQ(kEll.GetLengthUpTo(9), 4.0f);
  EXPECT_FLOAT_EQ(kEll.GetLengthUpTo(0), 0.0f);
  EXPECT_FLOAT_EQ(kEll.GetLengthUpTo(-3), 0.0f);
  EXPECT_FLOAT_EQ(kEll.AxialLength({1, 0, 0}), 2.0f);
  EXPECT_FLOAT_EQ(kEll.RadialLength({1, 0, 0}), 2.0f);
  // The segment lies wholly across z, so its full 3-4-5 length counts.
  EXPECT_FLOAT_EQ(MakeLine({{0, 0, 0}, {3, 4, 0}}).RadialLength({0, 0, 1}), 5.0f);
  for (const CPolyLine& tiny : {CPolyLine(), MakeLine({{1, 1, 1}})}) {
    EXPECT_EQ(tiny.GetLength(), 0.0f);
    EXPECT_EQ(tiny.AxialLength({1, 0, 0}), 0.0f);
    // Without a segment the answer is the origin, even for the line whose only point is (1, 1, 1).
    EXPECT_EQ(tiny.PointAtLength(1.0f), CVec3(0, 0, 0));
  }
}

struct LengthCase {
  const char* name;
  std::vector<CVec3> points;
  float s;
  CVec3 expected;
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class PointAtLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PointAtLengthTest, WalksTheSegments) {
  const LengthCase& c = GetParam();
  EXPECT_VEC3_NEAR(MakeLine(c.points).PointAtLength(c.s), c.expected, 1e-6f);
}

// The two ends differ: a length of -1 runs backwards along the first segment to x = -1, while 20
// on a line of 10 stops at the last point. In the two-segment case 5 uses up the first 3 units and
// goes 2 into the second, giving (3, 2, 0). A segment of zero length has no direction to extend,
// so its start is returned.
INSTANTIATE_TEST_SUITE_P(
    PolyLine, PointAtLengthTest,
    ::testing::Values(LengthCase{"before_start_extrapolates", {{0, 0, 0}, {10, 0, 0}}, -1.0f, {-1, 0, 0}},
                      LengthCase{"inside", {{0, 0, 0}, {10, 0, 0}}, 2.5f, {2.5f, 0, 0}},
                      LengthCase{"past_end_clamps", {{0, 0, 0}, {10, 0, 0}}, 20.0f, {10, 0, 0}},
                      LengthCase{"second_segment", {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, 5.0f, {3, 2, 0}},
                      LengthCase{"at_a_joint", {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, 3.0f, {3, 0, 0}},
                      LengthCase{"zero_segment_gives_its_start", {{1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, -1.0f, {1, 0, 0}},
                      LengthCase{"nan_gives_last", {{0, 0, 0}, {1, 0, 0}}, std::nanf(""), {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolyLineMeasures, AxialAndRadialLookupsMeasureAlongOrAcrossTheAxis) {
  const CVec3 x(1, 0, 0);
  EXPECT_VEC3_NEAR(kEll.PointAtAxialLength(1.0f, x), CVec3(1, 0, 0), 1e-6f);
  // The second segment has no extent along x: past 2 only the last point is left.
  EXPECT_VEC3_NEAR(kEll.PointAtAxialLength(3.0f, x), CVec3(2, 2, 0), 1e-6f);
  // The first segment has no extent across x and contains 0: its start.
  EXPECT_VEC3_NEAR(kEll.PointAtRadialLength(0.0f, x), CVec3(0, 0, 0), 1e-6f);
  // The first segment uses up none of the radial length, so the whole 1 is measured on the second,
  // from (2, 0, 0) up to (2, 1, 0).
  EXPECT_VEC3_NEAR(kEll.PointAtRadialLength(1.0f, x), CVec3(2, 1, 0), 1e-6f);
}

TEST(PolyLineMeasures, ErrorsBetweenPolylines) {
  const CPolyLine a = MakeLine({{0, 0, 0}, {4, 0, 0}});
  const CPolyLine b = MakeLine({{0, 1, 0}, {2, 1, 0}, {4, 1, 0}});
  // b is first resampled to a's two points.
  EXPECT_FLOAT_EQ(a.RootMeanSquareDistance(b), 1.0f);
  // Both resampled pairs are 1 apart, so the root mean square is 1; divided by the length of 4
  // this gives 0.25.
  EXPECT_FLOAT_EQ(a.RelativeError(b), 0.25f);
  EXPECT_EQ(kEll.RelativeError(kEll), 0.0f);
  // The pairs by index are 3 and 1 apart, and the larger one counts.
  EXPECT_FLOAT_EQ(MakeLine({{0, 0, 0}, {1, 0, 0}}).MaxPointDistance(MakeLine({{0, 3, 0}, {1, 1, 0}})), 3.0f);
  // The two end points are left out, so the 9s must not show: the mean of (1, 0, 0) and (3, 2, 0)
  // is (2, 1, 0).
  EXPECT_VEC3_NEAR(MakeLine({{9, 9, 9}, {1, 0, 0}, {3, 2, 0}, {9, 9, 9}}).InteriorCentroid(), CVec3(2, 1, 0), 1e-6f);
}

struct ResampleCase {
  const char* name;
  std::vector<CVec3> points;
  int n;
  std::vector<CVec3> expected;
  friend void PrintTo(const ResampleCase& c, std::ostream* os) { *os << c.name; }
};

class ResampleTest : public ::testing::TestWithParam<ResampleCase> {};

TEST_P(ResampleTest, SpacesPointsEvenlyByArcLength) {
  const ResampleCase& c = GetParam();
  CPolyLine line = MakeLine(c.points);
  line.Resample(c.n);
  ASSERT_EQ(line.GetCount(), static_cast<int>(c.expected.size()));
  for (int i = 0; i < line.GetCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_VEC3_NEAR(line[i], c.expected[i], 1e-6f);
  }
}

// The step is the total length over n - 1: the corner is 4 long, so five points lie 1 apart
// measured around the bend. Fewer than two points, given or asked for, leave the line as it is. A
// line without length still gets the requested count, filled with its first point.
INSTANTIATE_TEST_SUITE_P(
    PolyLine, ResampleTest,
    ::testing::Values(
        ResampleCase{"segment", {{0, 0, 0}, {4, 0, 0}}, 5, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}},
        ResampleCase{"corner", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 5, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}}},
        ResampleCase{"uneven_input", {{0, 0, 0}, {0.5f, 0, 0}, {3, 0, 0}}, 4, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        ResampleCase{"to_two", {{0, 0, 0}, {1, 5, 0}, {3, 0, 0}}, 2, {{0, 0, 0}, {3, 0, 0}}},
        ResampleCase{"n_one_changes_nothing", {{0, 0, 0}, {1, 5, 0}, {3, 0, 0}}, 1, {{0, 0, 0}, {1, 5, 0}, {3, 0, 0}}},
        ResampleCase{"one_point_changes_nothing", {{7, 7, 7}}, 5, {{7, 7, 7}}},
        ResampleCase{"zero_length_repeats_first", {{1, 1, 1}, {1, 1, 1}}, 4, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Float drift can end the walk before every point is placed; the points it
// did not reach must sit at the end of the curve, not at the origin.
TEST(PolyLineResample, LargeUpSamplingLeavesNoPointBehind) {
  struct Case {
    float length;
    int n;
  };
  for (const Case& c : {Case{1, 10970}, Case{3, 21937}, Case{10, 20940}, Case{0.3f, 19943}}) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " n " << c.n);
    CPolyLine line = MakeLine({{0, 0, 0}, {c.length, 0, 0}});
    line.Resample(c.n);
    ASSERT_EQ(line.GetCount(), c.n);
    for (int i = 1; i < c.n; ++i) {
      ASSERT_GE(line[i].x, line[i - 1].x) << "point " << i << " went back";
      ASSERT_LE(line[i].x, c.length) << "point " << i;
    }
    // For length 1 and 10970 points the last but one belongs at about 0.9999. The bound of 0.99
    // allows for drift but not for a point that was never placed.
    EXPECT_GT(line[c.n - 2].x, 0.99f * c.length);
    EXPECT_EQ(line[c.n - 1], CVec3(c.length, 0, 0));
  }
}

TEST(PolyLineResample, KeepsEndsBitForBit) {
  CPolyLine line = MakeLine(ArcPoints({0.3f, -0.7f, 0}, 1.7f, 0.1, 2.9, 23));
  const CVec3 first = line[0], last = line[22];
  // Covers the smallest count that resamples, 2, as well as counts below and above the 23 points
  // of the arc.
  for (int n : {2, 3, 17, 64, 200}) {
    // Resample changes the line in place, so each count starts from a fresh copy.
    CPolyLine copy(line);
    copy.Resample(n);
    ASSERT_EQ(copy.GetCount(), n);
    EXPECT_EQ(copy[0], first);
    EXPECT_EQ(copy[n - 1], last);
  }
}

TEST(PolyLineResample, NonFiniteCoordinatesGiveTheCountWithoutHanging) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The bad point makes the total length NaN or infinite, so no sensible step exists. Only the
  // count and the two finite ends are promised; the points between are left unchecked.
  for (float bad : {nan, inf}) {
    CPolyLine line = MakeLine({{0, 0, 0}, {bad, 0, 0}, {1, 0, 0}});
    line.Resample(6);
    ASSERT_EQ(line.GetCount(), 6);
    EXPECT_EQ(line[0], CVec3(0, 0, 0));
    EXPECT_EQ(line[5], CVec3(1, 0, 0));
  }
}

TEST(PolyLineSmoothing, SmoothResamplesShortStrokesTo128AndKeepsTheEnds) {
  CPolyLine shortLine = MakeLine(ArcPoints({0, 0, 0}, 1, 0, 3, 10));
  shortLine.Smooth();
  EXPECT_EQ(shortLine.GetCount(), 128);
  CPolyLine longLine = MakeLine(ArcPoints({0, 0, 0}, 1, 0, 3, 200));
  const CVec3 first = longLine[0], last = longLine[199];
  longLine.Smooth();
  // Already above 128 points, so the count stays and the ends can be compared with the originals.
  EXPECT_EQ(longLine.GetCount(), 200);
  EXPECT_EQ(longLine[0], first);
  EXPECT_EQ(longLine[199], last);
  // The arc is pulled inward by the smoothing.
  EXPECT_LT(longLine[100].Length(), 1.0f);
}

TEST(PolyLineSmoothing, TidyEndsWithTheOriginalCountForLongStrokes) {
  CPolyLine line = MakeLine(ArcPoints({0, 0, 0}, 1, 0, 3, 300));
  line.Tidy();
  EXPECT_EQ(line.GetCount(), 300);
}

// The zigzag 0,4,0,4,0 in y along x = 0..4.
const std::vector<CVec3> kZigzag = {{0, 0, 0}, {1, 4, 0}, {2, 0, 0}, {3, 4, 0}, {4, 0, 0}};

TEST(PolyLineSmoothing, SimultaneousPassUsesTheOldNeighbours) {
  std::vector<CVec3> p = kZigzag;
  SmoothInterior(p, 1);
  // Each inner point becomes a quarter of each neighbour plus half of itself. For point 1 that is
  // (0 + 2 * 4 + 0) / 4 = 2, and for point 2 it is (4 + 0 + 4) / 4 = 2.
  EXPECT_VEC3_NEAR(p[1], CVec3(1, 2, 0), 1e-6f);
  EXPECT_VEC3_NEAR(p[2], CVec3(2, 2, 0), 1e-6f);
  EXPECT_VEC3_NEAR(p[3], CVec3(3, 2, 0), 1e-6f);
  EXPECT_EQ(p[0], kZigzag[0]);
  EXPECT_EQ(p[4], kZigzag[4]);
}

TEST(PolyLineSmoothing, SmoothLocalSeesTheUpdatedPredecessorAndKeepsToItsWindow) {
  CPolyLine line = MakeLine(kZigzag);
  // A range reaching far past both ends is cut down to the inner points 1 to 3; the end points
  // have only one neighbour and stay fixed.
  line.SmoothLocal(-5, 100);
  EXPECT_VEC3_NEAR(line[1], CVec3(1, 2, 0), 1e-6f);
  // Point 1 has already become 2 when point 2 is worked out: (2 + 2 * 0 + 4) / 4 = 1.5. Point 3
  // then gives (1.5 + 2 * 4 + 0) / 4 = 2.375. Reading the old neighbours would give 2 for both.
  EXPECT_VEC3_NEAR(line[2], CVec3(2, 1.5f, 0), 1e-6f);
  EXPECT_VEC3_NEAR(line[3], CVec3(3, 2.375f, 0), 1e-6f);
  EXPECT_EQ(line[4], kZigzag[4]);

  CPolyLine window = MakeLine(kZigzag);
  window.SmoothLocal(2, 1);  // only point 2
  EXPECT_EQ(window[1], kZigzag[1]);
  EXPECT_VEC3_NEAR(window[2], CVec3(2, 2, 0), 1e-6f);
  EXPECT_EQ(window[3], kZigzag[3]);
}

TEST(PolyLinePieces, ExtractRangeInterpolatesTheEndsAndKeepsInnerPoints) {
  const CPolyLine line = MakeLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  CPolyLine piece;
  // Length 5 falls inside the first leg and 15 inside the second, so both ends are interpolated
  // and the corner at 10 is kept between them.
  line.ExtractRange(5, 15, piece);
  ASSERT_EQ(piece.GetCount(), 3);
  EXPECT_VEC3_NEAR(piece[0], CVec3(5, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(piece[1], CVec3(10, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(piece[2], CVec3(10, 5, 0), 1e-6f);
  line.ExtractRange(15, 5, piece);
  ASSERT_EQ(piece.GetCount(), 3);
  // A start beyond the end gives the same piece running backwards, so it begins at length 15.
  EXPECT_VEC3_NEAR(piece[0], CVec3(10, 5, 0), 1e-6f);
  line.ExtractRange(2, 4, piece);
  // Both lengths lie in the first leg, so no inner point remains, and the three points of the
  // previous call are gone.
  ASSERT_EQ(piece.GetCount(), 2);
  EXPECT_VEC3_NEAR(piece[1], CVec3(4, 0, 0), 1e-6f);
}

TEST(PolyLinePieces, DensifyByTurningKeepsSamplesWhereTheCurveTurns) {
  CPolyLine line = MakeLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  line.DensifyByTurning(0.5f);
  ASSERT_EQ(line.GetCount(), 4);
  EXPECT_VEC3_NEAR(line[2], CVec3(1, 0.1f, 0), 1e-6f);
  EXPECT_EQ(line[3], CVec3(1, 1, 0));
}

TEST(PolyLinePieces, NormaliseToUnitBoxCentresAndScales) {
  CPolyLine box = MakeLine({{0, 0, 1}, {4, 0, 1}, {4, 2, 3}, {0, 2, 3}});
  box.NormaliseToUnitBox();
  // The centre is (2, 1, 2). The width of 4 and height of 2 are each brought to 1, while z, from 1
  // to 3, becomes -1 to 1: centred but as deep as before.
  EXPECT_VEC3_NEAR(box[0], CVec3(-0.5f, -0.5f, -1), 1e-6f);
  EXPECT_VEC3_NEAR(box[2], CVec3(0.5f, 0.5f, 1), 1e-6f);
  // A flat stroke is not blown up across its missing width.
  CPolyLine flat = MakeLine({{0, 0, 0}, {10, 0, 0}});
  flat.NormaliseToUnitBox();
  EXPECT_VEC3_NEAR(flat[0], CVec3(-0.5f, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(flat[1], CVec3(0.5f, 0, 0), 1e-6f);
}

TEST(PolyLineTransforms, MirrorAndNegate) {
  CPolyLine line = MakeLine({{3, 2, 1}, {0, 0, 0}});
  line.MirrorAcrossPlane({1, 0, 0}, {1, 0, 0});
  // With the plane at x = 1 a point goes to 2 - x, so 3 becomes -1 and 0 becomes 2. Mirroring a
  // second time brings the points back.
  EXPECT_VEC3_NEAR(line[0], CVec3(-1, 2, 1), 1e-6f);
  EXPECT_VEC3_NEAR(line[1], CVec3(2, 0, 0), 1e-6f);
  line.MirrorAcrossPlane({1, 0, 0}, {1, 0, 0});
  EXPECT_VEC3_NEAR(line[0], CVec3(3, 2, 1), 1e-6f);

  CPolyLine zero = MakeLine({{0, 1, 0}, {-2, 1, 0}});
  zero.NegateX();
  // Negating 0 gives -0, which compares equal to 0, so only the sign bit can show that the value
  // was really negated.
  EXPECT_TRUE(std::signbit(zero[0].x));
  EXPECT_EQ(zero[1].x, 2.0f);
}

TEST(PolyLineTransforms, RotateAndScaleAboutAPivot) {
  CPolyLine line = MakeLine({{2, 0, 0}, {1, 0, 0}});
  line.RotateAbout({1, 0, 0}, {0, 0, 1}, 1.5707964f);
  // The offset from the pivot, (1, 0, 0), turns a quarter circle into (0, 1, 0). The second point
  // is the pivot itself and must not move.
  EXPECT_VEC3_NEAR(line[0], CVec3(1, 1, 0), 1e-6f);
  EXPECT_VEC3_NEAR(line[1], CVec3(1, 0, 0), 1e-6f);
  line.ScaleAbout({1, 0, 0}, 3.0f);
  // Only the offset (0, 1, 0) is tripled, not the position, which gives (1, 3, 0).
  EXPECT_VEC3_NEAR(line[0], CVec3(1, 3, 0), 1e-6f);
}

// A pick ray straight down the z axis through (x, y).
SRay DownAt(float x, float y) { return SRay(CVec3(x, y, -10), CVec3(0, 0, 1)); }

TEST(PolyLinePicking, PickPointTakesTheNearerEndOfTheNearestSegment) {
  const CPolyLine line = MakeLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  // The ray meets the first segment 3 units from point 0 and 7 from point 1, so point 0 wins; at x
  // = 7 it is the other way round.
  EXPECT_EQ(line.PickPoint(DownAt(3, 0)), 0);
  EXPECT_EQ(line.PickPoint(DownAt(7, 0)), 1);
  EXPECT_EQ(line.PickPoint(DownAt(10, 8)), 2);
  // With a single point there is no segment to search, and the answer is index 0.
  EXPECT_EQ(MakeLine({{1, 1, 1}}).PickPoint(DownAt(1, 1)), 0);
}

TEST(PolyLinePicking, PickSegmentInsertsAPointWellInsideASegment) {
  CPolyLine line = MakeLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  int held = 2;
  EXPECT_EQ(line.PickSegment(DownAt(5, 0.5f), &held), 1);
  ASSERT_EQ(line.GetCount(), 4);
  // The new point lies on the segment, not under the ray, which passes half a unit beside it.
  EXPECT_VEC3_NEAR(line[1], CVec3(5, 0, 0), 1e-5f);
  EXPECT_EQ(held, 3);  // the held point moved up with the insertion

  // The line keeps the point inserted above, so this ray falls between x = 0 and x = 5 and the new
  // point again gets index 1.
  held = 1;
  EXPECT_EQ(line.PickSegment(DownAt(2, 0), &held), 1);
  EXPECT_EQ(held, 1);  // inserted at the held index: not moved
}

TEST(PolyLinePicking, PickSegmentNearAnEndInsertsNothing) {
  // The total length is 20, so the margin is 0.2.
  CPolyLine line = MakeLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  // The hit is 0.1 from point 0, inside the margin, so the existing point is returned and the line
  // stays as it is.
  EXPECT_EQ(line.PickSegment(DownAt(0.1f, 0)), 0);
  EXPECT_EQ(line.PickSegment(DownAt(9.9f, 0)), 1);
  EXPECT_EQ(line.GetCount(), 3);
  CPolyLine tiny = MakeLine({{1, 1, 0}, {1, 1, 0}});
  // A zero-length segment has no first half: its end is the nearer end.
  EXPECT_EQ(tiny.PickSegment(DownAt(1, 1)), 1);
  EXPECT_EQ(tiny.GetCount(), 2);
}

TEST(PolyLinePicking, NearestQueries) {
  const CPolyLine line = MakeLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  CVec3 p(9, 9, 9);
  line.NearestPointToRay(DownAt(10.5f, 4), p);
  EXPECT_VEC3_NEAR(p, CVec3(10, 4, 0), 1e-5f);
  CVec3 untouched(9, 9, 9);
  MakeLine({{1, 1, 1}}).NearestPointToRay(DownAt(0, 0), untouched);
  // With no segment to measure, the output keeps the value the caller put in, so callers have to
  // set it beforehand.
  EXPECT_EQ(untouched, CVec3(9, 9, 9));

  float distance = 0, param = 0;
  line.NearestDistanceToRay(DownAt(4, -2), distance, param);
  EXPECT_NEAR(distance, 2.0f, 1e-5f);
  // This parameter is measured along the ray: it starts at z = -10 with a unit direction and
  // reaches the line's plane after 10.
  EXPECT_NEAR(param, 10.0f, 1e-5f);
  MakeLine({{1, 1, 1}}).NearestDistanceToRay(DownAt(0, 0), distance, param);
  // Unlike the query above, this one does overwrite its outputs when there is no segment, with a
  // value larger than any real distance here.
  EXPECT_EQ(distance, 1e14f);
  EXPECT_EQ(param, 1e14f);

  float s = 0;
  EXPECT_EQ(line.NearestSegmentToPoint({12, 6, 0}, s), 1);
  // Measured from the start of the segment found, not from the start of the line, where it would
  // be 16.
  EXPECT_NEAR(s, 6.0f, 1e-5f);
}

// Polyline chunk of the points (1, 2, 3) and (-1, 0.5, 0), written by hand.
const std::vector<BYTE> kTwoPointChunk = {
    0x01, 0x00, 0x01, 0x23,  // id 0x23010001
    0x01, 0x00, 0x00, 0x00,  // version 1
    0x2C, 0x00, 0x00, 0x00,  // total size 44
    0x2C, 0x00, 0x00, 0x00,  // child offset 44: no children
    0x02, 0x00, 0x00, 0x00,  // two points
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // 1, 2, 3
    0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00,  // -1, 0.5, 0
};

CPolyLine ReadPolyLine(std::vector<BYTE> bytes, CPolyLine start = CPolyLine()) {
  // The bytes were passed by value, so the file works on a buffer of its own that lives until this
  // function returns.
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  start.ReadChunk(&file);
  // The reader has to stop exactly at the end of the chunk, since whatever follows in a stream
  // starts there.
  EXPECT_EQ(file.GetPosition(), bytes.size());
  return start;
}

TEST(PolyLineChunk, WritesTheDocumentedBytes) {
  CPolyLine line = MakeLine({{1, 2, 3}, {-1, 0.5f, 0}});
  EXPECT_EQ(ChunkBytes(line), kTwoPointChunk);
  CPolyLine empty;
  // Without points the chunk is a 16-byte header and a 4-byte count, hence 0x14 = 20 for both the
  // size and the child offset. Two points of 12 bytes add 24, which gives the 44 above.
  const std::vector<BYTE> emptyChunk = {0x01, 0x00, 0x01, 0x23, 0x01, 0, 0, 0, 0x14, 0, 0, 0, 0x14, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ChunkBytes(empty), emptyChunk);
}

TEST(PolyLineChunk, ReadsTheDocumentedBytesOfAnyVersion) {
  for (BYTE version : {1, 2, 7}) {
    std::vector<BYTE> bytes = kTwoPointChunk;
    // Offset 4 is the lowest byte of the version, which follows the 4-byte id.
    bytes[4] = version;
    // Starts from a line with three other points, so a count of 2 shows that reading replaces the
    // old points and does not append.
    const CPolyLine line = ReadPolyLine(bytes, MakeLine({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}));
    ASSERT_EQ(line.GetCount(), 2);
    EXPECT_EQ(line[0], CVec3(1, 2, 3));
    EXPECT_EQ(line[1], CVec3(-1, 0.5f, 0));
  }
}

TEST(PolyLineChunk, ACountBeyondTheBodyIsRejectedBeforeReading) {
  struct Case {
    const char* name;
    DWORD count;
  };
  // One extra point would fit into the 12 bytes appended below, so only the chunk's own size of 44
  // can rule it out. 0x80000000 times 12 wraps to 0 in 32 bits, so a size check made by such a
  // multiplication would let it pass.
  for (const Case& c : {Case{"one_more", 3}, Case{"huge", 0xFFFFFFFFu}, Case{"high_bit", 0x80000000u}}) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = kTwoPointChunk;
    // The count follows the four header fields at offset 16, lowest byte first.
    for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<BYTE>(c.count >> (8 * i));
    // Bytes after the chunk that a reader going past its body would take.
    bytes.insert(bytes.end(), 12, 0x41);
    CPolyLine line = MakeLine({{5, 5, 5}});
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
      line.ReadChunk(&file);
      ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // A rejected chunk must leave the line untouched, so the count has to be checked before the
    // old points are given up.
    ASSERT_EQ(line.GetCount(), 1);
    EXPECT_EQ(line[0], CVec3(5, 5, 5));
  }
}

TEST(PolyLineChunk, RoundTripsThroughAParentlessStream) {
  CPolyLine line = MakeLine(ArcPoints({1, 2, 3}, 4, 0, 5, 77));
  const CPolyLine back = ReadPolyLine(ChunkBytes(line));
  // Compared exactly, since the coordinates are stored as raw floats and nothing may be rounded on
  // the way.
  EXPECT_EQ(back.GetPoints(), line.GetPoints());
}

class PolyLineDrawing : public CurveServicesFixture {};

TEST_F(PolyLineDrawing, OverlayDrawsOneLinePerSegmentScaledAndMoved) {
  const CPolyLine line = MakeLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  EXPECT_EQ(line.DrawOverlayScaled({10, 0, 0}, 2.0f, 0xFF00FF00), 4);  // the batch's last answer
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].a, CVec3(10, 0, 0));
  // Scaling comes before moving: (1, 1, 0) doubles to (2, 2, 0) and shifts to (12, 2, 0). The
  // other order would give x = 22.
  EXPECT_EQ(lines[1].b, CVec3(12, 2, 0));
  EXPECT_EQ(lines[1].colourA, 0xFF00FF00u);
  // Emptied so that the check below sees only what the one-point line draws.
  lines.clear();
  EXPECT_EQ(MakeLine({{1, 1, 1}}).DrawOverlay(0xFFFFFFFF), 1);  // the point count
  EXPECT_TRUE(lines.empty());
}

TEST_F(PolyLineDrawing, TwoColourBlendsByPointIndex) {
  const CPolyLine line = MakeLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  line.DrawTwoColour({0, 0, 0}, 1.0f, 0xFF0000FF, 0xFFFF0000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].colourA, 0xFF0000FFu);
  EXPECT_EQ(lines[1].colourB, 0xFFFF0000u);
  // Point 1 is half of each: 0.5 * 255 truncates to 127.
  EXPECT_EQ(lines[0].colourB, 0xFF7F007Fu);
}

}  // namespace

namespace {

TEST(PolyLinePicking, CrossingsInSpaceAndSeenAlongAView) {
  const CPolyLine across = MakeLine({{0, 0, 0}, {10, 0, 0}});
  // Passes over the first line at x = 5, one unit above it in z.
  const CPolyLine over = MakeLine({{5, -5, 1}, {5, 5, 1}});
  std::vector<CVec3> crossings;
  // The lines pass 1 apart in space, more than the tolerance of 0.5. Seen along z that gap
  // disappears, so the same pair crosses once a view is given.
  EXPECT_EQ(across.FindCrossings(over, 0.5f, 10, crossings), 0);
  const CVec3 view(0, 0, 1);
  EXPECT_EQ(across.FindCrossings(over, 0.5f, 10, crossings, &view), 1);
  ASSERT_EQ(crossings.size(), 1u);
  // The crossing is reported on the line that was asked, at z = 0, not on the other one at z = 1.
  EXPECT_VEC3_NEAR(crossings[0], CVec3(5, 0, 0), 1e-5f);

  // A zigzag crosses the line at x = 2.5 and 3.5 and comes back to end on it
  // at 2.5, which is found already.
  const CPolyLine zigzag = MakeLine({{2, -1, 0}, {3, 1, 0}, {4, -1, 0}, {2.5f, 0, 0}});
  crossings.clear();
  EXPECT_EQ(across.FindCrossings(zigzag, 0.1f, 10, crossings), 2);
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_VEC3_NEAR(crossings[0], CVec3(2.5f, 0, 0), 1e-5f);
  EXPECT_VEC3_NEAR(crossings[1], CVec3(3.5f, 0, 0), 1e-5f);
  crossings.clear();
  // The limit of 1 ends the search although a second crossing exists.
  EXPECT_EQ(across.FindCrossings(zigzag, 0.1f, 1, crossings), 1);
  // With a tolerance of 0.5 the two are within 2.1 tolerances: one crossing.
  crossings.clear();
  // 2.1 * 0.5 = 1.05 is more than the distance of 1 between the crossings, so they merge; with a
  // tolerance of 0.1 the bound was only 0.21.
  EXPECT_EQ(across.FindCrossings(zigzag, 0.5f, 10, crossings), 1);
}

}  // namespace
