// The Direct3D buffers a mesh item draws from: one vertex buffer, one
// triangle index buffer and, for the wire display of polygon meshes, one
// edge index buffer, all in the managed pool so a device reset keeps them.
#pragma once
#include <cstdint>

#include "foundation/Vec.h"
#include "platform/d3d9/d3d9.h"

// 36 bytes, format 0x152.
struct MeshDrawVertex {
  CVec3 pos;
  CVec3 normal;
  DWORD colour;
  float u;
  float v;
};

// 60 bytes, format 0x140352: the plain vertex, then the tangent frame as
// texture coordinate sets 1 and 2.
struct MeshDrawVertexBump : MeshDrawVertex {
  CVec3 tangent;
  CVec3 bitangent;
};

static_assert(sizeof(MeshDrawVertex) == 36, "the device reads 36-byte vertices");
static_assert(sizeof(MeshDrawVertexBump) == 60, "the device reads 60-byte vertices");

constexpr DWORD kMeshDrawFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kMeshDrawBumpFVF =
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);

class CMeshChunk {
 public:
  CMeshChunk();
  virtual ~CMeshChunk();
  CMeshChunk(const CMeshChunk&) = delete;
  CMeshChunk& operator=(const CMeshChunk&) = delete;

  // Makes sure both buffers exist with the sizes and formats asked for,
  // within the device's limits; a buffer is recreated only when its size or
  // format changes. Answers the failing HRESULT, else a value >= 0.
  HRESULT Prepare(UINT vertexCount, int32_t indexCount, bool tangents);
  // The same on a given device with given limits.
  HRESULT Prepare(IDirect3DDevice9* device, const D3DCAPS9& caps, UINT vertexCount, int32_t indexCount,
                  bool tangents);
  // Makes sure the edge index buffer holds that many indices of the
  // triangle buffer's width.
  void PrepareEdgeIndices(int32_t indexCount);
  DWORD GetFVF() const { return tangentFormat ? kMeshDrawBumpFVF : kMeshDrawFVF; }
  UINT GetVertexStride() const { return tangentFormat ? 60u : 36u; }
  void ReleaseBuffers();

  // Writes triangle k's indices into a locked index buffer of the chunk's
  // width. A triangle naming a vertex the buffer does not hold (a device
  // limited to 16-bit indices) is written degenerate rather than cut to
  // garbage.
  void WriteTriangle(void* indices, int32_t k, uint32_t a, uint32_t b, uint32_t c) const {
    if (a >= static_cast<uint32_t>(vertexCapacity) || b >= static_cast<uint32_t>(vertexCapacity) ||
        c >= static_cast<uint32_t>(vertexCapacity))
      a = b = c = 0;
    WriteIndex(indices, 3 * k, a);
    WriteIndex(indices, 3 * k + 1, b);
    WriteIndex(indices, 3 * k + 2, c);
  }
  // Writes line k of the edge buffer; a line to a vertex the buffer does
  // not hold is written degenerate.
  void WriteLine(void* indices, int32_t k, uint32_t a, uint32_t b) const {
    if (a >= static_cast<uint32_t>(vertexCapacity) || b >= static_cast<uint32_t>(vertexCapacity)) a = b = 0;
    WriteIndex(indices, 2 * k, a);
    WriteIndex(indices, 2 * k + 1, b);
  }
  void WriteIndex(void* indices, int32_t i, uint32_t value) const {
    if (use32BitIndices)
      static_cast<uint32_t*>(indices)[i] = value;
    else
      static_cast<uint16_t*>(indices)[i] = static_cast<uint16_t>(value);
  }

  // The limits of the current device, as the device host keeps them.
  static D3DCAPS9 DeviceCaps();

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
  // Counts the buffers made: a new buffer at an old address is still new.
  uint64_t creations = 0;
  bool edgeIndices32 = false;  // width the edge buffer was made with
  int32_t edgeCount = 0;
};
