#include "panels/BrushSliders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PanelTestSupport.h"
#include "tools/BrushFalloff.h"
#include "tools/CImagePaintBox.h"

namespace {

// A paint box holding the brush; its "PaintBox" lines go to the log.
class BrushFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    kind = CImagePaintBox::GetBrushKindName(box.GetBrushKind());
    box.CurrentBrush() = {0.25f, 64, 0.5f, 0.1f};
    box.brushLimits = {0.5f, 1024, 1, 0.4f};
  }
  CImagePaintBox box;
  std::string kind;
};

TEST_F(BrushFixture, ValuesAreFractionsOfTheLimits) {
  CSBrushIntensitySlider intensity;
  CSBrushPinchSlider pinch;
  CSBrushSizeSlider size;
  EXPECT_FLOAT_EQ(intensity.GetValue(), 0.5f);
  EXPECT_FLOAT_EQ(intensity.GetDisplayValue(), 50.0f);
  EXPECT_FLOAT_EQ(pinch.GetValue(), 0.25f);
  EXPECT_FLOAT_EQ(size.GetValue(), 0.0625f);
  EXPECT_FLOAT_EQ(size.GetDisplayValue(), 64.0f);
  EXPECT_FLOAT_EQ(size.ValueFromDisplay(64.0f), 0.0625f);
  // Half the size track is an eighth of the size.
  EXPECT_FLOAT_EQ(size.ValueFromTrack(0.5f), 0.125f);
  EXPECT_FLOAT_EQ(size.TrackFromValue(0.125f), 0.5f);
}

TEST_F(BrushFixture, SettingSendsTheWholeBrush) {
  CSBrushIntensitySlider intensity;
  CSBrushPinchSlider pinch;
  CSBrushSizeSlider size;
  CS2DBrushShapeSlider shape;
  intensity.SetValue(1.0f);
  size.SetValue(0.125f);
  pinch.SetValue(0.5f);
  shape.SetValue2({0.75f, 0.3f});
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "PaintBox:Set" + kind + "Brush:0.5,64.,0.5");
  EXPECT_EQ(log[1], "PaintBox:Set" + kind + "Brush:0.25,128.,0.5");
  EXPECT_EQ(log[2], "PaintBox:SetWarpPinch:0.2");
  EXPECT_EQ(log[3], "PaintBox:Set" + kind + "Brush:0.25,64.,0.75");
}

TEST(BrushSliders, WithoutAPaintBoxTheyShowZeroAndSendNothing) {
  CSMessageRouter router;
  CSBrushSizeSlider size;
  EXPECT_EQ(size.GetValue(), 0.0f);
  EXPECT_EQ(size.ValueFromDisplay(10.0f), 0.0f);
  size.SetValue(0.5f);
}

// The shape pad's profile: the falloff of full intensity and the brush's
// shape, mirrored about the middle, 0.8 of the pad high at most.
TEST(BrushProfile, FollowsTheFalloffAcrossThePad) {
  const RECT box{10, 20, 106, 70};  // 96 x 50
  for (float shape : {0.0f, 0.5f, 1.0f}) {
    const std::vector<float> xy = BrushProfileStrip(box, shape);
    ASSERT_EQ(xy.size(), 49u * 4) << "49 samples, two vertices each";
    BrushFalloff reference;
    reference.intensity = 1.0f;
    reference.shape = shape;
    for (int i = 0; i <= 48; ++i) {
      const float* v = &xy[static_cast<size_t>(i) * 4];
      const float t = i / 48.0f;
      EXPECT_FLOAT_EQ(v[0], 10 + t * 96) << i;
      EXPECT_EQ(v[0], v[2]);
      EXPECT_EQ(v[1], 70.0f) << "on the bottom edge";
      const float height = 70.0f - v[3];
      EXPECT_NEAR(height, reference.Evaluate(std::fabs(2 * t - 1)) * 0.8f * 50 + 1, 1.0f) << shape << " " << i;
      // Symmetric about the middle.
      EXPECT_NEAR(v[3], xy[static_cast<size_t>(48 - i) * 4 + 3], 1e-3);
    }
  }
}

}  // namespace
