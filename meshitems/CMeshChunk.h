// The Direct3D buffers a mesh draws from: one vertex buffer, one triangle
// index buffer and one edge index buffer for the wire display, all in the
// managed pool, sized within the device's limits.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"

class CMeshChunk {
 public:
  CMeshChunk() = default;
  virtual ~CMeshChunk();
  CMeshChunk(const CMeshChunk&) = delete;
  CMeshChunk& operator=(const CMeshChunk&) = delete;

  // Makes sure the vertex and triangle index buffers exist for these counts
  // and this vertex format; a buffer is recreated only when its size or
  // format changes. Negative: the failing HRESULT.
  int32_t Prepare(uint32_t vertexCount, int32_t indexCount, bool tangentFormat);
  void PrepareEdgeIndices(int32_t indexCount);
  uint32_t GetFVF() const { return tangentFormat ? 0x140352u : 0x152u; }
  uint32_t GetVertexStride() const { return tangentFormat ? 60u : 36u; }

  bool use32BitIndices = false;
  bool valid = false;
  bool tangentFormat = false;
  int32_t drawVertexCount = 0;
  int32_t drawTriangleCount = 0;
  IDirect3DVertexBuffer9* vertexBuffer = nullptr;
  IDirect3DIndexBuffer9* indexBuffer = nullptr;
  IDirect3DIndexBuffer9* edgeIndexBuffer = nullptr;
  int32_t vertexCapacity = 0;
  int32_t indexCapacity = 0;
  int32_t edgeIndexCapacity = 0;
  int32_t edgeCount = 0;
};
