// Loft: a rail swept between two cross-sections, with an optional second
// rail blended across the columns.
#pragma once
#include <vector>

#include "curves/CGridPointFactory.h"

class CPolyLine;

class CLoftFactory : public CGridPointFactory {
 public:
  // Curve 0 is the rail, curves 1 and 2 the cross-sections, curve 3 (when
  // present) a second rail; further curves are ignored.
  CLoftFactory(const std::vector<CPolyLine>& curves, bool bevelRows, float bevel);

  void ComputePoint(CVec3* position, CVec2* uv) override;
  void BeginRow(CVec3* centre) override;
  // Also samples the cross-sections once per column for the whole walk.
  void SetGridSize(int cols, int rows) override;
  float GetLength() override { return railLength; }

 private:
  const CPolyLine* rail = nullptr;
  const CPolyLine* rail2 = nullptr;
  const CPolyLine* section1 = nullptr;
  const CPolyLine* section2 = nullptr;
  float railLength = 0, rail2Length = 0, length1 = 0, length2 = 0;
  float ratio = 0;
  CVec3 railFirst{0, 0, 0}, railLast{0, 0, 0};
  float v = 0;
  CVec3 railPoint{0, 0, 0};
  CVec3 offset{0, 0, 0};
  CVec3 offset2{0, 0, 0};
  // Per column: the column parameter and both cross-section points.
  std::vector<float> columnU;
  std::vector<CVec3> section1At, section2At;
};
