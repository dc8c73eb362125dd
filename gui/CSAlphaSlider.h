// The selected item's base alpha (its diffuse colour's alpha), shown 0 to 255
// over a black-to-white track; set through the paint box.
#pragma once
#include "gui/CSSliderControl.h"

class CSAlphaSlider : public CSSliderControl {
 public:
  float GetValue() override;
  // "!PaintBox:SetBaseAlpha:" and the value clamped to 0..1.
  void SetValue(float value) override;
  float GetDisplayValue() override;
  float ValueFromDisplay(float number) override { return number / 255.0f; }
  bool ShowsWholeNumbers() override { return true; }
  void DrawTrack() override;
  void DrawFill(const RECT&, POINT) override {}
};
