// Three-dimensional gradient noise (Perlin's improved noise, in double
// precision) and a banded marble-like sum of four octaves, for procedural
// colouring of solids.
#pragma once
#include <cstdint>

#include "foundation/Vec.h"

class GradientNoise {
 public:
  // The reference permutation of improved noise.
  static const int32_t kPermutation[256];

  // Fills the working table, so that a new object is ready to use.
  GradientNoise();

  // Fills the working table from the permutation (both halves).
  void InitPermutation();

  // Roughly -1..1; 0 at every lattice point; period 256 on each axis.
  double Noise(double x, double y, double z) const;
  // Noise at the point / 32, mapped to 0..1.
  float Noise01(const CVec3& point) const;
  // Four octaves summed to 0..1, smoothstepped, times five, fractional part:
  // five bands across the range, a value in 0..1.
  float Marble(const CVec3& point) const;

  // Colours (r, g, b) from a = Marble(point) and b = 1 - a.
  CVec3 MarbleStone(const CVec3& point) const;      // (b 0.25 + a, b 0.13 + a 0.75, b 0.1)
  CVec3 MarbleRust(const CVec3& point) const;       // (a, 0.6 b, 0.1 b + 0.1 a)
  CVec3 MarbleTwoTone(const CVec3& point) const;    // (1, 0, 0.1) when a > 0.5, else (0, 0.6, 0.1)
  CVec3 MarbleSigned(const CVec3& point) const;     // (a, -a, 0)

  int32_t p[512] = {};
};
