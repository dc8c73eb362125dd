// Slice fields of the adaptive mesh commands and slice actions: negative
// inside. The slice curve is a curve projected into the main camera's view.
#pragma once
#include <vector>

#include "foundation/Vec.h"

class CImageF;
class CEditItem;

// Process-wide state of the slice view and the slice curve.
struct SliceCurveState {
  std::vector<CVec3> polyline;
  std::vector<CVec2> outline;  // projected points, the first repeated at the end
  CVec3 centroid{0, 0, 0};
  CVec3 forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
  bool frontMode = false;
  CVec2 boxMin{0, 0}, boxMax{0, 0}, boxCentre{0, 0};
  float nearCurveThreshold = 0;
  // The image sampled while a texture slice runs; none otherwise.
  const CImageF* image = nullptr;
};
SliceCurveState& GetSliceCurveState();

// The main camera's view: forward, right and up; front mode off.
void SetSliceView();
void SetSliceCurve(const std::vector<CVec3>& points, bool frontMode);
CVec2 ProjectToSliceView(const CVec3& p);
CVec3 UnprojectToSliceView(const CVec3& p, const CVec2& q);
// The outline box and its centre; answers the number of outline entries.
int SliceCurveBounds(CVec2& boxMin, CVec2& boxMax, CVec2& centre);
bool InsideSliceCurve(const CVec2& q);
float SegmentDistance2D(const CVec2& a, const CVec2& b, const CVec2& q, CVec2* closest);
float SegmentDistance3D(const CVec3& a, const CVec3& b, const CVec3& p, CVec3* closest);
float SliceCurveDistance2D(const CVec2& q);
float SliceCurveField2D(const CVec2& q);
CVec2 NearestOutlinePoint(const CVec2& q);
CVec2 NearestOutlinePointRadial(const CVec2& q);
float PolylineDistance3D(const std::vector<CVec3>& points, const CVec3& p);

float SphereSliceField(const CVec3& p);
float CurveSliceField(const CVec3& p);
float PolylineSliceField(const CVec3& p);
float TextureSliceField(const CVec3& p);

// Boundary half-edges of an adaptive mesh item as overlay lines.
void DrawBoundaryEdges(CEditItem* item);
