/*
 * Checks the D3DX vector, matrix, quaternion, plane, ray and colour functions against hand-worked
 * values and against each other. Expected values assume row vectors, so a product of matrices or
 * quaternions applies its left factor first. The Expect helpers compare component by component
 * within a tolerance, and TransformPoint turns a matrix into a moved point that is easier to
 * verify than its sixteen entries. The tests share no state and can run in any order.
 */
#include "platform/d3dx9/d3dx9math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// This tolerance is absolute, not relative. Tests whose intermediate or expected values are larger
// pass a wider one.
constexpr float kTol = 1e-5f;
constexpr float kHalfPi = 1.5707963267948966f;

// EXPECT is used so that one bad component does not hide the others. A NaN also fails, since no
// comparison with it holds.
void ExpectVec(const D3DXVECTOR3& got, float x, float y, float z, float tol = kTol) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
  EXPECT_NEAR(got.z, z, tol);
}

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol = kTol) {
  // Adding one to both indexes prints the member name of the element: row 3, column 0 is reported
  // as _41.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "element _" << r + 1 << c + 1;
}

// The signs must match too. q and -q describe the same rotation, so a caller whose result may have
// either sign has to flip it first.
void ExpectQuatNear(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
  EXPECT_NEAR(a.w, b.w, tol);
}

D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  // This call treats the point as having w = 1 and divides by the resulting w, so the helper works
  // for projections as well as affine matrices.
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

// ---- rotations ---------------------------------------------------------------

struct RotationCase {
  const char* name;
  // One signature taking an angle lets builders with different parameters share a table.
  D3DXMATRIX (*make)(float);
  D3DXVECTOR3 in;
  D3DXVECTOR3 expected;
};

// The builder returns the address of its output, here the local m. Dereferencing it copies the
// matrix before m goes out of scope.
D3DXMATRIX RotX(float a) { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, a); }
D3DXMATRIX RotY(float a) { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, a); }
D3DXMATRIX RotZ(float a) { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, a); }
D3DXMATRIX RotAxisZLong(float a) {
  D3DXMATRIX m;
  D3DXVECTOR3 axis(0, 0, 2);  // not unit: the builder normalises
  return *D3DXMatrixRotationAxis(&m, &axis, a);
}
D3DXMATRIX RotAxisX(float a) {
  D3DXMATRIX m;
  D3DXVECTOR3 axis(1, 0, 0);
  return *D3DXMatrixRotationAxis(&m, &axis, a);
}
// Goes from axis and angle to a quaternion and then to a matrix, so a sign error in either step
// shows up in the table.
D3DXMATRIX RotQuatY(float a) {
  D3DXQUATERNION q;
  D3DXVECTOR3 axis(0, 1, 0);
  D3DXQuaternionRotationAxis(&q, &axis, a);
  D3DXMATRIX m;
  return *D3DXMatrixRotationQuaternion(&m, &q);
}
// The arguments are yaw about y, pitch about x and roll about z. Each wrapper turns one of them
// and leaves the others at zero, so a swapped argument moves the test vector wrongly.
D3DXMATRIX Yaw(float a) { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, a, 0, 0); }
D3DXMATRIX Pitch(float a) { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, 0, a, 0); }
D3DXMATRIX Roll(float a) { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, 0, 0, a); }

