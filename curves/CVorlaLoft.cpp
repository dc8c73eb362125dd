/*
 * Builds the loft's grid through a loft factory and gives it normals suited to open rows.
 * BuildGrid calls ComputeNormals through the virtual method, so this version replaces the ring
 * version, with its seam, loop closing and pole handling.
 */
#include "curves/CVorlaLoft.h"

#include "curves/CLoftFactory.h"
#include "foundation/VecMath.h"

namespace {
CVec3 Unit(CVec3 v) {
  v.Normalise();
  return v;
}
CVec3 NegatedNormal(const CVec3& a, const CVec3& b, const CVec3& o) { return -Unit(Cross(a - o, b - o)); }
}  // namespace

CVorlaLoft::CVorlaLoft() = default;

CEditItem* CVorlaLoft::Clone() {
  auto* copy = new CVorlaLoft();
  copy->CopyFrom(*this);
  return copy;
}

int CVorlaLoft::TriangleCount(int c, int r) { return 2 * c * r; }

void CVorlaLoft::BuildFaces(int c, int r) { CVorlaPrimBase::BuildFaces(c, r); }

void CVorlaLoft::ComputeNormals() {
  needsRebuild = 1;
  MarkBuffersStale();
  MeshArray<QPoint>& pts = m_Mesh.m_Points;
  if (pts.GetSize() == 0 || cols < 1 || rows < 1) return;
  const int stride = cols + 1;
  auto at = [&](int r, int c) -> QPoint& { return pts[r * stride + c]; };
  for (int r = 1; r < rows; ++r) {
    for (int c = 1; c < cols; ++c) {
      const CVec3& n = at(r - 1, c).pos;
      const CVec3& s = at(r + 1, c).pos;
      const CVec3& w = at(r, c - 1).pos;
      const CVec3& e = at(r, c + 1).pos;
      const CVec3& p = at(r, c).pos;
      // Each of the four triangles counts equally, whatever its size, as its normal is made unit
      // length first. With columns running along +x and rows along +y, each gives (0, 0, -1), and
      // so does their sum once normalised.
      at(r, c).normal =
          Unit(NegatedNormal(e, p, n) + NegatedNormal(s, p, e) + NegatedNormal(w, p, s) + NegatedNormal(n, p, w));
    }
  }
  // Border points lack a neighbour on one side, so they copy the nearest inner normal. The rows go
  // first, because the column pass reads the top row they fill.
  for (int c = 0; c < cols; ++c) {
    at(0, c).normal = at(1, c).normal;
    at(rows, c).normal = at(rows - 1, c).normal;
  }
  for (int r = 0; r < rows; ++r) {
    at(r, 0).normal = at(r, 1).normal;
    at(r, cols).normal = at(r, cols - 1).normal;
  }
  // The column pass stops short of the last row, so its two corners are set here.
  at(rows, 0).normal = at(rows - 1, 1).normal;
  at(rows, cols).normal = at(rows - 1, cols - 1).normal;
}

int CVorlaLoft::BuildFromCurves(const std::vector<CPolyLine>& curves, int res, bool mirrored, bool rev,
                                bool bevelRows, float bevel) {
  resolution = res;
  mirroredHalves = mirrored ? 1 : 0;
  reverse = rev ? 1 : 0;
  ClearSurface();
  if (curves.empty()) return 0;
  CLoftFactory factory(curves, bevelRows, bevel);
  return BuildGrid(factory);
}
