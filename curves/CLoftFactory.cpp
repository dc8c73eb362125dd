/*
 * Blends one cross-section into the other from the first row to the last and adds the rail's bow,
 * its departure from the straight line between its own ends. The rail's shape therefore counts,
 * not where it lies. Setting the grid size samples the sections for each column, and each row then
 * works out the offset its points share. The curves are kept by pointer and have to outlive the
 * factory.
 */
#include "curves/CLoftFactory.h"

#include <algorithm>

#include "curves/CPolyLine.h"

namespace {
// Parameter of grid line i of n with two lines crowded at each end.
float BevelledParameter(int i, int n, float ratio) {
  if (i <= 1) return 0.0f;
  if (i > n - 2) return 1.0f;
  // Four intervals leave one middle line and no span to spread it over.
  if (n == 4) return 0.5f;
  return static_cast<float>(i - 2) / static_cast<float>(n - 4) * (1.0f - 2.0f * ratio) + ratio;
}
}  // namespace

CLoftFactory::CLoftFactory(const std::vector<CPolyLine>& curves, bool withBevelRows, float b) {
  bevelRows = withBevelRows ? 1 : 0;
  bevel = b;
  if (curves.size() < 3 || curves[0].GetCount() < 1) {
    usable = false;
    return;
  }
  rail = &curves[0];
  railLength = rail->GetLength();
  ratio = railLength > 0.0f ? bevel / railLength : 0.0f;
  ratio = std::min(ratio, 2.0f / static_cast<float>(std::max(cols, rows)));
  if (curves.size() >= 4 && curves[3].GetCount() >= 1) {
    rail2 = &curves[3];
    rail2Length = rail2->GetLength();
  }
  section1 = &curves[1];
  section2 = &curves[2];
  length1 = section1->GetLength();
  length2 = section2->GetLength();
  railFirst = (*rail)[0];
  railLast = (*rail)[rail->GetCount() - 1];
  CLoftFactory::SetGridSize(cols, rows);
}

void CLoftFactory::SetGridSize(int c, int r) {
  CGridPointFactory::SetGridSize(c, r);
  // An unusable factory has no sections set, so sampling them would follow null pointers.
  if (!usable || c < 0) return;
  columnU.resize(static_cast<size_t>(c) + 1);
  section1At.resize(static_cast<size_t>(c) + 1);
  section2At.resize(static_cast<size_t>(c) + 1);
  for (int col = 0; col <= c; ++col) {
    const float u = bevelRows ? BevelledParameter(col, c, ratio) : static_cast<float>(col) / static_cast<float>(c);
    columnU[static_cast<size_t>(col)] = u;
    section1At[static_cast<size_t>(col)] = section1->PointAtLength(u * length1);
    section2At[static_cast<size_t>(col)] = section2->PointAtLength(u * length2);
  }
}

void CLoftFactory::BeginRow(CVec3* centre) {
  v = bevelRows ? BevelledParameter(currentRow, rows, ratio) : static_cast<float>(currentRow) / static_cast<float>(rows);
  railPoint = rail->PointAtLength(v * railLength);
  // The offset vanishes at both ends of the rail, so the first and last rows lie on the sections
  // themselves.
  offset = railPoint - (railFirst * (1.0f - v) + railLast * v);
  if (rail2) {
    const CPolyLine& r2 = *rail2;
    offset2 = r2.PointAtLength(v * rail2Length) - (r2[0] * (1.0f - v) + r2[r2.GetCount() - 1] * v);
  }
  if (centre) *centre = railPoint;
}

void CLoftFactory::ComputePoint(CVec3* position, CVec2* uv) {
  const size_t col = static_cast<size_t>(currentCol);
  const float u = columnU[col];
  // With a second rail, column parameter 0 follows the first rail, 1 the second, and 0.5 the mean
  // of both bows.
  const CVec3 off = rail2 ? offset * (1.0f - u) + offset2 * u : offset;
  *position = section1At[col] * (1.0f - v) + off + section2At[col] * v;
  if (uv) *uv = GridUV();
}