TEST(D3DXRotation, QuarterTurnsOfUnitVectors) {
  // With row vectors, a quarter turn about x sends (0,1,0) to (0, cos 90, sin 90) = (0,0,1). The
  // other rows follow by the same rule for their axes.
  const RotationCase cases[] = {
      {"X takes y to z", RotX, {0, 1, 0}, {0, 0, 1}},
      {"X takes z to -y", RotX, {0, 0, 1}, {0, -1, 0}},
      {"Y takes z to x", RotY, {0, 0, 1}, {1, 0, 0}},
      {"Y takes x to -z", RotY, {1, 0, 0}, {0, 0, -1}},
      {"Z takes x to y", RotZ, {1, 0, 0}, {0, 1, 0}},
      {"Z takes y to -x", RotZ, {0, 1, 0}, {-1, 0, 0}},
      {"axis z", RotAxisZLong, {1, 0, 0}, {0, 1, 0}},
      {"axis x", RotAxisX, {0, 1, 0}, {0, 0, 1}},
      {"quaternion about y", RotQuatY, {0, 0, 1}, {1, 0, 0}},
      {"yaw", Yaw, {0, 0, 1}, {1, 0, 0}},
      {"pitch", Pitch, {0, 1, 0}, {0, 0, 1}},
      {"roll", Roll, {1, 0, 0}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const D3DXMATRIX m = c.make(kHalfPi);
    ExpectVec(TransformPoint(c.in, m), c.expected.x, c.expected.y, c.expected.z);
    // A determinant of 1 rules out a mirror or a scale, which the image of a single vector could
    // miss.
    EXPECT_NEAR(D3DXMatrixDeterminant(&m), 1.0f, kTol);
  }
}

TEST(D3DXRotation, YawPitchRollIsRollThenPitchThenYaw) {
  // Three different angles, one of them negative, make a wrong order or a swapped axis give a
  // different matrix.
  const float yaw = 0.3f, pitch = -0.7f, roll = 1.1f;
  D3DXMATRIX ypr, rz, rx, ry;
  D3DXMatrixRotationYawPitchRoll(&ypr, yaw, pitch, roll);
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  ExpectMatrixNear(ypr, rz * rx * ry);

  D3DXQUATERNION q;
  D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
  D3DXMATRIX fromQ;
  D3DXMatrixRotationQuaternion(&fromQ, &q);
  // The quaternion builder must use the same order of turns as the matrix builder.
  ExpectMatrixNear(fromQ, ypr);
}

TEST(D3DXRotation, AxisMatrixAgreesWithQuaternion) {
  // Two of the axes are not unit length, so both builders have to normalise before they can agree.
  const D3DXVECTOR3 axes[] = {{1, 2, 3}, {-1, 0.5f, 0}, {0, 0, -1}};
  const float angles[] = {0.2f, -1.3f, 3.0f};
  for (const auto& axis : axes)
    for (float angle : angles) {
      D3DXMATRIX ma, mq;
      D3DXQUATERNION q;
      D3DXMatrixRotationAxis(&ma, &axis, angle);
      D3DXQuaternionRotationAxis(&q, &axis, angle);
      D3DXMatrixRotationQuaternion(&mq, &q);
      ExpectMatrixNear(ma, mq);
      // The axis itself stays fixed.
      D3DXVECTOR3 unit;
      D3DXVec3Normalize(&unit, &axis);
      const D3DXVECTOR3 moved = TransformPoint(unit, ma);
      ExpectVec(moved, unit.x, unit.y, unit.z);
    }
}

// ---- view and projection -----------------------------------------------------

TEST(D3DXView, LookAtLHFromMinusZIsATranslation) {
  D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX v, expected;
  D3DXMatrixLookAtLH(&v, &eye, &at, &up);
  // The camera sits 5 behind the origin and already faces +z, so the view matrix just shifts the
  // world 5 forward.
  D3DXMatrixTranslation(&expected, 0, 0, 5);
  ExpectMatrixNear(v, expected);
}

TEST(D3DXView, LookAtLHFromPlusXPutsTargetAheadAndUpUp) {
  D3DXVECTOR3 eye(5, 0, 0), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX v;
  D3DXMatrixLookAtLH(&v, &eye, &at, &up);
  // Columns are the camera axes: right (0,0,1), up (0,1,0), forward (-1,0,0).
  EXPECT_NEAR(v._11, 0, kTol);
  EXPECT_NEAR(v._31, 1, kTol);
  EXPECT_NEAR(v._22, 1, kTol);
  EXPECT_NEAR(v._13, -1, kTol);
  // The last row holds minus the dot product of each camera axis with the eye: -((-1) * 5) = 5 for
  // forward.
  EXPECT_NEAR(v._43, 5, kTol);
  ExpectVec(TransformPoint(at, v), 0, 0, 5);
  ExpectVec(TransformPoint(eye, v), 0, 0, 0);
  // Relative to the eye the point is (-5,2,1). Its dot products with right, up and forward give 1,
  // 2 and 5.
  ExpectVec(TransformPoint(D3DXVECTOR3(0, 2, 1), v), 1, 2, 5);
}

TEST(D3DXView, LookAtRHLooksDownMinusZ) {
  D3DXVECTOR3 eye(0, 0, 5), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX v;
  D3DXMatrixLookAtRH(&v, &eye, &at, &up);
  // In the right-handed view, a target 5 ahead has z = -5, where the left-handed one gives +5.
  ExpectVec(TransformPoint(at, v), 0, 0, -5);
  ExpectVec(TransformPoint(D3DXVECTOR3(1, 0, 0), v), 1, 0, -5);
}

TEST(D3DXProjection, PerspectiveFovLHEntriesAndDepthRange) {
  D3DXMATRIX p;
  // With a 90 degree field of view the y scale is cot 45 = 1, and the aspect of 2 halves it for x.
  // The depth terms are 11 / (11 - 1) = 1.1 and -1 * 1.1.
  D3DXMatrixPerspectiveFovLH(&p, kHalfPi, 2.0f, 1.0f, 11.0f);
  EXPECT_NEAR(p._11, 0.5f, kTol);
  EXPECT_NEAR(p._22, 1.0f, kTol);
  EXPECT_NEAR(p._33, 1.1f, kTol);
  // This entry copies the view depth into w, which the perspective divide then uses.
  EXPECT_EQ(p._34, 1.0f);
  EXPECT_NEAR(p._43, -1.1f, kTol);
  EXPECT_EQ(p._44, 0.0f);
  EXPECT_EQ(p._12, 0.0f);
  EXPECT_EQ(p._41, 0.0f);
  // Near plane maps to depth 0, far to 1; the frustum's top edge to y = 1.
  EXPECT_NEAR(TransformPoint(D3DXVECTOR3(0, 0, 1), p).z, 0.0f, kTol);
  EXPECT_NEAR(TransformPoint(D3DXVECTOR3(0, 0, 11), p).z, 1.0f, kTol);
  // Here w is 3, so x is 6 * 0.5 / 3 = 1 and y is 3 / 3 = 1. Depth is (3 * 1.1 - 1.1) / 3 = 11/15,
  // which shows that depth is not linear in distance.
  ExpectVec(TransformPoint(D3DXVECTOR3(6, 3, 3), p), 1.0f, 1.0f, 11.0f / 15.0f);
}

TEST(D3DXProjection, PerspectiveLHMatchesFovForTheSameFrustum) {
  D3DXMATRIX a, b;
  D3DXMatrixPerspectiveLH(&a, 4.0f, 2.0f, 1.0f, 100.0f);  // half-height 1 at distance 1: 90 degrees
  D3DXMatrixPerspectiveFovLH(&b, kHalfPi, 2.0f, 1.0f, 100.0f);
  ExpectMatrixNear(a, b);
}

TEST(D3DXProjection, OrthoMapsTheBoxToClipSpace) {
  D3DXMATRIX o;
  // The arguments are left, right, bottom, top, near and far. The two opposite corners and the
  // centre of that box are checked, and depth runs from 0 to 1, not from -1.
  D3DXMatrixOrthoOffCenterLH(&o, 10, 30, -4, 0, 2, 6);
  ExpectVec(TransformPoint(D3DXVECTOR3(10, -4, 2), o), -1, -1, 0);
  ExpectVec(TransformPoint(D3DXVECTOR3(30, 0, 6), o), 1, 1, 1);
  ExpectVec(TransformPoint(D3DXVECTOR3(20, -2, 4), o), 0, 0, 0.5f);
  D3DXMatrixOrthoLH(&o, 8, 4, 0, 10);
  // A width of 8 and a height of 4 are centred on the axis, so x = 4 and y = -2 lie on the edges,
  // and z = 10 on the far plane.
  ExpectVec(TransformPoint(D3DXVECTOR3(4, -2, 10), o), 1, -1, 1);
}

// ---- matrix algebra ------------------------------------------------------------

D3DXMATRIX SampleTransform() {
  // Combines an uneven scale, a tilted rotation and a translation, so that few entries are zero or
  // equal and a swapped index is likely to show.
  D3DXMATRIX s, r, t;
  D3DXVECTOR3 axis(1, -2, 0.5f);
  D3DXMatrixScaling(&s, 2, 0.5f, 3);
  D3DXMatrixRotationAxis(&r, &axis, 0.8f);
  D3DXMatrixTranslation(&t, 4, -5, 6);
  return s * r * t;
}

TEST(D3DXMatrix, ProductAppliesLeftFactorFirst) {
  D3DXMATRIX t, s;
  D3DXMatrixTranslation(&t, 1, 0, 0);
  D3DXMatrixScaling(&s, 2, 2, 2);
  // Moving first gives (2,1,1), which doubles to (4,2,2). Scaling first gives (2,2,2), which moves
  // to (3,2,2).
  ExpectVec(TransformPoint(D3DXVECTOR3(1, 1, 1), t * s), 4, 2, 2);
  ExpectVec(TransformPoint(D3DXVECTOR3(1, 1, 1), s * t), 3, 2, 2);
}

TEST(D3DXMatrix, MultiplyIntoAnOperand) {
  const D3DXMATRIX a = SampleTransform();
  D3DXMATRIX b;
  D3DXMatrixRotationY(&b, 0.4f);
  const D3DXMATRIX expected = a * b;
  D3DXMATRIX m = a;
  // The output is also an input, first on the left and then on the right. The product must be
  // complete before it is stored, or later elements would read values already overwritten.
  D3DXMatrixMultiply(&m, &m, &b);
  ExpectMatrixNear(m, expected);
  m = b;
  D3DXMatrixMultiply(&m, &a, &m);
  ExpectMatrixNear(m, expected);
  m = a;
  m *= b;
  ExpectMatrixNear(m, expected);
}

TEST(D3DXMatrix, InverseTimesMatrixIsIdentity) {
  const D3DXMATRIX m = SampleTransform();
  D3DXMATRIX inv, id;
  float det = 0;
  ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
  EXPECT_NEAR(det, 3.0f, 1e-4f);  // 2 * 0.5 * 3, rotation and translation add nothing
  D3DXMatrixIdentity(&id);
  // The inverse is checked on both sides of the product.
  ExpectMatrixNear(inv * m, id);
  ExpectMatrixNear(m * inv, id);
  // In place.
  D3DXMATRIX copy = m;
  // The determinant pointer may be null, and the output may be the input.
  D3DXMatrixInverse(&copy, nullptr, &copy);
  ExpectMatrixNear(copy, inv);
}

TEST(D3DXMatrix, InverseOfProjection) {
  D3DXMATRIX p, inv, id;
  D3DXMatrixPerspectiveFovLH(&p, 0.9f, 1.5f, 0.1f, 50.0f);
  ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &p), nullptr);
  D3DXMatrixIdentity(&id);
  // The inverse of this projection has entries near 10, because its small depth term of about -0.1
  // ends up as a divisor. Rounding errors grow with them, hence the wider tolerance.
  ExpectMatrixNear(p * inv, id, 1e-4f);
}

