// A surface of revolution: the curves are its profiles. Every change of the
// curves, flags or properties rebuilds the whole surface from all profiles.
#pragma once
#include "app/ItemFactory.h"
#include "curves/CEditMultiLine.h"
#include "curves/CVorlaLathe.h"

class CEditLathe : public CEditMultiLine {
 public:
  CEditLathe();
  ~CEditLathe() override;

  DWORD ChunkId() const override { return kItemLathe; }
  DWORD ChunkVersion() const override { return 1; }
  CEditItem* Clone() override;
  const char* GetShapeParamName(int index) override { return index == 16 ? "Bevel" : nullptr; }
  std::string GetClassTag() override { return "EDTLATHE"; }
  std::string GetTypeName() override { return "Lathe"; }
  int GetIconIndex() override { return 33; }
  int GetCurveCount() override { return CEditMultiLine::GetCurveCount(); }
  int GetMaxCurveCount() override { return -1; }
  std::string GetEditTitle() override { return CEditMultiLine::GetEditTitle(); }
  void DrawOverlay(CEditItem* onBehalf) override { CEditMultiLine::DrawOverlay(onBehalf); }
  void RenderMesh(CEditItem* onBehalf) override { CEditMultiLine::RenderMesh(onBehalf); }
  void RenderEdges() override { CEditMultiLine::RenderEdges(); }

  CVorlaPrimBase* GetSurface() override { return &surface; }
  void BuildSurface() override;

  // The profiles the surface is built from: the curves and, with the local
  // mirror on, their mirror images; axis and centre of the mirror plane.
  void GatherProfiles(std::vector<CPolyLine>& profiles, CVec3& axis, CVec3& centre);

  CVorlaLathe surface;
};
