/*
 * Turns the item's closed curves into a flat, triangulated face with holes, kept as an inner quad
 * mesh item that does the drawing and converting. BuildOutlineMesh drives the work: it copies the
 * curves, has PrepareOutlines clean them, numbers their points into the mesh, has
 * MergeOutlineHoles join holes to the outer outline, then triangulates each resulting polygon. The
 * inner item is null before a successful build and after a failed one, so the methods that use it
 * test it first. Polygons are lists of indices that are valid in the position list and in the mesh
 * alike.
 */
#include "curves/CEditLines.h"

#include <algorithm>
#include <cmath>

#include "curves/CEditPath.h"
#include "curves/ChunkBody.h"
#include "foundation/Triangulate.h"
#include "foundation/VecMath.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"
#include "platform/mfc/CArchive.h"

namespace {

constexpr float kClosingGap = 1e-5f;

// Ex Ey + Ey + Ez + Ex Ez of the axis-aligned extents: which outline is the
// outer one.
float SizeMeasure(const std::vector<int>& polygon, const std::vector<CVec3>& points) {
  if (polygon.empty()) return 0;
  CVec3 lo = points[static_cast<size_t>(polygon[0])], hi = lo;
  for (int i : polygon) {
    const CVec3& p = points[static_cast<size_t>(i)];
    lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  const CVec3 e = hi - lo;
  return e.x * e.y + e.y + e.z + e.x * e.z;
}

// Shoelace sum over the edges, the first of which runs from the last point to point 0. The sign
// gives the winding, positive for counter-clockwise in the projected axes.
float SignedArea(const std::vector<int>& polygon, const std::vector<CVec2>& flat) {
  float sum = 0;
  const size_t n = polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const CVec2& a = flat[static_cast<size_t>(polygon[(i + n - 1) % n])];
    const CVec2& b = flat[static_cast<size_t>(polygon[i])];
    sum += a.x * b.y - b.x * a.y;
  }
  return 0.5f * sum;
}

// Position in the list of the first point of largest projected x.
size_t Rightmost(const std::vector<int>& polygon, const std::vector<CVec2>& flat) {
  size_t best = 0;
  for (size_t i = 1; i < polygon.size(); ++i)
    if (flat[static_cast<size_t>(polygon[i])].x > flat[static_cast<size_t>(polygon[best])].x) best = i;
  return best;
}

// Even-odd test: whether a ray in +x from p crosses the polygon's edges an
// odd number of times.
bool Inside(const CVec2& p, const std::vector<int>& polygon, const std::vector<CVec2>& flat) {
  bool inside = false;
  const size_t n = polygon.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const CVec2& a = flat[static_cast<size_t>(polygon[i])];
    const CVec2& b = flat[static_cast<size_t>(polygon[j])];
    // The first test takes an edge only if its ends lie on different sides of the ray's height,
    // which also keeps the division from meeting a zero b.y - a.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// Whether segments ab and cd cross at a point inside both; t is the
// parameter of the crossing along ab.
bool Cross2D(const CVec2& a, const CVec2& b, const CVec2& c, const CVec2& d, float& t) {
  const CVec2 r(b.x - a.x, b.y - a.y), s(d.x - c.x, d.y - c.y);
  const float denom = r.x * s.y - r.y * s.x;
  if (denom == 0) return false;
  const CVec2 ac(c.x - a.x, c.y - a.y);
  t = (ac.x * s.y - ac.y * s.x) / denom;
  const float u = (ac.x * r.y - ac.y * r.x) / denom;
  return t > 0 && t < 1 && u > 0 && u < 1;
}

// A hand closing a loop runs on past where it began: the stroke then crosses
// its own start and the outline is no simple polygon. The outline keeps the
// loop between the outermost crossing of its end with its beginning.
void TrimOvershoot(std::vector<CVec3>& p) {
  const size_t n = p.size();
  if (n < 4) return;
  CVec3 normal;
  for (size_t i = 0; i < n; ++i) {
    const CVec3& a = p[i];
    const CVec3& c = p[(i + 1) % n];
    // Newell's sum over the closed outline: it gives a usable normal even when the points are not
    // quite in one plane or some corners are straight.
    normal += CVec3((a.y - c.y) * (a.z + c.z), (a.z - c.z) * (a.x + c.x), (a.x - c.x) * (a.y + c.y));
  }
  if (normal.Length() == 0) return;
  normal.Normalise();
  // Crossing with x fails when the normal is nearly along x, so y takes over from 0.9 on.
  CVec3 axis1 = Cross(std::fabs(normal.x) < 0.9f ? CVec3(1, 0, 0) : CVec3(0, 1, 0), normal);
  axis1.Normalise();
  const CVec3 axis2 = Cross(normal, axis1);
  std::vector<CVec2> q(n);
  for (size_t i = 0; i < n; ++i) q[i] = CVec2(Dot(axis1, p[i]), Dot(axis2, p[i]));
  // The last segment that crosses an earlier one, and the first it crosses.
  for (size_t j = n - 2; j >= 2; --j)
    for (size_t i = 0; i + 1 < j; ++i) {
      float t = 0;
      if (!Cross2D(q[i], q[i + 1], q[j], q[j + 1], t)) continue;
      std::vector<CVec3> loop{p[i] + (p[i + 1] - p[i]) * t};
      // The kept loop is the crossing point and then points i + 1 to j. With seven points, i = 0
      // and j = 5 that is the crossing and points 1 to 5; the closing edge runs back along segment
      // j.
      loop.insert(loop.end(), p.begin() + static_cast<long>(i) + 1, p.begin() + static_cast<long>(j) + 1);
      p.swap(loop);
      return;
    }
}

}  // namespace

void CLinesChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  ar << static_cast<unsigned>(1);
  ar.Close();
}

