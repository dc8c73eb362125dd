// The render-buffer fills of the adaptive mesh item. Its buffers are sized by
// the capacities of the mesh's arrays, which grow geometrically, so sculpting
// that adds vertices one by one seldom makes new buffers.
#include <algorithm>

#include "meshitems/CEditDyna.h"
#include "meshitems/MeshFillDetail.h"

namespace {

using namespace MeshFill;

template <class V>
bool FillSmoothVertices(DynaMesh& m, CMeshChunk& b, const MeshFillContext& c) {
  const int32_t capacity = m.TriangleCapacity();
  if (capacity > 0) b.Prepare(static_cast<UINT>(std::max(m.m_UVPoints.capacity, 0)), 3 * capacity, c.tangents);
  if (!b.valid) return capacity <= 0;
  b.drawVertexCount = std::min(b.vertexCapacity, m.m_UVPoints.count);
  void* data = nullptr;
  if (FAILED(b.vertexBuffer->Lock(0, 0, &data, 0)) || !data) return false;
  V* out = static_cast<V*>(data);
  const bool withTangents = c.tangentStore->count == m.m_UVPoints.count;
  for (int32_t i = 0; i < b.drawVertexCount; ++i) WriteCorner(out[i], m, c, i, withTangents);
  b.vertexBuffer->Unlock();
  return true;
}

bool FillSmoothIndices(DynaMesh& m, CMeshChunk& b) {
  if (!b.valid) return m.TriangleCapacity() <= 0;
  b.drawTriangleCount = std::min(b.indexCapacity / 3, m.FaceCount());
  void* data = nullptr;
  if (FAILED(b.indexBuffer->Lock(0, 0, &data, 0)) || !data) return false;
  for (int32_t k = 0; k < b.drawTriangleCount; ++k) {
    const DynaTriangle& t = m.T(k);
    b.WriteTriangle(data, k, uint32_t(t.uv[0]), uint32_t(t.uv[1]), uint32_t(t.uv[2]));
  }
  b.indexBuffer->Unlock();
  return true;
}

template <class V>
bool FillFlat(DynaMesh& m, CMeshChunk& b, const MeshFillContext& c) {
  const int32_t capacity = m.TriangleCapacity();
  if (capacity > 0) b.Prepare(static_cast<UINT>(3 * capacity), 3 * capacity, c.tangents);
  const int32_t triangles = m.FaceCount();
  if (triangles < 1) return true;
  if (!b.valid) return false;
  V* out = BeginFlatFill<V>(b, triangles);
  if (!out) return false;
  const bool withTangents = c.tangentStore->count == m.m_UVPoints.count;
  for (int32_t k = 0; k < triangles && 3 * k + 3 <= b.vertexCapacity; ++k) {
    const DynaTriangle& t = m.T(k);
    V* v = out + 3 * k;
    for (int j = 0; j < 3; ++j) WriteCorner(v[j], m, c, t.uv[j], withTangents);
    const CVec3 n = TriangleNormal(v[0].pos, v[1].pos, v[2].pos);
    v[0].normal = v[1].normal = v[2].normal = n;
  }
  b.vertexBuffer->Unlock();
  return true;
}

}  // namespace

bool CEditDyna::FillRenderBuffers(CEditItem* drawingItem) {
  CEditItem* d = drawingItem ? drawingItem : this;
  const MeshFillContext c = MakeFillContext(d, true);
  if (d->properties.flags & OPF_FLAT_SHADED)
    return c.tangents ? FillFlat<MeshDrawVertexBump>(m_Mesh, m_Buffers, c) : FillFlat<MeshDrawVertex>(m_Mesh, m_Buffers, c);
  const bool vertices = c.tangents ? FillSmoothVertices<MeshDrawVertexBump>(m_Mesh, m_Buffers, c)
                                   : FillSmoothVertices<MeshDrawVertex>(m_Mesh, m_Buffers, c);
  if (!vertices) return false;
  return FillSmoothIndices(m_Mesh, m_Buffers);
}
