// A slider over one of the fifteen lighting and camera values.
#pragma once
#include <string>

#include "gui/CSSliderControl.h"

class CSLightFloatVarSlider : public CSSliderControl {
 public:
  static constexpr int kCount = 15;
  explicit CSLightFloatVarSlider(int i) : index(i) {}

  float GetValue() override;
  // "!Lighting:SetF:" index "," and the value clamped to the range.
  void SetValue(float value) override;
  float GetMin() override;
  float GetMax() override;

  // The value index of a light or camera control id, -1 for other ids.
  static int IndexOfControlId(const std::string& id);

  int32_t index;
};
