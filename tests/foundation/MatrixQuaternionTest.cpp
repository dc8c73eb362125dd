/*
 * Checks matrices built about a pivot point and the conversions, interpolation and products of
 * quaternions. Results are compared component by component with values worked out by hand or
 * produced by the D3DX functions, which serve as an independent reference. Points are row vectors,
 * so translation sits in _41 to _43, and a positive quarter turn about z takes x to y. The tables
 * lean on cases where formulas change branch, such as half turns, opposite signs and nearly equal
 * inputs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/MatrixUtil.h"
#include "foundation/Quaternion.h"
#include "foundation/VecMath.h"

namespace {

// The tolerance is absolute, not relative, which suits the small values used here. Passing 0
// instead demands exact equality.
constexpr float kTol = 1e-5f;
constexpr float kPi = 3.14159265358979f;

void ExpectVec(const CVec3& got, const CVec3& want, float tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The sign counts here, although q and -q describe the same rotation. A caller that accepts either
// has to flip one of them first.
void ExpectQuat(const D3DXQUATERNION& got, const D3DXQUATERNION& want, float tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
  EXPECT_NEAR(got.w, want.w, tol);
}

// A failure is labelled with the one-based element name, so row 3 and column 0 appear as _41.
void ExpectMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol = kTol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "_" << r + 1 << c + 1;
}

D3DXQUATERNION AxisAngle(const CVec3& axis, float angle) {
  D3DXQUATERNION q;
  // D3DXQuaternionRotationAxis returns its first argument, and the result is copied before q goes
  // out of scope. It normalises the axis, so callers may pass any nonzero vector.
  return *D3DXQuaternionRotationAxis(&q, &axis, angle);
}

// ---- builders about a pivot --------------------------------------------------------

TEST(PivotMatrices, PointsAndPivotsTable) {
  struct Case {
    const char* name;
    D3DXMATRIX m;
    CVec3 in, out;
  };
  D3DXMATRIX rot, euler, eulerZ, scale, uniform, trans;
  MatrixRotateAboutPivot(&rot, CVec3(1, 0, 0), CVec3(0, 0, 1), kPi / 2);
  // The point (0, 0, 2) lies one unit along z from this pivot. Turning about y first moves that
  // offset to x, where the turn about x leaves it, giving (1, 0, 1). The opposite order would end
  // at (0, -1, 1).
  MatrixRotateEulerAboutPivot(&euler, CVec3(0, 0, 1), CVec3(kPi / 2, kPi / 2, 0));
  MatrixRotateEulerAboutPivot(&eulerZ, CVec3(2, 2, 0), CVec3(0, 0, kPi));
  // The pivot is subtracted, the offset scaled and the pivot added again: (2, 2, 2) has offset (1,
  // 1, 1), which becomes (2, 3, -1) and then (3, 4, 0).
  MatrixScaleAboutPivot(&scale, CVec3(1, 1, 1), CVec3(2, 3, -1));
  MatrixUniformScaleAboutPivot(&uniform, CVec3(0, 5, 0), 0.5f);
  MatrixTranslation(&trans, CVec3(1, -2, 3));
  const Case cases[] = {
      {"rotate: point", rot, {2, 0, 0}, {1, 1, 0}},
      {"rotate: pivot stays", rot, {1, 0, 0}, {1, 0, 0}},
      {"rotate: point off the plane", rot, {1, -1, 4}, {2, 0, 4}},
      // About z none; about y a quarter takes z to x; then about x y to z.
      {"euler: y applies before x", euler, {0, 0, 2}, {1, 0, 1}},
      {"euler: pivot stays", euler, {0, 0, 1}, {0, 0, 1}},
      {"euler: half turn about z", eulerZ, {3, 2, 7}, {1, 2, 7}},
      {"scale", scale, {2, 2, 2}, {3, 4, 0}},
      {"scale: pivot stays", scale, {1, 1, 1}, {1, 1, 1}},
      {"uniform", uniform, {2, 7, 4}, {1, 6, 2}},
      {"translation", trans, {1, 1, 1}, {2, -1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVec(Vec3Transform(c.in, c.m), c.out);
  }
}

TEST(PivotMatrices, EulerOrderIsZThenYThenX) {
  // All three angles are nonzero and different, so turning in another order would give another
  // point.
  const CVec3 angles(0.4f, -0.9f, 1.3f), pivot(1, 2, 3);
  D3DXMATRIX m, rx, ry, rz;
  MatrixRotateEulerAboutPivot(&m, pivot, angles);
  D3DXMatrixRotationX(&rx, angles.x);
  D3DXMatrixRotationY(&ry, angles.y);
  D3DXMatrixRotationZ(&rz, angles.z);
  const CVec3 p(-2, 0.5f, 4);
  const CVec3 expected = Vec3Transform(Vec3Transform(Vec3Transform(p - pivot, rz), ry), rx) + pivot;
  ExpectVec(Vec3Transform(p, m), expected);
}

// ---- quaternions -----------------------------------------------------------------------

TEST(Quaternions, MatrixToQuaternionBranches) {
  struct Case {
    const char* name;
    D3DXMATRIX m;
    D3DXQUATERNION q;
  };
  // A half turn has a diagonal sum of -1, so w is 0 and a formula that divides by w cannot be
  // used. The three axes put the largest component in x, y and z in turn, while the identity and
  // the quarter turn have a usable w.
  D3DXMATRIX id, halfX, halfY, halfZ, quarterZ;
  D3DXMatrixIdentity(&id);
  D3DXMatrixRotationX(&halfX, kPi);
  D3DXMatrixRotationY(&halfY, kPi);
  D3DXMatrixRotationZ(&halfZ, kPi);
  D3DXMatrixRotationZ(&quarterZ, kPi / 2);
  const float k = std::sqrt(0.5f);
  const Case cases[] = {
      {"identity", id, {0, 0, 0, 1}},
      {"half turn about x", halfX, {1, 0, 0, 0}},
      {"half turn about y", halfY, {0, 1, 0, 0}},
      {"half turn about z", halfZ, {0, 0, 1, 0}},
      {"quarter about z", quarterZ, {0, 0, k, k}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXQUATERNION q;
    MatrixToQuaternion(c.m, &q);
    ExpectQuat(q, c.q);
  }
}

TEST(Quaternions, MatrixRoundTrip) {
  const CVec3 axes[] = {{1, 2, 3}, {0, -1, 0.2f}, {-1, -1, 1}};
  for (const auto& axis : axes)
    for (float angle : {0.1f, 1.7f, 3.0f, -2.6f}) {
      const D3DXQUATERNION q = AxisAngle(axis, angle);
      D3DXMATRIX m, r;
      QuaternionToMatrix(q, &m);
      D3DXMatrixRotationAxis(&r, &axis, angle);
      ExpectMatrix(m, r);
      D3DXQUATERNION back;
      MatrixToQuaternion(m, &back);
      // The conversion may return either sign for the same rotation, so the result is brought to
      // the side of q before comparing.
      if (D3DXQuaternionDot(&back, &q) < 0) back = -back;
      ExpectQuat(back, q);
    }
}

TEST(Quaternions, SlerpTable) {
  const CVec3 z(0, 0, 1);
  // The quarter turn makes the fractions easy to follow: t = 0.25 gives a turn of pi / 8. Against
  // -quarter the dot product is negative, and one input must change sign to get pi / 4 by the
  // shorter way.
  const D3DXQUATERNION id(0, 0, 0, 1), quarter = AxisAngle(z, kPi / 2);
  struct Case {
    const char* name;
    D3DXQUATERNION a, b;
    float t;
    D3DXQUATERNION want;
  } cases[] = {
      {"start", id, quarter, 0, id},
      {"end", id, quarter, 1, quarter},
      {"middle", id, quarter, 0.5f, AxisAngle(z, kPi / 4)},
      {"a quarter of the way", id, quarter, 0.25f, AxisAngle(z, kPi / 8)},
      {"q to -q stays at q", quarter, -quarter, 0.7f, quarter},
      {"shorter arc through the sign", id, -quarter, 0.5f, AxisAngle(z, kPi / 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXQUATERNION out;
    QuaternionSlerp(c.a, c.b, c.t, &out);
    ExpectQuat(out, c.want);
  }
}

TEST(Quaternions, SlerpOfNearlyEqualInputsIsLinearAndUnit) {
  const D3DXQUATERNION a(0, 0, 0, 1), b = AxisAngle(CVec3(1, 0, 0), 0.01f);
  // The dot product is cos(0.005), about 0.9999875. The assertion makes sure that the inputs
  // really are this close, where dividing by the sine of the angle between them would lose
  // precision.
  ASSERT_GT(D3DXQuaternionDot(&a, &b), 0.9999f);
  D3DXQUATERNION out;
  QuaternionSlerp(a, b, 0.5f, &out);
  EXPECT_NEAR(D3DXQuaternionLength(&out), 1.0f, kTol);
  ExpectQuat(out, AxisAngle(CVec3(1, 0, 0), 0.005f));
  // Out may be one of the inputs.
  D3DXQUATERNION alias = a;
  QuaternionSlerp(alias, b, 1.0f, &alias);
  ExpectQuat(alias, b);
  // Opposite zero inputs stay zero instead of dividing by zero.
  const D3DXQUATERNION zero(0, 0, 0, 0);
  QuaternionSlerp(zero, zero, 0.5f, &out);
  // The tolerance of 0 demands exact zeros, and a NaN from a division would fail the comparison
  // too.
  ExpectQuat(out, zero, 0);
}

TEST(Quaternions, InterpolateMatrices) {
  D3DXMATRIX a, b, out, rz, expected;
  D3DXMatrixTranslation(&a, 0, 0, 0);
  D3DXMatrixRotationZ(&b, kPi / 2);
  b._41 = 4;
  b._42 = -2;
  b._43 = 8;
  b._34 = 1;  // a projection-style fourth column blends too
  // Halfway, the quarter turn becomes pi / 4, the translation (4, -2, 8) becomes (2, -1, 4) and
  // _34 goes from 0 to 0.5.
  InterpolateMatrices(&out, a, b, 0.5f, 0.5f);
  D3DXMatrixRotationZ(&rz, kPi / 4);
  expected = rz;
  expected._41 = 2;
  expected._42 = -1;
  expected._43 = 4;
  expected._34 = 0.5f;
  ExpectMatrix(out, expected);

  // Rotation and translation use their own parameters; scale is dropped.
  D3DXMATRIX big;
  D3DXMatrixScaling(&big, 3, 3, 3);
  // The first parameter of 0 keeps the rotation of big, an identity once the factor 3 is removed.
  // The second of 1 takes the translation from b, and _34 follows it.
  InterpolateMatrices(&out, big, b, 0.0f, 1.0f);
  D3DXMatrixIdentity(&expected);
  expected._41 = 4;
  expected._42 = -2;
  expected._43 = 8;
  expected._34 = 1;
  ExpectMatrix(out, expected);
}

TEST(Quaternions, EulerMultiplyAndDistance) {
  // Roll about x alone, pitch about y alone, yaw about z alone.
  D3DXQUATERNION q;
  EulerToQuaternion(0.8f, 0, 0, &q);
  ExpectQuat(q, AxisAngle(CVec3(1, 0, 0), 0.8f));
  EulerToQuaternion(0, 0.8f, 0, &q);
  ExpectQuat(q, AxisAngle(CVec3(0, 1, 0), 0.8f));
  EulerToQuaternion(0, 0, 0.8f, &q);
  ExpectQuat(q, AxisAngle(CVec3(0, 0, 1), 0.8f));

  // The Hamilton product: i j = k.
  D3DXQUATERNION ij, ji;
  // The order of the factors matters, as the two results have opposite signs.
  // D3DXQuaternionMultiply combines its arguments the other way round, so the two functions cannot
  // be exchanged without swapping the inputs.
  QuaternionMultiply(D3DXQUATERNION(1, 0, 0, 0), D3DXQUATERNION(0, 1, 0, 0), &ij);
  QuaternionMultiply(D3DXQUATERNION(0, 1, 0, 0), D3DXQUATERNION(1, 0, 0, 0), &ji);
  ExpectQuat(ij, D3DXQUATERNION(0, 0, 1, 0), 0);
  ExpectQuat(ji, D3DXQUATERNION(0, 0, -1, 0), 0);

  D3DXMATRIX id, halfX;
  D3DXMatrixIdentity(&id);
  D3DXMatrixRotationX(&halfX, kPi);
  EXPECT_NEAR(MatrixQuaternionDistance(id, id), 0.0f, kTol);
  // The quaternions are (0, 0, 0, 1) and (1, 0, 0, 0), whose difference has length sqrt(1 + 1).
  EXPECT_NEAR(MatrixQuaternionDistance(id, halfX), std::sqrt(2.0f), kTol);
}

}  // namespace
