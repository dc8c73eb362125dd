// The render-buffer fills of the adaptive mesh item. Its buffers are sized by
// the capacities of the mesh's arrays, which grow geometrically, so sculpting
// that adds vertices one by one seldom makes new buffers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "meshitems/CEditDyna.h"
#include "meshitems/MeshFillDetail.h"

namespace {

using namespace MeshFill;

// Writes one device vertex per UV point. The buffers are sized by capacity and only the first
// drawVertexCount entries are written, so points can be added up to the capacity without a new
// buffer.
template <class V>
bool FillSmoothVertices(DynaMesh& m, CMeshChunk& b, const MeshFillContext& c) {
  const int32_t capacity = m.TriangleCapacity();
  if (capacity > 0) b.Prepare(static_cast<UINT>(std::max(m.m_UVPoints.capacity, 0)), 3 * capacity, c.tangents);
  // A mesh with no triangle capacity has nothing to prepare, so an invalid chunk then counts as
  // success.
  if (!b.valid) return capacity <= 0;
  b.drawVertexCount = std::min(b.vertexCapacity, m.m_UVPoints.count);
  void* data = nullptr;
  if (FAILED(b.vertexBuffer->Lock(0, 0, &data, 0)) || !data) return false;
  V* out = static_cast<V*>(data);
  // Stored tangents are used only if there is exactly one per UV point; a store of any other
  // length does not match the numbering.
  const bool withTangents = c.tangentStore->count == m.m_UVPoints.count;
  for (int32_t i = 0; i < b.drawVertexCount; ++i) WriteCorner(out[i], m, c, i, withTangents);
  b.vertexBuffer->Unlock();
  return true;
}

// Relies on FillSmoothVertices having prepared the chunk. The indices are UV point numbers, the
// same numbering in which that method wrote the vertices.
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

// Gives each triangle three device vertices of its own, so that neighbours can carry different
// normals at a shared corner.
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
  // The second condition stops at the last whole triangle the buffer holds: with a capacity of 100
  // vertices, triangle 32 ends at 99 and is written, triangle 33 would end at 102 and is not.
  for (int32_t k = 0; k < triangles && 3 * k + 3 <= b.vertexCapacity; ++k) {
    const DynaTriangle& t = m.T(k);
    V* v = out + 3 * k;
    for (int j = 0; j < 3; ++j) WriteCorner(v[j], m, c, t.uv[j], withTangents);
    // Computed from the positions just written, so this must follow the WriteCorner calls; it
    // replaces the normals of all three corners.
    const CVec3 n = TriangleNormal(v[0].pos, v[1].pos, v[2].pos);
    v[0].normal = v[1].normal = v[2].normal = n;
  }
  b.vertexBuffer->Unlock();
  return true;
}

// Locks the byte range of elements [first, last] of the given size, lets
// write fill it, and unlocks, so that only that range is uploaded.
template <class Buffer, class Write>
bool WriteRange(Buffer* buffer, int32_t first, int32_t last, UINT size, Write write) {
  void* data = nullptr;
  // Elements 10 to 12 of 36 bytes lock 108 bytes from offset 360. The pointer handed to write
  // stands at element first, not at the start of the buffer.
  if (FAILED(buffer->Lock(UINT(first) * size, UINT(last - first + 1) * size, &data, 0)) || !data) return false;
  write(static_cast<uint8_t*>(data));
  buffer->Unlock();
  return true;
}

// Calls range(first, last, begin, end) for runs of the ascending list whose
// members lie close together; [begin, end) indexes the list.
template <class Range>
bool ForRuns(const std::vector<int32_t>& list, Range range) {
  // The list 5, 20, 60 gives two runs, 5 to 20 and 60 to 60, because 15 is within the gap and 40
  // is not. Elements inside a run but not in the list are locked too and keep their contents, as
  // the lock discards nothing.
  constexpr int32_t kGap = 32;
  for (size_t i = 0; i < list.size();) {
    size_t j = i + 1;
    while (j < list.size() && list[j] - list[j - 1] <= kGap) ++j;
    if (!range(list[i], list[j - 1], i, j)) return false;
    i = j;
  }
  return true;
}

}  // namespace

