/*
 * Implements the Direct3D 9 maths helpers for row vectors: a point is a row multiplied on the left
 * of a matrix, so translation sits in the fourth row and the left factor of a product acts first.
 * Functions that build a vector, matrix, quaternion or plane write it through pOut and return that
 * pointer, so calls can be nested. They work out the result from their inputs before overwriting
 * them, and the operators and composite builders here count on that when they pass one object as
 * both input and output. Angles are in radians. Degenerate input is mostly handled by exact
 * comparison with zero, giving a zero result, a null pointer or a failure code.
 */
#include "platform/d3dx9/d3dx9math.h"

#include <cmath>

namespace {

// Square roots and trigonometry in double, results in float.
inline FLOAT Sqrt(double v) { return static_cast<FLOAT>(std::sqrt(v)); }
inline FLOAT Sin(double v) { return static_cast<FLOAT>(std::sin(v)); }
inline FLOAT Cos(double v) { return static_cast<FLOAT>(std::cos(v)); }

// Sets all sixteen entries, so pOut may start uninitialised. The builders below call this first
// and then overwrite just the entries that differ from the identity.
void Identity(D3DMATRIX& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
}

}  // namespace

// ---- matrix members ------------------------------------------------------

D3DXMATRIX::D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
                       FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44) {
  // The first digit is the row and the second the column, so f41, f42 and f43 are the translation
  // of an affine matrix.
  _11 = f11; _12 = f12; _13 = f13; _14 = f14;
  _21 = f21; _22 = f22; _23 = f23; _24 = f24;
  _31 = f31; _32 = f32; _33 = f33; _34 = f34;
  _41 = f41; _42 = f42; _43 = f43; _44 = f44;
}

// The destination is also the left factor, which works because D3DXMatrixMultiply gathers its
// result in a local. The combined transform applies the old value first and mat second.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
  D3DXMatrixMultiply(this, this, &mat);
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] += mat.m[r][c];
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] -= mat.m[r][c];
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(FLOAT f) {
  for (auto& row : m)
    for (auto& e : row) e *= f;
  return *this;
}

// Goes through the reciprocal, so the last bit can differ from a true division. There is no test
// for zero: f = 0 yields infinities, and NaN where an entry is itself 0.
D3DXMATRIX& D3DXMATRIX::operator/=(FLOAT f) { return *this *= 1.0f / f; }

D3DXMATRIX D3DXMATRIX::operator-() const { return *this * -1.0f; }

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, this, &mat);
  return out;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
  D3DXMATRIX out(*this);
  return out += mat;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
  D3DXMATRIX out(*this);
  return out -= mat;
}

D3DXMATRIX D3DXMATRIX::operator*(FLOAT f) const {
  D3DXMATRIX out(*this);
  return out *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(FLOAT f) const {
  D3DXMATRIX out(*this);
  return out /= f;
}

// Exact comparison without tolerance: matrices that differ by rounding are unequal, 0 equals -0,
// and a matrix holding a NaN is not even equal to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != mat.m[r][c]) return false;
  return true;
}

// ---- quaternion and colour members ----------------------------------------

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
  // As with matrices, the current rotation is applied first and q after it; the multiply copies
  // both operands, so writing onto the first one is fine.
  D3DXQuaternionMultiply(this, this, &q);
  return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
  D3DXQUATERNION out;
  D3DXQuaternionMultiply(&out, this, &q);
  return out;
}

// Unpacks 0xAARRGGBB into floats from 0 to 1. For example 0xFF804020 gives a = 1, r = 128/255 or
// about 0.502, g about 0.251 and b about 0.125.
D3DXCOLOR::D3DXCOLOR(DWORD argb) {
  const FLOAT k = 1.0f / 255.0f;
  r = k * static_cast<FLOAT>((argb >> 16) & 0xff);
  g = k * static_cast<FLOAT>((argb >> 8) & 0xff);
  b = k * static_cast<FLOAT>(argb & 0xff);
  a = k * static_cast<FLOAT>((argb >> 24) & 0xff);
}

namespace {
// Clamps to 0..1 and rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. Both tests must
// come before the cast, since a NaN or negative value has no usable conversion and one above 1
// would spill into the neighbouring channel.
DWORD PackChannel(FLOAT v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 0xff;
  return static_cast<DWORD>(v * 255.0f + 0.5f);
}
}  // namespace

// Packs in the same channel order that the DWORD constructor reads, so a colour made from a DWORD
// converts back to the same DWORD.
D3DXCOLOR::operator DWORD() const {
  return (PackChannel(a) << 24) | (PackChannel(r) << 16) | (PackChannel(g) << 8) | PackChannel(b);
}

// ---- 2-vectors -------------------------------------------------------------

FLOAT D3DXVec2Length(const D3DXVECTOR2* pV) { return Sqrt(D3DXVec2LengthSq(pV)); }
FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* pV) { return pV->x * pV->x + pV->y * pV->y; }
FLOAT D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) { return pV1->x * pV2->x + pV1->y * pV2->y; }
// The z component of the 3D cross product. It is positive when pV2 lies counter-clockwise of pV1
// with y pointing up: (1,0) and (0,1) give 1, swapped they give -1.
FLOAT D3DXVec2CCW(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) { return pV1->x * pV2->y - pV1->y * pV2->x; }

