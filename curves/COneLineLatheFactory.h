// Surface of revolution of one profile about its own chord.
#pragma once
#include "curves/CGridPointFactory.h"

class CPolyLine;

class COneLineLatheFactory : public CGridPointFactory {
 public:
  COneLineLatheFactory(const CPolyLine& profile, float bevel);

  void ComputePoint(CVec3* position, CVec2* uv) override;
  void BeginRow(CVec3* centre) override;
  float GetLength() override { return length; }

 private:
  // Held by reference, so the profile must outlive the factory; length, first and axis are taken
  // once and do not follow later edits of its points.
  const CPolyLine& profile;
  float length = 0;
  CVec3 first{0, 0, 0};
  CVec3 axis{0, 0, 0};
  CVec3 rowCentre{0, 0, 0};
  CVec3 radial{0, 0, 0};
  CVec3 tangent{0, 0, 0};
};
