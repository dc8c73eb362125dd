// The editing operations of the polygon mesh item: mirror, delete the
// mirrored half, detach, explode, grow the mask over connected parts,
// extrude, and the vertex-splitting utilities over its arrays.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <memory>
#include <vector>

#include "app/CScene.h"
#include "exchange/ObjReader.h"
#include "meshitems/CEditQuad.h"
#include "mesh/MeshVec.h"
#include "tools/Cursor3D.h"

namespace {

constexpr float kPlaneX = 1e-6f;

// Copies the listed faces of the source into a new item, adds it to the
// scene and answers the scene's copy.
CEditItem* CopyFacesToNewItem(QuadMesh& src, const std::vector<int32_t>& list) {
  auto item = std::make_unique<CEditQuad>();
  QuadMesh& dst = *item->GetQuadMesh();
  std::vector<int32_t> pointMap(static_cast<size_t>(src.m_Points.GetSize()), -1);
  std::vector<int32_t> uvMap(static_cast<size_t>(std::max(src.m_UVPoints.count, 0)), -1);
  dst.m_Faces.SetSize(static_cast<int32_t>(list.size()));
  for (size_t j = 0; j < list.size(); ++j) {
    const QFace& s = src.m_Faces[list[j]];
    QFace& d = dst.m_Faces[static_cast<int32_t>(j)];
    d.flags = 1;
    d.queryDist = 0;
    d.leaf = nullptr;
    for (int k = 0; k < 4; ++k) {
      int32_t& mapped = pointMap.at(static_cast<size_t>(s.v[k]));
      if (mapped < 0) mapped = dst.m_Points.Add(src.m_Points[s.v[k]]);
      d.v[k] = mapped;
    }
    const int corners = d.IsTriangle() ? 3 : 4;
    for (int k = 0; k < corners; ++k) {
      int32_t& mapped = uvMap.at(static_cast<size_t>(s.uv[k]));
      if (mapped < 0) {
        const QUVPoint& suv = src.m_UVPoints[s.uv[k]];
        mapped = dst.m_UVPoints.Append(QUVPoint{suv.u, suv.v, d.v[k], 0});
      }
      d.uv[k] = mapped;
    }
    if (corners == 3) d.uv[3] = d.uv[2];
  }
  item->Rebuild(item.get(), true);
  CScene* scene = GetScene();
  if (!scene) return nullptr;
  item->group.SetId(scene->NextItemId());
  return scene->AddItem(item.get());
}

using PointKey = std::tuple<float, float, float>;

PointKey KeyOf(const CVec3& p) { return {p.x, p.y, p.z}; }

// The sides used by one face only, as pairs of point indices.
std::vector<std::pair<int32_t, int32_t>> OpenSides(const QuadMesh& mesh) {
  std::map<std::pair<int32_t, int32_t>, int> uses;
  for (int32_t f = 0; f < mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = mesh.m_Faces[f];
    const int n = q.CornerCount();
    for (int k = 0; k < n; ++k) {
      const int32_t a = q.v[k], b = q.v[(k + 1) % n];
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  }
  std::vector<std::pair<int32_t, int32_t>> open;
  for (const auto& [side, count] : uses)
    if (count == 1) open.push_back(side);
  return open;
}

// An open side by the positions of its ends, which survive renumbering.
std::pair<PointKey, PointKey> SideKey(const QuadMesh& mesh, const std::pair<int32_t, int32_t>& side) {
  const PointKey a = KeyOf(mesh.m_Points[side.first].pos), b = KeyOf(mesh.m_Points[side.second].pos);
  return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

float MeanX(const QuadMesh& mesh, const QFace& q, int corners) {
  float sum = 0;
  for (int k = 0; k < corners; ++k) sum += mesh.m_Points[q.v[k]].pos.x;
  return sum / static_cast<float>(corners);
}

}  // namespace

void CEditQuad::DeleteMirrorHalf() {
  m_Mesh.DeleteSpatialIndex();
  for (int32_t i = 0; i < m_Mesh.m_Points.GetSize(); ++i) m_Mesh.m_Points[i].flags |= 1;
  for (int32_t f = 0; f < m_Mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = m_Mesh.m_Faces[f];
    const int corners = q.CornerCount();
    bool beyond = false;
    for (int k = 0; k < corners; ++k) beyond = beyond || m_Mesh.m_Points[q.v[k]].pos.x > 0.001f;
    if (beyond && !(MeanX(m_Mesh, q, corners) < 0.001f))
      for (int k = 0; k < corners; ++k) m_Mesh.m_Points[q.v[k]].flags &= ~1;
  }
  m_Mesh.Compact();
  m_Mesh.RemoveUnreferenced();
}

void CEditQuad::Mirror() {
  m_Mesh.DeleteSpatialIndex();
  m_Mesh.Triangulate();
  std::set<std::pair<PointKey, PointKey>> openBefore;
  for (const auto& side : OpenSides(m_Mesh)) openBefore.insert(SideKey(m_Mesh, side));
  DeleteMirrorHalf();
  // The points on the sides that the cut opened make the seam, however far
  // a coarse mesh's cut leaves them from the plane.
  std::set<PointKey> seam;
  for (const auto& side : OpenSides(m_Mesh)) {
    if (openBefore.count(SideKey(m_Mesh, side))) continue;
    seam.insert(KeyOf(m_Mesh.m_Points[side.first].pos));
    seam.insert(KeyOf(m_Mesh.m_Points[side.second].pos));
  }
  m_Mesh.MarkBoundaryEdges();
  m_Mesh.PruneFaces();
  m_Mesh.MarkBoundaryEdges();
  m_Mesh.PruneFaces();
  m_Mesh.MarkBoundaryEdges();
  // Only the seam closes onto the plane: boundary points of holes away from
  // it keep their place, while an open rim already near the plane joins it.
  float box[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
  if (m_Mesh.VertexCount() > 0) m_Mesh.GetBounds(box);
  const CVec3 diagonal(box[3] - box[0], box[4] - box[1], box[5] - box[2]);
  const float tolerance = m_Mesh.VertexCount() > 0 ? 0.001f + 0.01f * diagonal.Length() : 0.001f;
  for (int32_t i = 0; i < m_Mesh.m_Points.GetSize(); ++i) {
    QPoint& p = m_Mesh.m_Points[i];
    if ((p.flags & 1) && (p.pos.x <= tolerance || seam.count(KeyOf(p.pos)))) p.pos.x = 0;
  }
  const int32_t P = m_Mesh.m_Points.GetSize();
  const int32_t U = m_Mesh.m_UVPoints.count;
  for (int32_t i = 0; i < P; ++i) {
    const CVec3 pos = m_Mesh.m_Points[i].pos;
    m_Mesh.AddPoint(CVec3(-pos.x, pos.y, pos.z));
  }
  auto onPlane = [&](int32_t v) { return m_Mesh.m_Points[v].pos.x < kPlaneX; };
  for (int32_t k = 0; k < U; ++k) {
    QUVPoint uv = m_Mesh.m_UVPoints[k];
    if (!onPlane(uv.vertex)) uv.vertex += P;
    m_Mesh.m_UVPoints.Append(uv);
  }
  DuplicatePointColours(m_Mesh.m_Colours, P);
  const int32_t F = m_Mesh.m_Faces.GetSize();
  for (int32_t f = 0; f < F; ++f) {
    const QFace src = m_Mesh.m_Faces[f];
    const int corners = src.CornerCount();
    static const int order[4] = {2, 1, 0, 3};
    QFace q{};
    q.flags = 1;
    for (int k = 0; k < corners; ++k) {
      const int32_t v = src.v[order[k]], t = src.uv[order[k]];
      if (onPlane(v)) {
        q.v[k] = v;
        q.uv[k] = t;
      } else {
        q.v[k] = v + P;
        q.uv[k] = t + U;
      }
    }
    if (corners == 3) {
      q.v[3] = q.v[2];
      q.uv[3] = q.uv[2];
    }
    m_Mesh.m_Faces.Add(q);
  }
  m_Mesh.RemoveUnreferenced();
  Rebuild(this, true);
}

CEditItem* CEditQuad::Detach() {
  if (!m_Mesh.m_MaskActive) return nullptr;
  std::vector<int32_t> unmasked, masked;
  for (int32_t f = 0; f < m_Mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = m_Mesh.m_Faces[f];
    bool all = true;
    for (int k = 0; k < q.CornerCount(); ++k) all = all && !(m_Mesh.m_Points[q.v[k]].mask < 0.5f);
    (all ? masked : unmasked).push_back(f);
  }
  if (unmasked.empty() || masked.empty()) return nullptr;
  CopyFacesToNewItem(m_Mesh, unmasked);
  return CopyFacesToNewItem(m_Mesh, masked);
}

void CEditQuad::Explode() {
  const int32_t F = m_Mesh.m_Faces.GetSize();
  std::vector<std::vector<int32_t>> facesOf(static_cast<size_t>(m_Mesh.m_Points.GetSize()));
  for (int32_t f = 0; f < F; ++f) {
    const QFace& q = m_Mesh.m_Faces[f];
    for (int k = 0; k < q.CornerCount(); ++k) facesOf.at(static_cast<size_t>(q.v[k])).push_back(f);
  }
  std::vector<char> reached(static_cast<size_t>(F), 0);
  std::vector<std::vector<int32_t>> parts;
  for (int32_t f = 0; f < F; ++f) {
    if (reached[static_cast<size_t>(f)]) continue;
    std::vector<int32_t> part{f};
    reached[static_cast<size_t>(f)] = 1;
    for (size_t head = 0; head < part.size(); ++head) {
      const QFace& q = m_Mesh.m_Faces[part[head]];
      for (int k = 0; k < q.CornerCount(); ++k)
        for (int32_t g : facesOf[static_cast<size_t>(q.v[k])])
          if (!reached[static_cast<size_t>(g)]) {
            reached[static_cast<size_t>(g)] = 1;
            part.push_back(g);
          }
    }
    parts.push_back(std::move(part));
  }
  for (const auto& part : parts) CopyFacesToNewItem(m_Mesh, part);
}

void CollectMaskedFaces(MeshArray<QPoint>& points, MeshArray<QFace>& faces) {
  const int32_t F = faces.GetSize();
  std::vector<std::vector<int32_t>> facesOf(static_cast<size_t>(points.GetSize()));
  std::vector<int32_t> queue;
  std::vector<char> reached(static_cast<size_t>(F), 0);
  for (int32_t f = 0; f < F; ++f) {
    const QFace& q = faces[f];
    bool seed = false;
    for (int k = 0; k < q.CornerCount(); ++k) {
      facesOf.at(static_cast<size_t>(q.v[k])).push_back(f);
      // Compared in double: a weight stored as the float nearest 0.1 counts.
      seed = seed || static_cast<double>(points[q.v[k]].mask) > 0.1;
    }
    if (seed) {
      reached[static_cast<size_t>(f)] = 1;
      queue.push_back(f);
    }
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const QFace& q = faces[queue[head]];
    for (int k = 0; k < q.CornerCount(); ++k)
      for (int32_t g : facesOf[static_cast<size_t>(q.v[k])])
        if (!reached[static_cast<size_t>(g)]) {
          reached[static_cast<size_t>(g)] = 1;
          queue.push_back(g);
        }
  }
  for (int32_t f : queue) {
    const QFace& q = faces[f];
    for (int k = 0; k < q.CornerCount(); ++k) points[q.v[k]].mask = 1;
  }
}

void CEditQuad::MeshConnected() {
  if (!m_Mesh.m_MaskActive) return;
  CollectMaskedFaces(m_Mesh.m_Points, m_Mesh.m_Faces);
  Rebuild(this, true);
}

void CEditQuad::Extrude() {
  const float r = GetWarpCursorSize();
  m_Mesh.Extrude(0.2f * r, 0.01f * r, false);
  m_Mesh.m_Colours.Free();
}

std::string CEditQuad::ImportObj(FILE* file, std::vector<ObjGroupRecord>& groups) {
  m_Mesh.DeleteSpatialIndex();
  m_Mesh.m_Colours.Free();
  std::string error = ReadObjFile(file, m_Mesh.m_Points, m_Mesh.m_UVPoints, m_Mesh.m_Faces, groups);
  Rebuild(this, true);
  return error;
}

void DuplicatePointColours(ColourStore& colours, int32_t points) {
  if (colours.count == 0) return;
  // Grown with its contents kept (white where a point had none), so every
  // point keeps a colour.
  std::vector<DWORD> kept(colours.data, colours.data + std::min(colours.count, points));
  kept.resize(static_cast<size_t>(points), 0xFFFFFFFFu);
  colours.SetSize(2 * points);
  for (int32_t i = 0; i < points; ++i) colours[i] = colours[points + i] = kept[static_cast<size_t>(i)];
}

int32_t FindUVPointOfVertex(int32_t vertex, int32_t start, UVPointStore& store) {
  for (int32_t i = std::max(start, 0); i < store.count; ++i)
    if (store[i].vertex == vertex) return i;
  return store.Append(QUVPoint{0, 0, vertex, 1});
}

void ResetUVPointsOfArrays(MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces) {
  const int32_t n = points.GetSize();
  uvs.SetSize(n);
  for (int32_t i = 0; i < n; ++i) uvs[i] = QUVPoint{points[i].pos.x, points[i].pos.y, i, 0};
  for (int32_t f = 0; f < faces.GetSize(); ++f)
    for (int k = 0; k < 4; ++k) faces[f].uv[k] = faces[f].v[k];
}

void UnweldFaceCorners(MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces) {
  MeshArray<QPoint> fresh;
  for (int32_t f = 0; f < faces.GetSize(); ++f) {
    QFace& q = faces[f];
    const int corners = q.CornerCount();
    for (int k = 0; k < corners; ++k) {
      QPoint p = points[q.v[k]];
      q.v[k] = fresh.Add(p);
    }
    if (corners == 3) q.v[3] = q.v[2];
  }
  points.Swap(fresh);
  ResetUVPointsOfArrays(points, uvs, faces);
}

void SplitVerticesAtCreases(MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces) {
  struct Entry {
    CVec3 n;
    int32_t face;
    int corner;
    int32_t prev, next;
  };
  const int32_t P = points.GetSize();
  std::vector<std::vector<std::vector<Entry>>> groups(static_cast<size_t>(P));
  std::vector<char> triangle(static_cast<size_t>(faces.GetSize()), 0);
  for (int32_t f = 0; f < faces.GetSize(); ++f) triangle[static_cast<size_t>(f)] = faces[f].IsTriangle();
  for (int32_t f = 0; f < faces.GetSize(); ++f) {
    const QFace& q = faces[f];
    const int c = q.CornerCount();
    int32_t v[4] = {q.v[0], q.v[1], q.v[2], c == 3 ? -1 : q.v[3]};
    CVec3 n = Cross(points[v[1]].pos - points[v[0]].pos, points[v[2]].pos - points[v[0]].pos);
    if (n.Length() != 0) n.Normalise();
    for (int i = 0; i < c; ++i) {
      const Entry e{n, f, i, v[(i + c - 1) % c], v[(i + 1) % c]};
      auto& vg = groups.at(static_cast<size_t>(v[i]));
      int g1 = -1, g2 = -1;
      for (size_t g = 0; g < vg.size() && (g1 < 0 || g2 < 0); ++g)
        for (const Entry& o : vg[g]) {
          if (g1 < 0 && o.next == e.prev && Dot(o.n, n) > 0.8f) g1 = static_cast<int>(g);
          if (g2 < 0 && o.prev == e.next && Dot(o.n, n) > 0.8f) g2 = static_cast<int>(g);
        }
      if (g1 < 0 && g2 < 0) {
        vg.push_back({e});
      } else if (g1 >= 0 && g2 >= 0 && g1 != g2) {
        auto moved = std::move(vg[static_cast<size_t>(g2)]);
        vg[static_cast<size_t>(g2)].clear();
        vg[static_cast<size_t>(g1)].insert(vg[static_cast<size_t>(g1)].end(), moved.begin(), moved.end());
        vg[static_cast<size_t>(g1)].push_back(e);
      } else {
        vg[static_cast<size_t>(g1 >= 0 ? g1 : g2)].push_back(e);
      }
    }
  }
  MeshArray<QPoint> fresh;
  for (int32_t v = 0; v < P; ++v)
    for (const auto& group : groups[static_cast<size_t>(v)]) {
      if (group.empty()) continue;
      QPoint p{};
      p.pos = points[v].pos;
      const int32_t index = fresh.Add(p);
      for (const Entry& e : group) faces[e.face].v[e.corner] = index;
    }
  for (int32_t f = 0; f < faces.GetSize(); ++f)
    if (triangle[static_cast<size_t>(f)]) faces[f].v[3] = faces[f].v[2];
  points.Swap(fresh);
  ResetUVPointsOfArrays(points, uvs, faces);
}
