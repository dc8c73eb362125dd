// A slider over the bound control's float value; every step runs the control.
#pragma once
#include "gui/CSSliderControl.h"

class AppSliderControl : public CSSliderControl {
 public:
  float GetValue() override;
  void SetValue(float value) override;
  void CommitValue(float value) override;
};
