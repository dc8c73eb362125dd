// D3DX 9 maths: vectors, matrices, quaternions, planes and colours with the
// library's conventions. Points are row vectors (p M); in A * B, A applies
// first. Left-handed: +z points into the screen. Results are single precision.
#pragma once
#include "platform/d3d9/d3d9types.h"
#include "platform/win32/win32.h"

// The FLOAT casts keep expressions built on these constants in single precision.
#define D3DX_PI ((FLOAT)3.141592654f)
#define D3DX_1BYPI ((FLOAT)0.318309886f)
// The argument is parenthesised and used once, so D3DXToRadian(a + b) converts the whole sum. The
// factor is a float, so an integer argument is not truncated: 90 gives 90 * 0.0174533, about
// 1.5708.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

#ifndef D3DERR_INVALIDCALL
// The guard lets a definition from the Direct3D headers win. The top bit of the value is set, so
// as a signed HRESULT it is negative and FAILED() is true for it.
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086C)
#endif

// The fields must stay adjacent and in this order with nothing ahead of them, because the FLOAT*
// conversions hand out &x as the start of a two-element array.
struct D3DXVECTOR2 {
  FLOAT x = 0, y = 0;

  D3DXVECTOR2() = default;
  // p must point to at least two readable floats. The constructor is explicit so that a bare float
  // pointer does not turn into a vector unnoticed.
  explicit D3DXVECTOR2(const FLOAT* p) : x(p[0]), y(p[1]) {}
  D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}

  // This conversion also provides indexing: v[1] goes through the pointer and reaches y. The
  // pointer refers to the vector itself, so it is valid only as long as the vector is.
  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }

  D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
  D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
  D3DXVECTOR2& operator*=(FLOAT f) { x *= f; y *= f; return *this; }
  // Divides once and multiplies by the reciprocal: (3, 6) / 4 uses r = 0.25 and gives (0.75, 1.5).
  // The last bit can differ from a true division. With f = 0, r is infinite, so nonzero components
  // become infinite and zero components become NaN.
  D3DXVECTOR2& operator/=(FLOAT f) { FLOAT r = 1.0f / f; x *= r; y *= r; return *this; }

  D3DXVECTOR2 operator+() const { return *this; }
  D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }
  D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
  D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
  D3DXVECTOR2 operator*(FLOAT f) const { return D3DXVECTOR2(x * f, y * f); }
  D3DXVECTOR2 operator/(FLOAT f) const { FLOAT r = 1.0f / f; return D3DXVECTOR2(x * r, y * r); }
  // A friend rather than a member, because the left operand is a plain FLOAT.
  friend D3DXVECTOR2 operator*(FLOAT f, const D3DXVECTOR2& v) { return D3DXVECTOR2(f * v.x, f * v.y); }

  // Exact comparison without tolerance, so values that differ only by rounding are unequal. A NaN
  // component makes a vector unequal even to itself, while 0 and -0 compare equal.
  bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }
};

