/*
 * Drives the walk over a surface grid and chooses its size, leaving the geometry to derived
 * classes. Setting a size rewinds the walk; each row is then prepared once before its points are
 * given, with one more row and column of points than there are intervals. The bevel reads the
 * lathe switches at the moment it is set, so they must be in place by then.
 */
#include "curves/CGridPointFactory.h"

#include <algorithm>
#include <cmath>

#include "foundation/VecMath.h"

namespace {
BYTE g_latheCapEnds = 0;
BYTE g_latheRoundedBevel = 0;

// Truncation toward zero into the int range; false for a value that has none.
bool TruncInt(double x, int* out) {
  if (!std::isfinite(x)) return false;
  x = std::trunc(x);
  // The range is cut before the cast, since converting a double outside the int range is
  // undefined.
  if (x > 2147483647.0) x = 2147483647.0;
  if (x < -2147483647.0) x = -2147483647.0;
  *out = static_cast<int>(x);
  return true;
}
}  // namespace

void SetLatheBuildFlags(bool capEnds, bool roundedBevel) {
  g_latheCapEnds = capEnds ? 1 : 0;
  g_latheRoundedBevel = roundedBevel ? 1 : 0;
}
bool LatheCapEndsFlag() { return g_latheCapEnds != 0; }
bool LatheRoundedBevelFlag() { return g_latheRoundedBevel != 0; }

float BevelRowFraction(int row, int rows, float ratio) {
  if (row == 0) return 0.0f;
  if (row == rows) return 1.0f;
  if (row == 1) return 0.0001f;
  if (row == rows - 1) return 0.9999f;
  if (row == 2) return 0.0002f;
  if (row == rows - 2) return 0.9998f;
  // Six rows leave one middle row and no span to spread it over.
  if (rows == 6) return 0.5f;
  // With 10 rows and ratio 0.05, rows 3, 5 and 7 land on 0.05, 0.5 and 0.95. Fewer than six rows
  // never get here, as the tests above take them all.
  return (1.0f - 2.0f * ratio) * static_cast<float>(row - 3) / static_cast<float>(rows - 6) + ratio;
}

CGridPointFactory::CGridPointFactory() = default;
CGridPointFactory::~CGridPointFactory() = default;

void CGridPointFactory::SetGridSize(int c, int r) {
  cols = c;
  rows = r;
  currentCol = 0;
  nextRow = 0;
  currentRow = 0;
  columnTrig.clear();
}

bool CGridPointFactory::NextRow(CVec3* centre) {
  if (nextRow > rows) return false;
  currentRow = nextRow;
  currentCol = 0;
  BeginRow(centre);
  ++nextRow;
  return true;
}

void CGridPointFactory::SetBevel(float b, float length) {
  bevelRows = (LatheCapEndsFlag() && !LatheRoundedBevelFlag()) ? 1 : 0;
  bevel = b;
  bevelRatio = length > 0.0f ? b / length : 0.0f;
  // At length 10 and 32 rows, a bevel of 1 is cut to ratio 0.0625, which is 0.625.
  const float most = rows > 0 ? 2.0f / static_cast<float>(rows) : 0.0f;
  if (bevelRatio > most) {
    bevelRatio = most;
    bevel = bevelRatio * length;
  }
}

bool CGridPointFactory::ChooseGridSize(int resolution, int* outCols, int* outRows) {
  if (!usable || resolution <= 0) return false;
  const float lv = GetLength();
  // This trial walk measures the mean row length and leaves the factory at the end of the trial
  // grid, so the chosen size has to be set before the real walk.
  SetGridSize(32, 32);
  float total = 0.0f;
  int walked = 0;
  CVec3 centre;
  while (NextRow(&centre)) {
    ++walked;
    CVec3 previous, p;
    bool first = true;
    while (NextPoint(&p, nullptr)) {
      if (!first) total += Distance(previous, p);
      previous = p;
      first = false;
    }
  }
  const float lu = total / static_cast<float>(std::max(walked, 1));
  if (!(lv > 0.0f) || !(lu > 0.0f) || !std::isfinite(lv) || !std::isfinite(lu)) return false;

  const int r = std::min(resolution, 256);
  const int n = r * r;
  const int cap = (r * r - r) / 4;
  int byLength = 0, byWidth = 0;
  if (!TruncInt(std::sqrt(static_cast<double>(static_cast<float>(n) * lv / lu)), &byLength)) return false;
  if (!TruncInt(std::sqrt(static_cast<double>(static_cast<float>(n) * lu / lv)), &byWidth)) return false;
  // Resolution 32 with length 4 and width 1 gives 64 rows and 16 columns, 1024 cells in all.
  const int newRows = std::max(3, std::min(cap, byLength));
  const int colsMax = std::max(4, byWidth);
  const int newCols = std::min(n / newRows, colsMax);
  if (newCols < 1) return false;
  *outCols = newCols;
  *outRows = newRows;
  return true;
}