void CLinesChunker::Load(CFile* file) {
  // The value carries nothing; a shorter body is no harm.
  if (ChunkBodyBytesAvailable(file) < 4) return;
  CArchive ar(file, CArchive::load);
  unsigned value = 0;
  ar >> value;
  ar.Close();
}

CEditLines::~CEditLines() { DeleteInner(); }

// The item owns the inner one. Clearing the pointer lets this be called repeatedly, as a failed
// build followed by the destructor does.
void CEditLines::DeleteInner() {
  delete inner;
  inner = nullptr;
}

void CEditLines::SaveChildren(CFile* file) {
  CEditMultiLineBase::SaveChildren(file);
  CLinesChunker marker(this);
  marker.WriteChunk(file);
}

// The base class gets the first say; only an id it does not claim, equal to this item's own, is
// taken as the marker. The marker is one static object shared by all items: the caller must not
// delete it, and the next call changes its owner.
CChunker* CEditLines::CreateChild(DWORD id, DWORD version) {
  if (CChunker* child = CEditMultiLineBase::CreateChild(id, version)) return child;
  if (id != ChunkId()) return nullptr;
  static CLinesChunker marker;
  marker.owner = this;
  return &marker;
}

// Falls back to an empty mesh item when there is no inner one or it yields nothing, so the result
// is never null.
CEditItem* CEditLines::ConvertToQuadMesh() {
  CEditItem* result = inner ? inner->ConvertToQuadMesh() : nullptr;
  if (!result) result = new CEditQuad();
  TransferTo(result, false);
  return result;
}

CEditItem* CEditLines::ConvertToDynaMesh() {
  CEditItem* result = inner ? inner->ConvertToDynaMesh() : nullptr;
  if (!result) result = new CEditDyna();
  TransferTo(result, false);
  return result;
}

void CEditLines::DrawOverlay(CEditItem* onBehalf) {
  if (inner) inner->DrawOverlay(onBehalf);
  DrawCurveOverlays();
}

void CEditLines::RenderMesh(CEditItem* onBehalf) {
  if (inner) inner->RenderMesh(onBehalf);
}

void CEditLines::RenderEdges() {
  if (inner) inner->RenderEdges();
}

void CEditLines::FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex,
                                int reserved, DWORD argb) {
  if (inner) inner->FillRenderMesh(item, indices, vertices, baseIndex, reserved, argb);
}

