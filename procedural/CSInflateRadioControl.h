// A radio button of the in-view inflate panel: it stands for one inflation
// mode, sets it when clicked and shows whether it is the current one.
#pragma once
#include "panels/CSBaseButtonControl.h"

class CSInflateRadioControl : public CSGUIButtonControl {
 public:
  explicit CSInflateRadioControl(int value = 0) : value(value) {}
  void OnClick() override;
  void Paint() override;
  bool IsCurrent() const;

  int value;
};

// The panel's "Image..." step: a file-open dialog starting at the current
// picture; the chosen path becomes the picture at once.
void PickInflateImage();
// The panel's "Inflate" step: the inflation with the current settings.
int RunImageInflationFromPanel();