D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  *pOut = D3DXVECTOR2(pV1->x + pV2->x, pV1->y + pV2->y);
  return pOut;
}

D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  *pOut = D3DXVECTOR2(pV1->x - pV2->x, pV1->y - pV2->y);
  return pOut;
}

// Works per component, so the result can mix both inputs. A comparison with NaN is false, which
// selects the component of pV2; D3DXVec2Maximize behaves the same way.
D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  *pOut = D3DXVECTOR2(pV1->x < pV2->x ? pV1->x : pV2->x, pV1->y < pV2->y ? pV1->y : pV2->y);
  return pOut;
}

D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  *pOut = D3DXVECTOR2(pV1->x > pV2->x ? pV1->x : pV2->x, pV1->y > pV2->y ? pV1->y : pV2->y);
  return pOut;
}

D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s) {
  *pOut = D3DXVECTOR2(pV->x * s, pV->y * s);
  return pOut;
}

// s is not clamped: 0 gives pV1, 1 gives pV2 and values outside that range extrapolate. From 2 to
// 6 with s = 0.25 the result is 2 + 0.25 * 4 = 3.
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, FLOAT s) {
  *pOut = D3DXVECTOR2(pV1->x + s * (pV2->x - pV1->x), pV1->y + s * (pV2->y - pV1->y));
  return pOut;
}

// (3,4) has length 5 and becomes (0.6,0.8). A zero vector stays zero instead of being divided by
// zero, and so does one so small that its squares underflow to 0.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV) {
  FLOAT len = D3DXVec2Length(pV);
  if (len == 0.0f)
    *pOut = D3DXVECTOR2(0.0f, 0.0f);
  else
    *pOut = D3DXVECTOR2(pV->x / len, pV->y / len);
  return pOut;
}

// Treats the input as the point (x, y, 0, 1), so translation applies. The result keeps its w
// undivided; D3DXVec2TransformCoord does the division.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 v(pV->x, pV->y, 0.0f, 1.0f);
  return D3DXVec4Transform(pOut, &v, pM);
}

// Divides by w to come back from homogeneous coordinates. With an affine matrix w is 1 and nothing
// changes; with a projection a point that gets w = 0 yields infinities or NaN, as there is no test
// here.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 r;
  D3DXVec2Transform(&r, pV, pM);
  *pOut = D3DXVECTOR2(r.x / r.w, r.y / r.w);
  return pOut;
}

// Uses just the upper left 2x2 block, so the translation in row four has no effect on a direction.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  const D3DXVECTOR2 v = *pV;
  *pOut = D3DXVECTOR2(v.x * pM->_11 + v.y * pM->_21, v.x * pM->_12 + v.y * pM->_22);
  return pOut;
}

// ---- 3-vectors -------------------------------------------------------------

FLOAT D3DXVec3Length(const D3DXVECTOR3* pV) { return Sqrt(D3DXVec3LengthSq(pV)); }

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = *pV1 + *pV2;
  return pOut;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = *pV1 - *pV2;
  return pOut;
}

D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = D3DXVECTOR3(pV1->x < pV2->x ? pV1->x : pV2->x, pV1->y < pV2->y ? pV1->y : pV2->y,
                      pV1->z < pV2->z ? pV1->z : pV2->z);
  return pOut;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = D3DXVECTOR3(pV1->x > pV2->x ? pV1->x : pV2->x, pV1->y > pV2->y ? pV1->y : pV2->y,
                      pV1->z > pV2->z ? pV1->z : pV2->z);
  return pOut;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s) {
  *pOut = *pV * s;
  return pOut;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s) {
  *pOut = D3DXVECTOR3(pV1->x + s * (pV2->x - pV1->x), pV1->y + s * (pV2->y - pV1->y),
                      pV1->z + s * (pV2->z - pV1->z));
  return pOut;
}

// Callers below pass the same vector as input and output, which works because the length is taken
// before anything is written. A zero input gives a zero output, and the look-at, axis rotation and
// plane builders inherit that result.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV) {
  FLOAT len = D3DXVec3Length(pV);
  if (len == 0.0f)
    *pOut = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  else
    *pOut = D3DXVECTOR3(pV->x / len, pV->y / len, pV->z / len);
  return pOut;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 v(*pV, 1.0f);
  return D3DXVec4Transform(pOut, &v, pM);
}

// Like the 2D version, this divides by w without testing it, so points on the plane where a
// projection gives w = 0 must be excluded by the caller.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, pV, pM);
  *pOut = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
  return pOut;
}

// Sets w to 0 so that translation drops out. The matrix is used as given and the result is not
// renormalised: for surface normals under non-uniform scaling the caller has to pass the inverse
// transpose.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 v(*pV, 0.0f), r;
  D3DXVec4Transform(&r, &v, pM);
  *pOut = D3DXVECTOR3(r.x, r.y, r.z);
  return pOut;
}

// ---- 4-vectors -------------------------------------------------------------

FLOAT D3DXVec4Length(const D3DXVECTOR4* pV) { return Sqrt(D3DXVec4LengthSq(pV)); }
FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* pV) { return D3DXVec4Dot(pV, pV); }
FLOAT D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}

