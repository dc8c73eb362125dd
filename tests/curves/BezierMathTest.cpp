/*
 * Checks the Bezier formulas against values worked out by hand, then the fit that turns a drawn
 * stroke into the four control points of one cubic. The weights come first, since curve points are
 * sums of control points times such weights. The fit is tested for its fixed ends, its inner
 * points and strokes too poor to solve.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CurveTestUtil.h"
#include "curves/BezierMath.h"

namespace {

// A weight is C(n,k) * t^k * (1-t)^(n-k), so n = 2, k = 1, t = 0.25 gives 2 * 0.25 * 0.75 = 0.375.
// At t = 0 and t = 1 a zero to the power zero has to count as one.
TEST(BezierMath, FactorialBinomialAndBernsteinWeights) {
  struct Case {
    int n, k;
    float t, expected;
  };
  for (const Case c : {Case{3, 0, 0.0f, 1.0f}, Case{3, 3, 1.0f, 1.0f}, Case{3, 1, 0.5f, 0.375f}, Case{3, 2, 0.5f, 0.375f},
                       Case{3, 0, 1.0f, 0.0f}, Case{3, 3, 0.0f, 0.0f}, Case{0, 0, 0.0f, 1.0f}, Case{2, 1, 0.25f, 0.375f}}) {
    EXPECT_FLOAT_EQ(Bernstein(c.n, c.k, c.t), c.expected) << c.n << "," << c.k << " at " << c.t;
  }
  EXPECT_EQ(Factorial(0), 1);
  EXPECT_EQ(Factorial(-4), 1);
  EXPECT_EQ(Factorial(5), 120);
  // The largest factorial that fits a 32-bit int.
  EXPECT_EQ(Factorial(12), 479001600);
  EXPECT_FLOAT_EQ(Binomial(3, 1), 3.0f);
  EXPECT_FLOAT_EQ(Binomial(6, 3), 20.0f);
  EXPECT_FLOAT_EQ(Det2(CVec2(1, 2), CVec2(3, 4)), -2.0f);
}

// At t = 0.5 the cubic's y is (3 * 1 + 3 * 1) / 8 = 0.75. At the ends the other weights are zero,
// so exact equality can be asked for.
TEST(BezierMath, FixedFormulas) {
  EXPECT_VEC3_NEAR(CubicBezierPoint(0.5f, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}), CVec3(0.5f, 0.75f, 0), 1e-7f);
  EXPECT_VEC3_NEAR(QuadraticBezierPoint(0.5f, {0, 0, 0}, {1, 2, 0}, {2, 0, 0}), CVec3(1, 1, 0), 1e-7f);
  EXPECT_EQ(CubicBezierPoint(0.0f, {1, 2, 3}, {9, 9, 9}, {8, 8, 8}, {4, 5, 6}), CVec3(1, 2, 3));
  EXPECT_EQ(QuadraticBezierPoint(1.0f, {1, 2, 3}, {9, 9, 9}, {4, 5, 6}), CVec3(4, 5, 6));
}

// The degree is the point count less one: four points make a cubic, three a quadratic, one a
// constant. An empty line gives the origin.
TEST(BezierMath, EvaluateBezierTakesThePointsAsAControlPolygon) {
  const CPolyLine cubic = MakeLine({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  EXPECT_VEC3_NEAR(cubic.EvaluateBezier(0.0f), CVec3(0, 0, 0), 1e-7f);
  EXPECT_VEC3_NEAR(cubic.EvaluateBezier(1.0f), CVec3(1, 0, 0), 1e-7f);
  EXPECT_VEC3_NEAR(cubic.EvaluateBezier(0.5f), CVec3(0.5f, 0.75f, 0), 1e-6f);
  EXPECT_VEC3_NEAR(MakeLine({{0, 0, 0}, {2, 2, 0}, {4, 0, 0}}).EvaluateBezier(0.5f), CVec3(2, 1, 0), 1e-6f);
  EXPECT_EQ(MakeLine({{3, 4, 5}}).EvaluateBezier(0.3f), CVec3(3, 4, 5));
  EXPECT_EQ(CPolyLine().EvaluateBezier(0.3f), CVec3(0, 0, 0));
}

TEST(BezierFit, EndsAreKeptBitForBitAndABentStrokeBulgesToItsSide) {
  std::vector<CVec3> bump;
  for (int i = 0; i < 25; ++i) {
    const float x = 0.1f + i / 24.0f * 1.7f;
    bump.push_back({x, 0.3f + static_cast<float>(std::sin((x - 0.1f) / 1.7f * 3.14159265)), 0.25f});
  }
  const CPolyLine control = FitCubicBezier(bump);
  ASSERT_EQ(control.GetCount(), 4);
  EXPECT_EQ(control[0], bump.front());
  EXPECT_EQ(control[3], bump.back());
  // Both inner control points lie above the chord y = 0.3, on the stroke's
  // side, and ahead of their ends along the stroke (positive alphas).
  EXPECT_GT(control[1].y, 0.3f);
  EXPECT_GT(control[2].y, 0.3f);
  EXPECT_GT(control[1].x, bump.front().x - 1e-6f);
  EXPECT_LT(control[2].x, bump.back().x + 1e-6f);
  EXPECT_NEAR(control[1].z, 0.25f, 1e-6f);
}

// Expected control points worked out independently in double precision:
// chord-length parameters, tangents from points 2 and 6 of nine, and the
// 2 x 2 least-squares system solved by Cramer's rule.
TEST(BezierFit, InnerControlPointsSolveTheLeastSquaresSystem) {
  const std::vector<CVec3> stroke = {{0, 0, 0},   {1, 2, 0.5f}, {2, 3, 1},      {3, 3.5f, 1}, {4, 3.6f, 1},
                                     {5, 3.4f, 1}, {6, 2.8f, 0.5f}, {7, 1.5f, 0}, {8, 0, 0}};
  const CPolyLine control = FitCubicBezier(stroke);
  ASSERT_EQ(control.GetCount(), 4);
  EXPECT_VEC3_NEAR(control[1], CVec3(2.9893380f, 4.4840070f, 1.4946690f), 1e-4f);
  EXPECT_VEC3_NEAR(control[2], CVec3(4.8370918f, 4.4280715f, 0.7907271f), 1e-4f);
}

// Only y is fixed here; x need only be finite, as the spacing along the line is left open.
TEST(BezierFit, AStraightStrokeFitsOnItsLine) {
  std::vector<CVec3> straight;
  for (int i = 0; i < 9; ++i) straight.push_back({i * 0.5f, 1, 0});
  const CPolyLine control = FitCubicBezier(straight);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(control[i].y, 1.0f, 1e-5f) << i;
    EXPECT_TRUE(std::isfinite(control[i].x)) << i;
  }
}

// Two points leave the inner ones at the thirds of the chord, x = 1 and 2. A stroke of no length
// has no chord-length parameters to divide by, and even an empty one yields four points.
TEST(BezierFit, TooFewPointsOrNoLengthGiveTheChord) {
  const CPolyLine two = FitCubicBezier({{0, 0, 0}, {3, 0, 0}});
  ASSERT_EQ(two.GetCount(), 4);
  EXPECT_VEC3_NEAR(two[1], CVec3(1, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(two[2], CVec3(2, 0, 0), 1e-6f);
  const CPolyLine still = FitCubicBezier({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(still[i], CVec3(1, 1, 1));
  EXPECT_EQ(FitCubicBezier({}).GetCount(), 4);
}

}  // namespace
