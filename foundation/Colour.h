// Four-float colour and its packed 32-bit form. Unpacked from 0xAARRGGBB the
// components are c0 = alpha, c1 = blue, c2 = green, c3 = red.
#pragma once
#include "platform/win32/win32.h"

class CColour {
 public:
  float c0 = 0, c1 = 0, c2 = 0, c3 = 0;

  CColour() = default;
  CColour(float a, float b, float c, float d) : c0(a), c1(b), c2(c), c3(d) {}

  void Clear() { c0 = c1 = c2 = c3 = 0.0f; }
  void Scale(float s) { c0 *= s; c1 *= s; c2 *= s; c3 *= s; }
};

// Packed 0xAARRGGBB to (alpha, blue, green, red), each byte / 255.
CColour ColourFromArgb(DWORD argb);
// Inverse of ColourFromArgb: each component * 255, truncated, clamped to 0..255.
DWORD ColourToArgb(const CColour& c);
// (c1, c2, c3, c0): blue, green, red, alpha, the byte order of a packed colour.
CColour ColourRotate(const CColour& c);
CColour ScaleColour(const CColour& c, float s);
CColour AddColour(const CColour& a, const CColour& b);
