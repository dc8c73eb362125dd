// The brush panel's sliders over the paint box's current brush: intensity,
// warp pinch, size (cube track) and the falloff shape.
#pragma once
#include "gui/CSSliderControl.h"
#include "panels/PanelNeighbours.h"

class CSBrushIntensitySlider : public CSSliderControl {
 public:
  float GetValue() override;
  // "!PaintBox:Set" kind "Brush:" and (limit intensity x v, size, shape).
  void SetValue(float v) override;
  float GetDisplayValue() override;
  float ValueFromDisplay(float number) override { return number / 100.0f; }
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
  // A framed black box; the falloff profile comes with the brush falloff.
  void DrawTrack() override;
  void DrawKnob(POINT) override {}
};

