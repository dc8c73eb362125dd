/*
 * Implements the scalar and vector helpers as thin layers over D3DX calls and the CVec3 operators.
 * They keep no state of their own, though the random helper draws from the WinRand sequence.
 */
#include "foundation/VecMath.h"

#include <cmath>
#include <cstdlib>
#include "platform/win32/CRand.h"

float Square(float x) { return x * x; }

bool InRange(float x, float lo, float hi) { return lo <= x && x <= hi; }

float AbsDifferenceOfAbs(float a, float b) { return std::fabs(std::fabs(a) - std::fabs(b)); }

float AbsDot(const CVec3& a, const CVec3& b) { return std::fabs(Dot(a, b)); }

float PerpendicularLength(const CVec3& v, const CVec3& u) {
  CVec3 p = v;
  RemoveComponent(p, u);
  return p.Length();
}

// With v = (3, 4, 0) and u = (1, 0, 0) the dot product is 3, leaving (0, 4, 0);
// PerpendicularLength then gives 4.
void RemoveComponent(CVec3& v, const CVec3& u) { v -= u * Dot(u, v); }

float Distance(const CVec3& a, const CVec3& b) { return (b - a).Length(); }

float DistanceSquared(const CVec3& a, const CVec3& b) {
  const CVec3 d = b - a;
  return D3DXVec3LengthSq(&d);
}

float Angle2D(const CVec2& a, const CVec2& b) {
  return static_cast<float>(std::atan2(static_cast<double>(b.y - a.y), static_cast<double>(b.x - a.x)));
}

void Vec3Normalize(D3DXVECTOR3& v) { D3DXVec3Normalize(&v, &v); }

void Vec3Transform(CVec3* out, const CVec3& p, const D3DXMATRIX& m) {
  // The result is built apart from the input, so `out` may point at `p` itself.
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, &p, &m);
  out->Set(r.x, r.y, r.z);
}

CVec3 Vec3Transform(const CVec3& p, const D3DXMATRIX& m) {
  CVec3 out;
  Vec3Transform(&out, p, m);
  return out;
}

CVec3 DirectionBetween(const CVec3& a, const CVec3& b) {
  CVec3 d = b - a;
  d.Normalise();
  return d;
}

float RandomBetween(float lo, float hi) {
  // A remainder of 16000 gives the midpoint: 4 for the range 2 to 6.
  return lo + (hi - lo) * (static_cast<float>(WinRand() % 32000) / 32000.0f);
}