// Adds operators but no data to D3DVECTOR, so the layout stays that of the base and a pointer to
// this type can be passed wherever a D3DVECTOR pointer is wanted. A new field or a virtual method
// would break arrays shared with Direct3D.
struct D3DXVECTOR3 : public D3DVECTOR {
  // The fields belong to the base class, so they cannot appear in the initialiser list and are
  // assigned in the body instead.
  D3DXVECTOR3() { x = y = z = 0; }
  explicit D3DXVECTOR3(const FLOAT* p) { x = p[0]; y = p[1]; z = p[2]; }
  // Not explicit, so a plain D3DVECTOR can be used directly where a const D3DXVECTOR3& is
  // expected.
  D3DXVECTOR3(const D3DVECTOR& v) { x = v.x; y = v.y; z = v.z; }
  D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) { x = fx; y = fy; z = fz; }

  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }

  D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  D3DXVECTOR3& operator*=(FLOAT f) { x *= f; y *= f; z *= f; return *this; }
  // Uses one reciprocal for all three components, with the same rounding and zero-divisor results
  // as the 2-vector version.
  D3DXVECTOR3& operator/=(FLOAT f) { FLOAT r = 1.0f / f; x *= r; y *= r; z *= r; return *this; }

  D3DXVECTOR3 operator+() const { return *this; }
  D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }
  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
  D3DXVECTOR3 operator*(FLOAT f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
  D3DXVECTOR3 operator/(FLOAT f) const { FLOAT r = 1.0f / f; return D3DXVECTOR3(x * r, y * r, z * r); }
  friend D3DXVECTOR3 operator*(FLOAT f, const D3DXVECTOR3& v) { return D3DXVECTOR3(f * v.x, f * v.y, f * v.z); }

  bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

struct D3DXVECTOR4 {
  FLOAT x = 0, y = 0, z = 0, w = 0;

  D3DXVECTOR4() = default;
  explicit D3DXVECTOR4(const FLOAT* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
  // Extends a 3-vector with a chosen w: 1 makes it a point that a matrix translates, 0 a direction
  // that ignores translation.
  D3DXVECTOR4(const D3DVECTOR& v, FLOAT fw) : x(v.x), y(v.y), z(v.z), w(fw) {}
  D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }

  D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  D3DXVECTOR4& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
  D3DXVECTOR4& operator/=(FLOAT f) { FLOAT r = 1.0f / f; x *= r; y *= r; z *= r; w *= r; return *this; }

  D3DXVECTOR4 operator+() const { return *this; }
  D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }
  D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
  D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
  D3DXVECTOR4 operator*(FLOAT f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
  D3DXVECTOR4 operator/(FLOAT f) const { FLOAT r = 1.0f / f; return D3DXVECTOR4(x * r, y * r, z * r, w * r); }
  friend D3DXVECTOR4 operator*(FLOAT f, const D3DXVECTOR4& v) { return v * f; }

  bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }
};

// Adds no data to D3DMATRIX, so the two are interchangeable in memory. Elements are stored row by
// row, and since points are row vectors the translation sits in the fourth row, _41 to _43.
struct D3DXMATRIX : public D3DMATRIX {
  // A default matrix is all zeros, not the identity; it collapses every point to zero until it is
  // filled, for example by D3DXMatrixIdentity.
  D3DXMATRIX() { for (auto& row : m) for (auto& e : row) e = 0; }
  // Reads sixteen floats row by row: i = 6 goes to m[1][2], which is _23.
  explicit D3DXMATRIX(const FLOAT* p) { for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = p[i]; }
  // The cast selects the base class assignment. A plain *this = mat would first have to convert
  // mat to a D3DXMATRIX through this same constructor and would recurse without end.
  D3DXMATRIX(const D3DMATRIX& mat) { *static_cast<D3DMATRIX*>(this) = mat; }
  // The arguments run in row order, so the last four are the row that holds the translation.
  D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14,
             FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
             FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34,
             FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44);

  // Indices count from zero, unlike the field names: (3, 0) is _41. Both must be in 0 to 3, as
  // nothing checks them here.
  FLOAT& operator()(UINT row, UINT col) { return m[row][col]; }
  FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }

  // Exposes the sixteen elements as one flat array, row by row, so element row * 4 + col matches
  // m[row][col].
  operator FLOAT*() { return &_11; }
  operator const FLOAT*() const { return &_11; }

  // Matrix products do not commute: a step that must happen after the existing transform goes on
  // the right, as in world *= view.
  D3DXMATRIX& operator*=(const D3DXMATRIX& mat);
  D3DXMATRIX& operator+=(const D3DXMATRIX& mat);
  D3DXMATRIX& operator-=(const D3DXMATRIX& mat);
  D3DXMATRIX& operator*=(FLOAT f);
  D3DXMATRIX& operator/=(FLOAT f);

  D3DXMATRIX operator+() const { return *this; }
  D3DXMATRIX operator-() const;
  D3DXMATRIX operator*(const D3DXMATRIX& mat) const;
  D3DXMATRIX operator+(const D3DXMATRIX& mat) const;
  D3DXMATRIX operator-(const D3DXMATRIX& mat) const;
  D3DXMATRIX operator*(FLOAT f) const;
  D3DXMATRIX operator/(FLOAT f) const;
  friend D3DXMATRIX operator*(FLOAT f, const D3DXMATRIX& mat) { return mat * f; }

  bool operator==(const D3DXMATRIX& mat) const;
  bool operator!=(const D3DXMATRIX& mat) const { return !(*this == mat); }
};

