// Lathe of profiles blended around the axis with interpolated radius.
#pragma once
#include "curves/CEllipseLatheFactory.h"

class CMultiLineLatheFactory : public CEllipseLatheFactory {
 public:
  CMultiLineLatheFactory(const std::vector<CPolyLine>& profiles, float bevel);

  void ComputePoint(CVec3* position, CVec2* uv) override;

 private:
  float a0 = 0, a1 = 0, r0 = 0, r1 = 0;
  CVec3 u0{0, 0, 0}, u1{0, 0, 0}, w0{0, 0, 0}, w1{0, 0, 0};
};
