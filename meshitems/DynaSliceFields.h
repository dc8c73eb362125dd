// Slice fields of the adaptive mesh commands: negative inside.
#pragma once
#include "foundation/Vec.h"

class CImageF;

// Process-wide state of the slice view.
struct SliceCurveState {
  CVec3 forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
  bool frontMode = false;
  // The image sampled while a texture slice runs; none otherwise.
  const CImageF* image = nullptr;
};
SliceCurveState& GetSliceCurveState();

float SphereSliceField(const CVec3& p);
float TextureSliceField(const CVec3& p);
// The main camera's view: forward, right and up; front mode off.
void SetSliceView();
CVec2 ProjectToSliceView(const CVec3& p);
