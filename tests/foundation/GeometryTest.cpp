/*
 * Checks the vector helpers, closest-point routines, ray tests, corner normals, plane frame and
 * circle fitting against values worked out by hand. Most tests walk a local table of cases and
 * name the current one with SCOPED_TRACE, so that a failure inside the shared ExpectVec can be
 * traced to its row. Outputs are often preset to values such as -1 or 9, which shows whether a
 * call wrote them. Directions and normals are deliberately given in lengths other than 1 to pin
 * down the unit of each returned parameter.
 */
#include "foundation/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/VecMath.h"

namespace {

constexpr float kTol = 1e-5f;
constexpr float kPi = 3.14159265358979f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tolerance is absolute and applies to each component; passing 0 asks for exact equality.
void ExpectVec(const CVec3& got, const CVec3& want, float tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// ---- scalar and vector helpers ----------------------------------------------------

TEST(VecHelpers, InRangeIncludesBothEnds) {
  // A NaN is in no range because its comparisons are false, and a range with its ends swapped,
  // such as 3..2, contains nothing.
  struct Case {
    float x, lo, hi;
    bool in;
  } cases[] = {
      {2, 2, 3, true}, {3, 2, 3, true}, {2.5f, 2, 3, true}, {3.0001f, 2, 3, false},
      {1.9999f, 2, 3, false}, {kNaN, 2, 3, false}, {2, 3, 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(InRange(c.x, c.lo, c.hi), c.in) << c.x << " in " << c.lo << ".." << c.hi;
}

TEST(VecHelpers, ScalarsAndProjections) {
  EXPECT_EQ(Square(-3.0f), 9.0f);
  EXPECT_EQ(AbsDifferenceOfAbs(-5, 2), 3.0f);
  EXPECT_EQ(AbsDifferenceOfAbs(2, -5), 3.0f);
  EXPECT_EQ(AbsDot(CVec3(1, 2, 3), CVec3(-1, -1, -1)), 6.0f);
  const CVec3 axis(0, 0, 1);
  // The part of (3, 4, 12) along z is dropped, which leaves (3, 4, 0) of length 5. RemoveComponent
  // below must leave that same vector.
  EXPECT_NEAR(PerpendicularLength(CVec3(3, 4, 12), axis), 5.0f, kTol);
  CVec3 v(3, 4, 12);
  RemoveComponent(v, axis);
  ExpectVec(v, CVec3(3, 4, 0));
  EXPECT_NEAR(Distance(CVec3(1, 1, 1), CVec3(4, 5, 1)), 5.0f, kTol);
  EXPECT_NEAR(DistanceSquared(CVec3(1, 1, 1), CVec3(4, 5, 1)), 25.0f, kTol);
}

// The angle is that of the direction from a to b, not the angle between two vectors: (2, 2) to (1,
// 1) points along (-1, -1), which is -3/4 pi. Straight left gives +pi.
TEST(VecHelpers, Angle2DTable) {
  struct Case {
    CVec2 a, b;
    float angle;
  } cases[] = {
      {{0, 0}, {1, 0}, 0},
      {{1, 1}, {1, 3}, kPi / 2},
      {{0, 0}, {-1, 0}, kPi},
      {{2, 2}, {1, 1}, -3 * kPi / 4},
  };
  for (const auto& c : cases) EXPECT_NEAR(Angle2D(c.a, c.b), c.angle, kTol);
}

TEST(VecHelpers, NormaliseDirectionAndTransform) {
  CVec3 v(0, 3, 4);
  Vec3Normalize(v);
  ExpectVec(v, CVec3(0, 0.6f, 0.8f));
  CVec3 zero;
  // A zero vector has no direction, so it must come back as exact zeros instead of the NaN a
  // division by its length would give. DirectionBetween keeps the same rule for two equal points.
  Vec3Normalize(zero);
  ExpectVec(zero, CVec3(0, 0, 0), 0);
  ExpectVec(DirectionBetween(CVec3(1, 1, 1), CVec3(1, 1, 3)), CVec3(0, 0, 1));
  ExpectVec(DirectionBetween(CVec3(1, 1, 1), CVec3(1, 1, 1)), CVec3(0, 0, 0), 0);

  // A matrix with a w column: Vec3Transform keeps x, y, z without dividing.
  D3DXMATRIX m(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 1, 1, 1, 1, 0);
  // With the point as a row vector, x = 1*2 + 1 = 3, y = 2*2 + 1 = 5 and z = 3*2 + 1 = 7, while w
  // = 3*1 + 0 = 3. Dividing by w would turn x into 1, so the case tells the two behaviours apart.
  ExpectVec(Vec3Transform(CVec3(1, 2, 3), m), CVec3(3, 5, 7));
  CVec3 out;
  Vec3Transform(&out, CVec3(1, 2, 3), m);
  ExpectVec(out, CVec3(3, 5, 7));
}

TEST(VecHelpers, RandomBetweenStaysInRange) {
  for (int i = 0; i < 200; ++i) {
    const float r = RandomBetween(-2.0f, 3.0f);
    EXPECT_GE(r, -2.0f);
    // The upper end is excluded, unlike in InRange, where both ends belong to the range.
    EXPECT_LT(r, 3.0f);
  }
}

// ---- closest points ------------------------------------------------------------------

TEST(ClosestPoints, PointToLine) {
  // The lines have directions of length 5, 2 and the root of 2, so the distance must not scale
  // with the direction. In the last row (0, 2, 0) projects to (1, 1, 0), which is the root of 2
  // away.
  struct Case {
    SRay line;
    CVec3 p;
    float dist;
  } cases[] = {
      {{{0, 0, 0}, {5, 0, 0}}, {3, 4, 0}, 4},
      {{{1, 1, 1}, {0, 0, -2}}, {1, 4, -7}, 3},
      {{{0, 0, 0}, {1, 1, 0}}, {1, 1, 0}, 0},
      {{{0, 0, 0}, {1, 1, 0}}, {0, 2, 0}, std::sqrt(2.0f)},
  };
  for (const auto& c : cases) EXPECT_NEAR(DistancePointToLine(c.line, c.p), c.dist, kTol);
}

TEST(ClosestPoints, PointOnSegment) {
  const CVec3 a(1, 0, 0), b(5, 0, 0);
  // s is the distance from A along the segment, not a fraction: beyond B it stops at 4, the full
  // length. Before A, the offset from A is (-3, 4, 0), hence distance 5 with s held at 0.
  struct Case {
    const char* name;
    CVec3 p;
    float dist, s;
    CVec3 closest;
  } cases[] = {
      {"before A", {-2, 4, 0}, 5, 0, {1, 0, 0}},
      {"beyond B", {8, 0, 4}, 5, 4, {5, 0, 0}},
      {"inside", {3, -2, 0}, 2, 2, {3, 0, 0}},
      {"on it", {4, 0, 0}, 0, 3, {4, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float s = -1;
    CVec3 q;
    EXPECT_NEAR(ClosestPointOnSegment(a, b, c.p, &s, &q), c.dist, kTol);
    EXPECT_NEAR(s, c.s, kTol);
    ExpectVec(q, c.closest);
  }
  // Optional outputs may be left out.
  EXPECT_NEAR(ClosestPointOnSegment(a, b, CVec3(3, 1, 0)), 1.0f, kTol);
  // A zero-length segment is its one point.
  float s = -1;
  // With no length there is no direction to project on, so s must be exactly 0 and the distance is
  // that from the point to A: the offset (0, 3, 4) gives 5.
  EXPECT_NEAR(ClosestPointOnSegment(a, a, CVec3(1, 3, 4), &s), 5.0f, kTol);
  EXPECT_EQ(s, 0.0f);
}

TEST(ClosestPoints, SkewLines) {
  CVec3 p1, p2;
  ClosestPointsOfLines(SRay(CVec3(0, 0, 0), CVec3(2, 0, 0)), SRay(CVec3(1, -3, 2), CVec3(0, 5, 0)), &p1, &p2);
  ExpectVec(p1, CVec3(1, 0, 0));
  ExpectVec(p2, CVec3(1, 0, 2));
  // Lines that cross at an angle, with directions pointing away.
  ClosestPointsOfLines(SRay(CVec3(-1, -1, 0), CVec3(1, 1, 0)), SRay(CVec3(3, -1, 1), CVec3(-1, 1, 0)), &p1, &p2);
  ExpectVec(p1, CVec3(1, 1, 0));
  ExpectVec(p2, CVec3(1, 1, 1));
}

TEST(ClosestPoints, ParallelLinesGiveFinitePoints) {
  CVec3 p1, p2;
  ClosestPointsOfLines(SRay(CVec3(0, 0, 0), CVec3(1, 0, 0)), SRay(CVec3(5, 2, 0), CVec3(-3, 0, 0)), &p1, &p2);
  ASSERT_TRUE(std::isfinite(p1.x) && std::isfinite(p2.x));
  // Parallel lines have no single closest pair, so the test leaves open which points come back and
  // asks only that they face each other across the gap of 2.
  EXPECT_NEAR(Distance(p1, p2), 2.0f, kTol);
}

TEST(ClosestPoints, SegmentsClampEachParameter) {
  // f1 and f2 are fractions of the segments, from 0 to 1, unlike the distance s of
  // ClosestPointOnSegment. In the second row the lines meet on x = 3, three lengths along the
  // first segment, so f1 stops at 1. The segments of each row are perpendicular, so clamping one
  // parameter does not shift the best value of the other.
  struct Case {
    const char* name;
    CVec3 a1, b1, a2, b2;
    CVec3 p1, p2;
    float f1, f2;
  } cases[] = {
      {"crossing inside", {0, 0, 0}, {4, 0, 0}, {1, -1, 2}, {1, 3, 2}, {1, 0, 0}, {1, 0, 2}, 0.25f, 0.25f},
      {"first clamped at its end", {0, 0, 0}, {1, 0, 0}, {3, -1, 1}, {3, 1, 1}, {1, 0, 0}, {3, 0, 1}, 1, 0.5f},
      {"second clamped at its start", {0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {2, 3, 0}, {2, 0, 0}, {2, 1, 0}, 0.5f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVec3 p1, p2;
    float f1 = -1, f2 = -1;
    ClosestPointsOfSegments(c.a1, c.b1, c.a2, c.b2, &p1, &p2, &f1, &f2);
    ExpectVec(p1, c.p1);
    ExpectVec(p2, c.p2);
    EXPECT_NEAR(f1, c.f1, kTol);
    EXPECT_NEAR(f2, c.f2, kTol);
  }
}

TEST(ClosestPoints, ZeroLengthSegmentGivesItsPoint) {
  CVec3 p1, p2;
  float f1 = -1, f2 = -1;
  ClosestPointsOfSegments(CVec3(1, 1, 1), CVec3(1, 1, 1), CVec3(0, 0, 0), CVec3(4, 0, 0), &p1, &p2, &f1, &f2);
  ExpectVec(p1, CVec3(1, 1, 1));
  EXPECT_EQ(f1, 0.0f);
  // For the other segment the test only requires finite results, because dividing by the squared
  // length of the first one would give infinity or NaN.
  EXPECT_TRUE(std::isfinite(p2.x) && std::isfinite(f2));
}

TEST(ClosestPoints, SegmentsInViewMeetWhereTheyCrossOnScreen) {
  // Seen down z the segments cross at (1, 0); in depth they are apart, and
  // the second one is slanted so that it looks shorter than it is.
  CVec3 p1, p2;
  // The crossing lies halfway along the second segment, at z = 6. By plain distance its start (1,
  // -1, 5) would be nearer to the first segment, with 26 against 36 squared, so this result shows
  // that depth along the view direction is ignored.
  ClosestPointsOfSegmentsInView(CVec3(0, 0, 0), CVec3(2, 0, 0), CVec3(1, -1, 5), CVec3(1, 1, 7), CVec3(0, 0, 1), &p1,
                                &p2);
  ExpectVec(p1, CVec3(1, 0, 0));
  ExpectVec(p2, CVec3(1, 0, 6));
  // Off the end on screen: clamped to the segment's end.
  ClosestPointsOfSegmentsInView(CVec3(0, 0, 0), CVec3(2, 0, 0), CVec3(3, -1, 5), CVec3(3, 1, 5), CVec3(0, 0, 1), &p1,
                                &p2);
  ExpectVec(p1, CVec3(2, 0, 0));
  ExpectVec(p2, CVec3(3, 0, 5));
}

TEST(ClosestPoints, LineAgainstSegment) {
  const SRay line(CVec3(0, 0, 0), CVec3(3, 0, 0));
  // One table serves three functions that must agree on the same geometry. lineParam is a distance
  // along the line: x = 2 gives 2 although the direction has length 3. s is the distance from A,
  // and firstHalf asks whether s is below half the length, so the exact middle (1 of 2) counts as
  // the second half.
  struct Case {
    const char* name;
    CVec3 a, b;
    CVec3 p;
    float dist, lineParam, s;
    bool firstHalf;
  } cases[] = {
      {"near the start", {2, 1, -1}, {2, 1, 3}, {2, 1, 0}, 1, 2, 1, true},
      {"near the end", {2, 1, 3}, {2, 1, -1}, {2, 1, 0}, 1, 2, 3, false},
      {"exactly the middle", {2, 1, -1}, {2, 1, 1}, {2, 1, 0}, 1, 2, 1, false},
      {"clamped to A", {5, 2, 1}, {5, 2, 4}, {5, 2, 1}, std::sqrt(5.0f), 5, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVec3 p;
    EXPECT_NEAR(ClosestSegmentPointToLine(line, c.a, c.b, &p), c.dist, kTol);
    ExpectVec(p, c.p);
    float param = -1;
    EXPECT_NEAR(DistanceLineToSegment(line, c.a, c.b, &param), c.dist, kTol);
    EXPECT_NEAR(param, c.lineParam, kTol);
    float dist = -1, s = -1;
    EXPECT_EQ(NearestSegmentHalf(line, c.a, c.b, &dist, &s), c.firstHalf);
    EXPECT_NEAR(dist, c.dist, kTol);
    EXPECT_NEAR(s, c.s, kTol);
  }
}

// ---- ray tests --------------------------------------------------------------------------

TEST(RayTests, RayAgainstPlane) {
  // The ray counts as a full line here: a plane behind the origin is still hit. A normal of length
  // 7 and a direction of length 3 must not move the hit point, and a ray lying in the plane is a
  // miss.
  struct Case {
    const char* name;
    SRay ray;
    CVec3 q, n;
    bool hit;
    CVec3 point;
  } cases[] = {
      {"straight down", {{1, 2, 5}, {0, 0, -3}}, {0, 0, 1}, {0, 0, 7}, true, {1, 2, 1}},
      {"slanted", {{0, 0, 0}, {1, 0, 1}}, {0, 0, 2}, {0, 0, 1}, true, {2, 0, 2}},
      {"behind the origin", {{0, 0, 5}, {0, 0, 1}}, {0, 0, 1}, {0, 0, 1}, true, {0, 0, 1}},
      {"inside the plane", {{0, 0, 1}, {1, 1, 0}}, {0, 0, 1}, {0, 0, 1}, false, {}},
      {"zero normal", {{0, 0, 1}, {0, 0, 1}}, {0, 0, 0}, {0, 0, 0}, false, {}},
      {"NaN direction", {{0, 0, 1}, {kNaN, 0, 1}}, {0, 0, 0}, {0, 0, 1}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVec3 out(9, 9, 9);
    EXPECT_EQ(IntersectRayPlane(c.ray, c.q, c.n, &out), c.hit);
    // On a miss the output must keep its preset 9s, so a caller may rely on it being untouched.
    ExpectVec(out, c.hit ? c.point : CVec3(9, 9, 9));
  }
}

TEST(RayTests, RayAgainstTriangle) {
  const CVec3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
  // u runs from p0 to p1 and v from p0 to p2, so (0.5, 0.5) on legs of length 2 gives 0.25 each. t
  // counts direction lengths: 3 units along a direction of length 2 is 1.5, and it turns negative
  // behind the origin. Edges belong to the triangle, up to u + v = 1, while (1.5, 1.5) sums to 1.5
  // and misses.
  struct Case {
    const char* name;
    SRay ray;
    bool hit;
    float u, v, t;
  } cases[] = {
      {"front, direction of length 2", {{0.5f, 0.5f, -3}, {0, 0, 2}}, true, 0.25f, 0.25f, 1.5f},
      {"back face", {{0.5f, 0.5f, 3}, {0, 0, -1}}, true, 0.25f, 0.25f, 3},
      {"behind the origin", {{0.5f, 0.5f, 3}, {0, 0, 1}}, true, 0.25f, 0.25f, -3},
      {"on the long edge", {{1, 1, -1}, {0, 0, 1}}, true, 0.5f, 0.5f, 1},
      {"at a corner", {{2, 0, -1}, {0, 0, 1}}, true, 1, 0, 1},
      {"outside", {{1.5f, 1.5f, -1}, {0, 0, 1}}, false, 0, 0, 0},
      {"u negative", {{-0.1f, 0.5f, -1}, {0, 0, 1}}, false, 0, 0, 0},
      {"parallel", {{0.5f, 0.5f, 1}, {1, 0, 0}}, false, 0, 0, 0},
      {"NaN origin", {{kNaN, 0.5f, 1}, {0, 0, 1}}, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float u = -9, v = -9, t = -9;
    EXPECT_EQ(IntersectRayTriangle(c.ray, p0, p1, p2, &u, &v, &t), c.hit);
    // u, v and t are compared only on a hit; what they hold after a miss is left open.
    if (c.hit) {
      EXPECT_NEAR(u, c.u, kTol);
      EXPECT_NEAR(v, c.v, kTol);
      EXPECT_NEAR(t, c.t, kTol);
    }
  }
}

// ---- corner normals ----------------------------------------------------------------------

TEST(CornerNormals, LengthIsTheTurningAngle) {
  // The result points along the cross product of the legs a to b and b to c, and its length is the
  // angle between them in radians. In "sharp turn" the legs are (1, 0, 0) and (-1, 1, 0), 135
  // degrees apart, hence 3/4 pi. A straight run or a leg of zero length gives the zero vector.
  struct Case {
    const char* name;
    CVec3 a, b, c;
    CVec3 weighted;
  } cases[] = {
      {"right angle", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, kPi / 2}},
      {"right angle, long legs", {0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 0, kPi / 2}},
      {"sharp turn", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 3 * kPi / 4}},
      {"turning the other way", {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, kPi / 2, 0}},
      {"straight", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {0, 0, 0}},
      {"zero leg", {1, 0, 0}, {1, 0, 0}, {3, 1, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CVec3 n = AngleWeightedCornerNormal(c.a, c.b, c.c);
    ExpectVec(n, c.weighted);
    // Here too the length is the turning angle and not 1; both functions must give the same vector
    // for each row.
    ExpectVec(UnitCornerNormal(c.a, c.b, c.c), c.weighted);
  }
  // Unequal legs: the weighted normal of the unit legs differs in length
  // from the plain one only through the angle, which is the same.
  ExpectVec(UnitCornerNormal(CVec3(-5, 0, 0), CVec3(0, 0, 0), CVec3(0, 0.1f, 0)), CVec3(0, 0, kPi / 2));
}

TEST(CornerNormals, NextPointTurned) {
  // The step from a to b is turned about the axis by the axis length in radians and then added to
  // b, so (1, 0, 0) turned by pi/2 about z leads to (1, 1, 0). In the last row the axis lies along
  // the step, and the expected point is the step scaled by cos(pi) = -1; a full rotation would
  // keep the step and give (2, 0, 0).
  struct Case {
    const char* name;
    CVec3 a, b, axis;
    CVec3 next;
  } cases[] = {
      {"quarter turn", {0, 0, 0}, {1, 0, 0}, {0, 0, kPi / 2}, {1, 1, 0}},
      {"longer step, small turn", {0, 0, 0}, {0, 2, 0}, {-0.5f, 0, 0}, {0, 2 + 2 * std::cos(0.5f), -2 * std::sin(0.5f)}},
      {"zero axis goes straight on", {1, 1, 0}, {2, 3, 0}, {0, 0, 0}, {3, 5, 0}},
      {"axis along the step", {0, 0, 0}, {1, 0, 0}, {kPi, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVec(NextPointTurned(c.a, c.b, c.axis), c.next);
  }
}

// ---- plane frame, 2D lines and circles -----------------------------------------------------

TEST(PlaneFrame, OrthonormaliseKeepsUAndMapsBothWays) {
  // The constructor takes three points, so the raw axes are (2, 0, 0) and (1, 0, 3).
  // Orthonormalise scales u, takes the part along u out of v, which leaves (0, 0, 3), and sets n
  // to u cross v.
  SPlaneFrame f(CVec3(1, 1, 1), CVec3(3, 1, 1), CVec3(2, 1, 4));
  f.Orthonormalise();
  ExpectVec(f.u, CVec3(1, 0, 0));
  ExpectVec(f.v, CVec3(0, 0, 1));
  ExpectVec(f.n, CVec3(0, -1, 0));
  const CVec2 q = f.ToPlane(CVec3(4, 1, -2));
  EXPECT_NEAR(q.x, 3, kTol);
  EXPECT_NEAR(q.y, -3, kTol);
  // The way back is exact only for points in the plane, as this one is with y = 1; a point off it
  // would lose its height.
  ExpectVec(f.FromPlane(q.x, q.y), CVec3(4, 1, -2));
  // Height is signed along n. The point lies 5 above the plane in y, but n is (0, -1, 0), so the
  // result is -5.
  EXPECT_NEAR(f.Height(CVec3(4, 6, -2)), -5, kTol);
}

TEST(PlaneFrame, LineIntersection2D) {
  // The four numbers of a line are a point and a direction: the second diagonal starts at (4, 0)
  // and runs along (-2, 2). Two descriptions of the same line count as no hit, because there is no
  // single point to return.
  struct Case {
    const char* name;
    SLine2D a, b;
    bool hit;
    CVec2 point;
  } cases[] = {
      {"axis and vertical", {0, 0, 1, 0}, {1, -1, 0, 1}, true, {1, 0}},
      {"diagonals", {0, 0, 1, 1}, {4, 0, -2, 2}, true, {2, 2}},
      {"parallel", {0, 0, 1, 1}, {1, 0, 2, 2}, false, {}},
      {"same line", {0, 0, 1, 0}, {5, 0, -1, 0}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVec2 out(7, 7);
    EXPECT_EQ(c.a.Intersect(c.b, &out), c.hit);
    const CVec2 want = c.hit ? c.point : CVec2(7, 7);
    EXPECT_NEAR(out.x, want.x, kTol);
    EXPECT_NEAR(out.y, want.y, kTol);
  }
}

TEST(Circle, ThroughThreePoints) {
  const CVec3 flat[3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  SCircle c;
  ASSERT_TRUE(CircleThroughPoints(flat, &c));
  ExpectVec(c.centre, CVec3(0, 0, 0));
  EXPECT_NEAR(c.radius, 1, kTol);
  EXPECT_NEAR(c.radiusSq, 1, kTol);

  // A tilted circle of radius 2 about (1, 2, 3) in the plane x = y.
  const float k = std::sqrt(0.5f);
  const CVec3 centre(1, 2, 3), e1(k, k, 0), e2(0, 0, 1);
  CVec3 pts[3];
  const float angles[3] = {0.3f, 1.9f, 4.0f};
  // e1 and e2 are perpendicular unit vectors, so the three points lie exactly 2 from the centre
  // apart from rounding.
  for (int i = 0; i < 3; ++i) pts[i] = centre + e1 * (2 * std::cos(angles[i])) + e2 * (2 * std::sin(angles[i]));
  ASSERT_TRUE(CircleThroughPoints(pts, &c));
  ExpectVec(c.centre, centre, 1e-4f);
  EXPECT_NEAR(c.radius, 2, 1e-4f);
  // An error in a radius of 2 grows about fourfold in its square, so the tolerance is wider here
  // than for the radius.
  EXPECT_NEAR(c.radiusSq, 4, 1e-3f);
}

TEST(Circle, DegenerateInputs) {
  SCircle c;
  c.radius = 42;
  const CVec3 collinear[3] = {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}};
  EXPECT_FALSE(CircleThroughPoints(collinear, &c));
  // A refused fit must leave the caller's circle as it was.
  EXPECT_EQ(c.radius, 42);
  // Coincident points and NaN have no circle; they must only come back.
  const CVec3 same[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  CircleThroughPoints(same, &c);
  const CVec3 nan[3] = {{kNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  CircleThroughPoints(nan, &c);
}

}  // namespace
