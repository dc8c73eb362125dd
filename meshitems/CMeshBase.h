// Storage of an indexed triangle mesh that draws from its own render chunk:
// a flat vertex array and a flat triangle array with their capacities.
#pragma once
#include <cstdint>
#include <memory>

#include "meshitems/CMeshChunk.h"

struct TriMeshVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 1, nz = 0;
  float u, v;
  float sx, sy, sz;     // position kept by SaveShape
  float snx, sny, snz;  // normal kept by SaveShape
};

struct TriMeshTriangle {
  int32_t a, b, c;
};

class CMeshBase {
 public:
  CMeshBase() = default;
  virtual ~CMeshBase() = default;
  CMeshBase(const CMeshBase&) = delete;
  CMeshBase& operator=(const CMeshBase&) = delete;

  // Empties the mesh; the arrays stay allocated, the buffers are invalid.
  virtual void Clear();
  virtual bool FillBuffers(void* context) = 0;

  // Reallocates an array only when its capacity changes (or none exists).
  // Throws std::bad_alloc when a byte size does not fit 32 bits.
  void Allocate(int32_t vertexCapacity, int32_t triangleCapacity);

  TriMeshVertex* GetVertices() { return vertices.get(); }
  const TriMeshVertex* GetVertices() const { return vertices.get(); }
  TriMeshTriangle* GetTriangles() { return triangles.get(); }
  const TriMeshTriangle* GetTriangles() const { return triangles.get(); }
  int32_t GetVertexCount() const { return vertexCount; }
  int32_t GetTriangleCount() const { return triangleCount; }
  int32_t GetVertexCapacity() const { return vertexCapacity; }
  int32_t GetTriangleCapacity() const { return triangleCapacity; }
  bool IsDirty() const { return dirty != 0; }

  std::unique_ptr<TriMeshVertex[]> vertices;
  int32_t vertexCapacity = 0;
  int32_t vertexCount = 0;
  std::unique_ptr<TriMeshTriangle[]> triangles;
  int32_t triangleCapacity = 0;
  int32_t triangleCount = 0;
  uint8_t dirty = 1;
  CMeshChunk chunk;
};
