/*
 * Creates, resizes and releases the Direct3D 9 buffers of one chunk on behalf of the code that
 * fills them. Prepare compares the wanted sizes and formats with those held and replaces only a
 * buffer that differs; the filling code then reads valid and the capacities before it locks
 * anything. The edge buffer takes its index width from the last Prepare, so its own preparation
 * comes after that.
 */
#include "meshitems/CMeshChunk.h"

#include <algorithm>

#include "render/CD3DApplication.h"

CMeshChunk::CMeshChunk() = default;

CMeshChunk::~CMeshChunk() { ReleaseBuffers(); }

// The pointers are nulled after the release, so a second call, or the destructor after an explicit
// call, releases nothing twice.
void CMeshChunk::ReleaseBuffers() {
  if (vertexBuffer) vertexBuffer->Release();
  if (indexBuffer) indexBuffer->Release();
  if (edgeIndexBuffer) edgeIndexBuffer->Release();
  vertexBuffer = nullptr;
  indexBuffer = nullptr;
  edgeIndexBuffer = nullptr;
  valid = false;
}

D3DCAPS9 CMeshChunk::DeviceCaps() {
  D3DCAPS9 caps{};
  // The host's copy counts only if it belongs to the current device and has been filled in.
  // Otherwise the device is asked, and with no device the limits are all zero.
  if (CD3DApplication* host = GetD3DHost(); host && host->device == g_pDevice && host->deviceCaps.MaxVertexIndex)
    return host->deviceCaps;
  if (g_pDevice) g_pDevice->GetDeviceCaps(&caps);
  return caps;
}

HRESULT CMeshChunk::Prepare(UINT vertexCount, int32_t indexCount, bool tangents) {
  return Prepare(g_pDevice, DeviceCaps(), vertexCount, indexCount, tangents);
}

HRESULT CMeshChunk::Prepare(IDirect3DDevice9* device, const D3DCAPS9& caps, UINT vertexCount, int32_t indexCount,
                            bool tangents) {
  const bool oldWidth = use32BitIndices;
  edgeCount = 0;
  valid = false;
  if (!device) return D3DERR_INVALIDCALL;
  // With MaxVertexIndex 65535, a request for 100000 vertices is cut to 65535, which also keeps the
  // indices at 16 bits. WriteTriangle then collapses the triangles that name a vertex beyond the
  // buffer.
  const UINT n = std::min<UINT>(vertexCount, caps.MaxVertexIndex);
  // 65536 vertices use indices 0 to 65535 and still fit 16 bits; 65537 do not.
  use32BitIndices = n > 65536;
  const uint64_t primitiveLimit = 3ull * caps.MaxPrimitiveCount;
  const UINT wanted = static_cast<uint32_t>(indexCount) > primitiveLimit ? static_cast<UINT>(primitiveLimit) : n;
  if (static_cast<int32_t>(wanted) != vertexCapacity || !vertexBuffer || tangents != tangentFormat) {
    tangentFormat = tangents;
    if (vertexBuffer) vertexBuffer->Release();
    vertexBuffer = nullptr;
    // Stored before the creation is known to succeed. After a failure the null pointer, not the
    // capacity, makes the next call try again.
    vertexCapacity = static_cast<int32_t>(wanted);
    ++creations;
    const HRESULT hr = device->CreateVertexBuffer(wanted * GetVertexStride(), 0, GetFVF(), D3DPOOL_MANAGED,
                                                  &vertexBuffer, nullptr);
    if (FAILED(hr)) {
      vertexBuffer = nullptr;
      return hr;
    }
  }
  if (indexCount != indexCapacity || !indexBuffer || use32BitIndices != oldWidth) {
    if (indexBuffer) indexBuffer->Release();
    indexBuffer = nullptr;
    indexCapacity = indexCount;
    ++creations;
    if (indexCount > 0) {
      // Four bytes an index for both widths.
      const HRESULT hr = device->CreateIndexBuffer(4u * static_cast<UINT>(indexCount), 0,
                                                   use32BitIndices ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                                   D3DPOOL_MANAGED, &indexBuffer, nullptr);
      if (FAILED(hr)) {
        indexBuffer = nullptr;
        return hr;
      }
    }
  }
  // An index count of 0 creates no index buffer, so the call can answer S_OK and still leave the
  // chunk invalid. Callers therefore test valid.
  valid = vertexBuffer && indexBuffer;
  return S_OK;
}

void CMeshChunk::PrepareEdgeIndices(int32_t indexCount) {
  if (indexCount == edgeIndexCapacity && edgeIndexBuffer && edgeIndices32 == use32BitIndices) return;
  if (edgeIndexBuffer) edgeIndexBuffer->Release();
  edgeIndexBuffer = nullptr;
  edgeIndexCapacity = indexCount;
  edgeIndices32 = use32BitIndices;
  // A failed creation leaves the pointer null, so the early return above cannot match and the next
  // call tries again.
  if (indexCount > 0 && g_pDevice &&
      FAILED(g_pDevice->CreateIndexBuffer(4u * static_cast<UINT>(indexCount), 0,
                                          use32BitIndices ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &edgeIndexBuffer, nullptr)))
    edgeIndexBuffer = nullptr;
}
