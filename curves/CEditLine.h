// A tube of two radii swept along the item's first curve.
#pragma once
#include "app/ItemFactory.h"
#include "curves/CEditMultiLine.h"
#include "curves/CVorlaLine.h"

// The item holds its surface by value and exposes it through GetSurface, so the pointer is valid
// only as long as the item. BuildSurface refills that same object from the first curve, which is
// why the curve count is limited to one. Drawing adds nothing of its own and goes to the base
// class.
class CEditLine : public CEditMultiLine {
 public:
  CEditLine();
  ~CEditLine() override;

  DWORD ChunkId() const override { return kItemLine; }
  DWORD ChunkVersion() const override { return 1; }
  CEditItem* Clone() override;
  const char* GetShapeParamName(int index) override;
  std::string GetClassTag() override { return "EDITLINE"; }
  std::string GetTypeName() override { return "Line"; }
  int GetIconIndex() override { return 34; }
  int GetCurveCount() override { return CEditMultiLine::GetCurveCount(); }
  int GetMaxCurveCount() override { return 1; }
  std::string GetEditTitle() override { return CEditMultiLine::GetEditTitle(); }
  void DrawOverlay(CEditItem* onBehalf) override { CEditMultiLine::DrawOverlay(onBehalf); }
  void RenderMesh(CEditItem* onBehalf) override { CEditMultiLine::RenderMesh(onBehalf); }
  void RenderEdges() override { CEditMultiLine::RenderEdges(); }

  CVorlaPrimBase* GetSurface() override { return &surface; }
  void BuildSurface() override;

  CVorlaLine surface;
};