void CEditLines::TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) {
  CEditMultiLineBase::TransformGeometry(m, second);
  if (inner) {
    inner->TransformGeometry(m, second);
    // The six bounds values follow the moved inner mesh, so that this item's box matches what is
    // drawn.
    std::copy(inner->GetBounds(), inner->GetBounds() + 6, bounds);
  }
  needsRebuild = 1;
}

// Changes the outlines in place. One outline left with fewer than two points fails the whole set,
// which also keeps the later face count of size - 2 from going negative.
bool CEditLines::PrepareOutlines(std::vector<CPolyLine>& outlines, bool mirror) {
  for (CPolyLine& line : outlines) {
    std::vector<CVec3>& p = line.GetPoints();
    if (mirror) {
      // Half an outline drawn beside x = 0 becomes a symmetrical closed one.
      const size_t n = p.size();
      // The count is taken beforehand because the list grows, and the point is copied because
      // growing may move the storage. Points (1,0) and (2,1) gain (-2,1) and (-1,0), so the
      // outline runs back down the other side.
      for (size_t i = 0; i < n; ++i) {
        const CVec3 q = p[n - 1 - i];
        p.push_back(CVec3(-q.x, q.y, q.z));
      }
    }
    // Trimming comes before the gap test because it can give the outline a new first and last
    // point. Closing is implied, so a last point equal to the first would only add an edge of no
    // length.
    TrimOvershoot(p);
    while (p.size() > 2 && (p.front() - p.back()).Length() < kClosingGap) p.pop_back();
    if (p.size() < 2) return false;
  }
  return true;
}

void CEditLines::MergeOutlineHoles(std::vector<std::vector<int>>& polygons, const std::vector<CVec3>& points,
                                   CVec3& normal, CVec3& axis1, CVec3& axis2) {
  if (polygons.empty()) return;
  size_t outer = 0;
  float best = SizeMeasure(polygons[0], points);
  for (size_t i = 1; i < polygons.size(); ++i) {
    const float m = SizeMeasure(polygons[i], points);
    if (m > best) best = m, outer = i;
  }
  // The outer outline has to be at index 0: the basis is taken from it, and everything after it is
  // sorted into holes and islands.
  std::swap(polygons[0], polygons[outer]);
  SPointArray array;
  array.data = points.data();
  array.stride = sizeof(CVec3);
  array.count = static_cast<int>(points.size());
  FaceBasis(array, polygons[0].data(), static_cast<int>(polygons[0].size()), &normal, &axis1, &axis2);
  if (polygons.size() < 2) return;

  std::vector<CVec2> flat(points.size());
  for (size_t i = 0; i < points.size(); ++i) flat[i] = CVec2(Dot(axis1, points[i]), Dot(axis2, points[i]));
  // An outline that does not lie within the outer one cannot be cut out of
  // it: it stays a region of its own beside the outer one.
  std::vector<std::vector<int>> holes, islands;
  for (auto it = polygons.begin() + 1; it != polygons.end(); ++it) {
    const bool within = std::all_of(it->begin(), it->end(), [&](int i) {
      return Inside(flat[static_cast<size_t>(i)], polygons[0], flat);
    });
    (within ? holes : islands).push_back(*it);
  }
  // Rightmost holes first, so that later bridges never cross earlier ones.
  std::stable_sort(holes.begin(), holes.end(), [&](const std::vector<int>& a, const std::vector<int>& b) {
    return flat[static_cast<size_t>(a[Rightmost(a, flat)])].x > flat[static_cast<size_t>(b[Rightmost(b, flat)])].x;
  });
  std::vector<int> merged = polygons[0];
  for (std::vector<int>& hole : holes) {
    // A hole must wind against the outline it is joined to, so that the merged polygon encloses
    // the area between them.
    if ((SignedArea(hole, flat) > 0) == (SignedArea(merged, flat) > 0)) std::reverse(hole.begin(), hole.end());
    const size_t h = Rightmost(hole, flat);
    const CVec2 H = flat[static_cast<size_t>(hole[h])];
    // The nearest outer edge that a ray from H in +x crosses.
    size_t bridge = Rightmost(merged, flat);
    float nearest = 0;
    // If no edge is crossed, the bridge stays at the rightmost point of the merged outline.
    bool found = false;
    const size_t n = merged.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t s = (i + n - 1) % n;  // edge from point i - 1 to point i
      const CVec2& a = flat[static_cast<size_t>(merged[s])];
      const CVec2& b = flat[static_cast<size_t>(merged[i])];
      if ((a.y > H.y) == (b.y > H.y)) continue;
      const float x = a.x + (H.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x <= H.x || (found && x >= nearest)) continue;
      nearest = x;
      found = true;
      bridge = b.y < a.y ? i : s;
    }
    // The outline goes up to the bridge point, once round the hole from h back to h, and on from
    // the bridge point again. Outline 0 1 2 3 with bridge 1 and hole 4 5 6 7 with h = 2 becomes 0
    // 1 6 7 4 5 6 1 2 3: each hole adds its own size plus two.
    std::vector<int> next(merged.begin(), merged.begin() + static_cast<long>(bridge) + 1);
    next.insert(next.end(), hole.begin() + static_cast<long>(h), hole.end());
    next.insert(next.end(), hole.begin(), hole.begin() + static_cast<long>(h) + 1);
    next.insert(next.end(), merged.begin() + static_cast<long>(bridge), merged.end());
    merged.swap(next);
  }
  polygons.assign(1, merged);
  polygons.insert(polygons.end(), islands.begin(), islands.end());
}