D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  *pOut = *pV1 + *pV2;
  return pOut;
}

D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  *pOut = *pV1 - *pV2;
  return pOut;
}

// Both components are read before the output is written, so pOut may be either input. If one of
// them is NaN, the value from pV2 is taken.
D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  for (int i = 0; i < 4; ++i) {
    FLOAT a = (*pV1)[i], b = (*pV2)[i];
    (*pOut)[i] = a < b ? a : b;
  }
  return pOut;
}

D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  for (int i = 0; i < 4; ++i) {
    FLOAT a = (*pV1)[i], b = (*pV2)[i];
    (*pOut)[i] = a > b ? a : b;
  }
  return pOut;
}

D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s) {
  *pOut = *pV * s;
  return pOut;
}

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, FLOAT s) {
  *pOut = D3DXVECTOR4(pV1->x + s * (pV2->x - pV1->x), pV1->y + s * (pV2->y - pV1->y),
                      pV1->z + s * (pV2->z - pV1->z), pV1->w + s * (pV2->w - pV1->w));
  return pOut;
}

D3DXVECTOR4* D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                           const D3DXVECTOR4* pV3) {
  // Generalised cross product: the result is perpendicular to all three inputs. The copies let
  // pOut be any of them.
  const D3DXVECTOR4 u = *pV1, v = *pV2, w = *pV3;
  // 2x2 minors of the last two vectors
  const FLOAT a = v.x * w.y - v.y * w.x;
  // The six minors a to f cover the column pairs xy, xz, xw, yz, yw and zw. Each output component
  // uses those without its own axis, with alternating signs. For the unit x, y and z vectors only
  // d is 1, so the result is (0,0,0,-1).
  const FLOAT b = v.x * w.z - v.z * w.x;
  const FLOAT c = v.x * w.w - v.w * w.x;
  const FLOAT d = v.y * w.z - v.z * w.y;
  const FLOAT e = v.y * w.w - v.w * w.y;
  const FLOAT f = v.z * w.w - v.w * w.z;
  *pOut = D3DXVECTOR4(u.y * f - u.z * e + u.w * d, -(u.x * f - u.z * c + u.w * b),
                      u.x * e - u.y * c + u.w * a, -(u.x * d - u.y * b + u.z * a));
  return pOut;
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV) {
  FLOAT len = D3DXVec4Length(pV);
  if (len == 0.0f)
    *pOut = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
  else
    *pOut = *pV * (1.0f / len);
  return pOut;
}

// Component c is the dot product of the row vector with column c of the matrix. The input copy and
// the local result allow pOut == pV, which D3DXPlaneTransform uses.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM) {
  const D3DXVECTOR4 v = *pV;
  D3DXVECTOR4 r;
  for (int c = 0; c < 4; ++c)
    r[c] = v.x * pM->m[0][c] + v.y * pM->m[1][c] + v.z * pM->m[2][c] + v.w * pM->m[3][c];
  *pOut = r;
  return pOut;
}

// ---- matrices --------------------------------------------------------------

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
  Identity(*pOut);
  return pOut;
}

// Compares exactly, so a matrix multiplied by its computed inverse may well report FALSE because
// of rounding.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (pM->m[r][c] != (r == c ? 1.0f : 0.0f)) return FALSE;
  return TRUE;
}

