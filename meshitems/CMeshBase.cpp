#include "meshitems/CMeshBase.h"

#include <new>

namespace {

// Array sizes are 32-bit byte counts in the original layout.
template <typename T>
std::unique_ptr<T[]> AllocateRecords(int32_t count) {
  if (count < 0 || uint64_t(count) * sizeof(T) > 0xFFFFFFFFull) throw std::bad_alloc();
  return std::unique_ptr<T[]>(new T[size_t(count)]);
}

}  // namespace

void CMeshBase::Clear() {
  vertexCount = 0;
  triangleCount = 0;
  dirty = 1;
  chunk.valid = false;
}

void CMeshBase::Allocate(int32_t newVertexCapacity, int32_t newTriangleCapacity) {
  Clear();
  if (newVertexCapacity != vertexCapacity || !vertices) {
    vertices.reset();
    vertexCapacity = 0;
    vertices = AllocateRecords<TriMeshVertex>(newVertexCapacity);
    vertexCapacity = newVertexCapacity;
  }
  if (newTriangleCapacity != triangleCapacity || !triangles) {
    triangles.reset();
    triangleCapacity = 0;
    // Triangles are left uninitialised: the building calls write them.
    triangles = AllocateRecords<TriMeshTriangle>(newTriangleCapacity);
    triangleCapacity = newTriangleCapacity;
  }
}
