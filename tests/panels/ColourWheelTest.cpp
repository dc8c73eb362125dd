/*
 * Drags the left button across a colour wheel and checks the colour it sends, then does the same
 * for single-channel sliders set directly. Every fixture test starts from a blue paint colour and
 * a 200 by 200 wheel centred on (100, 100). What the controls send arrives as text lines in the
 * inherited log, and LastColour turns the newest line back into bytes. ColourToHsl is checked
 * alone, without the fixture.
 */
#include "panels/CircleColourSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "PanelTestSupport.h"
#include "tools/CImagePaintBox.h"

namespace {

class WheelFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    box.colourType = 4;  // the paint colour, blue
    const float blue[4] = {0, 0, 1, 1};
    std::copy(blue, blue + 4, box.paintColour);
    wheel.rect = {0, 0, 200, 200};
  }
  CImagePaintBox box;
  // The last colour sent, as red, green and blue bytes (red is the low byte).
  std::array<int, 3> LastColour() {
    const std::string prefix = "PaintBox:SetActiveColour:";
    EXPECT_EQ(log.back().rfind(prefix, 0), 0u) << log.back();
    const uint32_t n = static_cast<uint32_t>(std::stoul(log.back().substr(prefix.size())));
    EXPECT_EQ(n >> 24, 0xFFu);
    return {static_cast<int>(n & 255), static_cast<int>((n >> 8) & 255), static_cast<int>((n >> 16) & 255)};
  }
  // The margin of 12 per channel leaves room for the whole-pixel rounding in At.
  static void Near(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 12) << "channel " << i;
  }
  // Angle 0 points along positive y and grows towards positive x, so At(1.0f, 85) is (172, 146).
  POINT At(float angle, float distance) {
    return {static_cast<LONG>(std::lround(100 + distance * std::sin(angle))),
            static_cast<LONG>(std::lround(100 + distance * std::cos(angle)))};
  }
  CircleColourSlider wheel;
  // Here blue sits in the low byte, the reverse of the SetActiveColour lines that LastColour
  // decodes, so the two numbers can't be compared directly.
  const std::string scratch = "PaintBox:SetScratchColour:" + std::to_string(0xFF0000FFu);
};

// Grey and white have no hue of their own; both must give hue 0 and saturation 0.
TEST(ColourToHsl, KnownColours) {
  const struct {
    float r, g, b, h, s, l;
  } cases[] = {{1, 0, 0, 0, 1, 0.5f}, {0, 0, 1, 2 / 3.0f, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
               {1, 1, 1, 0, 0, 1}, {0, 1, 0, 1 / 3.0f, 1, 0.5f}, {1, 0, 1, 5 / 6.0f, 1, 0.5f}};
  for (const auto& c : cases) {
    const SHsl hsl = ColourToHsl(c.r, c.g, c.b);
    EXPECT_NEAR(hsl.h, c.h, 1e-5) << c.r << c.g << c.b;
    EXPECT_NEAR(hsl.s, c.s, 1e-5);
    EXPECT_NEAR(hsl.l, c.l, 1e-5);
  }
}

TEST_F(WheelFixture, TheRingSetsTheHue) {
  paneltest::LeftDrag(wheel, {At(CircleColourSlider::kRingStart, 90)});
  // Red, packed with red in the lowest byte.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], scratch);
  Near(LastColour(), {255, 0, 0});
  EXPECT_NEAR(RememberedHueSaturation().h, 0.0f, 0.01f);
}

// The triangle's corners lie a third of a turn apart, and distance 75 falls just inside them.
TEST_F(WheelFixture, TheTriangleSetsLightnessAndSaturation) {
  // Just inside the white corner.
  paneltest::LeftDrag(wheel, {At(CircleColourSlider::kTriangleStart + 4 * 3.14159265f / 3, 75)});
  ASSERT_GE(log.size(), 2u);
  Near(LastColour(), {255, 255, 255});
  log.clear();
  // The hue corner: the pure hue of the colour the drag started from.
  paneltest::LeftDrag(wheel, {At(CircleColourSlider::kTriangleStart + 2 * 3.14159265f / 3, 75)});
  Near(LastColour(), {0, 0, 255});
}

TEST_F(WheelFixture, APressElsewhereOnlyTakesTheScratchColour) {
  // The points lie about 139 and 107 from the centre, both beyond the ring, which already misses
  // at 101.
  paneltest::LeftDrag(wheel, {{2, 2}, {150, 5}});
  EXPECT_EQ(log, (std::vector<std::string>{scratch}));
  EXPECT_EQ(wheel.PartAt({100, 100}), CircleColourSlider::kTriangle);
  EXPECT_EQ(wheel.PartAt(At(1.0f, 85)), CircleColourSlider::kRing);
  EXPECT_EQ(wheel.PartAt(At(1.0f, 101)), CircleColourSlider::kNone);
}

TEST_F(WheelFixture, ChildrenSitInTheCorners) {
  wheel.Layout({150, 180});
  EXPECT_EQ(wheel.children[0]->rect.left, 0);
  EXPECT_EQ(wheel.children[0]->rect.top, 0);
  EXPECT_EQ(wheel.children[1]->rect.bottom, 180);
  EXPECT_EQ(wheel.children[1]->rect.left, 0);
}

}  // namespace

namespace {
TEST_F(WheelFixture, ChannelSlidersSendTheWholeColour) {
  CSColourSlider red(0), hue(4), alpha(3);
  EXPECT_NEAR(red.GetValue(), 0.0f, 1e-6);
  EXPECT_NEAR(hue.GetValue(), 2 / 3.0f, 1e-5);
  red.scratch = hue.scratch = alpha.scratch = 0xFF0000FFu;
  // The alpha step below ends in blue again, so each SetValue starts from the original colour and
  // not from the one last sent.
  red.SetValue(0.5f);
  Near(LastColour(), {127, 0, 255});
  hue.SetValue(0.0f);
  Near(LastColour(), {255, 0, 0});
  alpha.SetValue(0.0f);
  // LastColour can't read this line, because it expects an alpha byte of 255.
  const uint32_t n = static_cast<uint32_t>(std::stoul(log.back().substr(log.back().rfind(':') + 1)));
  EXPECT_EQ(n, 0x00FF0000u);  // blue kept, alpha 0
}
}  // namespace
