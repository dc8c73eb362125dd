// Turns a decoded image file into a Direct3D texture as D3DX does: size from
// the file (rounded up to powers of two unless asked otherwise), the format
// asked for, a colour key, and a mip chain made by halving with a box filter.
#pragma once
#include "platform/d3dx9/D3DXImageFile.h"

class CD3DXTextureLoader {
 public:
  static HRESULT Create(IDirect3DDevice9* device, const D3DXImage& image, UINT width, UINT height, UINT mipLevels,
                        DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey,
                        IDirect3DTexture9** ppTexture);
  static bool ReadFile(const char* path, std::vector<uint8_t>* data);
};
