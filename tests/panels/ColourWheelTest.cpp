#include "panels/CircleColourSlider.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "PanelTestSupport.h"
#include "tools/CImagePaintBox.h"

namespace {

// The real paint box answers "PaintBox" lines; the fixture logs them first.
class PaintBoxLog : public CSMessageListener {
 public:
  PaintBoxLog(CImagePaintBox& box, std::vector<std::string>& log) : m_box(box), m_log(log) {}
  int OnMessage(const std::string& command, const std::string& argument) override {
    m_log.push_back("PaintBox:" + command + ":" + argument);
    return m_box.OnMessage(command, argument);
  }
  std::string GetName() override { return "PaintBox"; }

 private:
  CImagePaintBox& m_box;
  std::vector<std::string>& m_log;
};

class WheelFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    for (auto& l : listeners)
      if (l->GetName() == "PaintBox") router.RemoveListener(l.get());
    router.AddListener("PaintBox", &forward);
    box.colourType = 4;  // the paint colour: blue
    const float blue[4] = {0, 0, 1, 1};
    std::copy(blue, blue + 4, box.paintColour);
    // What the colour panel last remembered: blue's hue.
    ColourSliderHue() = 160.5f / 239;
    ColourSliderSaturation() = 1;
    wheel.rect = {0, 0, 200, 200};
  }
  // The last colour sent, as red, green and blue bytes (red is the low byte).
  std::array<int, 3> LastColour() {
    const std::string prefix = "PaintBox:SetActiveColour:";
    EXPECT_EQ(log.back().rfind(prefix, 0), 0u) << log.back();
    const uint32_t n = static_cast<uint32_t>(std::stoul(log.back().substr(prefix.size())));
    EXPECT_EQ(n >> 24, 0xFFu);
    return {static_cast<int>(n & 255), static_cast<int>((n >> 8) & 255), static_cast<int>((n >> 16) & 255)};
  }
  static void Near(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 12) << "channel " << i;
  }
  POINT At(float angle, float distance) {
    return {static_cast<LONG>(std::lround(100 + distance * std::sin(angle))),
            static_cast<LONG>(std::lround(100 + distance * std::cos(angle)))};
  }
  CImagePaintBox box;
  PaintBoxLog forward{box, log};
  CircleColourSlider wheel;
  const std::string scratch = "PaintBox:SetScratchColour:" + std::to_string(0xFF0000FFu);
};

TEST(HslOfColour, KnownColoursOnThePaintBoxScale) {
  const struct {
    DWORD argb;
    float h, s, l;
  } cases[] = {{0xFFFF0000, 0.5f / 239, 1, 0.5f},  {0xFF0000FF, 160.5f / 239, 1, 0.5f},
               {0xFF808080, 160.0f / 239, 0, 0.5f}, {0xFFFFFFFF, 160.0f / 239, 0, 1},
               {0xFF00FF00, 80.5f / 239, 1, 0.5f}};
  for (const auto& c : cases) {
    const SHsl hsl = HslOfColour(c.argb);
    EXPECT_NEAR(hsl.h, c.h, 1e-5) << std::hex << c.argb;
    EXPECT_NEAR(hsl.s, c.s, 1e-5);
    EXPECT_NEAR(hsl.l, c.l, 0.005);
  }
}

TEST_F(WheelFixture, TheRingSetsTheHue) {
  paneltest::LeftDrag(wheel, {At(CircleColourSlider::kRingStart, 90)});
  // Red, packed with red in the lowest byte.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], scratch);
  Near(LastColour(), {255, 0, 0});
  EXPECT_NEAR(ColourSliderHue(), 0.0f, 0.01f);
  // The paint box took it.
  const DWORD painted = box.GetColourOfType(4);
  EXPECT_NEAR((painted >> 16) & 255, 255, 12) << std::hex << painted;
  EXPECT_NEAR(painted & 255, 0, 12) << std::hex << painted;
}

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
  EXPECT_NEAR(hue.GetValue(), 160.5f / 239, 1e-5);
  // Each drag starts the scratch colour from what the slider shows.
  red.rect = {0, 0, 100, 16};
  paneltest::LeftDrag(red, {{0, 5}});
  EXPECT_EQ(log.front(), scratch);
  red.SetValue(0.5f);
  Near(LastColour(), {127, 0, 255});
  hue.SetValue(0.0f);
  Near(LastColour(), {255, 0, 0});
  alpha.SetValue(0.0f);
  const uint32_t n = static_cast<uint32_t>(std::stoul(log.back().substr(log.back().rfind(':') + 1)));
  EXPECT_EQ(n, 0x00FF0000u);  // blue kept, alpha 0
}
}  // namespace
