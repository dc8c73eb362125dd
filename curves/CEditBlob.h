// A rounded solid filling the region its outline curves enclose: the flat
// outline mesh inflated with a circular cross-section, closed on its flat
// side and smoothed.
#pragma once
#include "app/ItemFactory.h"
#include "curves/CEditLines.h"

#include <vector>

class DynaMesh;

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

  // Replaces the flat outline with the inflated, closed and smoothed solid.
  void BuildBlob();
  // Eight geodesic sweeps from the boundary, from both sides along four
  // in-plane directions, give per vertex three circular profile heights
  // (returned) and, in the mask weights, the distance to the boundary capped
  // at the limit. Leaves the mask mode on.
  static std::vector<CVec3> InflateOutline(DynaMesh& mesh, const CVec3& a1, const CVec3& a2, float limit);
};
