/*
 * Computes a smooth pseudo-random value for a point in space by blending gradients from the eight
 * corners of its lattice cell. The constructor copies a fixed table into p, and the other methods
 * only read it, so equal points give equal values. Noise is the base; Marble sums four scales of
 * it into bands, and the remaining methods turn that one number into three components.
 */
#include "foundation/GradientNoise.h"

#include <cmath>

const int32_t GradientNoise::kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

namespace {

// Runs from 0 to 1 with zero slope and curvature at both ends, so neighbouring cells join without
// a visible seam; 0.5 stays 0.5.
double Fade(double t) { return ((6 * t - 15) * t + 10) * t * t * t; }

double Lerp(double t, double a, double b) { return a + t * (b - a); }

double Grad(int32_t hash, double x, double y, double z) {
  // The low four bits choose two of the coordinates and their signs, standing in for a dot product
  // with a gradient: hash 14 gives y - x.
  const int h = hash & 15;
  const double u = h < 8 ? x : y;
  const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
  return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The lattice cell (0..255) of a coordinate; far-out values wrap like any
// other (their fraction is 0 there anyway).
int Cell(double floored) {
  // Reduced before the cast, since a large double would not fit an int. fmod keeps the sign, so -1
  // becomes 255, while 260 becomes 4.
  const double wrapped = std::fmod(floored, 256.0);
  return static_cast<int>(wrapped < 0 ? wrapped + 256.0 : wrapped) & 255;
}

}  // namespace

GradientNoise::GradientNoise() { InitPermutation(); }

void GradientNoise::InitPermutation() {
  // The table is stored twice so that an index one past 255, such as X + 1, needs no wrapping.
  for (int i = 0; i < 256; ++i) p[i] = p[i + 256] = kPermutation[i];
}

double GradientNoise::Noise(double x, double y, double z) const {
  // Infinity minus its own floor would be NaN and spread through the blend.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int X = Cell(fx), Y = Cell(fy), Z = Cell(fz);
  x -= fx;
  y -= fy;
  z -= fz;
  const double u = Fade(x), v = Fade(y), w = Fade(z);
  // Hashes of the eight corners; a table left empty gives 0 everywhere.
  const int32_t A = (p[X] + Y) & 511, AA = (p[A] + Z) & 511, AB = (p[A + 1] + Z) & 511;
  const int32_t B = (p[X + 1] + Y) & 511, BA = (p[B] + Z) & 511, BB = (p[B + 1] + Z) & 511;
  // Blends along x, then y, then z, with each gradient taken from the offset to its own corner. At
  // whole coordinates the offset is zero and so is the result.
  return Lerp(w,
              Lerp(v, Lerp(u, Grad(p[AA], x, y, z), Grad(p[BA], x - 1, y, z)),
                   Lerp(u, Grad(p[AB], x, y - 1, z), Grad(p[BB], x - 1, y - 1, z))),
              Lerp(v, Lerp(u, Grad(p[(AA + 1) & 511], x, y, z - 1), Grad(p[(BA + 1) & 511], x - 1, y, z - 1)),
                   Lerp(u, Grad(p[(AB + 1) & 511], x, y - 1, z - 1), Grad(p[(BB + 1) & 511], x - 1, y - 1, z - 1))));
}

float GradientNoise::Noise01(const CVec3& point) const {
  // One cell spans 32 units, and the last step moves -1..1 to 0..1, so lattice points give 0.5.
  return static_cast<float>(Noise(point.x / 32.0, point.y / 32.0, point.z / 32.0) * 0.5 + 0.5);
}

float GradientNoise::Marble(const CVec3& point) const {
  auto octave = [&](float scale) {
    return static_cast<float>(Noise(point.x * scale, point.y * scale, point.z * scale) * 0.5 + 0.5);
  };
  // The weights add up to 1 and halve with each finer scale, the coarsest, 1/64, having the most.
  float sum = 0.26666668f * octave(0.03125f);
  sum += 0.53333336f * octave(0.015625f);
  sum += 0.13333334f * octave(0.0625f);
  sum += 0.06666667f * octave(0.125f);
  // An S-curve stretched to 0..5, of which only the fraction is kept, gives repeating bands with
  // sharp edges. A sum of 0.5 gives 2.5 and returns 0.5.
  const float d = 5.0f * (3.0f - 2.0f * sum) * sum * sum;
  return d - std::trunc(d);
}

CVec3 GradientNoise::MarbleStone(const CVec3& point) const {
  const float a = Marble(point), b = 1 - a;
  // Mixes from (0.25, 0.13, 0.1) at a = 0 to (1, 0.75, 0) at a = 1.
  return CVec3(b * 0.25f + a, b * 0.13f + a * 0.75f, b * 0.1f);
}

CVec3 GradientNoise::MarbleRust(const CVec3& point) const {
  const float a = Marble(point), b = 1 - a;
  return CVec3(a, 0.6f * b, 0.1f * b + 0.1f * a);
}

CVec3 GradientNoise::MarbleTwoTone(const CVec3& point) const {
  // Uses the end colours of MarbleRust with a hard switch instead of a mix; exactly 0.5 takes the
  // second.
  return Marble(point) > 0.5f ? CVec3(1, 0, 0.1f) : CVec3(0, 0.6f, 0.1f);
}

CVec3 GradientNoise::MarbleSigned(const CVec3& point) const {
  const float a = Marble(point);
  return CVec3(a, -a, 0);
}
