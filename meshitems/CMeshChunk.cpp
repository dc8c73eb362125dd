#include "meshitems/CMeshChunk.h"

#include "render/CD3DApplication.h"

namespace {

template <typename T>
void ReleaseBuffer(T*& buffer) {
  if (buffer) buffer->Release();
  buffer = nullptr;
}

D3DCAPS9 DeviceCaps() {
  D3DCAPS9 caps{};
  if (CD3DApplication* host = GetD3DHost()) caps = host->deviceCaps;
  if (caps.MaxVertexIndex == 0 && g_pDevice) g_pDevice->GetDeviceCaps(&caps);
  return caps;
}

}  // namespace

CMeshChunk::~CMeshChunk() {
  ReleaseBuffer(vertexBuffer);
  ReleaseBuffer(indexBuffer);
  ReleaseBuffer(edgeIndexBuffer);
  valid = false;
}

int32_t CMeshChunk::Prepare(uint32_t vertexCount, int32_t indexCount, bool tangent) {
  const bool oldWidth = use32BitIndices;
  edgeCount = 0;
  valid = false;
  if (!g_pDevice) return E_FAIL;
  const D3DCAPS9 caps = DeviceCaps();
  const uint32_t n = vertexCount < caps.MaxVertexIndex ? vertexCount : caps.MaxVertexIndex;
  use32BitIndices = n > 65536;
  const uint32_t primitiveLimit = 3u * caps.MaxPrimitiveCount;
  const int32_t wanted = int32_t(uint32_t(indexCount) > primitiveLimit ? primitiveLimit : n);
  if (wanted != vertexCapacity || !vertexBuffer || tangent != tangentFormat) {
    tangentFormat = tangent;
    ReleaseBuffer(vertexBuffer);
    vertexCapacity = wanted;
    const HRESULT hr = g_pDevice->CreateVertexBuffer(uint32_t(wanted) * GetVertexStride(), 0, GetFVF(),
                                                     D3DPOOL_MANAGED, &vertexBuffer, nullptr);
    if (FAILED(hr)) return hr;
  }
  if (indexCount != indexCapacity || !indexBuffer || use32BitIndices != oldWidth) {
    ReleaseBuffer(indexBuffer);
    indexCapacity = indexCount;
    if (indexCount > 0) {
      const HRESULT hr =
          g_pDevice->CreateIndexBuffer(4u * uint32_t(indexCount), 0, use32BitIndices ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                       D3DPOOL_MANAGED, &indexBuffer, nullptr);
      if (FAILED(hr)) return hr;
    }
  }
  valid = vertexBuffer && indexBuffer;
  return 0;
}

void CMeshChunk::PrepareEdgeIndices(int32_t indexCount) {
  if (indexCount == edgeIndexCapacity && edgeIndexBuffer) return;
  ReleaseBuffer(edgeIndexBuffer);
  edgeIndexCapacity = indexCount;
  if (indexCount > 0 && g_pDevice)
    g_pDevice->CreateIndexBuffer(4u * uint32_t(indexCount), 0, use32BitIndices ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                 D3DPOOL_MANAGED, &edgeIndexBuffer, nullptr);
}
