// The 96 x 96 preview picture stored as the first child of every model
// file, captured from the frame last drawn.
#pragma once
#include <vector>

#include "foundation/CChunker.h"

class CThumbnail : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x66660001;
  static constexpr int kSize = 96;
  static constexpr UINT kPixelBytes = kSize * kSize * 4;

  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  // Captures the back buffer and writes it; without a back buffer the
  // pixels are written as zeros so the chunk keeps its size.
  void Save(CFile* file) override;
  void Load(CFile* file) override;

  // Nearest-neighbour sample of the full height and the middle three
  // quarters of the width of a 4-byte-per-pixel image into 96 x 96 pixels.
  static void Sample(const BYTE* source, UINT width, UINT height, int pitch, BYTE* out);
  // Source column and row of an output position.
  static UINT SourceColumn(int i, UINT width);
  static UINT SourceRow(int j, UINT height);

  std::vector<BYTE> pixels;
  WORD width = 0;
  WORD height = 0;
};