// The library's 16-byte aligned matrix; the same values.
typedef D3DXMATRIX D3DXMATRIXA16;

// The default value is all zeros, which is not a rotation; the identity rotation is (0, 0, 0, 1),
// so call D3DXQuaternionIdentity when "no rotation" is meant.
struct D3DXQUATERNION {
  FLOAT x = 0, y = 0, z = 0, w = 0;

  D3DXQUATERNION() = default;
  explicit D3DXQUATERNION(const FLOAT* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
  D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

  operator FLOAT*() { return &x; }
  operator const FLOAT*() const { return &x; }

  // Adds component by component. The sum of two unit quaternions is generally not of unit length,
  // so it needs normalising before it serves as a rotation.
  D3DXQUATERNION& operator+=(const D3DXQUATERNION& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
  D3DXQUATERNION& operator-=(const D3DXQUATERNION& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
  // q1 * q2 is the rotation q1 followed by q2.
  D3DXQUATERNION& operator*=(const D3DXQUATERNION& q);
  D3DXQUATERNION& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
  D3DXQUATERNION& operator/=(FLOAT f) { FLOAT r = 1.0f / f; x *= r; y *= r; z *= r; w *= r; return *this; }

  D3DXQUATERNION operator+() const { return *this; }
  // Negating all four components yields the same rotation, not the opposite one; the opposite
  // comes from the conjugate of a unit quaternion.
  D3DXQUATERNION operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }
  D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w); }
  D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w); }
  // Keeps the operand order described for operator*=, so swapping the operands generally gives a
  // different rotation.
  D3DXQUATERNION operator*(const D3DXQUATERNION& q) const;
  D3DXQUATERNION operator*(FLOAT f) const { return D3DXQUATERNION(x * f, y * f, z * f, w * f); }
  D3DXQUATERNION operator/(FLOAT f) const { FLOAT r = 1.0f / f; return D3DXQUATERNION(x * r, y * r, z * r, w * r); }
  friend D3DXQUATERNION operator*(FLOAT f, const D3DXQUATERNION& q) { return q * f; }

  // Compares components, not rotations: q and -q turn a vector identically but are unequal here.
  bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  bool operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }
};

// Plane a x + b y + c z + d = 0.
struct D3DXPLANE {
  // (a, b, c) is the normal and d is minus the dot product of the normal with a point on the
  // plane. The plane y = 2 facing up is (0, 1, 0, -2). The all-zero default describes no plane.
  FLOAT a = 0, b = 0, c = 0, d = 0;

  D3DXPLANE() = default;
  explicit D3DXPLANE(const FLOAT* p) : a(p[0]), b(p[1]), c(p[2]), d(p[3]) {}
  D3DXPLANE(FLOAT fa, FLOAT fb, FLOAT fc, FLOAT fd) : a(fa), b(fb), c(fc), d(fd) {}

  operator FLOAT*() { return &a; }
  operator const FLOAT*() const { return &a; }

