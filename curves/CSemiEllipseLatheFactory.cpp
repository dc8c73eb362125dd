/*
 * Shares out grid columns among the sectors between profiles in proportion to their angle, and
 * passes the sum on as the grid's width.
 */
#include "curves/CSemiEllipseLatheFactory.h"

#include <cmath>

#include "curves/CPolyLine.h"

CSemiEllipseLatheFactory::CSemiEllipseLatheFactory(const std::vector<CPolyLine>& p) : CEllipseLatheFactory(p) {
  // Past the last profile the sector wraps to the first instead of reading
  // outside the profile list.
  sectorsRunOn = true;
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
        // A half turn gets c columns: c = 8 and a gap of pi / 2 give 4, and the small addend keeps
        // rounding from cutting that to 3. The last profile keeps one column.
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