namespace {

// Cofactor expansion in double; returns the adjugate too when asked.
double Determinant4(const D3DMATRIX& a, double adj[4][4]) {
  // Widening to double first makes the product of any two entries exact, since two 24-bit
  // significands fit into 53 bits. That reduces the cancellation error in the minors.
  double m[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = a.m[r][c];
  // 2x2 minors of the bottom two rows and of the top two rows
  const double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  // s0 to s5 take rows 0 and 1 with the column pairs 01, 02, 03, 12, 13 and 23; c0 to c5 take rows
  // 2 and 3 with the same pairs in the same order.
  const double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  const double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  const double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  const double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  const double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  const double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  const double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  const double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  const double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  const double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  const double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  // Laplace expansion by row pairs: each s is multiplied by the c of the two remaining columns,
  // hence s0 with c5, s1 with c4 and so on. For a diagonal of 2, 3, 4, 1 just s0 = 6 and c5 = 4
  // are non-zero, and the determinant is 24.
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // The adjugate is the cofactor matrix already transposed, so the inverse is adj / det with no
  // further transpose. Columns 0 and 1 use the bottom-row minors c, and columns 2 and 3 the
  // top-row minors s, because each cofactor leaves out a row of the other pair.
  if (adj) {
    adj[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    adj[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    adj[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    adj[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
    adj[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    adj[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    adj[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    adj[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
    adj[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    adj[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    adj[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    adj[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
    adj[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    adj[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    adj[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    adj[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
  }
  return det;
}

}  // namespace

FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* pM) { return static_cast<FLOAT>(Determinant4(*pM, nullptr)); }

// Returns null for a singular matrix and then leaves pOut untouched, so callers must check the
// result before relying on pOut. pOut may be pM, because the adjugate is complete before the first
// write.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM) {
  double adj[4][4];
  const double det = Determinant4(*pM, adj);
  // Written before the singularity test, so the caller gets the determinant on failure too. The
  // test uses the double: a uniform scale of 1e-16 reports 0 here, as 1e-48 does not fit a FLOAT,
  // yet the inverse is still computed.
  if (pDeterminant) *pDeterminant = static_cast<FLOAT>(det);
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  const double k = 1.0 / det;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pOut->m[r][c] = static_cast<FLOAT>(adj[r][c] * k);
  return pOut;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  // Collected in a local because pOut is often one of the factors; writing entries directly would
  // corrupt values still to be read. With row vectors the product means pM1 first, then pM2.
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = pM1->m[i][0] * pM2->m[0][j] + pM1->m[i][1] * pM2->m[1][j] + pM1->m[i][2] * pM2->m[2][j] +
                  pM1->m[i][3] * pM2->m[3][j];
  *static_cast<D3DMATRIX*>(pOut) = r;
  return pOut;
}

// Yields the transpose of the whole product, not pM1 times the transpose of pM2. The second call
// works in place, which D3DXMatrixTranspose permits.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  D3DXMatrixMultiply(pOut, pM1, pM2);
  return D3DXMatrixTranspose(pOut, pOut);
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
  // Without the local, a transpose in place would overwrite m[j][i] before it is read for the
  // mirrored entry.
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = pM->m[j][i];
  *static_cast<D3DMATRIX*>(pOut) = r;
  return pOut;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z) {
  Identity(*pOut);
  pOut->_41 = x;
  pOut->_42 = y;
  pOut->_43 = z;
  return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz) {
  Identity(*pOut);
  pOut->_11 = sx;
  pOut->_22 = sy;
  pOut->_33 = sz;
  return pOut;
}

namespace {

// Rotation in the plane of axes i and j, taking axis i towards axis j.
D3DXMATRIX* PlaneRotation(D3DXMATRIX* pOut, FLOAT angle, int i, int j) {
  // Row i becomes cos on i and sin on j, so the unit vector of axis i turns towards axis j. With i
  // = 0, j = 1 and 90 degrees, (1,0,0) maps to (0,1,0).
  const FLOAT c = Cos(angle), s = Sin(angle);
  Identity(*pOut);
  pOut->m[i][i] = c;
  pOut->m[i][j] = s;
  pOut->m[j][i] = -s;
  pOut->m[j][j] = c;
  return pOut;
}

}  // namespace

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT angle) { return PlaneRotation(pOut, angle, 1, 2); }
// The pair is 2, 0 and not 0, 2: the axes go round in the cycle x, y, z, x, so a positive angle
// about Y turns z towards x. Swapping them would reverse the rotation.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT angle) { return PlaneRotation(pOut, angle, 2, 0); }
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle) { return PlaneRotation(pOut, angle, 0, 1); }

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT angle) {
  D3DXVECTOR3 v;
  // The formula below holds for a unit axis, so any non-zero length is accepted. A zero axis stays
  // zero, which leaves cos(angle) on the first three diagonal entries.
  D3DXVec3Normalize(&v, pV);
  const FLOAT c = Cos(angle), s = Sin(angle), t = 1.0f - c;
  Identity(*pOut);
  pOut->_11 = t * v.x * v.x + c;
  pOut->_12 = t * v.x * v.y + s * v.z;
  pOut->_13 = t * v.x * v.z - s * v.y;
  pOut->_21 = t * v.x * v.y - s * v.z;
  pOut->_22 = t * v.y * v.y + c;
  pOut->_23 = t * v.y * v.z + s * v.x;
  pOut->_31 = t * v.x * v.z + s * v.y;
  pOut->_32 = t * v.y * v.z - s * v.x;
  pOut->_33 = t * v.z * v.z + c;
  return pOut;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ) {
  // Expects a unit quaternion and does not normalise. For 90 degrees about Z, z = w = 0.7071, so
  // _11 = 1 - 2 * 0.5 = 0 and _12 = 2 * 0.5 = 1, the same as D3DXMatrixRotationZ.
  const D3DXQUATERNION q = *pQ;
  Identity(*pOut);
  pOut->_11 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  pOut->_12 = 2.0f * (q.x * q.y + q.w * q.z);
  pOut->_13 = 2.0f * (q.x * q.z - q.w * q.y);
  pOut->_21 = 2.0f * (q.x * q.y - q.w * q.z);
  pOut->_22 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  pOut->_23 = 2.0f * (q.y * q.z + q.w * q.x);
  pOut->_31 = 2.0f * (q.x * q.z + q.w * q.y);
  pOut->_32 = 2.0f * (q.y * q.z - q.w * q.x);
  pOut->_33 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  return pOut;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  // The order of application is roll about Z, then pitch about X, then yaw about Y, the reverse of
  // the parameter order. D3DXQuaternionRotationYawPitchRoll follows the same order, so the two
  // must be changed together.
  D3DXMatrixMultiply(pOut, &rz, &rx);
  return D3DXMatrixMultiply(pOut, pOut, &ry);
}

namespace {

D3DXMATRIX* ViewFromAxes(D3DXMATRIX* pOut, const D3DXVECTOR3& eye, const D3DXVECTOR3& zaxis,
                         const D3DXVECTOR3* pUp) {
  D3DXVECTOR3 xaxis, yaxis;
  // zaxis must already be unit length. The x axis is normalised because pUp need not be
  // perpendicular to zaxis; the y axis then comes from two perpendicular unit vectors and needs no
  // normalising. If pUp is parallel to zaxis, both are zero.
  D3DXVec3Cross(&xaxis, pUp, &zaxis);
  D3DXVec3Normalize(&xaxis, &xaxis);
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  Identity(*pOut);
  // The axes go into the columns, which is the transpose and so the inverse of the camera's
  // rotation; row four moves the eye to the origin. With the eye at (0,0,-5) looking along +z, _43
  // is 5, so the world origin lands at depth 5.
  pOut->_11 = xaxis.x; pOut->_12 = yaxis.x; pOut->_13 = zaxis.x;
  pOut->_21 = xaxis.y; pOut->_22 = yaxis.y; pOut->_23 = zaxis.y;
  pOut->_31 = xaxis.z; pOut->_32 = yaxis.z; pOut->_33 = zaxis.z;
  pOut->_41 = -D3DXVec3Dot(&xaxis, &eye);
  pOut->_42 = -D3DXVec3Dot(&yaxis, &eye);
  pOut->_43 = -D3DXVec3Dot(&zaxis, &eye);
  return pOut;
}

}  // namespace

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp) {
  // In the left-handed view z runs from the eye to the target, so what lies ahead has positive
  // depth. If both points coincide, z is zero and there is no viewing direction.
  D3DXVECTOR3 z = *pAt - *pEye;
  D3DXVec3Normalize(&z, &z);
  return ViewFromAxes(pOut, *pEye, z, pUp);
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp) {
  // The right-handed view has z running from the target back to the eye, so what lies ahead has
  // negative z. The right-handed projection expects this.
  D3DXVECTOR3 z = *pEye - *pAt;
  D3DXVec3Normalize(&z, &z);
  return ViewFromAxes(pOut, *pEye, z, pUp);
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  // Cotangent of half the vertical angle: 90 degrees gives 1. fovy and aspect must not be zero,
  // and zn must differ from zf, or the divisions here break down.
  const FLOAT yscale = static_cast<FLOAT>(1.0 / std::tan(fovy / 2.0));
  *pOut = D3DXMATRIX();
  pOut->_11 = yscale / aspect;
  pOut->_22 = yscale;
  // Together with _43 this maps zn to depth 0 and zf to 1 after the division by w. With zn = 1 and
  // zf = 101, _33 is 1.01 and _43 is -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
  pOut->_33 = zf / (zf - zn);
  // Copies the view-space z into w, so the later division by w shrinks things with distance.
  pOut->_34 = 1.0f;
  pOut->_43 = -zn * zf / (zf - zn);
  return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  // The x and y scales are the same for both hands, so just the depth entries are replaced. _33
  // and _34 change sign because visible z is negative and w must still be positive; _43 keeps its
  // value in another form.
  D3DXMatrixPerspectiveFovLH(pOut, fovy, aspect, zn, zf);
  pOut->_33 = zf / (zn - zf);
  pOut->_34 = -1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

// w and h are the size of the view window on the near plane, not at unit distance.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return D3DXMatrixPerspectiveOffCenterLH(pOut, -w / 2.0f, w / 2.0f, -h / 2.0f, h / 2.0f, zn, zf);
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf) {
  *pOut = D3DXMATRIX();
  pOut->_11 = 2.0f * zn / (r - l);
  pOut->_22 = 2.0f * zn / (t - b);
  // The offset of an off-centre window stands in row three, where it is multiplied by z and so
  // survives the division by w. It is 0 when l = -r, as in the centred case.
  pOut->_31 = (l + r) / (l - r);
  pOut->_32 = (t + b) / (b - t);
  pOut->_33 = zf / (zf - zn);
  pOut->_34 = 1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return D3DXMatrixOrthoOffCenterLH(pOut, -w / 2.0f, w / 2.0f, -h / 2.0f, h / 2.0f, zn, zf);
}

// w stays 1, so size does not depend on depth, and the window offset can go into row four. With l
// = 0 and r = 800, _11 is 0.0025 and _41 is -1, so x = 0 maps to -1 and x = 800 to 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
  Identity(*pOut);
  pOut->_11 = 2.0f / (r - l);
  pOut->_22 = 2.0f / (t - b);
  pOut->_33 = 1.0f / (zf - zn);
  pOut->_41 = (l + r) / (l - r);
  pOut->_42 = (t + b) / (b - t);
  pOut->_43 = zn / (zn - zf);
  return pOut;
}

HRESULT D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation, D3DXVECTOR3* pOutTranslation,
                            const D3DXMATRIX* pM) {
  // Takes the matrix as scale, then rotation, then translation, which makes each of the first
  // three rows a rotated axis times its scale. Shear is not tested for.
  D3DXVECTOR3 rows[3] = {D3DXVECTOR3(pM->_11, pM->_12, pM->_13), D3DXVECTOR3(pM->_21, pM->_22, pM->_23),
                         D3DXVECTOR3(pM->_31, pM->_32, pM->_33)};
  D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
  // Stored before the zero-scale test, so on failure the translation has been written while scale
  // and rotation have not. Each output pointer may be null.
  if (pOutTranslation) *pOutTranslation = D3DXVECTOR3(pM->_41, pM->_42, pM->_43);
  if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return D3DERR_INVALIDCALL;
  // A mirroring matrix keeps a proper rotation and puts the sign in x.
  D3DXVECTOR3 c;
  // The triple product of the rows has the sign of the 3x3 determinant, which the row lengths
  // cannot show. For a diagonal of 2, 3, -4 it is -24, so the scale becomes (-2,3,4) and the rest
  // is a half turn about Y.
  D3DXVec3Cross(&c, &rows[0], &rows[1]);
  if (D3DXVec3Dot(&c, &rows[2]) < 0.0f) scale.x = -scale.x;
  if (pOutScale) *pOutScale = scale;
  if (pOutRotation) {
    // Dividing each row by its signed scale removes both size and mirroring; the conversion to a
    // quaternion needs such a pure rotation.
    D3DXMATRIX r;
    Identity(r);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = rows[i][j] / scale[i];
    D3DXQuaternionRotationMatrix(pOutRotation, &r);
  }
  return S_OK;
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT scaling, const D3DXVECTOR3* pRotationCenter,
                                           const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation) {
  // Order: uniform scaling about the origin, rotation about the centre, then translation. A null
  // rotation skips the centre as well, since it matters just for turning.
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, scaling, scaling, scaling);
  if (pRotation) {
    D3DXMATRIX r;
    D3DXMatrixRotationQuaternion(&r, pRotation);
    if (pRotationCenter) {
      D3DXMATRIX t;
      // Moves the centre to the origin, rotates, and moves it back, so the centre itself stays
      // fixed under the rotation.
      D3DXMatrixTranslation(&t, -pRotationCenter->x, -pRotationCenter->y, -pRotationCenter->z);
      D3DXMatrixMultiply(&m, &m, &t);
      D3DXMatrixMultiply(&m, &m, &r);
      D3DXMatrixTranslation(&t, pRotationCenter->x, pRotationCenter->y, pRotationCenter->z);
      D3DXMatrixMultiply(&m, &m, &t);
    } else {
      D3DXMatrixMultiply(&m, &m, &r);
    }
  }
  if (pTranslation) {
    // Adding to row four equals multiplying by a translation matrix on the right, because the last
    // column is still (0,0,0,1).
    m._41 += pTranslation->x;
    m._42 += pTranslation->y;
    m._43 += pTranslation->z;
  }
  *pOut = m;
  return pOut;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane) {
  D3DXPLANE p;
  // The factor 2 * n * n below is a reflection only for a unit normal. A plane with a zero normal
  // becomes all zeros and leaves the identity.
  D3DXPlaneNormalize(&p, pPlane);
  const FLOAT n[4] = {p.a, p.b, p.c, p.d};
  Identity(*pOut);
  // Column four is skipped so that w stays 1, while row four takes the offset from d. For the
  // plane y = 1, or (0,1,0,-1), m[1][1] is -1 and m[3][1] is 2, so y = 3 maps to -1.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) pOut->m[r][c] -= 2.0f * n[r] * n[c];
  return pOut;
}

// ---- quaternions -----------------------------------------------------------

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut) {
  *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
  return pOut;
}

// Exact test. (0,0,0,-1) is the same rotation as the identity but returns FALSE.
BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ) {
  return pQ->x == 0.0f && pQ->y == 0.0f && pQ->z == 0.0f && pQ->w == 1.0f;
}

FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ) { return Sqrt(D3DXQuaternionLengthSq(pQ)); }
FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ) { return D3DXQuaternionDot(pQ, pQ); }
FLOAT D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2) {
  return pQ1->x * pQ2->x + pQ1->y * pQ2->y + pQ1->z * pQ2->z + pQ1->w * pQ2->w;
}

D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  *pOut = D3DXQUATERNION(-pQ->x, -pQ->y, -pQ->z, pQ->w);
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  FLOAT len = D3DXQuaternionLength(pQ);
  if (len == 0.0f)
    *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
  else
    *pOut = *pQ * (1.0f / len);
  return pOut;
}

// The squared length is read first, as pOut may be pQ. Dividing the conjugate by it also inverts
// quaternions that are not unit length: (0,0,0,2) gives 2 / 4 = 0.5. A zero quaternion has no
// inverse and yields zero.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const FLOAT n = D3DXQuaternionLengthSq(pQ);
  if (n == 0.0f) {
    *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    return pOut;
  }
  D3DXQuaternionConjugate(pOut, pQ);
  *pOut /= n;
  return pOut;
}