// The old mesh goes first, so a false return leaves the item without one. The three vectors are
// outputs and stay untouched if it fails before the mesh is filled.
bool CEditLines::BuildOutlineMesh(CVec3& normal, CVec3& axis1, CVec3& axis2) {
  DeleteInner();
  if (curves.empty()) return false;
  std::vector<CPolyLine> outlines;
  for (CEditPath* curve : curves) outlines.push_back(curve->points);
  if (!PrepareOutlines(outlines, TestFlag(kItemLocalMirror))) return false;

  auto* quad = new CEditQuad();
  inner = quad;
  QuadMesh& mesh = *quad->GetQuadMesh();
  mesh.Clear();
  size_t total = 0;
  for (const CPolyLine& line : outlines) total += static_cast<size_t>(line.GetCount());
  mesh.m_Points.SetSize(static_cast<int32_t>(total));
  mesh.m_UVPoints.SetSize(static_cast<int32_t>(total));
  std::vector<CVec3> positions;
  std::vector<std::vector<int>> polygons;
  int index = 0;
  for (const CPolyLine& line : outlines) {
    std::vector<int> polygon;
    for (const CVec3& p : line.GetPoints()) {
      QPoint& q = mesh.m_Points[index];
      q.pos = p;
      q.mask = 0;
      QUVPoint& uv = mesh.m_UVPoints[index];
      // Texture coordinates are simply the x and y of the position; z plays no part.
      uv.u = p.x;
      uv.v = p.y;
      uv.vertex = index;
      positions.push_back(p);
      polygon.push_back(index++);
    }
    polygons.push_back(polygon);
  }
  normal = CVec3(0, 0, 1), axis1 = CVec3(1, 0, 0), axis2 = CVec3(0, 1, 0);
  MergeOutlineHoles(polygons, positions, normal, axis1, axis2);

  int faces = 0;
  // A simple polygon of n points gives n - 2 triangles: a square with a square hole has 10 entries
  // after merging and so 8 faces.
  for (const std::vector<int>& polygon : polygons) faces += static_cast<int>(polygon.size()) - 2;
  mesh.m_Faces.SetSize(faces);
  normal.Normalise();
  int written = 0;
  for (const std::vector<int>& polygon : polygons) {
    const int n = static_cast<int>(polygon.size());
    // Fewer triangles than that means the outline could not be filled, and the whole mesh is
    // dropped rather than kept with gaps. The mesh reference is dead after DeleteInner, hence the
    // immediate return.
    if (TriangulateFace(mesh, polygon.data(), n, written, axis1, axis2) < n - 2) {
      DeleteInner();
      return false;
    }
  }
  mesh.m_Faces.SetSize(written);
  return true;
}
