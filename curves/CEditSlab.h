// A solid slab over the region its outline curves enclose: the flat outline
// mesh extruded with a bevelled edge, or swept along the curves of the
// curve set grouped as its first child (its rails).
#pragma once
#include "app/ItemFactory.h"
#include "curves/CEditLines.h"

class CEditSlab : public CEditLines {
 public:
  CEditSlab();
  ~CEditSlab() override;

  DWORD ChunkId() const override { return kItemSlab; }
  CEditItem* Clone() override;
  std::string GetClassTag() override { return "EDITSLAB"; }
  std::string GetTypeName() override { return "Slab"; }
  int GetIconIndex() override { return 36; }
  int GetCurveCount() override { return CEditLines::GetCurveCount(); }
  int GetMaxCurveCount() override { return -1; }
  std::string GetEditTitle() override { return CEditLines::GetEditTitle(); }
  void DrawOverlay(CEditItem* onBehalf) override { CEditLines::DrawOverlay(onBehalf); }
  void RenderMesh(CEditItem* onBehalf) override { CEditLines::RenderMesh(onBehalf); }
  void RenderEdges() override { CEditLines::RenderEdges(); }
  const char* GetShapeParamName(int index) override;
  void Rebuild(CEditItem* requester, bool full) override;

  void BuildSlab();
  // The curve set grouped as the slab's first child when it takes any number
  // of curves; none otherwise.
  CEditMultiLineBase* FindRailSet();
  // Curve i of the rail set, or none.
  const CPolyLine* RailPolyline(int i);
  // The built-in edge profile of the extrusion for a bevel.
  static std::vector<CVec2> EdgeProfile(float bevel);
};