TEST(D3DXMatrix, SingularInverseFailsAndLeavesOutputAlone) {
  D3DXMATRIX flat, out;
  // A zero scale on y makes the matrix singular.
  D3DXMatrixScaling(&flat, 1, 0, 1);
  D3DXMatrixTranslation(&out, 7, 8, 9);
  const D3DXMATRIX before = out;
  // The starting value of 5 shows that the determinant is written even when the inverse fails.
  float det = 5;
  EXPECT_EQ(D3DXMatrixInverse(&out, &det, &flat), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_TRUE(out == before);
}

TEST(D3DXMatrix, DeterminantOfKnownMatrices) {
  // The cases are a diagonal, where the determinant is 2 * 3 * 4, a full matrix, a swap of two
  // rows, which flips the sign, and a second row that is twice the first, which gives 0.
  struct Case {
    D3DXMATRIX m;
    float det;
  } cases[] = {
      {D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), 24},
      {D3DXMATRIX(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2), 72},
      {D3DXMATRIX(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
      {D3DXMATRIX(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1), 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(D3DXMatrixDeterminant(&c.m), c.det, 1e-4f);
}

TEST(D3DXMatrix, TransposeAndIdentity) {
  const D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &m);
  // The element at row 1, column 2 now holds what was at row 2, column 1, which is 5.
  EXPECT_EQ(t._12, 5);
  EXPECT_EQ(t._41, 4);
  EXPECT_EQ(t._34, 15);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&id));
  // The identity test is exact, so even 1e-7 in one element makes it false.
  id._42 = 1e-7f;
  EXPECT_FALSE(D3DXMatrixIsIdentity(&id));
}

TEST(D3DXMatrix, TransformVariants) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  D3DXVECTOR3 v(1, 1, 1), n;
  // A normal is transformed as if w were 0, so the translation row drops out.
  D3DXVec3TransformNormal(&n, &v, &m);
  ExpectVec(n, 1, 1, 1);
  D3DXVECTOR4 h;
  // This variant takes w as 1 and returns all four components without dividing.
  D3DXVec3Transform(&h, &v, &m);
  EXPECT_EQ(h, D3DXVECTOR4(2, 3, 4, 1));
  D3DXVECTOR2 p2(1, 1), out2;
  D3DXVec2TransformCoord(&out2, &p2, &m);
  EXPECT_EQ(out2, D3DXVECTOR2(2, 3));
  D3DXVec2TransformNormal(&out2, &p2, &m);
  EXPECT_EQ(out2, D3DXVECTOR2(1, 1));
}