  // Scaling all four coefficients by a nonzero factor leaves the same set of points but changes
  // the values the plane dot functions yield, which are distances only while the normal has unit
  // length.
  D3DXPLANE& operator*=(FLOAT f) { a *= f; b *= f; c *= f; d *= f; return *this; }
  D3DXPLANE& operator/=(FLOAT f) { FLOAT r = 1.0f / f; a *= r; b *= r; c *= r; d *= r; return *this; }
  D3DXPLANE operator+() const { return *this; }
  // Keeps the same points but turns the normal round, so the positive and negative sides swap.
  D3DXPLANE operator-() const { return D3DXPLANE(-a, -b, -c, -d); }
  D3DXPLANE operator*(FLOAT f) const { return D3DXPLANE(a * f, b * f, c * f, d * f); }
  D3DXPLANE operator/(FLOAT f) const { FLOAT r = 1.0f / f; return D3DXPLANE(a * r, b * r, c * r, d * r); }
  friend D3DXPLANE operator*(FLOAT f, const D3DXPLANE& p) { return p * f; }

  // Compares coefficients, so (0, 1, 0, -2) and (0, 2, 0, -4) are unequal although they describe
  // the same plane.
  bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
  bool operator!=(const D3DXPLANE& p) const { return !(*this == p); }
};

// The channels lie in memory as r, g, b, a, unlike the packed DWORD, which has alpha in its top
// byte. The order must match D3DCOLORVALUE, because the conversions below reinterpret this object
// as one.
struct D3DXCOLOR {
  FLOAT r = 0, g = 0, b = 0, a = 0;

  D3DXCOLOR() = default;
  // Not explicit, so a packed colour can be passed straight to a function taking a const
  // D3DXCOLOR&. Alpha is the top byte, as in the packing operator below.
  D3DXCOLOR(DWORD argb);
  explicit D3DXCOLOR(const FLOAT* p) : r(p[0]), g(p[1]), b(p[2]), a(p[3]) {}
  D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
  D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}

  // Packs to 0xAARRGGBB; each channel is clamped to 0..1 and rounded.
  operator DWORD() const;
  operator FLOAT*() { return &r; }
  operator const FLOAT*() const { return &r; }
  operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
  operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(&r); }
  // Returns a reference to this same storage, not a copy, so writing through it changes the
  // colour.
  operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
  operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }

  // Arithmetic does not clamp, so sums may leave 0..1: 0.75 + 0.5 is held as 1.25 and is cut to 1
  // only when packed to a DWORD. Intermediate results therefore keep their full range.
  D3DXCOLOR& operator+=(const D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
  D3DXCOLOR& operator-=(const D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
  D3DXCOLOR& operator*=(FLOAT f) { r *= f; g *= f; b *= f; a *= f; return *this; }
  // The reciprocal is called k here because r is the red channel; a local r would hide the field
  // and corrupt the result.
  D3DXCOLOR& operator/=(FLOAT f) { FLOAT k = 1.0f / f; r *= k; g *= k; b *= k; a *= k; return *this; }

  D3DXCOLOR operator+() const { return *this; }
  // Flips the sign of all four channels, alpha included. For an inverted picture colour use
  // D3DXColorNegative.
  D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }
  D3DXCOLOR operator+(const D3DXCOLOR& c) const { return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a); }
  D3DXCOLOR operator-(const D3DXCOLOR& c) const { return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a); }
  D3DXCOLOR operator*(FLOAT f) const { return D3DXCOLOR(r * f, g * f, b * f, a * f); }
  D3DXCOLOR operator/(FLOAT f) const { FLOAT k = 1.0f / f; return D3DXCOLOR(r * k, g * k, b * k, a * k); }
  friend D3DXCOLOR operator*(FLOAT f, const D3DXCOLOR& c) { return c * f; }

  // Compares the unclamped floats, so two unequal colours can still pack to the same DWORD.
  bool operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
  bool operator!=(const D3DXCOLOR& c) const { return !(*this == c); }
};

