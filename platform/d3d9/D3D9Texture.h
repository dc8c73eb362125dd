// 2D textures and surfaces of the device. Textures that the program locks keep
// a system-memory copy of every level (rows top first, Direct3D layout); the
// OpenGL texture is refreshed from it when a level is unlocked, so managed
// textures survive a device reset unchanged.
#pragma once
#include <vector>
#include "platform/d3d9/D3D9Unknown.h"
#include "platform/d3d9/d3d9.h"

class CD3D9Device;

class CD3D9Texture : public CD3D9Unknown<IDirect3DTexture9> {
 public:
  CD3D9Texture(CD3D9Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
               D3DPOOL pool);
  ~CD3D9Texture() override;
  bool Valid() const { return m_gl != 0; }

  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return m_levels; }
  void GenerateMipSubLevels() override;
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

  unsigned GLName() const { return m_gl; }
  D3DFORMAT Format() const { return m_format; }
  DWORD Usage() const { return m_usage; }
  UINT LevelWidth(UINT level) const;
  UINT LevelHeight(UINT level) const;
  bool IsRenderTarget() const { return (m_usage & D3DUSAGE_RENDERTARGET) != 0; }
  CD3D9Device* Owner() const { return m_device; }
  // Uploads one level's system-memory copy to OpenGL.
  void UploadLevel(UINT level);

 private:
  CD3D9Device* m_device;
  UINT m_width, m_height, m_levels;
  DWORD m_usage;
  D3DFORMAT m_format;
  D3DPOOL m_pool;
  unsigned m_gl = 0;
  std::vector<std::vector<uint8_t>> m_data;  // empty for render targets
  std::vector<uint8_t> m_staging;            // read-back of a locked render-target level
  std::vector<DWORD> m_lockFlags;
  std::vector<bool> m_locked;
};

class CD3D9Surface : public CD3D9Unknown<IDirect3DSurface9> {
 public:
  enum Kind { TextureLevel, RenderTarget, DepthStencil, Plain };
  // A level of a texture (holds a reference to it).
  CD3D9Surface(CD3D9Texture* texture, UINT level);
  // A stand-alone surface; render targets and depth surfaces get their own
  // OpenGL texture, plain surfaces only system memory.
  CD3D9Surface(CD3D9Device* device, Kind kind, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
               bool holdsDevice);
  ~CD3D9Surface() override;
  bool Valid() const;

  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  Kind GetKind() const { return m_kind; }
  UINT Width() const { return m_width; }
  UINT Height() const { return m_height; }
  D3DFORMAT Format() const { return m_format; }
  // The OpenGL texture and level that hold the pixels (0 for plain surfaces).
  unsigned GLName() const;
  int GLLevel() const { return m_texture ? (int)m_level : 0; }
  bool IsDepth() const { return m_kind == DepthStencil; }
  std::vector<uint8_t>& SystemMemory() { return m_data; }
  // Frees the OpenGL objects while the context still exists (device teardown).
  void Orphan();
  // Reads the OpenGL pixels of this surface into a top-down buffer of the
  // surface's pitch.
  bool ReadPixels(uint8_t* out, size_t size);

 private:
  CD3D9Device* Owner() const;
  CD3D9Device* m_device;
  Kind m_kind;
  CD3D9Texture* m_texture = nullptr;
  UINT m_level = 0;
  UINT m_width, m_height;
  D3DFORMAT m_format;
  D3DPOOL m_pool;
  bool m_holdsDevice;
  unsigned m_gl = 0;
  std::vector<uint8_t> m_data;
  bool m_locked = false;
  DWORD m_lockFlags = 0;
};
