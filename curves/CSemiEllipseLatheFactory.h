// Half-turn variant of the ellipse lathe: sectors share half a turn.
#pragma once
#include "curves/CEllipseLatheFactory.h"

class CSemiEllipseLatheFactory : public CEllipseLatheFactory {
 public:
  explicit CSemiEllipseLatheFactory(const std::vector<CPolyLine>& profiles);

  void ComputePoint(CVec3* position, CVec2* uv) override;
  void BeginRow(CVec3* centre) override;
  void SetGridSize(int cols, int rows) override;
};