// These aliases point to mutable objects. Writing const LPD3DXVECTOR2 makes the pointer constant,
// not the vector, which is why the functions below spell out const D3DXVECTOR2*.
typedef D3DXVECTOR2* LPD3DXVECTOR2;
typedef D3DXVECTOR3* LPD3DXVECTOR3;
typedef D3DXVECTOR4* LPD3DXVECTOR4;
typedef D3DXMATRIX* LPD3DXMATRIX;
typedef D3DXQUATERNION* LPD3DXQUATERNION;
typedef D3DXPLANE* LPD3DXPLANE;
typedef D3DXCOLOR* LPD3DXCOLOR;

// Every function writes through its out pointer and returns it; the out
// pointer may be the same as an input.

// 2-vectors
FLOAT D3DXVec2Length(const D3DXVECTOR2* pV);
// Avoids the square root, so prefer it for comparing lengths; compare against the square of the
// limit.
FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* pV);
FLOAT D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
// z of the 3D cross product: positive when V2 lies counter-clockwise of V1.
FLOAT D3DXVec2CCW(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
// Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
// Repeated over a point set, this and the maximum build a bounding box.
D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s);
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, FLOAT s);
// A zero vector normalises to zero.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV);
// Treats the input as (x, y, 0, 1) and keeps all four components, leaving any division by w to the
// caller.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
// Also uses (x, y, 0, 1) but divides by the resulting w, so it suits projective matrices.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
// Uses (x, y, 0, 0), so the translation row has no effect.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);

// 3-vectors
FLOAT D3DXVec3Length(const D3DXVECTOR3* pV);
// The small products are inline: the mesh kernels call them in their inner loops.
inline FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* pV) { return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z; }
// Zero for perpendicular vectors and negative when the angle exceeds 90 degrees. It is the cosine
// of the angle only if both inputs have unit length.
inline FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}
// The whole result is built in a temporary before the assignment, so pOut may be pV1 or pV2;
// storing component by component would overwrite x while it is still needed. (1, 0, 0) with (0, 1,
// 0) gives (0, 0, 1), swapping the inputs flips the sign, and parallel inputs give zero.
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = D3DXVECTOR3(pV1->y * pV2->z - pV1->z * pV2->y, pV1->z * pV2->x - pV1->x * pV2->z,
                      pV1->x * pV2->y - pV1->y * pV2->x);
  // Returning pOut lets a call be nested as an argument of another.
  return pOut;
}
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s);
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s);
// A zero vector normalises to zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
// (x, y, z, 1) M, all four components kept.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 1) M divided by its w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 0) M: direction only, no translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);

// 4-vectors
FLOAT D3DXVec4Length(const D3DXVECTOR4* pV);
// w counts like any other component, here and in the dot product, so a point with w = 1 comes out
// 1 larger than its 3-vector counterpart.
FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* pV);
FLOAT D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s);
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, FLOAT s);
// Four-dimensional cross product of three vectors.
D3DXVECTOR4* D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                           const D3DXVECTOR4* pV3);
// Divides by the four-dimensional length, w included. This is not the perspective division, which
// divides by w alone.
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV);
// Uses the vector's own w instead of assuming 1, so w also scales how much of the translation row
// is added.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM);

