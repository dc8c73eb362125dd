// A texture object without a device, for the texture library and material
// tests: it counts the live objects so that leaks and double releases show.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "app/CTextureLibrary.h"
#include "tests/app/DevicelessTexture.h"
#include "platform/win32/FilePath.h"

class FakeTexture : public DevicelessTexture {
 public:
  explicit FakeTexture(DWORD levels, std::string source = "") : DevicelessTexture(levels), source(std::move(source)) {
    ++Live();
  }
  ~FakeTexture() override { --Live(); }
  static int& Live() {
    static int live = 0;
    return live;
  }

  HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return E_FAIL; }
  HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return E_FAIL; }
  HRESULT UnlockRect(UINT) override { return E_FAIL; }

  std::string source;
};

// Loads "files" that exist under `root` (names matched as the path function
// matches them), noting every disk access.
struct FakeLoader {
  std::filesystem::path root;
  std::map<std::string, int> reads;  // path -> number of reads
  std::vector<std::pair<std::string, UINT>> calls;  // path, mip levels asked

  CTextureLibrary::Loader Make() {
    return [this](const std::string& path, UINT mipLevels, D3DFORMAT format, D3DXIMAGE_INFO* info,
                  IDirect3DTexture9** texture) -> HRESULT {
      ++reads[path];
      calls.emplace_back(path, mipLevels);
      const std::string full = std::filesystem::path(path).is_absolute() ? path : (root / path).string();
      if (!std::filesystem::exists(NativePath(full))) return E_FAIL;
      const DWORD levels = mipLevels == 0 ? 4 : mipLevels;
      *texture = new FakeTexture(levels, path);
      if (info) {
        *info = D3DXIMAGE_INFO{};
        info->Width = 8;
        info->Height = 8;
        info->MipLevels = levels;
        info->Format = format == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : format;
      }
      return S_OK;
    };
  }
};
