// The one radial profile every brush weighs its effect by: paint and smooth
// dabs, the sculpt, warp and widget brushes and the brush-shape pad. It is
// sampled into three program-wide tables of 65 entries (distance 0 at the
// centre, entry 64 at the rim), rebuilt only when a caller asks for another
// (intensity, shape) pair than the last one.
#pragma once
#include <cstdint>

struct BrushFalloff {
  float intensity = 0.0f;
  float shape = 0.0f;

  // Stores the pair and rebuilds the shared tables when it differs from the
  // pair they were last built for.
  void Set(float a, float b);
  // The profile of this pair at distance x (in brush radii).
  float Evaluate(float x) const;
  void Rebuild() const;
};

struct SBrushFalloffTables {
  // The pair the tables hold (full intensity and shape 0.5 at start).
  float cachedIntensity;
  float cachedShape;
  float falloffTable[65];      // f(i / 64)
  int32_t falloffBySquare[65];  // f(sqrt(i / 64)) in 1/4096
  int32_t falloffFixed[65];     // f(i / 64) in 1/4096
  int32_t rebuilds;             // how many times the tables were built
};
SBrushFalloffTables& GetBrushFalloffTables();

// Each call site keeps its own pair; all share the tables.
void SetBrushFalloff(float a, float b);
// The float table read at distance t (radii), neighbours mixed linearly;
// t at or beyond 1 reads the rim entry.
float Falloff(float t);
// The float table's entry k (0..64); other k read the nearest end.
float FalloffEntry(int k);
