// Surface of revolution owned by the lathe item.
#pragma once
#include <vector>

#include "curves/CVorlaPrimBase.h"

class CVorlaLathe : public CVorlaPrimBase {
 public:
  CVorlaLathe();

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

  // A curve drawn into a lathe is first aligned to the lathe's frame.
  bool TakesCurvesAsDrawn() override { return false; }
  CVec3 GetAxis() override { return axis; }
  CVec3 GetCentre() override { return centre; }

  // 1 profile: one-line lathe; 4: ellipse lathe; any other count but 0:
  // multi-line lathe. Returns the row count (0: empty surface).
  int BuildFromProfiles(const std::vector<CPolyLine>& profiles, float bevel, bool closedLoop, int resolution,
                        bool mirroredHalves, bool reverse, const CVec3& axis, const CVec3& centre);
};
