/*
 * Converts hue, saturation and lightness by way of two bounds: HslToColour finds a low and a high
 * value, Channel reads between them at three angles 120 degrees apart, and ToStep rounds the
 * results.
 */
#include "gui/HslColour.h"

#include <algorithm>

namespace {

float Channel(float m1, float m2, float a) {
  if (a < 0) a += 360;
  else if (a > 360) a -= 360;
  if (a < 60) return m1 + (m2 - m1) * a / 60;
  if (a < 180) return m2;
  if (a < 240) return m1 + (m2 - m1) * (240 - a) / 60;
  return m1;
}

float ToStep(float v) {
  if (!(v == v)) return 0;  // a typed "nan" must not reach the integer conversion
  return static_cast<float>(static_cast<int>(v * 255 + 0.5f)) / 255;
}

}  // namespace

SRgbFraction HslToColour(float h, float s, float l) {
  const float H = std::clamp(h * 239, 0.0f, 239.0f);
  const float S = std::clamp(s * 240, 0.0f, 240.0f) / 240;
  const float L = std::clamp(l * 240, 0.0f, 240.0f) / 240;
  SRgbFraction c;
  if (S <= 0.000000001f) {
    c.r = c.g = c.b = L;
  } else {
    // Full hue is 239, giving 358.5 degrees, so an h of 1 stops just short of red instead of
    // wrapping onto it.
    const float degrees = H * 360 / 240;
    const float m2 = L * 240 <= 120 ? L * (1 + S) : L + S - L * S;
    const float m1 = 2 * L - m2;
    c.r = Channel(m1, m2, degrees + 120);
    c.g = Channel(m1, m2, degrees);
    c.b = Channel(m1, m2, degrees - 120);
  }
  c.r = ToStep(c.r);
  c.g = ToStep(c.g);
  c.b = ToStep(c.b);
  return c;
}
