#include <gtest/gtest.h>

#include <cmath>

#include "gui/HslColour.h"

namespace {

TEST(HslColour, PrimariesGreysAndTheDialogScale) {
  struct Case {
    float h, s, l;
    int r, g, b;  // in 255ths
  } cases[] = {
      {0, 1, 0.5f, 255, 0, 0},      // red
      {0, 0, 0.5f, 128, 128, 128},  // grey: lightness alone
      {0.3f, 0, 1, 255, 255, 255},
      {0, 1, 0, 0, 0, 0},
      // Hue 1/3 is 79.67 of 240 steps: 119.5 degrees, just short of green,
      // so red keeps (240 - 239.5) / 60 of the way.
      {1.0f / 3, 1, 0.5f, 2, 255, 0},
      // Above half lightness m2 = L + S - L S.
      {0, 1, 0.75f, 255, 128, 128},
      // Out-of-range fractions are clamped.
      {-1, 2, 0.5f, 255, 0, 0},
  };
  for (const Case& c : cases) {
    const SRgbFraction rgb = HslToColour(c.h, c.s, c.l);
    EXPECT_FLOAT_EQ(rgb.r, c.r / 255.0f) << c.h << " " << c.s << " " << c.l;
    EXPECT_FLOAT_EQ(rgb.g, c.g / 255.0f) << c.h << " " << c.s << " " << c.l;
    EXPECT_FLOAT_EQ(rgb.b, c.b / 255.0f) << c.h << " " << c.s << " " << c.l;
  }
}

TEST(HslColour, NotANumberGivesBlackChannelsNotGarbage) {
  const SRgbFraction rgb = HslToColour(0.5f, NAN, 0.5f);
  EXPECT_FALSE(std::isnan(rgb.r));
  EXPECT_FALSE(std::isnan(rgb.g));
  EXPECT_FALSE(std::isnan(rgb.b));
}

}  // namespace
