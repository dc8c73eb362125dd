// Scalar and vector helpers over CVec2/CVec3; the vector arithmetic itself is
// the D3DX library's.
#pragma once
#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"

float Square(float x);
// lo <= x <= hi, both ends included.
bool InRange(float x, float lo, float hi);
float AbsDifferenceOfAbs(float a, float b);
float AbsDot(const CVec3& a, const CVec3& b);
inline float Dot(const CVec3& a, const CVec3& b) { return D3DXVec3Dot(&a, &b); }
inline CVec3 Cross(const CVec3& a, const CVec3& b) {
  CVec3 out;
  D3DXVec3Cross(&out, &a, &b);
  return out;
}
// Length of v without its component along the unit vector u.
float PerpendicularLength(const CVec3& v, const CVec3& u);
// v -= u (u . v); u is unit length.
void RemoveComponent(CVec3& v, const CVec3& u);
float Distance(const CVec3& a, const CVec3& b);
float DistanceSquared(const CVec3& a, const CVec3& b);
// Direction angle of b seen from a, radians.
float Angle2D(const CVec2& a, const CVec2& b);
// In place; a zero vector stays zero.
void Vec3Normalize(D3DXVECTOR3& v);
// The point as (x, y, z, 1) times m; x, y, z kept, no division by w.
void Vec3Transform(CVec3* out, const CVec3& p, const D3DXMATRIX& m);
CVec3 Vec3Transform(const CVec3& p, const D3DXMATRIX& m);
// Unit vector from a to b (zero when they coincide).
CVec3 DirectionBetween(const CVec3& a, const CVec3& b);
// lo + (hi - lo) * (rand() % 32000) / 32000.
float RandomBetween(float lo, float hi);
