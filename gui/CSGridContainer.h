// Equal square cells, row by row; optionally a short single row spread
// evenly across the width.
#pragma once
#include "gui/CSContainer.h"

class CSGridContainer : public CSContainer {
 public:
  int GetMinExtent(int axis) override;      // the cell: the large button size
  int GetNaturalExtent(int axis) override;  // five cells
  void Layout(CSSize available) override;

  bool centred = false;
};
