#include "curves/CSemiEllipseLatheFactory.h"

#include <cmath>

#include "curves/CPolyLine.h"

CSemiEllipseLatheFactory::CSemiEllipseLatheFactory(const std::vector<CPolyLine>& p) : CEllipseLatheFactory(p) {
  if (usable) CSemiEllipseLatheFactory::SetGridSize(cols, rows);
}

void CSemiEllipseLatheFactory::SetGridSize(int c, int r) {
  if (count > 0) {
    constexpr float kPi = 3.1415927f;
    int total = 0;
    for (int k = 0; k < count; ++k) {
      const size_t i = static_cast<size_t>(order[static_cast<size_t>(k)]);
      int n = 1;
      if (k + 1 < count) {
        const float c2 =
            (angle[static_cast<size_t>(order[static_cast<size_t>(k + 1)])] - angle[i]) * static_cast<float>(c) / kPi + 1e-4f;
        n = (std::isfinite(c2) && c2 >= 1.0f) ? (c2 > 1e6f ? 1000000 : static_cast<int>(c2)) : 1;
      }
      columns[i] = n;
      total += n;
    }
    c = total;
  }
  CGridPointFactory::SetGridSize(c, r);
  sector = 0;
  columnInSector = 0;
}

void CSemiEllipseLatheFactory::BeginRow(CVec3* centre) {
  const float t = static_cast<float>(currentRow) / static_cast<float>(rows);
  rowCentre = CVec3(0, 0, 0);
  for (int k = 0; k < count; ++k) {
    const size_t i = static_cast<size_t>(order[static_cast<size_t>(k)]);
    rowPoint[i] = profiles[i].PointAtLength(lengths[i] * t);
    rowCentre += rowPoint[i];
  }
  if (count > 0) rowCentre /= static_cast<float>(count);
  sector = 0;
  columnInSector = 0;
  if (centre) *centre = rowCentre;
}

void CSemiEllipseLatheFactory::ComputePoint(CVec3* position, CVec2* uv) {
  const int i = order[static_cast<size_t>(sector)];
  if (columnInSector == 0) {
    const int j = order[static_cast<size_t>((sector + 1) % count)];
    currentProfile = i;
    sectorA = rowPoint[static_cast<size_t>(i)] - rowCentre;
    sectorB = rowPoint[static_cast<size_t>(j)] - rowCentre;
  }
  const double theta = static_cast<double>(columnInSector) / static_cast<double>(columns[static_cast<size_t>(i)]) *
                       3.14159265358979 / 2.0;
  *position = rowCentre + sectorA * static_cast<float>(std::cos(theta)) + sectorB * static_cast<float>(std::sin(theta));
  if (uv) *uv = GridUV();
  // The sector index runs on past the last profile; it wraps to the first
  // instead of reading outside the profile list.
  AdvanceColumn(false);
}
