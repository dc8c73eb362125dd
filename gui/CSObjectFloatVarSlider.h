// Sliders over an object parameter of the selected items: the material and
// texture-placement values, the texture scales (cube track) and the shape
// sizes (cube track, drawn only where the item names the parameter).
#pragma once
#include <string>

#include "gui/CSSliderControl.h"

class CSObjectFloatVarSlider : public CSSliderControl {
 public:
  explicit CSObjectFloatVarSlider(int i) : index(i) {}

  // Material sliders 18 to 26 hide while the selected item does not show
  // its material values.
  bool IsHidden() override;
  float GetValue() override;
  // With an item selected: "!?SelectedMulti:SetOPF:" index "," value.
  void SetValue(float value) override;
  float GetMin() override;
  float GetMax() override;

  // The parameter index of a material or texture-placement control id, -1
  // for other ids.
  static int IndexOfControlId(const std::string& id);

  int32_t index;
};

class CSObjectExpSlider : public CSObjectFloatVarSlider {
 public:
  using CSObjectFloatVarSlider::CSObjectFloatVarSlider;
  float ValueFromTrack(float t) override;
  float TrackFromValue(float f) override;
};

class BiasedSlider : public CSObjectFloatVarSlider {
 public:
  using CSObjectFloatVarSlider::CSObjectFloatVarSlider;
  float ValueFromTrack(float t) override;
  float TrackFromValue(float f) override;
  // Drawn only while the selected item names the parameter.
  void Paint() override;
  // The selected item's name for the parameter ("Bevel", "Radius A").
  std::string GetSliderCaption() override;
};
