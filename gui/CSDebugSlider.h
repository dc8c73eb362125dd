// Sets the GUI font size or icon size directly, 6 to 32; no bus text.
#pragma once
#include "gui/CSSliderControl.h"

class CSDebugSlider : public CSSliderControl {
 public:
  explicit CSDebugSlider(float* v) : value(v) {}
  float GetValue() override { return value ? *value : 0.0f; }
  void SetValue(float v) override;
  float GetMin() override { return minimum; }
  float GetMax() override { return maximum; }

  float* value;
  float minimum = 6, maximum = 32;
};
