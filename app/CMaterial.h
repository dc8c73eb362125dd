// Every item's material: eleven texture layers, each a slot of the texture
// library, and three colours. In a model file the layers are stored by file
// name, so a model reloads its textures by name.
#pragma once
#include "foundation/CChunker.h"
#include "platform/d3dx9/d3dx9math.h"

class CMaterial : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x45010001;
  static constexpr int kLayerCount = 11;
  static constexpr int kColourCount = 3;

  // Every layer refers to its shared default texture.
  CMaterial();

  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;

  // An index outside 0..2 gives colour 0 and sets nothing.
  const D3DXCOLOR& GetColour(int index) const;
  void SetColour(int index, float red, float green, float blue, float alpha);
  // Without the painted layers (3, 4 and 6) those keep their slots.
  void CopyFrom(const CMaterial& other, bool withPaintedLayers);
  void CopyAll(const CMaterial& other);
  // Re-reads from disk every layer whose texture has mip levels (painted
  // clones have one and keep their pixels).
  void ReloadTextures();
  // Lets the user pick the layer's file; false when cancelled or out of range.
  bool BrowseTexture(int layer);

  // The layer's default file, also its fallback when its own file fails.
  static const char* DefaultFile(int layer);
  // The remembered-path entry the layer's default comes from.
  static int PathEntry(int layer);

  int32_t textureSlots[kLayerCount];
  D3DXCOLOR colours[kColourCount];
};