TEST(D3DXMatrix, DecomposeRoundTrip) {
  const D3DXVECTOR3 scale(2, 0.5f, 3), trans(4, -5, 6), axis(1, -2, 0.5f);
  D3DXQUATERNION rot;
  D3DXQuaternionRotationAxis(&rot, &axis, 0.8f);
  D3DXMATRIX s, r, t;
  D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
  D3DXMatrixRotationQuaternion(&r, &rot);
  D3DXMatrixTranslation(&t, trans.x, trans.y, trans.z);
  const D3DXMATRIX m = s * r * t;

  D3DXVECTOR3 gotScale, gotTrans;
  D3DXQUATERNION gotRot;
  ASSERT_EQ(D3DXMatrixDecompose(&gotScale, &gotRot, &gotTrans, &m), S_OK);
  ExpectVec(gotScale, scale.x, scale.y, scale.z);
  ExpectVec(gotTrans, trans.x, trans.y, trans.z);
  // The decomposition may return either sign of the same rotation. rot.w is cos 0.4, well away
  // from zero, so comparing the signs of w is enough to align them.
  if (gotRot.w * rot.w < 0) gotRot = -gotRot;
  ExpectQuatNear(gotRot, rot);

  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 0, 1);
  // A row of length zero cannot be normalised into a rotation axis, so the decomposition reports
  // failure.
  EXPECT_EQ(D3DXMatrixDecompose(&gotScale, &gotRot, &gotTrans, &flat), D3DERR_INVALIDCALL);
}

