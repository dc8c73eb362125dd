// The one store of textures loaded from image files: 100 slots, each with its
// texture, the key it was loaded under and the file's image information.
// Loading the same file twice gives the same slot; slots are never freed.
#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"

class CTextureLibrary {
 public:
  static constexpr int kSlots = 100;

  // Creates a texture from a file. The default goes through the Direct3D
  // extension library with the host's device.
  using Loader = std::function<HRESULT(const std::string& path, UINT mipLevels, D3DFORMAT format,
                                       D3DXIMAGE_INFO* info, IDirect3DTexture9** texture)>;

  CTextureLibrary() = default;
  ~CTextureLibrary();
  CTextureLibrary(const CTextureLibrary&) = delete;
  CTextureLibrary& operator=(const CTextureLibrary&) = delete;

  // The slot of a known key without touching the disk, else Load.
  int GetOrLoad(const std::string& name, const std::string& fallback);
  // Always reads the file; a known key is reloaded into its own slot. A file
  // that cannot be read gives the fallback's slot, and 0 when that fails too.
  int Load(const std::string& name, const std::string& fallback);
  // A new slot with a one-level copy of the source's file, for painting.
  int CloneSlot(int source);
  // Stores a texture the caller made; takes the caller's reference.
  int Register(const std::string& name, IDirect3DTexture9* texture, const D3DXIMAGE_INFO& info);
  // Releases the slot's normal map (its texture changed).
  void ReleaseSlot(int slot);
  IDirect3DTexture9* GetNormalMap(int slot);
  IDirect3DTexture9* Find(const std::string& key) const;

  // Slot access; a slot outside the table gives none (or an empty name).
  IDirect3DTexture9* GetTexture(int slot) const { return Valid(slot) ? textures[slot] : nullptr; }
  const std::string& GetName(int slot) const;
  int GetCount() const { return count; }

  void SetLoader(Loader loader) { m_loader = std::move(loader); }

  // While one is alive (a model file being read), each file is looked for on
  // disk once: a file found missing stays missing and a loaded one is not read
  // again until the last scope ends. A file that appears later is found by
  // the next read. Since no file is read twice, the slot a request gets is
  // fixed too, and the same request is answered from memory.
  class ReadScope {
   public:
    explicit ReadScope(CTextureLibrary& library) : m_library(library) { ++m_library.m_readScopes; }
    ~ReadScope() {
      if (--m_library.m_readScopes == 0) {
        m_library.m_readAnswers.clear();
        m_library.m_readResults.clear();
      }
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

   private:
    CTextureLibrary& m_library;
  };
  // Releases everything and starts empty again.
  void Reset();
  // Around a change of device: every texture goes with the old device while
  // its pixels stay in memory (a painted, unsaved one exists nowhere else),
  // and comes back on the new device as it was. A texture whose pixels
  // cannot be kept is read again from its file.
  void ReleaseDeviceTextures();
  void RestoreDeviceTextures();

  IDirect3DTexture9* textures[kSlots] = {};
  IDirect3DTexture9* normalMaps[kSlots] = {};
  std::string names[kSlots];
  D3DXIMAGE_INFO imageInfos[kSlots] = {};
  int count = 0;
  std::unordered_map<std::string, int> slotByName;

 private:
  static bool Valid(int slot) { return slot >= 0 && slot < kSlots; }
  int FallbackOrZero(const std::string& name, const std::string& fallback);
  int GetOrLoadUncached(const std::string& name, const std::string& fallback);
  // Load of a name whose key is already known.
  int LoadKey(const std::string& name, const std::string& key, const std::string& fallback);
  int Reload(const std::string& key, int slot, const std::string& fallback);
  HRESULT CreateTexture(const std::string& key, UINT mipLevels, D3DFORMAT format, D3DXIMAGE_INFO* info,
                        IDirect3DTexture9** texture);

  // The answer of an earlier disk read of `key` in the current read scope:
  // 1 found, 0 missing, -1 not asked yet.
  int ReadAnswer(const std::string& key) const;
  void KeepReadAnswer(const std::string& key, bool found);

  // Pixels of a released texture, every level, 4 bytes a texel.
  struct SKeptTexture {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<UINT> widths, heights;
    std::vector<std::vector<DWORD>> levels;
  };
  std::unordered_map<int, SKeptTexture> m_kept;
  static bool KeepPixels(IDirect3DTexture9* texture, SKeptTexture& kept);
  static IDirect3DTexture9* MakeFromPixels(const SKeptTexture& kept);

  Loader m_loader;
  int m_cloneCounter = 0;
  int m_readScopes = 0;
  std::unordered_map<std::string, bool> m_readAnswers;
  std::unordered_map<std::string, int> m_readResults;  // "G" or "L", name, NUL, fallback
};

CTextureLibrary& GetTextureLibrary();

// Lower-cases the path and, when it lies in the user data folder, makes it
// relative to that folder: the key the library knows a file by.
void MakePathRelativeToBase(std::string& path);
