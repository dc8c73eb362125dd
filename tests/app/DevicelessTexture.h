// The reference counting and the fixed answers of a texture object that has
// no device; test textures add what they hold and how they lock.
#pragma once
#include "platform/d3d9/d3d9.h"

class DevicelessTexture : public IDirect3DTexture9 {
 public:
  explicit DevicelessTexture(DWORD levels) : levels(levels) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    *device = nullptr;
    return E_FAIL;
  }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return levels; }
  void GenerateMipSubLevels() override {}
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return E_FAIL; }
  HRESULT AddDirtyRect(const RECT*) override { return S_OK; }

  DWORD levels;
  ULONG refs = 1;
};
