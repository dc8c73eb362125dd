/*
 * Checks the conversion between packed 32-bit colours and CColour's four floats, and the
 * arithmetic done on the floats. Unpacking divides each byte by 255; packing clamps to the range 0
 * to 1, scales by 255 and drops the fraction. The blending test chains unpacking, scaling, adding
 * and packing.
 */
#include "foundation/Colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

TEST(Colour, UnpacksAlphaBlueGreenRed) {
  const CColour c = ColourFromArgb(0x11223344u);
  EXPECT_FLOAT_EQ(c.c0, 0x11 / 255.0f);
  EXPECT_FLOAT_EQ(c.c1, 0x44 / 255.0f);
  EXPECT_FLOAT_EQ(c.c2, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(c.c3, 0x22 / 255.0f);
  // Rotation moves each component down one place and c0 to the end, turning alpha, blue, green,
  // red into blue, green, red, alpha.
  const CColour r = ColourRotate(c);
  EXPECT_FLOAT_EQ(r.c0, 0x44 / 255.0f);
  EXPECT_FLOAT_EQ(r.c1, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(r.c2, 0x22 / 255.0f);
  EXPECT_FLOAT_EQ(r.c3, 0x11 / 255.0f);
}

// Because packing truncates, a product just under a whole number would come back one too low, so
// all 256 bytes are tried in each channel.
TEST(Colour, PackingUndoesUnpackingForEveryByteInEveryChannel) {
  for (int shift = 0; shift < 32; shift += 8)
    for (DWORD b = 0; b < 256; ++b) {
      const DWORD v = b << shift;
      ASSERT_EQ(ColourToArgb(ColourFromArgb(v)), v) << std::hex << v;
    }
  for (DWORD v : {0xFF80FFFFu, 0x000000FFu, 0xFFFFFFFFu, 0x7F010280u})
    EXPECT_EQ(ColourToArgb(ColourFromArgb(v)), v) << std::hex << v;
}

TEST(Colour, PackingTruncatesAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    CColour c;
    DWORD packed;
  } cases[] = {
      {{1.5f, -0.2f, 0.999f, 0.5f}, 0xFF7FFE00u},  // alpha 255, red 127, green 254, blue 0
      {{0.0f, 1.0f, 0.0f, 0.0f}, 0x000000FFu},
      {{1e30f, -1e30f, 0.0039f, 0.0040f}, 0xFF010000u},
      {{nan, nan, nan, nan}, 0x00000000u},
  };
  for (const auto& c : cases) EXPECT_EQ(ColourToArgb(c.c), c.packed) << std::hex << c.packed;
}

TEST(Colour, BlendEndsGiveBackThePackedColours) {
  const DWORD pairs[][2] = {{0xFF000000u, 0x00FFFFFFu}, {0x12345678u, 0x9ABCDEF0u}, {0x80808080u, 0x7F7F7F7Fu}};
  for (const auto& p : pairs) {
    const CColour a = ColourFromArgb(p[0]), b = ColourFromArgb(p[1]);
    for (float f : {0.0f, 1.0f}) {
      const DWORD mixed = ColourToArgb(AddColour(ScaleColour(a, 1 - f), ScaleColour(b, f)));
      EXPECT_EQ(mixed, f == 0.0f ? p[0] : p[1]);
    }
    // Halfway lies between the two in every channel.
    const DWORD mid = ColourToArgb(AddColour(ScaleColour(a, 0.5f), ScaleColour(b, 0.5f)));
    // Truncation may reach the lower end but not pass it: 0x80 and 0x7F average 127.5, which packs
    // to 0x7F.
    for (int shift = 0; shift < 32; shift += 8) {
      const int x = (p[0] >> shift) & 0xff, y = (p[1] >> shift) & 0xff, m = (mid >> shift) & 0xff;
      EXPECT_GE(m, std::min(x, y));
      EXPECT_LE(m, std::max(x, y));
    }
  }
}

TEST(Colour, ConstructionScaleAndClear) {
  CColour c;
  EXPECT_EQ(c.c0 + c.c1 + c.c2 + c.c3, 0.0f);
  c = CColour(0.5f, 1, 2, 4);
  // Scale changes the object in place and does not clamp, so 4 becomes 8.
  c.Scale(2);
  EXPECT_EQ(c.c3, 8.0f);
  EXPECT_EQ(c.c0, 1.0f);
  c.Clear();
  EXPECT_EQ(c.c3, 0.0f);
}

}  // namespace
