// The render-buffer fills of the polygon mesh item: smooth (one device vertex
// per UV point) and flat (three of their own per triangle, carrying the face
// normal), each for both vertex formats and both index widths.
#include <algorithm>

#include "meshitems/CEditQuad.h"
#include "meshitems/MeshFillDetail.h"

namespace {

using namespace MeshFill;

// Sized by the exact number of UV points rather than a capacity, so a change in that number
// normally means a new vertex buffer. A mesh without triangles succeeds before anything is
// prepared.
template <class V>
bool FillSmoothVertices(QuadMesh& m, CMeshChunk& b, const MeshFillContext& c) {
  const int32_t triangles = m.m_TriangleCount;
  if (triangles < 1) return true;
  b.Prepare(static_cast<UINT>(m.m_UVPoints.count), 3 * triangles, c.tangents);
  if (!b.valid) return false;
  b.drawVertexCount = std::min(b.vertexCapacity, m.m_UVPoints.count);
  void* data = nullptr;
  if (FAILED(b.vertexBuffer->Lock(0, 0, &data, 0)) || !data) return false;
  V* out = static_cast<V*>(data);
  const bool withTangents = c.tangentStore->count == b.drawVertexCount;
  for (int32_t i = 0; i < b.drawVertexCount; ++i) WriteCorner(out[i], m, c, i, withTangents);
  b.vertexBuffer->Unlock();
  return true;
}

bool FillSmoothIndices(QuadMesh& m, CMeshChunk& b) {
  const int32_t triangles = m.m_TriangleCount;
  // No triangles is success, whereas triangles without valid buffers are a failure.
  if (triangles < 1 || !b.valid) return triangles < 1;
  const int32_t limit = std::min(b.indexCapacity / 3, triangles);
  b.drawTriangleCount = limit;
  void* data = nullptr;
  if (FAILED(b.indexBuffer->Lock(0, 0, &data, 0)) || !data) return false;
  int32_t k = 0;
  for (int32_t f = 0; f < m.m_Faces.GetSize() && k < limit; ++f) {
    const QFace& q = m.m_Faces[f];
    b.WriteTriangle(data, k++, q.uv[0], q.uv[1], q.uv[2]);
    // A quad is split along the diagonal from corner 0 to corner 2, giving 0, 1, 2 and 0, 2, 3.
    // The limit is tested again because the first half may have taken the last free place.
    if (!q.IsTriangle() && k < limit) b.WriteTriangle(data, k++, q.uv[0], q.uv[2], q.uv[3]);
  }
  b.indexBuffer->Unlock();
  return true;
}

// Writes separate vertices for each triangle, but both halves of a quad get one common normal, so
// the split does not show in the shading.
template <class V>
bool FillFlat(QuadMesh& m, CMeshChunk& b, const MeshFillContext& c) {
  const int32_t triangles = m.m_TriangleCount;
  if (triangles > 0) b.Prepare(static_cast<UINT>(3 * triangles), 3 * triangles, c.tangents);
  if (triangles < 1) return true;
  if (!b.valid) return false;
  V* out = BeginFlatFill<V>(b, triangles);
  if (!out) return false;
  const bool withTangents = c.tangentStore->count == m.m_UVPoints.count;
  int32_t k = 0;
  for (int32_t f = 0; f < m.m_Faces.GetSize() && k < b.drawTriangleCount; ++f) {
    const QFace& q = m.m_Faces[f];
    const int32_t first = 3 * k;
    // The second row is used only for quads; parts keeps the loop to the first row for a triangle.
    const int32_t corners[2][3] = {{q.uv[0], q.uv[1], q.uv[2]}, {q.uv[0], q.uv[2], q.uv[3]}};
    const int parts = q.IsTriangle() ? 1 : 2;
    CVec3 sum(0, 0, 0);
    int written = 0;
    for (int t = 0; t < parts && k < b.drawTriangleCount; ++t) {
      const int32_t s = 3 * k;
      if (s + 3 > b.vertexCapacity) break;
      for (int j = 0; j < 3; ++j) WriteCorner(out[s + j], m, c, corners[t][j], withTangents);
      sum = sum + TriangleNormal(out[s].pos, out[s + 1].pos, out[s + 2].pos);
      ++k;
      ++written;
    }
    if (written == 2) {
      // Normals (0,0,1) and (0,1,0) add up to (0,1,1) with l2 = 2, giving about (0, 0.707, 0.707).
      // Halves that cancel exactly keep the zero vector instead of being divided by zero.
      const float l2 = Dot(sum, sum);
      if (l2 != 0.0f) sum = sum * (1.0f / std::sqrt(l2));
    }
    // Done after both halves, since the common normal is not known until then. It covers only the
    // vertices actually written.
    for (int32_t i = first; i < first + 3 * written; ++i) out[i].normal = sum;
    // Fewer triangles than the face has means the buffer is full, so the faces after it are not
    // tried.
    if (written < parts) break;
  }
  b.vertexBuffer->Unlock();
  return true;
}

}  // namespace

bool CEditQuad::FillRenderBuffers(CEditItem* drawingItem) {
  CEditItem* d = drawingItem ? drawingItem : this;
  // Must come first: each fill sizes its buffers and limits its loops by m_TriangleCount.
  m_Mesh.UpdateTriangleCount();
  const MeshFillContext c = MakeFillContext(d);
  if (d->properties.flags & OPF_FLAT_SHADED)
    return c.tangents ? FillFlat<MeshDrawVertexBump>(m_Mesh, m_Buffers, c)
                      : FillFlat<MeshDrawVertex>(m_Mesh, m_Buffers, c);
  const bool vertices = c.tangents ? FillSmoothVertices<MeshDrawVertexBump>(m_Mesh, m_Buffers, c)
                                   : FillSmoothVertices<MeshDrawVertex>(m_Mesh, m_Buffers, c);
  if (!vertices) return false;
  // The index fill does not prepare buffers itself; it uses those the vertex fill has just sized.
  return FillSmoothIndices(m_Mesh, m_Buffers);
}