TEST(D3DXMatrix, DecomposeOfAMirrorRebuildsTheMatrix) {
  D3DXMATRIX mirror, rz;
  // A quaternion cannot express a mirror, so the negative sign has to end up in the scale. Which
  // axis carries it is not unique, so the test rebuilds the product instead of comparing the
  // parts.
  D3DXMatrixScaling(&mirror, -1, 1, 1);
  D3DXMatrixRotationZ(&rz, 0.5f);
  const D3DXMATRIX m = mirror * rz;
  D3DXVECTOR3 s, t;
  D3DXQUATERNION q;
  ASSERT_EQ(D3DXMatrixDecompose(&s, &q, &t, &m), S_OK);
  D3DXMATRIX ms, mr, mt;
  D3DXMatrixScaling(&ms, s.x, s.y, s.z);
  D3DXMatrixRotationQuaternion(&mr, &q);
  D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
  ExpectMatrixNear(ms * mr * mt, m);
}

TEST(D3DXMatrix, AffineTransformationRotatesAboutTheCentre) {
  D3DXVECTOR3 centre(1, 0, 0), trans(0, 0, 10), axis(0, 0, 1);
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, &axis, kHalfPi);
  D3DXMATRIX m;
  D3DXMatrixAffineTransformation(&m, 2.0f, &centre, &q, &trans);
  // (1,0,0) scales to (2,0,0), turns about (1,0,0) to (1,1,0), then moves.
  ExpectVec(TransformPoint(D3DXVECTOR3(1, 0, 0), m), 1, 1, 10);
  // Null pointers stand for no centre, no rotation and no translation, which with a scale of 1
  // leaves the identity.
  D3DXMatrixAffineTransformation(&m, 1.0f, nullptr, nullptr, nullptr);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
}

TEST(D3DXMatrix, ReflectMirrorsThroughThePlane) {
  D3DXPLANE plane(0, 2, 0, -4);  // y = 2, not normalised
  D3DXMATRIX m;
  D3DXMatrixReflect(&m, &plane);
  // The point is 3 above the plane y = 2, so it lands 3 below at -1. The plane's normal has length
  // 2, so the function must normalise it to get this distance.
  ExpectVec(TransformPoint(D3DXVECTOR3(3, 5, -1), m), 3, -1, -1);
  ExpectVec(TransformPoint(D3DXVECTOR3(3, 2, -1), m), 3, 2, -1);
}

// ---- quaternions ---------------------------------------------------------------

TEST(D3DXQuaternion, MultiplyIsFirstThenSecond) {
  D3DXQUATERNION a, b;
  D3DXVECTOR3 ax(1, 0, 0), ay(0, 1, 0);
  D3DXQuaternionRotationAxis(&a, &ax, 0.7f);
  D3DXQuaternionRotationAxis(&b, &ay, -1.2f);
  D3DXMATRIX ma, mb, mab;
  D3DXMatrixRotationQuaternion(&ma, &a);
  D3DXMatrixRotationQuaternion(&mb, &b);
  const D3DXQUATERNION ab = a * b;
  D3DXMatrixRotationQuaternion(&mab, &ab);
  // The quaternion product follows the same order as the matrix product, which is the reverse of
  // the usual Hamilton product.
  ExpectMatrixNear(mab, ma * mb);
  D3DXQUATERNION inPlace = a;
  D3DXQuaternionMultiply(&inPlace, &inPlace, &b);
  ExpectQuatNear(inPlace, ab);
}

