/*
 * Joins neighbouring profiles by arcs around the axis instead of quarter ellipses. Each point is
 * reached by turning from both profiles of its sector, and the two results are blended by how near
 * each profile is.
 */
#include "curves/CMultiLineLatheFactory.h"

#include <cmath>

#include "curves/CPolyLine.h"
#include "foundation/VecMath.h"

CMultiLineLatheFactory::CMultiLineLatheFactory(const std::vector<CPolyLine>& p, float b) : CEllipseLatheFactory(p, b) {}

void CMultiLineLatheFactory::ComputePoint(CVec3* position, CVec2* uv) {
  const int i = order[static_cast<size_t>(sector)];
  if (columnInSector == 0) {
    const int j = order[static_cast<size_t>((sector + 1) % count)];
    currentProfile = i;
    a0 = angle[static_cast<size_t>(i)];
    a1 = angle[static_cast<size_t>(j)];
    // The last sector ends at the first profile, whose angle is 0; from 240 degrees it has to run
    // on to 360, not back to 0.
    if (sector == count - 1) a1 += 6.2831855f;
    u0 = rowPoint[static_cast<size_t>(i)] - rowCentre;
    u1 = rowPoint[static_cast<size_t>(j)] - rowCentre;
    r0 = u0.Length();
    r1 = u1.Length();
    u0.Normalise();
    u1.Normalise();
    w0 = Cross(u0, axis);
    w1 = Cross(u1, axis);
  }
  const float f = static_cast<float>(columnInSector) / static_cast<float>(columns[static_cast<size_t>(i)]);
  const float radius = (1.0f - f) * r0 + f * r1;
  const ColumnTrig& t = TrigOfColumn([&] {
    // In a 120 degree sector at f = 0.25, the first side turns 30 degrees forward and the second
    // 90 back, which is the same angle.
    const double e0 = static_cast<double>((a1 - a0) * f);
    const double e1 = static_cast<double>((a0 - a1) * (1.0f - f));
    return ColumnTrig{static_cast<float>(std::cos(e0)), static_cast<float>(std::sin(e0)),
                      static_cast<float>(std::cos(e1)), static_cast<float>(std::sin(e1))};
  });
  const CVec3 p0 = rowCentre + (u0 * t.c0 + w0 * t.s0) * radius;
  const CVec3 p1 = rowCentre + (u1 * t.c1 + w1 * t.s1) * radius;
  *position = p0 * (1.0f - f) + p1 * f;
  if (uv) *uv = GridUV();
  AdvanceColumn(true);
}