// Rewrites only what changed since the last recorded fill. False means that a full fill is needed;
// it may come after some ranges were already written, which does no harm because the full fill
// writes everything again.
bool CEditDyna::RefillChanged(const MeshFillContext& c, CEditItem* d) {
  CMeshChunk& b = m_Buffers;
  const FillState& last = m_LastFill;
  const bool colours = m_Mesh.m_Colours.count > 0;
  // Everything that affects vertices the change list does not name has to equal the last fill: the
  // drawer, mask display, shaders, colours, map and the buffers themselves. Prepare has just run
  // in FillRenderBuffers, so a replaced buffer shows up here.
  if (!last.valid || c.tangents || c.derived || last.drawer != d || last.maskDisplay != c.maskDisplay ||
      last.shaders != c.shaders || last.colours != colours || std::memcmp(&last.map, &c.map, sizeof c.map) != 0 ||
      !b.valid || last.vertexBuffer != b.vertexBuffer || last.indexBuffer != b.indexBuffer ||
      last.creations != b.creations ||
      last.vertexCapacity != b.vertexCapacity || last.indexCapacity != b.indexCapacity ||
      last.wide != b.use32BitIndices || b.tangentFormat)
    return false;
  const int32_t vertices = std::min(b.vertexCapacity, m_Mesh.m_UVPoints.count);
  const int32_t triangles = std::min(b.indexCapacity / 3, m_Mesh.FaceCount());
  // A partial fill only patches and appends; if either count has shrunk, the full fill takes over.
  if (vertices < last.vertices || triangles < last.triangles) return false;
  if (!m_Mesh.ChangesSince(DynaMesh::kFillChanges, m_RefillVerts, m_RefillTris) || !m_Mesh.PrepareUVLinks())
    return false;
  // The corners of the changed vertices, and all past the old count.
  std::vector<int32_t>& corners = m_RefillCorners;
  corners.clear();
  for (int32_t v : m_RefillVerts)
    m_Mesh.ForVertexUVPoints(v, [&](int32_t k) {
      // Points past the old count are left out here because the loop below appends every one of
      // them; they would otherwise be listed twice.
      if (k < last.vertices) corners.push_back(k);
    });
  // ForRuns needs an ascending list. The points appended afterwards are all numbered above these,
  // so the order holds without another sort.
  std::sort(corners.begin(), corners.end());
  corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
  for (int32_t k = last.vertices; k < vertices; ++k) corners.push_back(k);
  std::vector<int32_t>& tris = m_RefillTris;
  // This search needs the changed triangles in ascending order. With 100 triangles before and 105
  // now, the list 4, 98, 103 becomes 4, 98, 100, 101, 102, 103, 104.
  tris.erase(std::lower_bound(tris.begin(), tris.end(), last.triangles), tris.end());
  for (int32_t t = last.triangles; t < triangles; ++t) tris.push_back(t);

  // The tangent format was refused above, so the stride is that of MeshDrawVertex and the cast
  // below fits.
  const UINT stride = b.GetVertexStride();
  const bool ok = ForRuns(corners, [&](int32_t first, int32_t lastK, size_t i, size_t j) {
    return WriteRange(b.vertexBuffer, first, lastK, stride, [&](uint8_t* data) {
      for (size_t n = i; n < j; ++n) {
        auto* out = reinterpret_cast<MeshDrawVertex*>(data + size_t(corners[n] - first) * stride);
        WriteCorner(*out, m_Mesh, c, corners[n], false);
      }
    });
  });
  if (!ok) return false;
  const UINT triangleBytes = b.use32BitIndices ? 12u : 6u;
  const bool indices = ForRuns(tris, [&](int32_t first, int32_t lastT, size_t i, size_t j) {
    return WriteRange(b.indexBuffer, first, lastT, triangleBytes, [&](uint8_t* data) {
      for (size_t n = i; n < j; ++n) {
        const DynaTriangle& t = m_Mesh.T(tris[n]);
        // The locked data starts at triangle first, so the position is relative to it, while the
        // indices stay absolute.
        b.WriteTriangle(data, tris[n] - first, uint32_t(t.uv[0]), uint32_t(t.uv[1]), uint32_t(t.uv[2]));
      }
    });
  });
  if (!indices) return false;
  b.drawVertexCount = vertices;
  b.drawTriangleCount = triangles;
  return true;
}

// Chooses between the flat fill, the partial smooth fill and the full smooth fill, then records
// the state against which the next partial fill is checked.
bool CEditDyna::FillRenderBuffers(CEditItem* drawingItem) {
  CEditItem* d = drawingItem ? drawingItem : this;
  const MeshFillContext c = MakeFillContext(d);
  const bool listed = m_RefillListed && DynaMesh::IncrementalPaths();
  // The permission for a partial fill is used up by one call, whichever path is taken.
  m_RefillListed = false;
  FillState& last = m_LastFill;
  if (d->properties.flags & OPF_FLAT_SHADED) {
    // The flat fill lays the vertices out per triangle, so the next smooth fill cannot patch them
    // and has to write everything.
    last.valid = false;
    return c.tangents ? FillFlat<MeshDrawVertexBump>(m_Mesh, m_Buffers, c) : FillFlat<MeshDrawVertex>(m_Mesh, m_Buffers, c);
  }
  const int32_t capacity = m_Mesh.TriangleCapacity();
  bool filled = false;
  if (listed && capacity > 0) {
    // Same arguments as in FillSmoothVertices, so if the partial fill declines, the second Prepare
    // normally finds the buffers already fitting.
    m_Buffers.Prepare(static_cast<UINT>(std::max(m_Mesh.m_UVPoints.capacity, 0)), 3 * capacity, c.tangents);
    filled = RefillChanged(c, d);
  }
  if (!filled) {
    const bool vertices = c.tangents ? FillSmoothVertices<MeshDrawVertexBump>(m_Mesh, m_Buffers, c)
                                     : FillSmoothVertices<MeshDrawVertex>(m_Mesh, m_Buffers, c);
    if (!vertices || !FillSmoothIndices(m_Mesh, m_Buffers)) {
      last.valid = false;
      return false;
    }
  }
  const CMeshChunk& b = m_Buffers;
  last.valid = b.valid;
  last.drawer = d;
  last.maskDisplay = c.maskDisplay;
  last.shaders = c.shaders;
  last.colours = m_Mesh.m_Colours.count > 0;
  last.map = c.map;
  last.vertexBuffer = b.vertexBuffer;
  last.indexBuffer = b.indexBuffer;
  last.creations = b.creations;
  last.vertexCapacity = b.vertexCapacity;
  last.indexCapacity = b.indexCapacity;
  last.wide = b.use32BitIndices;
  last.vertices = b.drawVertexCount;
  last.triangles = b.drawTriangleCount;
  // Reached only after a successful smooth fill, so the changes stay pending if a fill fails.
  m_Mesh.MarkSeen(DynaMesh::kFillChanges);
  return true;
}
