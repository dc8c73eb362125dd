// Base of every clickable widget bound to a command control: a panel with a
// drag tracker that is its own mouse handler, and a pressed flag.
#pragma once
#include "gui/CSMouseMessageGenerator.h"
#include "gui/CSPanel.h"

class CSBaseButtonControl : public CSPanel, public CSMouseMessageGenerator {
 public:
  int GetMinExtent(int axis) override { return static_cast<int>(GetLargeButtonSize()); }
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  virtual int GetIconColour() { return 25; }
  virtual void OnClick() {}
  virtual void Unused() {}

  bool pressed = false;
};
