// The brush panel's sliders over the paint box's current brush: intensity,
// warp pinch, size (cube track) and the falloff shape.
#pragma once
#include <vector>

#include "gui/CSSliderControl.h"

class CSBrushIntensitySlider : public CSSliderControl {
 public:
  float GetValue() override;
  // "!PaintBox:Set" kind "Brush:" and (limit intensity x v, size, shape).
  void SetValue(float v) override;
  float GetDisplayValue() override;
  float ValueFromDisplay(float number) override { return number / 100.0f; }
  bool ShowsWholeNumbers() override { return true; }
};

class CSBrushPinchSlider : public CSBrushIntensitySlider {
 public:
  float GetValue() override;
  // "!PaintBox:SetWarpPinch:" and limit pinch x v.
  void SetValue(float v) override;
};

class CSBrushSizeSlider : public CSSliderControl {
 public:
  float GetValue() override;
  void SetValue(float v) override;
  float ValueFromTrack(float t) override;
  float TrackFromValue(float f) override;
  float GetDisplayValue() override;
  float ValueFromDisplay(float number) override;
};

class CS2DBrushShapeSlider : public CS2DSliderControl {
 public:
  CSSize GetSizeRequest() override { return {3, 2}; }
  CSPair GetValue2() override;
  // The shape is x; y is ignored.
  void SetValue2(CSPair value) override;
  // A framed black box with the brush's falloff profile in white.
  void DrawTrack() override;
  void DrawKnob(POINT) override {}
};

// The falloff profile of the brush-shape pad inside `box`: 49 samples across,
// each as a bottom and a top vertex of one triangle strip (x, y pairs).
std::vector<float> BrushProfileStrip(const RECT& box, float shape);
