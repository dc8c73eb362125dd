/*
 * Turns an intensity and shape pair into a radial brush profile and samples it into one shared set
 * of tables. Set stores the pair and calls Rebuild, which refills the tables only when the pair
 * has changed. Readers see whatever pair was set last, so a caller must set its own pair before it
 * reads.
 */
#include "tools/BrushFalloff.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A table entry in 1/4096; a value a script made nonsense of weighs nothing.
int32_t Fixed(float v) {
  // NaN and infinity fail the first test; the 1e9 limit keeps the cast to int32_t in range.
  const float scaled = v * 4096.0f;
  if (!std::isfinite(scaled) || std::fabs(scaled) > 1e9f) return 0;
  return static_cast<int32_t>(scaled);
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The tables of a pair, and the pair they hold.
void Fill(SBrushFalloffTables& t, const BrushFalloff& f) {
  t.cachedIntensity = f.intensity;
  t.cachedShape = f.shape;
  for (int i = 0; i <= 64; ++i) {
    const float x = static_cast<float>(i) * 0.015625f;
    const float v = f.Evaluate(x);
    t.falloffTable[i] = Finite(v);
    t.falloffBySquare[i] = Fixed(f.Evaluate(std::sqrt(x)));
    t.falloffFixed[i] = Fixed(v);
  }
}

}  // namespace

SBrushFalloffTables& GetBrushFalloffTables() {
  // Until a brush asks for its own pair, readers see full intensity and the
  // middle shape (a raised cosine).
  static SBrushFalloffTables tables = [] {
    SBrushFalloffTables t{};
    BrushFalloff start;
    start.intensity = 1.0f;
    start.shape = 0.5f;
    Fill(t, start);
    return t;
  }();
  return tables;
}

// Mixes a soft power curve with a cosine bell; g shifts the weight to the bell, fully so from
// shape 0.5 up. Shapes above 0.9 raise `outer` from 1 towards 6, which widens the strong middle.
// With intensity 1 and shape 0.5 the result is (cos(pi x) + 1) / 2: 1 at the centre, 0.5 halfway,
// 0 at the rim.
float BrushFalloff::Evaluate(float x) const {
  const float a = intensity, b = shape;
  float e = 2.0f * b;
  if (e > 1.0f) e = e * e * e;
  const float g = std::min(1.0f, e);
  const float h = std::clamp((b - 0.9f) * 10.0f, 0.0f, 1.0f);
  const float ax = std::fabs(x);
  const float p = static_cast<float>(std::pow(static_cast<double>(ax), static_cast<double>(e + 0.25f)));
  const float soft = (1.0f - p) * (1.0f - p) * a * (1.0f - g);
  const float pe = static_cast<float>(std::pow(static_cast<double>(ax), static_cast<double>(e)));
  const float c = static_cast<float>(std::cos(static_cast<double>(3.1415927f * pe)));
  const float bell = (c + 1.0f) * 0.5f * a * g;
  const float outer = 5.0f * h * h + 1.0f;
  return 1.0f - static_cast<float>(std::pow(static_cast<double>(1.0f - (soft + bell)), static_cast<double>(outer)));
}

void BrushFalloff::Rebuild() const {
  SBrushFalloffTables& t = GetBrushFalloffTables();
  if (intensity == t.cachedIntensity && shape == t.cachedShape) return;
  ++t.rebuilds;
  Fill(t, *this);
}

void BrushFalloff::Set(float a, float b) {
  intensity = a;
  shape = b;
  Rebuild();
}

void SetBrushFalloff(float a, float b) {
  static BrushFalloff shared;
  shared.Set(a, b);
}

float Falloff(float t) {
  const SBrushFalloffTables& tables = GetBrushFalloffTables();
  const float x = std::fabs(t) * 64.0f;
  // Negated so that NaN reads the rim too; past this test k is at most 63 and k + 1 stays inside
  // the table.
  if (!(x < 64.0f)) return tables.falloffTable[64];
  const int k = static_cast<int>(x);
  const float f = x - static_cast<float>(k);
  return tables.falloffTable[k] * (1.0f - f) + tables.falloffTable[k + 1] * f;
}

float FalloffEntry(int k) { return GetBrushFalloffTables().falloffTable[std::clamp(k, 0, 64)]; }