// Matrices
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM);
// Zero means the matrix has no inverse; a negative value means that it mirrors, turning
// left-handed shapes into right-handed ones.
FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* pM);
// Returns NULL (and leaves pOut alone) when the matrix is singular.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// Yields the transpose of M1 M2 in one call, the form needed by shader constants that expect
// columns where this type stores rows.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
// Places x, y, z in _41, _42, _43 of an identity matrix, the row that a point's w of 1 picks up.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz);
// Rotations turn clockwise looking from the positive axis towards the
// origin: RotationX takes +y towards +z, RotationY +z towards +x,
// RotationZ +x towards +y.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT angle);
// Angles are in radians. A quarter turn takes (0, 0, 1) to (1, 0, 0).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT angle);
// The quaternion should have unit length, otherwise the matrix is not a pure rotation.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll);
// Builds the world-to-view matrix: with the eye at (0, 0, -5) looking at the origin, the origin
// lands at (0, 0, 5). The eye and target must differ and the up vector must not be parallel to the
// line between them, or no sideways axis can be derived.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
// Same preconditions, but the view looks along -z, so in that example the origin lands at z = -5.
// Pair it with a right-handed projection.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
// fovy is the full vertical angle in radians and aspect is width over height. The y scale is
// cot(fovy / 2) and the x scale is that divided by aspect: 90 degrees with aspect 2 gives 1 and
// 0.5. Depth maps zn to 0 and zf to 1, so the two must differ and zn must not be 0.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
// w and h are the size of the view volume at the near plane, so changing zn alone also changes the
// field of view.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// Takes the near-plane edges separately. With l = -w/2, r = w/2, b = -h/2, t = h/2 it matches
// D3DXMatrixPerspectiveLH.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf);
// Leaves w at 1, so size does not shrink with distance and depth is linear: a point midway between
// zn and zf gets depth 0.5.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf);
// Splits M into scale, rotation and translation (M = S R T); fails with
// D3DERR_INVALIDCALL when a scale is zero.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation, D3DXVECTOR3* pOutTranslation,
                            const D3DXMATRIX* pM);
// S Rc^-1 R Rc T; any of the pointers may be NULL (left out).
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT scaling, const D3DXVECTOR3* pRotationCenter,
                                           const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation);
// Mirror through a plane.
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane);

// Quaternions (x, y, z, w)
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut);
BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ);
FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ);
FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ);
FLOAT D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2);
// Negates x, y, z and keeps w. For a unit quaternion this is already the inverse.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// The conjugate divided by the squared length, so it also holds for quaternions that are not of
// unit length.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// The rotation Q1 followed by Q2.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                       const D3DXQUATERNION* pQ2);
// Stores the half angle: the unit axis times sin(angle / 2), with cos(angle / 2) in w. A quarter
// turn about z is about (0, 0, 0.7071, 0.7071).
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT angle);
// Expects a pure rotation. If the matrix also scales, split it with D3DXMatrixDecompose first.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM);
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll);
// Spherical interpolation along the shorter arc.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                    const D3DXQUATERNION* pQ2, FLOAT t);
// Has two outputs and returns nothing, unlike the functions that return their out pointer. The
// angle is 2 acos(w), in radians, which presumes a unit quaternion.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle);

// Planes
FLOAT D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV);
// Treats the point as having w = 1, so d is added. With a unit normal this is the signed distance:
// plane (0, 1, 0, -2) and point (5, 7, 1) give 5.
FLOAT D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV);
// Treats the vector as having w = 0, so d drops out; zero means the direction runs parallel to the
// plane.
FLOAT D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV);
D3DXPLANE* D3DXPlaneScale(D3DXPLANE* pOut, const D3DXPLANE* pP, FLOAT s);
// d follows from the point as -(normal . point): normal (0, 1, 0) through (3, 2, 0) gives (0, 1,
// 0, -2).
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal);
// The normal is unit((V2 - V1) x (V3 - V1)).
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                               const D3DXVECTOR3* pV3);
// Divides all four coefficients by the length of (a, b, c) only, so the plane stays in place: (0,
// 2, 0, -4) becomes (0, 1, 0, -2).
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP);
// Point where the line through V1 and V2 meets the plane; NULL when parallel.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                    const D3DXVECTOR3* pV2);
// Transforms by M, which must be the inverse transpose of the point transform.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM);

// Colours
D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s);
// Multiplies channel by channel, alpha included, so opaque white (1, 1, 1, 1) leaves the other
// colour unchanged.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
// 1 - r, 1 - g, 1 - b; alpha kept.
D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC);
// Blends all four channels as C1 + s (C2 - C1), so alpha fades along with the colour.
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s);

// Ray against triangle V0 V1 V2, both faces. On a hit in front of the ray
// origin returns TRUE with the barycentric U, V (hit = V0 + U (V1 - V0) +
// V (V2 - V0)) and the distance along the direction in units of its length.
BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                      FLOAT* pDist);
