// The selected items' surface resolution, shown as the item's primitive
// count and sent as the fraction sqrt((resolution - 4) / 252).
#pragma once
#include "gui/CSSliderControl.h"

class CSResolutionSlider : public CSSliderControl {
 public:
  float GetValue() override;
  // With an item selected: "!?SelectedMulti:SetVorlaResolution:" and the
  // fraction clamped to 0..1.
  void SetValue(float value) override;
  float GetDisplayValue() override;
  bool ShowsWholeNumbers() override { return true; }
  // A typed count to the fraction; counts below 32 give 0.
  float ValueFromDisplay(float count) override;
};