// The operands are used in the reverse of the written order, which matches D3DXMatrixMultiply: for
// unit quaternions, the matrix of the product equals the product of the matrices in the same
// argument order.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                       const D3DXQUATERNION* pQ2) {
  // Hamilton product Q2 Q1: rotating by Q1 and then by Q2.
  const D3DXQUATERNION a = *pQ2, b = *pQ1;
  *pOut = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                         a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT angle) {
  D3DXVECTOR3 v;
  D3DXVec3Normalize(&v, pV);
  // A quaternion stores half the angle: 90 degrees about Z gives (0, 0, 0.7071, 0.7071).
  const FLOAT s = Sin(angle / 2.0), c = Cos(angle / 2.0);
  *pOut = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, c);
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM) {
  const auto& m = pM->m;
  // Expects a pure rotation without scale. The trace is then 4w² - 1, so a positive trace means
  // that w is large enough to divide by.
  const FLOAT trace = m[0][0] + m[1][1] + m[2][2];
  D3DXQUATERNION q;
  if (trace > 0.0f) {
    // s is 2w here; the later 0.5 / s is then 1 / (4w), which turns the differences of opposite
    // entries, such as 4wx, into x, y and z.
    FLOAT s = Sqrt(trace + 1.0f);
    q.w = s / 2.0f;
    s = 0.5f / s;
    q.x = (m[1][2] - m[2][1]) * s;
    q.y = (m[2][0] - m[0][2]) * s;
    q.z = (m[0][1] - m[1][0]) * s;
  } else {
    // Largest diagonal element; ties keep the lower index.
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    // Taking j and k in cyclic order after i keeps the sign of m[j][k] - m[k][j] right for w. For
    // a half turn about X the diagonal is 1, -1, -1: i = 0, s = 2, x = 1 and w = 0.
    static const int kNext[3] = {1, 2, 0};
    const int j = kNext[i], k = kNext[j];
    FLOAT s = Sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    q[i] = s / 2.0f;
    // Skips the division when the root is 0, which leaves the other three components at 0.
    if (s != 0.0f) s = 0.5f / s;
    q.w = (m[j][k] - m[k][j]) * s;
    q[j] = (m[i][j] + m[j][i]) * s;
    q[k] = (m[i][k] + m[k][i]) * s;
  }
  *pOut = q;
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  // Closed form of the Z, X and Y quaternions multiplied in the order that
  // D3DXMatrixRotationYawPitchRoll uses, worked out in double and rounded once per component.
  const double sy = std::sin(yaw / 2.0), cy = std::cos(yaw / 2.0);
  const double sp = std::sin(pitch / 2.0), cp = std::cos(pitch / 2.0);
  const double sr = std::sin(roll / 2.0), cr = std::cos(roll / 2.0);
  *pOut = D3DXQUATERNION(static_cast<FLOAT>(cy * sp * cr + sy * cp * sr), static_cast<FLOAT>(sy * cp * cr - cy * sp * sr),
                         static_cast<FLOAT>(cy * cp * sr - sy * sp * cr), static_cast<FLOAT>(cy * cp * cr + sy * sp * sr));
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                                    FLOAT t) {
  const D3DXQUATERNION a = *pQ1;
  D3DXQUATERNION b = *pQ2;
  // For unit inputs this is the cosine of the angle between them. q and -q are the same rotation,
  // so negating b below changes the path but not the end rotation.
  FLOAT c = D3DXQuaternionDot(&a, &b);
  if (c < 0.0f) {  // the shorter arc
    c = -c;
    b = -b;
  }
  FLOAT k0, k1;
  // The limit corresponds to an angle of about 0.014 radians between the quaternions. Above it the
  // weights are ratios of sines: at 90 degrees and t = 0.5 both are 0.7071, which keeps unit
  // length. t is not clamped.
  if (1.0f - c > 0.0001f) {
    const double omega = std::acos(c > 1.0f ? 1.0 : static_cast<double>(c));
    const double so = std::sin(omega);
    k0 = static_cast<FLOAT>(std::sin((1.0 - t) * omega) / so);
    k1 = static_cast<FLOAT>(std::sin(t * omega) / so);
  } else {
    // Nearly equal: sin omega would vanish, so interpolate linearly.
    k0 = 1.0f - t;
    k1 = t;
  }
  *pOut = a * k0 + b * k1;
  return pOut;
}

