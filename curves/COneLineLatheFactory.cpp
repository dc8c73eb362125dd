/*
 * Turns a profile about the line from its first to its last point; BeginRow must run before
 * ComputePoint in each row, since the latter only rotates the frame left in the members.
 */
#include "curves/COneLineLatheFactory.h"

#include <cmath>

#include "curves/CPolyLine.h"
#include "foundation/VecMath.h"

COneLineLatheFactory::COneLineLatheFactory(const CPolyLine& p, float b) : profile(p) {
  length = profile.GetLength();
  SetBevel(b, length);
  if (profile.GetCount() < 1) {
    usable = false;
    return;
  }
  first = profile[0];
  axis = profile[profile.GetCount() - 1] - first;
  axis.Normalise();
}

void COneLineLatheFactory::BeginRow(CVec3* centre) {
  const CVec3 p = profile.PointAtLength(static_cast<float>(currentRow) * length / static_cast<float>(rows));
  rowCentre = first + axis * Dot(p - first, axis);
  radial = p - rowCentre;
  // Being perpendicular to the unit axis, radial keeps its length in the cross product, so the row
  // is a true circle.
  tangent = Cross(radial, axis);
  if (centre) *centre = rowCentre;
}

void COneLineLatheFactory::ComputePoint(CVec3* position, CVec2* uv) {
  const ColumnTrig& t = TrigOfColumn([&] {
    const double a = static_cast<double>(currentCol) * 2.0 * 3.14159265358979 / static_cast<double>(cols);
    return ColumnTrig{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0, 0};
  });
  *position = rowCentre + radial * t.c0 + tangent * t.s0;
  if (uv) *uv = GridUV();
}
