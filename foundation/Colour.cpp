/*
 * Converts colours between packed bytes and floats and does simple arithmetic on them. Scaling and
 * adding do not clamp, so components may pass 1 until ColourToArgb limits them.
 */
#include "foundation/Colour.h"

namespace {

float Unpack(DWORD argb, int shift) {
  return static_cast<float>(static_cast<double>((argb >> shift) & 0xff)) / 255.0f;
}

DWORD Pack(float v) {
  // 0.5 becomes 127.5 and is packed as 127; 1.5 is held at 255.
  const float s = v * 255.0f;
  if (!(s > 0.0f)) return 0;  // negative, zero or NaN
  if (s >= 255.0f) return 255;
  return static_cast<DWORD>(s);  // truncates towards zero
}

}  // namespace

CColour ColourFromArgb(DWORD argb) { return CColour(Unpack(argb, 24), Unpack(argb, 0), Unpack(argb, 8), Unpack(argb, 16)); }

DWORD ColourToArgb(const CColour& c) {
  return (Pack(c.c0) << 24) | (Pack(c.c3) << 16) | (Pack(c.c2) << 8) | Pack(c.c1);
}

CColour ColourRotate(const CColour& c) { return CColour(c.c1, c.c2, c.c3, c.c0); }

CColour ScaleColour(const CColour& c, float s) { return CColour(c.c0 * s, c.c1 * s, c.c2 * s, c.c3 * s); }

CColour AddColour(const CColour& a, const CColour& b) {
  return CColour(a.c0 + b.c0, a.c1 + b.c1, a.c2 + b.c2, a.c3 + b.c3);
}