// The axis is returned as stored, with length sin(angle / 2) for a unit quaternion, so callers
// needing a unit axis must normalise it; for the identity it is zero. Either output may be null.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle) {
  if (pAxis) *pAxis = D3DXVECTOR3(pQ->x, pQ->y, pQ->z);
  if (pAngle) {
    double w = pQ->w;
    // Rounding can push w slightly past 1, where acos would return NaN.
    if (w > 1.0) w = 1.0;
    if (w < -1.0) w = -1.0;
    *pAngle = static_cast<FLOAT>(2.0 * std::acos(w));
  }
}

// ---- planes ----------------------------------------------------------------

FLOAT D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d * pV->w;
}

// Treats the vector as a point with w = 1. With a unit normal the result is the signed distance,
// positive on the side the normal points to.
FLOAT D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d;
}

FLOAT D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV) {
  return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z;
}

D3DXPLANE* D3DXPlaneScale(D3DXPLANE* pOut, const D3DXPLANE* pP, FLOAT s) {
  *pOut = *pP * s;
  return pOut;
}

// d is chosen so that the point satisfies the plane equation: the point (0,5,0) with normal
// (0,1,0) gives d = -5, and (0,7,0) then evaluates to 2. The normal is not normalised.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal) {
  *pOut = D3DXPLANE(pNormal->x, pNormal->y, pNormal->z, -D3DXVec3Dot(pPoint, pNormal));
  return pOut;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                               const D3DXVECTOR3* pV3) {
  // The order of the points sets the side the normal faces: (0,0,0), (1,0,0), (0,1,0) give
  // (0,0,1), and swapping two of them flips it. Points on one line give a zero normal and a zero
  // plane.
  const D3DXVECTOR3 e1 = *pV2 - *pV1, e2 = *pV3 - *pV1, p = *pV1;
  D3DXVECTOR3 n;
  D3DXVec3Cross(&n, &e1, &e2);
  D3DXVec3Normalize(&n, &n);
  return D3DXPlaneFromPointNormal(pOut, &p, &n);
}

