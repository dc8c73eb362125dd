/*
 * Places profiles by angle around a common axis and gives each gap between angular neighbours its
 * own share of the columns. The angles are measured once, at half length; each row then samples
 * the profiles at one fraction of their lengths, takes the mean as its centre and joins neighbours
 * by a cosine and sine blend. Points must be asked for in column order after a row begins, since
 * the sector position is carried from one to the next. The profile list is held by reference and
 * has to outlive the factory.
 */
#include "curves/CEllipseLatheFactory.h"

#include <algorithm>
#include <cmath>

#include "curves/CPolyLine.h"
#include "foundation/VecMath.h"

namespace {
constexpr float kTwoPi = 6.2831855f;

// Columns of a sector spanning `span` out of a full `turn`. Angles come from
// float atan2 and differ from whole fractions of a turn by a rounding step,
// which must not cost an exact quarter turn a column.
int ColumnsOfSpan(float span, int cols, float turn) {
  const float c = span * static_cast<float>(cols) / turn + 1e-4f;
  // At least one column per sector keeps ComputePoint from dividing by zero, even for equal angles
  // or a span that is not a number.
  if (!std::isfinite(c) || c < 1.0f) return 1;
  return c > 1e6f ? 1000000 : static_cast<int>(c);
}
}  // namespace

CEllipseLatheFactory::CEllipseLatheFactory(const std::vector<CPolyLine>& p, float b) : profiles(p) {
  Setup();
  // Setup has to run first, as it finds the longest profile, against which the bevel is measured.
  SetBevel(b, longest);
  if (usable) CEllipseLatheFactory::SetGridSize(cols, rows);
}

CEllipseLatheFactory::CEllipseLatheFactory(const std::vector<CPolyLine>& p) : profiles(p) { Setup(); }

void CEllipseLatheFactory::Setup() {
  count = static_cast<int>(profiles.size());
  const size_t n = profiles.size();
  lengths.assign(n, 0.0f);
  angle.assign(n, 0.0f);
  columns.assign(n, 1);
  start.assign(n, CVec3(0, 0, 0));
  dir.assign(n, CVec3(0, 0, 0));
  rowPoint.assign(n, CVec3(0, 0, 0));
  order.resize(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
  longest = 0.0f;
  if (n == 0) {
    usable = false;
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    lengths[i] = profiles[i].GetLength();
    longest = std::max(longest, lengths[i]);
    if (profiles[i].GetCount() < 1) usable = false;
  }
  if (!usable) return;
  CVec3 sum(0, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    const CPolyLine& p = profiles[i];
    start[i] = p[0];
    dir[i] = p[p.GetCount() - 1] - p[0];
    dir[i].Normalise();
    sum += dir[i];
  }
  axis = sum;
  axis.Normalise();

  std::vector<CVec3> mid(n);
  CVec3 centre0(0, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    mid[i] = profiles[i].PointAtLength(lengths[i] / 2.0f);
    centre0 += mid[i];
  }
  centre0 /= static_cast<float>(n);
  CVec3 ref = mid[0] - centre0;
  // Taking out the part along the axis leaves a zero direction square to it, so the angles are
  // measured in the cross-section plane.
  ref -= axis * Dot(ref, axis);
  ref.Normalise();
  const CVec3 perp = Cross(ref, axis);
  angle[0] = 0.0f;
  for (size_t i = 1; i < n; ++i) {
    const CVec3 m = mid[i] - centre0;
    float a = static_cast<float>(std::atan2(static_cast<double>(Dot(m, perp)), static_cast<double>(Dot(m, ref))));
    // These angles end up above 0 and at most a full turn, so profile 0 with its angle of 0 sorts
    // first; -pi/2 becomes 3 pi/2.
    if (a <= 0.0f) a += kTwoPi;
    angle[i] = a;
  }
  // Equal angles keep the order of the curve list; an angle that is not a
  // number goes last.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    const float x = angle[static_cast<size_t>(a)], y = angle[static_cast<size_t>(b)];
    return !std::isnan(x) && (std::isnan(y) || x < y);
  });
}

void CEllipseLatheFactory::SetGridSize(int c, int r) {
  if (count > 0) {
    int total = 0;
    for (int k = 0; k < count; ++k) {
      const int i = order[static_cast<size_t>(k)];
      float span;
      if (k + 1 < count)
        span = angle[static_cast<size_t>(order[static_cast<size_t>(k + 1)])] - angle[static_cast<size_t>(i)];
      else
        span = angle[static_cast<size_t>(order[0])] + kTwoPi - angle[static_cast<size_t>(i)];
      columns[static_cast<size_t>(i)] = ColumnsOfSpan(span, c, kTwoPi);
      total += columns[static_cast<size_t>(i)];
    }
    // Shares are rounded down, so the sum can differ from the request: three profiles 120 degrees
    // apart and 32 columns give 10 each, 30 in all. The base needs this sum, and its call also
    // drops the sines and cosines kept for the old split.
    c = total;
  }
  CGridPointFactory::SetGridSize(c, r);
  sector = 0;
  columnInSector = 0;
}

void CEllipseLatheFactory::BeginRow(CVec3* centre) {
  const float t = bevelRows ? BevelRowFraction(currentRow, rows, bevelRatio)
                            : static_cast<float>(currentRow) / static_cast<float>(rows);
  rowCentre = CVec3(0, 0, 0);
  for (int k = 0; k < count; ++k) {
    const size_t i = static_cast<size_t>(order[static_cast<size_t>(k)]);
    rowPoint[i] = profiles[i].PointAtLength(lengths[i] * t);
    rowCentre += rowPoint[i];
  }
  if (count > 0) rowCentre /= static_cast<float>(count);
  if (bevelRows) {
    if (currentRow == 0 || currentRow == rows) {
      for (CVec3& p : rowPoint) p = (p + rowCentre) * 0.5f;
    } else if (currentRow == 1 || currentRow == rows - 1) {
      for (CVec3& p : rowPoint) {
        // A bevel of 0.05 brings a point from distance 1 to 0.95. The floors keep the factor
        // positive, so a point at distance 0.01 shrinks to a tenth of that instead of crossing the
        // centre.
        const float d = Distance(p, rowCentre);
        p = rowCentre + (p - rowCentre) * (std::max(0.001f, d - bevel) / std::max(0.002f, d));
      }
    }
  }
  sector = 0;
  columnInSector = 0;
  if (centre) *centre = rowCentre;
}

void CEllipseLatheFactory::ComputePoint(CVec3* position, CVec2* uv) {
  const int i = order[static_cast<size_t>(sector)];
  if (columnInSector == 0) {
    const int j = order[static_cast<size_t>((sector + 1) % count)];
    currentProfile = i;
    sectorA = rowPoint[static_cast<size_t>(i)] - rowCentre;
    sectorB = rowPoint[static_cast<size_t>(j)] - rowCentre;
  }
  const ColumnTrig& t = TrigOfColumn([&] {
    // Each sector gets a quarter turn of theta whatever its real angle: of 8 columns, column 4
    // weighs both ends by 0.707, and column 0 is the first profile's own point.
    const double theta = static_cast<double>(columnInSector) / static_cast<double>(columns[static_cast<size_t>(i)]) *
                         3.14159265358979 / 2.0;
    return ColumnTrig{static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta)), 0, 0};
  });
  *position = rowCentre + sectorA * t.c0 + sectorB * t.s0;
  if (uv) *uv = GridUV();
  AdvanceColumn(!sectorsRunOn);
}
