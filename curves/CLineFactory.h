// Tube swept along a path: a circular cross-section whose radius runs from
// the start radius to the end radius, with optional rounded caps, and a
// frame carried from row to row.
#pragma once
#include "curves/CGridPointFactory.h"

class CPolyLine;

class CLineFactory : public CGridPointFactory {
 public:
  CLineFactory(const CPolyLine& path, float startRadius, float endRadius, bool roundedEnds, bool closedLoop,
               float bevel);

  void ComputePoint(CVec3* position, CVec2* uv) override;
  void BeginRow(CVec3* centre) override;
  void SetGridSize(int cols, int rows) override;
  float GetLength() override { return length; }

  // Arc length of a row parameter in 0 .. length; rows crowd at the caps.
  float MapCapLength(float x) const;
  // The path point at arc length s; beyond the caps, straight on along
  // the end tangents.
  CVec3 PointAt(float s) const;
  // Radius of the current row (after BeginRow).
  float GetRowRadius() const { return rowRadius; }

 private:
  const CPolyLine& path;
  float length = 0;
  float startRadius = 0;
  float endRadius = 0;
  BYTE roundedEnds = 0;
  BYTE closedLoop = 0;
  float s0 = 0, s1 = 0;
  CVec3 p0{0, 0, 0}, p1{0, 0, 0};
  CVec3 t0{0, 0, 0}, t1{0, 0, 0};
  float k0 = 0, k1 = 0, k2 = 0, x0 = 0, x1 = 0, middle = 0;
  CVec3 first{0, 0, 0};
  CVec3 initialUp{0, 0, 0};
  CVec3 up{0, 0, 0};
  CVec3 rowCentre{0, 0, 0};
  CVec3 side{0, 0, 0};
  CVec3 rowUp{0, 0, 0};
  float rowRadius = 0;
};
