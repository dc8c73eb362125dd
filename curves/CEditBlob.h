// A rounded solid filling the region its outline curves enclose: the flat
// outline mesh inflated with a circular cross-section, closed on its flat
// side and smoothed.
#pragma once
#include "app/ItemFactory.h"
#include "curves/CEditLines.h"

class CEditBlob : public CEditLines {
 public:
  CEditBlob();
  ~CEditBlob() override;

  DWORD ChunkId() const override { return kItemBlob; }
  CEditItem* Clone() override;
  std::string GetClassTag() override { return "EDITBLOB"; }
  std::string GetTypeName() override { return "Blob"; }
  int GetIconIndex() override { return 37; }
  int GetCurveCount() override { return CEditLines::GetCurveCount(); }
  int GetMaxCurveCount() override { return -1; }
  std::string GetEditTitle() override { return CEditLines::GetEditTitle(); }
  void DrawOverlay(CEditItem* onBehalf) override { CEditLines::DrawOverlay(onBehalf); }
  void RenderMesh(CEditItem* onBehalf) override { CEditLines::RenderMesh(onBehalf); }
  void RenderEdges() override { CEditLines::RenderEdges(); }
  const char* GetShapeParamName(int index) override;
  void Rebuild(CEditItem* requester, bool full) override;

  void BuildBlob();
};
