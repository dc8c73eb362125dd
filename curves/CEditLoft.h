// A sheet spanned over the item's curves (rail and cross-sections),
// thickened into a slab when its depth is above 0.
#pragma once
#include "app/ItemFactory.h"
#include "curves/CEditMultiLine.h"
#include "curves/CVorlaLoft.h"

class CEditLoft : public CEditMultiLine {
 public:
  CEditLoft();
  ~CEditLoft() override;

  DWORD ChunkId() const override { return kItemLoft; }
  DWORD ChunkVersion() const override { return 1; }
  CEditItem* Clone() override;
  const char* GetShapeParamName(int index) override;
  std::string GetClassTag() override { return "EDITLOFT"; }
  std::string GetTypeName() override { return "Loft"; }
  int GetIconIndex() override { return 35; }
  int GetCurveCount() override { return CEditMultiLine::GetCurveCount(); }
  int GetMaxCurveCount() override { return 4; }
  std::string GetEditTitle() override { return CEditMultiLine::GetEditTitle(); }
  // Guide lines between the curve ends, then the curve-set overlay.
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override { CEditMultiLine::RenderMesh(onBehalf); }
  void RenderEdges() override { CEditMultiLine::RenderEdges(); }

  CVorlaPrimBase* GetSurface() override { return &surface; }
  void BuildSurface() override;

  // The profiles the sheet is spanned over: the curves, completed to three.
  void GatherProfiles(std::vector<CPolyLine>& profiles);

  CVorlaLoft surface;
};
