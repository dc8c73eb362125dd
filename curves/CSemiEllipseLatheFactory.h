// Half-turn variant of the ellipse lathe: sectors share half a turn.
#pragma once
#include "curves/CEllipseLatheFactory.h"

class CSemiEllipseLatheFactory : public CEllipseLatheFactory {
 public:
  explicit CSemiEllipseLatheFactory(const std::vector<CPolyLine>& profiles);

  // Rows take row / rows: without a bevel the ellipse lathe's rows are these.
  void SetGridSize(int cols, int rows) override;
};