TEST(D3DXQuaternion, RotationMatrixRoundTripsThroughBothBranches) {
  // The trace of a rotation is 1 + 2 cos(angle). It is about 2.9 for 0.3 radians but negative for
  // the other angles, where the largest diagonal element has to be used instead. The last axis
  // makes the three diagonal elements equal, so none of them dominates.
  struct Case {
    D3DXVECTOR3 axis;
    float angle;
  } cases[] = {
      {{0, 0, 1}, 0.3f},    // trace branch
      {{1, 0, 0}, 3.1f},    // x dominant
      {{0, 1, 0}, 3.0f},    // y dominant
      {{0, 0, 1}, -3.0f},   // z dominant
      {{1, 1, 1}, 2.5f},
  };
  for (const auto& c : cases) {
    D3DXQUATERNION q, back;
    D3DXQuaternionRotationAxis(&q, &c.axis, c.angle);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    D3DXQuaternionRotationMatrix(&back, &m);
    // The sign is aligned by the full dot product, because w is close to zero for the angles near
    // a half turn and cannot decide it reliably.
    if (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z < 0) back = -back;
    ExpectQuatNear(back, q);
  }
  D3DXMATRIX halfTurnX;
  D3DXMatrixRotationX(&halfTurnX, 3.14159265f);
  D3DXQUATERNION q;
  D3DXQuaternionRotationMatrix(&q, &halfTurnX);
  // At a half turn w vanishes and x carries the whole rotation. The sign is not flipped here, so
  // +1 is required.
  ExpectQuatNear(q, D3DXQUATERNION(1, 0, 0, 0));
}

TEST(D3DXQuaternion, SlerpMidpointsAndShorterArc) {
  D3DXVECTOR3 z(0, 0, 1);
  D3DXQUATERNION id, quarter, mid, expected;
  D3DXQuaternionIdentity(&id);
  D3DXQuaternionRotationAxis(&quarter, &z, kHalfPi);
  D3DXQuaternionRotationAxis(&expected, &z, kHalfPi / 2);
  D3DXQuaternionSlerp(&mid, &id, &quarter, 0.5f);
  ExpectQuatNear(mid, expected);
  D3DXQuaternionSlerp(&mid, &id, &quarter, 0.0f);
  ExpectQuatNear(mid, id);
  D3DXQuaternionSlerp(&mid, &id, &quarter, 1.0f);
  ExpectQuatNear(mid, quarter);
  // The same rotation written with the opposite sign still gives the short way.
  const D3DXQUATERNION negated = -quarter;
  D3DXQuaternionSlerp(&mid, &id, &negated, 0.5f);
  ExpectQuatNear(mid, expected);
  // Equal inputs: no division by sin(0).
  D3DXQuaternionSlerp(&mid, &quarter, &quarter, 0.3f);
  ExpectQuatNear(mid, quarter);
}

TEST(D3DXQuaternion, InverseConjugateNormalizeAndAxisAngle) {
  D3DXQUATERNION q(1, 2, 3, 4), conj, inv, prod, unit;
  D3DXQuaternionConjugate(&conj, &q);
  EXPECT_EQ(conj, D3DXQUATERNION(-1, -2, -3, 4));
  // The length squared is 30, so the inverse is the conjugate divided by 30. The conjugate alone
  // would give a product with w = 30.
  D3DXQuaternionInverse(&inv, &q);
  D3DXQuaternionMultiply(&prod, &q, &inv);
  ExpectQuatNear(prod, D3DXQUATERNION(0, 0, 0, 1));
  D3DXQuaternionNormalize(&unit, &q);
  EXPECT_NEAR(D3DXQuaternionLength(&unit), 1.0f, kTol);
  // The dot product of a vector with its own unit vector is its length, here sqrt(1 + 4 + 9 + 16).
  EXPECT_NEAR(D3DXQuaternionDot(&unit, &q), std::sqrt(30.0f), 1e-4f);

  D3DXVECTOR3 axis(0, 3, 0), gotAxis;
  D3DXQUATERNION r;
  float angle = 0;
  D3DXQuaternionRotationAxis(&r, &axis, 1.25f);
  D3DXQuaternionToAxisAngle(&r, &gotAxis, &angle);
  EXPECT_NEAR(angle, 1.25f, kTol);
  // The returned axis is the vector part of the quaternion and is not normalised, so its length is
  // the sine of half the angle.
  ExpectVec(gotAxis, 0, std::sin(0.625f), 0);

  // The output is filled with nines, so zeros in it show that normalising a zero quaternion writes
  // zero and not NaN.
  D3DXQUATERNION zero(0, 0, 0, 0), out(9, 9, 9, 9);
  D3DXQuaternionNormalize(&out, &zero);
  EXPECT_EQ(out, zero);
  EXPECT_TRUE(D3DXQuaternionIsIdentity(D3DXQuaternionIdentity(&out)));
}

// ---- vectors -------------------------------------------------------------------

