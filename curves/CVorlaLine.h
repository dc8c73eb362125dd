// Tube along a path, owned by the line item.
#pragma once
#include "curves/CVorlaPrimBase.h"

// A tube surface that adds only its own way of building to the shared grid surface.
// BuildFromCurves replaces the settings and the whole grid on each call, while drawing, normals
// and poles come from the base class. It keeps the base's closed ring, so the last column repeats
// the first.
class CVorlaLine : public CVorlaPrimBase {
 public:
  CVorlaLine();

  CEditItem* Clone() override;
  DWORD ChunkId() const override { return CVorlaPrimBase::ChunkId(); }
  std::string GetTypeName() override { return CVorlaPrimBase::GetTypeName(); }
  int GetIconIndex() override { return CVorlaPrimBase::GetIconIndex(); }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  std::string GetEditTitle() override { return CVorlaPrimBase::GetEditTitle(); }
  void DrawOverlay(CEditItem* onBehalf) override { CVorlaPrimBase::DrawOverlay(onBehalf); }
  void RenderMesh(CEditItem* onBehalf) override { CVorlaPrimBase::RenderMesh(onBehalf); }
  void RenderEdges() override { CVorlaPrimBase::RenderEdges(); }

  // Returns the row count (0: empty surface).
  int BuildFromCurves(const CPolyLine& path, float startRadius, float endRadius, bool roundedEnds, bool closedLoop,
                      float bevel, int resolution, bool mirroredHalves, bool reverse);
};
