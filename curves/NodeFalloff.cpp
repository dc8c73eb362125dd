/*
 * Set turns the width into one reciprocal for each side of the centre, and Weight scales a point's
 * distance by the one for its side.
 */
#include "curves/NodeFalloff.h"

#include <algorithm>
#include <cmath>

int NodeFalloff::s_centre = 0;
float NodeFalloff::s_recipBefore = 1.0f;
float NodeFalloff::s_recipAfter = 1.0f;

void NodeFalloff::Set(int count, int centre, const CVec3& settings) {
  s_centre = centre;
  s_recipBefore = 1.0f;
  s_recipAfter = 1.0f;
  // The width comes from brush settings a script can set: keep the float
  // within int range before it is truncated.
  float scaled = static_cast<float>(count) * settings.x;
  if (!std::isfinite(scaled)) scaled = 0.0f;
  scaled = std::min(1e9f, std::max(-1e9f, scaled));
  // With count 10, centre 2 and settings.x 0.5 the width is 6: before is cut to 2, after stays 6,
  // and point 5 weighs 1 - 3/6 = 0.5.
  const int width = static_cast<int>(scaled) + 1;
  const int before = std::min(centre, width);
  int after = width;
  if (width >= count - centre) after = count - centre - 1;
  if (before > 0) s_recipBefore = 1.0f / static_cast<float>(before);
  if (after > 0) s_recipAfter = 1.0f / static_cast<float>(after);
}

float NodeFalloff::Weight(int index) {
  const int d = index - s_centre;
  float x = 0.0f;
  if (d > 0) x = static_cast<float>(d) * s_recipAfter;
  else if (d < 0) x = static_cast<float>(-d) * s_recipBefore;
  return 1.0f - std::min(1.0f, x);
}