TEST(D3DXVector, LengthsDotsCrossAndNormalize) {
  D3DXVECTOR3 a(3, 4, 0), b(0, 0, 2), c, n;
  EXPECT_FLOAT_EQ(D3DXVec3Length(&a), 5);
  EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&a), 25);
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 0);
  D3DXVec3Cross(&c, &a, &b);
  // The components are 4 * 2 - 0 * 0 = 8, 0 * 0 - 3 * 2 = -6 and 0.
  ExpectVec(c, 8, -6, 0);
  D3DXVec3Normalize(&n, &a);
  ExpectVec(n, 0.6f, 0.8f, 0);
  D3DXVECTOR3 zero(0, 0, 0);
  // A zero vector has no direction. It must come back as zero without a division by its length.
  D3DXVec3Normalize(&n, &zero);
  EXPECT_EQ(n, zero);

  D3DXVECTOR2 p(1, 0), q(0, 1), r;
  // The value is p.x * q.y - p.y * q.x = 1, positive when the second vector lies counterclockwise
  // from the first. Swapping them changes the sign.
  EXPECT_GT(D3DXVec2CCW(&p, &q), 0);
  EXPECT_LT(D3DXVec2CCW(&q, &p), 0);
  D3DXVec2Lerp(&r, &p, &q, 0.25f);
  EXPECT_EQ(r, D3DXVECTOR2(0.75f, 0.25f));
  D3DXVec2Minimize(&r, &p, &q);
  EXPECT_EQ(r, D3DXVECTOR2(0, 0));
  D3DXVec2Maximize(&r, &p, &q);
  EXPECT_EQ(r, D3DXVECTOR2(1, 1));

  D3DXVECTOR3 lo, hi, l;
  D3DXVECTOR3 u(1, 5, -2), v(3, -1, 0);
  D3DXVec3Minimize(&lo, &u, &v);
  D3DXVec3Maximize(&hi, &u, &v);
  // The minimum is taken per component, so the result mixes u and v.
  ExpectVec(lo, 1, -1, -2);
  ExpectVec(hi, 3, 5, 0);
  D3DXVec3Lerp(&l, &u, &v, 0.5f);
  ExpectVec(l, 2, 2, -1);
}

TEST(D3DXVector, Vec4CrossIsOrthogonalToItsInputs) {
  D3DXVECTOR4 a(1, 0, 0, 0), b(0, 1, 0, 0), c(0, 0, 1, 0), out;
  D3DXVec4Cross(&out, &a, &b, &c);
  // The result must lie along w, but this check leaves its sign open.
  EXPECT_NEAR(std::fabs(out.w), 1.0f, kTol);
  EXPECT_EQ(out.x, 0);
  D3DXVECTOR4 p(1, 2, 3, 4), q(-2, 1, 0, 5), r(0.5f, -1, 2, 1);
  D3DXVec4Cross(&out, &p, &q, &r);
  EXPECT_NEAR(D3DXVec4Dot(&out, &p), 0, 1e-4f);
  EXPECT_NEAR(D3DXVec4Dot(&out, &q), 0, 1e-4f);
  EXPECT_NEAR(D3DXVec4Dot(&out, &r), 0, 1e-4f);
  // A zero vector would pass the three dot product checks, so the length has to be checked as
  // well.
  EXPECT_GT(D3DXVec4Length(&out), 1.0f);
}

// ---- planes ----------------------------------------------------------------------

TEST(D3DXPlane, BuildersAndDots) {
  D3DXVECTOR3 p0(0, 0, 3), p1(1, 0, 3), p2(0, 1, 3);
  D3DXPLANE pl;
  // The normal is (p1 - p0) x (p2 - p0) = (0,0,1), so the order of the points decides which way it
  // faces. d is minus its dot product with p0.
  D3DXPlaneFromPoints(&pl, &p0, &p1, &p2);
  EXPECT_NEAR(pl.a, 0, kTol);
  EXPECT_NEAR(pl.b, 0, kTol);
  EXPECT_NEAR(pl.c, 1, kTol);
  EXPECT_NEAR(pl.d, -3, kTol);
  D3DXVECTOR3 above(5, 5, 7);
  // The point form adds d, giving 7 - 3 = 4. The normal form leaves d out and gives 7, as does the
  // four-component form when w is 0.
  EXPECT_NEAR(D3DXPlaneDotCoord(&pl, &above), 4, kTol);
  EXPECT_NEAR(D3DXPlaneDotNormal(&pl, &above), 7, kTol);
  D3DXVECTOR4 h(5, 5, 7, 0);
  EXPECT_NEAR(D3DXPlaneDot(&pl, &h), 7, kTol);

  D3DXVECTOR3 point(1, 1, 1), normal(2, 0, 0);
  D3DXPlaneFromPointNormal(&pl, &point, &normal);
  // The normal is kept at length 2, so d is -(2 * 1) = -2. Normalising then divides all four
  // values by 2.
  EXPECT_EQ(pl, D3DXPLANE(2, 0, 0, -2));
  D3DXPlaneNormalize(&pl, &pl);
  EXPECT_EQ(pl, D3DXPLANE(1, 0, 0, -1));
}

