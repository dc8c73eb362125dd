/*
 * Creates D3DX buffers: FromText copies a string with its terminating zero, while D3DXCreateBuffer
 * gives zero-filled bytes the caller releases.
 */
#include "platform/d3dx9/D3DXBuffer.h"

#include <cstring>

CD3DXBuffer* CD3DXBuffer::FromText(const std::string& text) {
  auto* b = new CD3DXBuffer(text.size() + 1);
  memcpy(b->GetBufferPointer(), text.c_str(), text.size() + 1);
  return b;
}

HRESULT D3DXCreateBuffer(DWORD NumBytes, ID3DXBuffer** ppBuffer) {
  if (!ppBuffer) return D3DERR_INVALIDCALL;
  *ppBuffer = new CD3DXBuffer(NumBytes);
  return D3D_OK;
}
