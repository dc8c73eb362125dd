// Pieces the render-buffer fills of both mesh kinds share: one corner
// written from its UV point, and the normal of a written triangle.
#pragma once
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "foundation/VecMath.h"
#include "meshitems/CEditPure.h"

namespace MeshFill {

// A corner naming a point the mesh does not hold is drawn at the origin.
template <class Mesh>
const QPoint& PointOf(Mesh& m, int32_t w) {
  static const QPoint kNone{};
  return w >= 0 && w < m.VertexCount() ? *m.Vertex(w) : kNone;
}

template <class Mesh>
const QUVPoint& UVPointOf(Mesh& m, int32_t p) {
  static const QUVPoint kNone{0, 0, -1, 0};
  return p >= 0 && p < m.m_UVPoints.count ? m.m_UVPoints[p] : kNone;
}

template <class V, class Mesh>
void WriteCorner(V& out, Mesh& m, const MeshFillContext& c, int32_t uvPoint, bool withTangents) {
  const QUVPoint& p = UVPointOf(m, uvPoint);
  c.Write(out, PointOf(m, p.vertex), p.vertex, p);
  if constexpr (std::is_same_v<V, MeshDrawVertexBump>) {
    if (withTangents && uvPoint >= 0) {
      out.tangent = (*c.tangentStore)[uvPoint].tangent;
      out.bitangent = (*c.tangentStore)[uvPoint].bitangent;
    }
  }
}

inline CVec3 TriangleNormal(const CVec3& p0, const CVec3& p1, const CVec3& p2) {
  CVec3 n = Cross(p1 - p0, p2 - p0);
  const float l2 = Dot(n, n);
  if (l2 != 0.0f) n = n * (1.0f / std::sqrt(l2));
  return n;
}

// The common start of a flat fill, where every triangle has three vertices
// of its own: the draw counts, the index buffer counting up, and the vertex
// buffer locked for the caller (which unlocks it). Null when a lock fails.
template <class V>
V* BeginFlatFill(CMeshChunk& b, int32_t triangles) {
  b.drawVertexCount = std::min(b.vertexCapacity, 3 * triangles);
  b.drawTriangleCount = std::min(b.indexCapacity / 3, triangles);
  void* indices = nullptr;
  if (FAILED(b.indexBuffer->Lock(0, 0, &indices, 0)) || !indices) return nullptr;
  for (int32_t k = 0; k < b.drawTriangleCount; ++k) b.WriteTriangle(indices, k, 3 * k, 3 * k + 1, 3 * k + 2);
  b.indexBuffer->Unlock();
  void* data = nullptr;
  if (FAILED(b.vertexBuffer->Lock(0, 0, &data, 0)) || !data) return nullptr;
  return static_cast<V*>(data);
}

}  // namespace MeshFill