// Measures just the normal but scales d as well, so the plane stays where it is: (0,2,0,-10)
// becomes (0,1,0,-5).
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP) {
  const FLOAT len = Sqrt(pP->a * pP->a + pP->b * pP->b + pP->c * pP->c);
  if (len == 0.0f)
    *pOut = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
  else
    *pOut = *pP * (1.0f / len);
  return pOut;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                    const D3DXVECTOR3* pV2) {
  const D3DXVECTOR3 dir = *pV2 - *pV1;
  const FLOAT dot = D3DXPlaneDotNormal(pP, &dir);
  // The line is parallel to the plane or lies in it; pOut is left unwritten, so callers must check
  // for null.
  if (dot == 0.0f) return nullptr;
  // Treats the points as an endless line, so the hit may lie outside the segment. For the plane y
  // = 1 and points at y = 3 and y = 2, t is -2 / -1 = 2, which gives y = 1 beyond pV2.
  const FLOAT t = -D3DXPlaneDotCoord(pP, pV1) / dot;
  *pOut = *pV1 + dir * t;
  return pOut;
}

// Multiplies by the matrix as given. To move a plane along with points transformed by M, the
// caller must pass the inverse transpose of M.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM) {
  D3DXVECTOR4 v(pP->a, pP->b, pP->c, pP->d);
  D3DXVec4Transform(&v, &v, pM);
  *pOut = D3DXPLANE(v.x, v.y, v.z, v.w);
  return pOut;
}

