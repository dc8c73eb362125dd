#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "CurveTestUtil.h"
#include "curves/BezierMath.h"
#include "curves/StrokeReshape.h"

namespace {

constexpr double kPiD = 3.14159265358979;

// A box-shaped stroke from (0,0,0) up to y = 0.5, across to x = 2 and down:
// its arc-length middle (1, 0.5, 0) stays on the resampled stroke.
CPolyLine BoxStroke() { return MakeLine({{0, 0, 0}, {0, 0.5f, 0}, {2, 0.5f, 0}, {2, 0, 0}}); }

void ExpectAllFinite(const CPolyLine& line) {
  for (int i = 0; i < line.GetCount(); ++i) {
    EXPECT_TRUE(std::isfinite(line[i].x) && std::isfinite(line[i].y) && std::isfinite(line[i].z)) << "point " << i;
  }
}

TEST(StrokeReshape, LineKeepsOnlyTheEnds) {
  CPolyLine line = MakeLine(ArcPoints({0, 0, 0}, 3, 0.2, 2.0, 40));
  const CVec3 first = line[0], last = line[39];
  line.Reshape(B_LINE);
  ASSERT_EQ(line.GetCount(), 2);
  EXPECT_EQ(line[0], first);
  EXPECT_EQ(line[1], last);
}

TEST(StrokeReshape, LoopCircleClosesOnTheMidpointOfTheEnds) {
  CPolyLine line = MakeLine(ArcPoints({1, 1, 0}, 2, 0, 2 * kPiD, 200));
  CPolyLine resampled(line);
  resampled.Resample(64);
  const CVec3 mid = (resampled[0] + resampled[63]) / 2.0f;
  line.Reshape(B_LOOP_CIRCLE);
  ASSERT_EQ(line.GetCount(), 64);
  EXPECT_EQ(line[63], line[0]);
  EXPECT_VEC3_NEAR(line[0], mid, 1e-4f);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR((line[i] - CVec3(1, 1, 0)).Length(), 2.0f, 2e-3f) << i;
}

TEST(StrokeReshape, LoopEllipseFollowsTheStrokesAxes) {
  std::vector<CVec3> ellipse;
  for (int i = 0; i < 401; ++i) {
    const double a = 2 * kPiD * i / 400;
    ellipse.push_back({static_cast<float>(3 * std::cos(a)), static_cast<float>(std::sin(a)), 0});
  }
  CPolyLine line = MakeLine(ellipse);
  line.Reshape(B_LOOP_ELIPSE);
  ASSERT_EQ(line.GetCount(), 64);
  EXPECT_EQ(line[63], line[0]);
  EXPECT_VEC3_NEAR(line[0], CVec3(3, 0, 0), 0.02f);
  for (int i = 0; i < 64; ++i) {
    const float x = line[i].x / 3.0f, y = line[i].y;
    EXPECT_NEAR(x * x + y * y, 1.0f, 0.03f) << i;
  }
}

TEST(StrokeReshape, SemiCircleAndSemiEllipseStandOnTheChord) {
  struct Case {
    int mode;
    float height;
  };
  for (const Case c : {Case{B_SEMI_CIRCLE, 1.0f}, Case{B_SEMI_ELIPSE, 0.5f}}) {
    SCOPED_TRACE(c.mode);
    CPolyLine line = BoxStroke();
    line.Reshape(c.mode);
    ASSERT_EQ(line.GetCount(), 64);
    EXPECT_VEC3_NEAR(line[0], CVec3(0, 0, 0), 1e-6f);
    EXPECT_VEC3_NEAR(line[63], CVec3(2, 0, 0), 1e-5f);
    float top = 0.0f;
    for (int i = 0; i < 64; ++i) {
      const float dx = line[i].x - 1.0f, dy = line[i].y / c.height;
      EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 1e-4f) << i;
      EXPECT_GE(line[i].y, -1e-5f) << i;  // bulges toward the stroke's middle
      top = std::max(top, line[i].y);
    }
    EXPECT_NEAR(top, c.height, 1e-3f);
  }
}

TEST(StrokeReshape, ArcsPassTheMiddleEvenWhenLongerThanAHalfTurn) {
  // Seven eighths of the unit circle, counter-clockwise from (1, 0).
  CPolyLine circleArc = MakeLine(ArcPoints({0, 0, 0}, 1, 0, 1.75 * kPiD, 300));
  CPolyLine ellipseArc(circleArc);
  circleArc.Reshape(B_CIRCLE_SEGMENT);
  ellipseArc.Reshape(B_ELIPSE_SEGMENT);
  ASSERT_EQ(circleArc.GetCount(), 64);
  EXPECT_EQ(circleArc.GetPoints(), ellipseArc.GetPoints());
  EXPECT_VEC3_NEAR(circleArc[0], CVec3(1, 0, 0), 1e-4f);
  EXPECT_VEC3_NEAR(circleArc[63], CVec3(0.70710678f, -0.70710678f, 0), 1e-3f);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(circleArc[i].Length(), 1.0f, 1e-3f) << i;
  // Half way the arc is near the angle 157.5 degrees, not on the short way round.
  EXPECT_LT(circleArc[32].x, -0.85f);
  EXPECT_GT(circleArc[32].y, 0.3f);
}

