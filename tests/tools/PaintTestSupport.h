// A texture in memory (four bytes a texel, blue, green, red, alpha) whose
// lock can be made to fail, and a scene item that counts its rebuilds: enough
// for the paint box to paint, undo and save without a device.
#pragma once
#include <cstring>
#include <vector>

#include "app/CTextureLibrary.h"
#include "tests/app/DevicelessTexture.h"
#include "tests/app/PlainTestItem.h"

class MemoryTexture : public DevicelessTexture {
 public:
  MemoryTexture(UINT width, UINT height, DWORD levels = 1, DWORD fill = 0xFFFFFFFFu)
      : DevicelessTexture(levels), width(width), height(height), bytes(size_t(width) * height * 4) {
    for (size_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], &fill, 4);
  }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (level != 0) return E_FAIL;
    *desc = D3DSURFACE_DESC{};
    desc->Format = D3DFMT_A8R8G8B8;
    desc->Width = width;
    desc->Height = height;
    return S_OK;
  }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
    if (level != 0 || failLock) return E_FAIL;
    ++locks;
    locked->Pitch = static_cast<INT>(width * 4);
    locked->pBits = bytes.data();
    return S_OK;
  }
  HRESULT UnlockRect(UINT) override { return S_OK; }

  BYTE* Texel(int x, int y) { return &bytes[(size_t(y) * width + x) * 4]; }
  DWORD TexelWord(int x, int y) {
    DWORD w;
    std::memcpy(&w, Texel(x, y), 4);
    return w;
  }

  UINT width, height;
  std::vector<BYTE> bytes;
  bool failLock = false;
  int locks = 0;
};

// Registers the texture in the library under a name; the library owns it.
inline int RegisterTexture(const std::string& name, MemoryTexture* texture) {
  texture->AddRef();  // the test keeps its own reference
  D3DXIMAGE_INFO info{};
  info.Width = texture->width;
  info.Height = texture->height;
  info.MipLevels = texture->levels;
  return GetTextureLibrary().Register(name, texture, info);
}

class PaintedItem : public PlainTestItem {
 public:
  int OnMessage(const std::string&, const std::string&) override { return 0; }
  CEditItem* Clone() override {
    PaintedItem* copy = new PaintedItem;
    copy->CopyBaseFrom(*this);
    return copy;
  }
  void Rebuild(CEditItem*, bool) override {
    ++rebuilds;
    needsRebuild = 0;
  }
  int rebuilds = 0;
};

// An item whose diffuse texture (layer 3) is the slot, with the whole
// texture as its texture window.
inline PaintedItem* MakePaintedItem(int slot) {
  PaintedItem* item = new PaintedItem;
  item->material.textureSlots[3] = slot;
  item->properties.params[8] = 0, item->properties.params[9] = 0;
  item->properties.params[10] = 1, item->properties.params[11] = 1;
  return item;
}
