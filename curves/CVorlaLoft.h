// Rail swept between cross-sections, owned by the loft item. Its rows are
// open: the last column keeps its own position.
#pragma once
#include <vector>

#include "curves/CVorlaPrimBase.h"

class CVorlaLoft : public CVorlaPrimBase {
 public:
  CVorlaLoft();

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

  bool IsRingClosed() override { return false; }
  void ComputeNormals() override;
  int TriangleCount(int cols, int rows) override;
  void BuildFaces(int cols, int rows) override;

  // Returns the row count (0: empty surface, also without curves).
  int BuildFromCurves(const std::vector<CPolyLine>& curves, int resolution, bool mirroredHalves, bool reverse,
                      bool bevelRows, float bevel);
};