TEST(StrokeReshape, CollinearStrokesKeepTheResampledPointsForTheCircleModes) {
  for (int mode : {B_LOOP_CIRCLE, B_CIRCLE_SEGMENT, B_ELIPSE_SEGMENT}) {
    CPolyLine line = MakeLine({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}});
    line.Reshape(mode);
    ASSERT_EQ(line.GetCount(), 64) << mode;
    EXPECT_VEC3_NEAR(line[21], CVec3(21.0f * 4.0f / 63.0f, 0, 0), 1e-5f);
  }
}

TEST(StrokeReshape, LoopShearsBothEndsOntoTheirMidpoint) {
  CPolyLine line = MakeLine({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  line.Reshape(B_LOOP);
  ASSERT_EQ(line.GetCount(), 3);
  EXPECT_VEC3_NEAR(line[0], CVec3(1, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(line[1], CVec3(1, 1, 0), 1e-6f);
  EXPECT_VEC3_NEAR(line[2], CVec3(1, 0, 0), 1e-6f);
}

TEST(StrokeReshape, BezierCurveSamplesTheFittedCubic) {
  std::vector<CVec3> bump;
  for (int i = 0; i < 21; ++i) {
    const float x = i / 20.0f;
    bump.push_back({x, static_cast<float>(std::sin(kPiD * x)), 0});
  }
  CPolyLine line = MakeLine(bump);
  line.Reshape(B_BEZIER_CURVE);
  ASSERT_EQ(line.GetCount(), 32);
  EXPECT_VEC3_NEAR(line[0], CVec3(0, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(line[31], CVec3(1, 0, 0), 1e-6f);
  // Sample i is the fitted cubic at i / 31.
  const CPolyLine control = FitCubicBezier(MakeLine(bump).GetPoints());
  for (int i : {1, 9, 16, 30})
    EXPECT_VEC3_NEAR(line[i], CubicBezierPoint(i / 31.0f, control[0], control[1], control[2], control[3]), 1e-5f);
  // The least-squares cubic rounds off the bump's top (0.866 at the middle).
  EXPECT_NEAR((line[15].y + line[16].y) / 2.0f, 0.866f, 2e-3f);
  EXPECT_NEAR(line[8].y, line[23].y, 0.05f);
}

TEST(StrokeReshape, SmoothResamplesOnlyShortStrokes) {
  struct Case {
    int count;
    int expected;
  };
  for (const Case c : {Case{10, 32}, Case{31, 32}, Case{32, 32}, Case{100, 100}}) {
    CPolyLine line = MakeLine(ArcPoints({0, 0, 0}, 1, 0, 2, c.count));
    line.Reshape(B_SMOOTH);
    EXPECT_EQ(line.GetCount(), c.expected) << c.count;
  }
}

TEST(StrokeReshape, MagnetRespacesAStraightStrokeByOneStep) {
  CPolyLine line = MakeLine({{0, 0, 0}, {32, 0, 0}});
  line.Reshape(B_MAGNET);
  // 32 resampled points 32/31 apart, each pulled one unit back toward the
  // point before it, between the two ends.
  ASSERT_EQ(line.GetCount(), 33);
  EXPECT_EQ(line[0], CVec3(0, 0, 0));
  EXPECT_NEAR(line[1].x, 1.0f / 31.0f, 1e-5f);
  EXPECT_NEAR(line[2].x, 33.0f / 31.0f, 1e-5f);
  EXPECT_NEAR(line[31].x, 31.0f, 1e-4f);
  EXPECT_EQ(line[32], CVec3(32, 0, 0));
}

TEST(StrokeReshape, FairCompensatesTheNeighboursOfEverySmoothedPoint) {
  std::vector<CVec3> spike;
  for (int i = 0; i < 16; ++i) spike.push_back({static_cast<float>(i), i == 8 ? 1.0f : 0.0f, 0});
  CPolyLine line = MakeLine(spike);
  line.Reshape(B_FAIR);
  ASSERT_EQ(line.GetCount(), 16);
  // One kernel pass moves 7, 8, 9 by 0.25, -0.5, 0.25; each move pushes the
  // points one and two away by -0.3 and -0.2 of it.
  const float expectedY[16] = {0, 0, 0, 0, 0, -0.05f, 0.025f, 0.35f, 0.35f, 0.35f, 0.025f, -0.05f, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(line[i].y, expectedY[i], 1e-6f) << i;
    EXPECT_EQ(line[i].x, static_cast<float>(i)) << i;
  }
}

TEST(StrokeReshape, FairResamplesShortStrokesTo16) {
  CPolyLine line = MakeLine({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  line.Reshape(B_FAIR);
  EXPECT_EQ(line.GetCount(), 16);
}

TEST(StrokeReshape, ModesOutsideTheRangeChangeNothing) {
  for (int mode : {-1, 12, 1000}) {
    CPolyLine line = BoxStroke();
    line.Reshape(mode);
    EXPECT_EQ(line.GetPoints(), BoxStroke().GetPoints()) << mode;
  }
}

TEST(StrokeReshape, DegenerateStrokesGiveFinitePointsInEveryMode) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<CVec3>> strokes = {
      {}, {{1, 2, 3}}, {{1, 2, 3}, {1, 2, 3}}, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {{0, 0, 0}, {1, 0, 0}}};
  for (int mode = 0; mode <= 11; ++mode) {
    for (const auto& points : strokes) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << points.size() << " points");
      CPolyLine line = MakeLine(points);
      line.Reshape(mode);
      ExpectAllFinite(line);
      if (!points.empty()) {
        ASSERT_GT(line.GetCount(), 0);
      }
    }
    // Coordinates a script made NaN must not hang or crash any mode.
    CPolyLine bad = MakeLine({{0, 0, 0}, {nan, 1, 0}, {2, 0, 0}});
    bad.Reshape(mode);
  }
}

TEST(StrokeRecognition, NamesTheShapeItApplies) {
  CPolyLine straight = MakeLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  EXPECT_EQ(ClassifyStrokeShape(straight), "B_LINE");
  EXPECT_EQ(straight.GetCount(), 2);

  CPolyLine circle = MakeLine(ArcPoints({0, 0, 0}, 1, 0, 2 * kPiD, 120));
  circle[119] = circle[0];
  EXPECT_EQ(ClassifyStrokeShape(circle), "B_LOOP_CIRCLE");
  EXPECT_EQ(circle.GetCount(), 64);
}

// A closed wobbly loop: 64 points on r = 1 + wobble sin(5 t), then the first
// point again.
CPolyLine WobblyLoop(double wobble) {
  std::vector<CVec3> points;
  for (int i = 0; i < 64; ++i) {
    const double t = 2 * kPiD * i / 64;
    const double r = 1 + wobble * std::sin(5 * t);
    points.emplace_back(static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t)), 0.0f);
  }
  points.push_back(points[0]);
  return MakeLine(points);
}

// A closed stroke is tried as a circle and an ellipse only, and accepted up
// to a relative error of 0.08 (0.04 for open strokes). Wobble 0.4 scores
// about 0.06 as an ellipse (an arc would fit it within 0.01 were it tried);
// wobble 0.6 scores about 0.086 and is left alone.
TEST(StrokeRecognition, ClosedStrokesAreLoopsAcceptedUpToTheWiderLimit) {
  CPolyLine accepted = WobblyLoop(0.4);
  EXPECT_EQ(ClassifyStrokeShape(accepted), "B_LOOP_ELIPSE");
  EXPECT_EQ(accepted.GetCount(), 64);
  EXPECT_EQ(accepted[63], accepted[0]);

  const CPolyLine original = WobblyLoop(0.6);
  CPolyLine refused(original);
  EXPECT_EQ(ClassifyStrokeShape(refused), "");
  ASSERT_EQ(refused.GetCount(), original.GetCount());
  for (int i = 0; i < original.GetCount(); ++i) ASSERT_EQ(refused[i], original[i]) << i;
}

// A zigzag on a gentle wave: no mode scores below 0.02 before the last, and
// "Fair" (mode 11) scores best (about 0.022), so it reshapes the stroke and
// reports the same empty text as a refusal.
TEST(StrokeRecognition, FairWinsWithAnEmptyName) {
  std::vector<CVec3> points;
  for (int i = 0; i < 100; ++i) {
    const float x = static_cast<float>(i) / 99;
    points.emplace_back(x, 0.3f * std::sin(3.0f * x) + (i % 2 ? 0.02f : -0.02f), 0.0f);
  }
  const CPolyLine original = MakeLine(points);
  CPolyLine faired(original);
  faired.Reshape(B_FAIR);
  CPolyLine stroke(original);
  EXPECT_EQ(ClassifyStrokeShape(stroke), "");
  ASSERT_EQ(stroke.GetCount(), faired.GetCount());
  for (int i = 0; i < stroke.GetCount(); ++i) ASSERT_EQ(stroke[i], faired[i]) << i;
  EXPECT_NE(stroke[1], original[1]);
}

TEST(StrokeRecognition, AStrokeWithoutPointsIsAnInvalidArgument) {
  CPolyLine empty;
  EXPECT_THROW(ClassifyStrokeShape(empty), std::invalid_argument);
}

TEST(StrokeRecognition, ModeNamesAreTheFixedTable) {
  EXPECT_STREQ(StrokeModeName[0], "B_LINE");
  EXPECT_STREQ(StrokeModeName[6], "B_ELIPSE_SEGMENT");
  EXPECT_STREQ(StrokeModeName[10], "MAX_B_MODE");
  EXPECT_EQ(sizeof(StrokeModeName), 11u * 32u);
}

}  // namespace