TEST(D3DXPlane, IntersectLine) {
  D3DXPLANE pl(0, 0, 1, -2);  // z = 2
  D3DXVECTOR3 a(1, 1, 0), b(1, 2, 1), hit;
  ASSERT_NE(D3DXPlaneIntersectLine(&hit, &pl, &a, &b), nullptr);
  ExpectVec(hit, 1, 3, 2);  // beyond b: the line is infinite
  D3DXVECTOR3 c(5, 5, 0), out(7, 7, 7);
  // Both points have z = 0, so the line runs parallel to the plane. The result is null and the
  // output keeps its sevens.
  EXPECT_EQ(D3DXPlaneIntersectLine(&out, &pl, &a, &c), nullptr);
  ExpectVec(out, 7, 7, 7);
}

// ---- ray against triangle ----------------------------------------------------------

TEST(D3DXIntersect, RayAgainstTriangle) {
  // u weights p1 and v weights p2, so the point (0.5,0.5) gives 0.25 for each, since both edges
  // have length 2.
  const D3DXVECTOR3 p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
  struct Case {
    const char* name;
    D3DXVECTOR3 pos, dir;
    bool hit;
    // The distance is counted in lengths of dir. The back face ray covers 3 units with a direction
    // of length 2, so it expects 1.5.
    float u, v, dist;
  } cases[] = {
      {"front", {0.5f, 0.5f, -3}, {0, 0, 1}, true, 0.25f, 0.25f, 3},
      {"back face", {0.5f, 0.5f, 3}, {0, 0, -2}, true, 0.25f, 0.25f, 1.5f},
      {"on the long edge", {1, 1, -1}, {0, 0, 1}, true, 0.5f, 0.5f, 1},
      {"behind the origin", {0.5f, 0.5f, 3}, {0, 0, 1}, false, 0, 0, 0},
      {"outside", {1.5f, 1.5f, -1}, {0, 0, 1}, false, 0, 0, 0},
      {"parallel", {0.5f, 0.5f, 1}, {1, 0, 0}, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float u = -1, v = -1, dist = -1;
    const BOOL hit = D3DXIntersectTri(&p0, &p1, &p2, &c.pos, &c.dir, &u, &v, &dist);
    EXPECT_EQ(hit != FALSE, c.hit);
    // The outputs are compared on a hit alone, so a miss may leave them as they are.
    if (c.hit) {
      EXPECT_NEAR(u, c.u, kTol);
      EXPECT_NEAR(v, c.v, kTol);
      EXPECT_NEAR(dist, c.dist, kTol);
    }
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  D3DXVECTOR3 pos(0.5f, 0.5f, -1), bad(nan, 0, 1);
  // A NaN in the direction has to count as a miss. The three output pointers may be null.
  EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &pos, &bad, nullptr, nullptr, nullptr));
  const D3DXVECTOR3 q2(4, 0, 0);  // collinear corners
  D3DXVECTOR3 dir(0, 0, 1);
  EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &q2, &pos, &dir, nullptr, nullptr, nullptr));
}

// ---- colours -----------------------------------------------------------------------

TEST(D3DXColor, PackAndUnpack) {
  // The packed value holds alpha, red, green and blue from the highest byte down, each divided by
  // 255.
  const D3DXCOLOR c(0x80FF4000u);
  EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 64 / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_EQ(static_cast<DWORD>(c), 0x80FF4000u);
  // Bytes converted to floats and back must not change, which needs rounding rather than
  // truncation when packing.
  for (DWORD v : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x7F80817Eu})
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(v)), v);
  // Out of range channels clamp; halves round up.
  EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(1.5f, -0.5f, 0.5f, 2.0f)), 0xFFFF0080u);
}

TEST(D3DXColor, LerpAndArithmetic) {
  D3DXCOLOR a(0, 0.5f, 1, 1), b(1, 0.5f, 0, 0), out;
  D3DXColorLerp(&out, &a, &b, 0.25f);
  // The inputs are exact in binary, so the comparison needs no tolerance.
  EXPECT_EQ(out, D3DXCOLOR(0.25f, 0.5f, 0.75f, 0.75f));
  D3DXColorModulate(&out, &a, &b);
  EXPECT_EQ(out, D3DXCOLOR(0, 0.25f, 0, 0));
  D3DXColorNegative(&out, &a);
  // The negative inverts red, green and blue and keeps alpha, which stays at 1.
  EXPECT_EQ(out, D3DXCOLOR(1, 0.5f, 0, 1));
}

TEST(D3DXMacros, AngleConversion) {
  EXPECT_NEAR(D3DXToRadian(180.0f), D3DX_PI, 1e-6f);
  EXPECT_NEAR(D3DXToDegree(D3DX_PI / 2), 90.0f, 1e-4f);
}

}  // namespace
