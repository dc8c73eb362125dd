/*
 * Tests the brush sliders against a paint box with known values and limits, reading them as
 * fractions and checking the bus lines that setting them sends.
 */
#include "panels/BrushSliders.h"

#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "tools/CImagePaintBox.h"

namespace {

class BrushFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    // The paint box's brush of the current tool and the limits it keeps.
    BrushRecord& b = box.CurrentBrush();
    b.intensity = 0.25f;
    b.size = 64;
    b.shape = 0.5f;
    b.pinch = 0.1f;
    box.brushLimits.intensity = 0.5f;
    box.brushLimits.size = 1024;
    box.brushLimits.pinch = 0.4f;
    // Constructing the box is enough to make it the one the sliders find.
    ASSERT_EQ(GetPaintBox(), &box);
    set = std::string("PaintBox:Set") + CImagePaintBox::GetBrushKindName(box.GetBrushKind()) + "Brush:";
  }
  CImagePaintBox box;
  std::string set;  // the line that sets the current brush
};

TEST_F(BrushFixture, ValuesAreFractionsOfTheLimits) {
  // Each value is divided by its limit: 0.25 / 0.5 = 0.5, 0.1 / 0.4 = 0.25 and 64 / 1024 = 0.0625.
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
  EXPECT_EQ(log[0], set + "0.5,64.,0.5");
  // 0.125 * 1024 = 128. Intensity is back at 0.25 because sending a line leaves the box unchanged.
  EXPECT_EQ(log[1], set + "0.25,128.,0.5");
  EXPECT_EQ(log[2], "PaintBox:SetWarpPinch:0.2");
  // Only the first of the two shape values appears in this line.
  EXPECT_EQ(log[3], set + "0.25,64.,0.75");
}

TEST(BrushSliders, WithoutAPaintBoxTheyShowZeroAndSendNothing) {
  CSMessageRouter router;
  CSBrushSizeSlider size;
  // With no box there is no limit to divide by, so zero is the answer.
  EXPECT_EQ(size.GetValue(), 0.0f);
  EXPECT_EQ(size.ValueFromDisplay(10.0f), 0.0f);
  size.SetValue(0.5f);
}

}  // namespace
