// The id of an item and the id of its parent in the scene tree. Items refer
// to one another by these numbers, never by pointer.
#pragma once
#include "foundation/CChunker.h"

class CEditGroup : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x3D010002;

  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;

  int32_t GetId() const { return id; }
  void SetId(int32_t value) { id = value; }
  int32_t GetParentId() const { return parentId; }
  void SetParentId(int32_t value) { parentId = value; }

  int32_t id = -1;
  int32_t parentId = -1;  // -1 for a top-level item
};