// ---- colours ---------------------------------------------------------------

D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  *pOut = *pC1 + *pC2;
  return pOut;
}

// Channels are not clamped here and may turn negative or exceed 1; the limit to 0..1 comes with
// the conversion to DWORD.
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  *pOut = *pC1 - *pC2;
  return pOut;
}

D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s) {
  *pOut = *pC * s;
  return pOut;
}

D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  *pOut = D3DXCOLOR(pC1->r * pC2->r, pC1->g * pC2->g, pC1->b * pC2->b, pC1->a * pC2->a);
  return pOut;
}

// Inverts the three colour channels and keeps alpha, so opacity does not change.
D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC) {
  *pOut = D3DXCOLOR(1.0f - pC->r, 1.0f - pC->g, 1.0f - pC->b, pC->a);
  return pOut;
}

D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s) {
  *pOut = D3DXCOLOR(pC1->r + s * (pC2->r - pC1->r), pC1->g + s * (pC2->g - pC1->g), pC1->b + s * (pC2->b - pC1->b),
                    pC1->a + s * (pC2->a - pC1->a));
  return pOut;
}

// ---- ray against triangle --------------------------------------------------

BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                      FLOAT* pDist) {
  // Solves for the hit as p0 + u * e1 + v * e2 and along the ray at the same time, using cross
  // products instead of building the triangle's plane first.
  const D3DXVECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0;
  D3DXVECTOR3 p, q;
  D3DXVec3Cross(&p, pRayDir, &e2);
  const FLOAT det = D3DXVec3Dot(&e1, &p);
  // Zero means the ray is parallel to the triangle or the triangle has no area. The sign is not
  // tested, so hits from both sides count.
  if (det == 0.0f || !std::isfinite(det)) return FALSE;
  const FLOAT inv = 1.0f / det;
  const D3DXVECTOR3 s = *pRayPos - *p0;
  const FLOAT u = D3DXVec3Dot(&s, &p) * inv;
  // Written as a negated range so that a NaN is rejected too; the tests on v and t follow the same
  // pattern.
  if (!(u >= 0.0f && u <= 1.0f)) return FALSE;
  D3DXVec3Cross(&q, &s, &e1);
  const FLOAT v = D3DXVec3Dot(pRayDir, &q) * inv;
  if (!(v >= 0.0f && u + v <= 1.0f)) return FALSE;
  // Counted in lengths of pRayDir, so it is a distance only for a unit direction. For the triangle
  // (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.25,-2) along +z, u = v = 0.25 and t = 2. Hits
  // behind the start have negative t.
  const FLOAT t = D3DXVec3Dot(&e2, &q) * inv;
  if (!(t >= 0.0f)) return FALSE;
  // The outputs are optional and written on a hit alone, so after FALSE they hold their former
  // values.
  if (pU) *pU = u;
  if (pV) *pV = v;
  if (pDist) *pDist = t;
  return TRUE;
}
