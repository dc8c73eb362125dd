// A set of curves kept as a drawing or guide: no surface, the curves are
// drawn as guide lines in the item's colour.
#pragma once
#include "app/ItemFactory.h"
#include "curves/CEditMultiLineBase.h"

// The sketch's own chunk: one u32 written as 1. It shares its id with the
// bone's pose chunk; each item asks only for its own children.
class CSketchChunker : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x3D010005;
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile*) override {}
};

class CEditSketch : public CEditMultiLineBase {
 public:
  CEditSketch();
  ~CEditSketch() override;

  DWORD ChunkId() const override { return kItemSketch; }
  DWORD ChunkVersion() const override { return 1; }
  void SaveChildren(CFile* file) override;
  CEditItem* Clone() override;
  std::string GetClassTag() override { return "EDITSKETCH"; }
  void Rebuild(CEditItem* requester, bool full) override {}
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override {}
  void RenderEdges() override {}
  std::string GetTypeName() override { return "Sketch"; }
  int GetIconIndex() override { return 41; }
  int GetCurveCount() override { return CEditMultiLineBase::GetCurveCount(); }
  int GetMaxCurveCount() override { return -1; }
  std::string GetEditTitle() override { return CEditMultiLineBase::GetEditTitle(); }
};
