// Two- and three-component float vectors. CVec3 is the D3DX 3-vector with
// operators that keep the type, so it passes straight to the D3DX maths.
#pragma once
#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/win32.h"

// Adds no data to the D3DX vector, so it can be passed wherever the library takes its own type.
// The operators are declared again because the inherited ones would return the base type.
class CVec2 : public D3DXVECTOR2 {
 public:
  CVec2() = default;
  CVec2(float fx, float fy) : D3DXVECTOR2(fx, fy) {}
  // Implicit on purpose of use: the result of a D3DX call can be assigned or passed on as a CVec2.
  CVec2(const D3DXVECTOR2& v) : D3DXVECTOR2(v) {}
  // Explicit, so integer window coordinates do not slip into float arithmetic unnoticed.
  explicit CVec2(const POINT& p) : D3DXVECTOR2(static_cast<float>(p.x), static_cast<float>(p.y)) {}

  CVec2& operator+=(const CVec2& v) { x += v.x; y += v.y; return *this; }
  CVec2& operator-=(const CVec2& v) { x -= v.x; y -= v.y; return *this; }
  CVec2& operator*=(float f) { x *= f; y *= f; return *this; }
  CVec2& operator/=(float f) { x /= f; y /= f; return *this; }

  CVec2 operator-() const { return CVec2(-x, -y); }
  CVec2 operator+(const CVec2& v) const { return CVec2(x + v.x, y + v.y); }
  CVec2 operator-(const CVec2& v) const { return CVec2(x - v.x, y - v.y); }
  CVec2 operator*(float f) const { return CVec2(x * f, y * f); }
  CVec2 operator/(float f) const { return CVec2(x / f, y / f); }
  friend CVec2 operator*(float f, const CVec2& v) { return CVec2(f * v.x, f * v.y); }

  // Exact comparison without a tolerance: 0 equals -0, and a vector holding a NaN differs even
  // from itself.
  bool operator==(const CVec2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const CVec2& v) const { return !(*this == v); }
};

class CVec3 : public D3DXVECTOR3 {
 public:
  CVec3() = default;
  CVec3(float fx, float fy, float fz) : D3DXVECTOR3(fx, fy, fz) {}
  // D3DVECTOR is the base of D3DXVECTOR3, so this one constructor converts from both.
  CVec3(const D3DVECTOR& v) : D3DXVECTOR3(v) {}

  void Set(float fx, float fy, float fz) { x = fx; y = fy; z = fz; }
  float Length() const { return D3DXVec3Length(this); }
  // In place; a zero vector stays zero.
  void Normalise() { D3DXVec3Normalize(this, this); }

  CVec3& operator+=(const CVec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  CVec3& operator-=(const CVec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  CVec3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
  // The divisor must not be zero. It is taken by value, so v /= v.x divides all three components
  // by the old x: (2, 4, 6) becomes (1, 2, 3).
  CVec3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }

  CVec3 operator-() const { return CVec3(-x, -y, -z); }
  CVec3 operator+(const CVec3& v) const { return CVec3(x + v.x, y + v.y, z + v.z); }
  CVec3 operator-(const CVec3& v) const { return CVec3(x - v.x, y - v.y, z - v.z); }
  CVec3 operator*(float f) const { return CVec3(x * f, y * f, z * f); }
  CVec3 operator/(float f) const { return CVec3(x / f, y / f, z / f); }
  friend CVec3 operator*(float f, const CVec3& v) { return CVec3(f * v.x, f * v.y, f * v.z); }

  bool operator==(const CVec3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const CVec3& v) const { return !(*this == v); }
};

// Arrays of these vectors can stand for packed floats as long as the sizes hold; a new data member
// or a virtual method would stop the build here.
static_assert(sizeof(CVec2) == 8, "CVec2 is two floats");
static_assert(sizeof(CVec3) == 12, "CVec3 is three floats");
