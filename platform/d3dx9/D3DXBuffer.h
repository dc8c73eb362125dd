// ID3DXBuffer: a block of bytes handed out by D3DX (compiler messages).
#pragma once
#include <string>
#include <vector>
#include "platform/d3d9/D3D9Unknown.h"
#include "platform/d3dx9/d3dx9.h"

class CD3DXBuffer : public CD3D9Unknown<ID3DXBuffer> {
 public:
  explicit CD3DXBuffer(size_t size) : m_data(size, 0) {}
  LPVOID GetBufferPointer() override { return m_data.data(); }
  DWORD GetBufferSize() override { return (DWORD)m_data.size(); }
  // A buffer holding a text and its terminating zero.
  static CD3DXBuffer* FromText(const std::string& text);

 private:
  std::vector<uint8_t> m_data;
};
