// Every child fills the same inner rectangle, inside margins in GUI units.
#pragma once
#include "gui/CSContainer.h"

class CSGreedyContainer : public CSContainer {
 public:
  int GetNaturalExtent(int axis) override;  // the parent's extent
  void Layout(CSSize available) override;
  bool IsGreedy() override { return true; }

  float marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};
