// Pieces the render-buffer fills of both mesh kinds share: one corner
// written from its UV point, and the normal of a written triangle.
#pragma once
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

}  // namespace MeshFill
