// A map on the test device, registered with the texture library as a loaded
// image file is: 4-byte texels whose bytes all hold the given grey value.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "app/CTextureLibrary.h"
#include "platform/d3d9/d3d9.h"
#include "render/CRecentPaths.h"

// A model folder holds the neutral map that new materials show.
inline int RegisterNeutralMap(IDirect3DDevice9* device);

// One value per texel, rows from the top; a single value fills the map.
// Answers the library slot, -1 when the device could not make the texture.
inline int RegisterGreyMap(IDirect3DDevice9* device, const std::string& name, UINT width, UINT height,
                           std::initializer_list<int> values) {
  IDirect3DTexture9* texture = nullptr;
  if (!device || FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                              nullptr)))
    return -1;
  const std::vector<int> grey(values);
  D3DLOCKED_RECT rect{};
  if (FAILED(texture->LockRect(0, &rect, nullptr, 0))) {
    texture->Release();
    return -1;
  }
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      BYTE* texel = static_cast<BYTE*>(rect.pBits) + y * rect.Pitch + x * 4;
      const BYTE g = static_cast<BYTE>(grey.size() == 1 ? grey[0] : grey[y * width + x]);
      texel[0] = texel[1] = texel[2] = g;
      texel[3] = 0xFF;
    }
  texture->UnlockRect(0);
  D3DXIMAGE_INFO info{};
  info.Width = width;
  info.Height = height;
  info.MipLevels = 1;
  info.Format = D3DFMT_A8R8G8B8;
  return GetTextureLibrary().Register(name, texture, info);
}

inline int RegisterNeutralMap(IDirect3DDevice9* device) {
  return RegisterGreyMap(device, GetDefaultPath(6), 2, 2, {255});
}
