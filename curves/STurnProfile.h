// A curve described by turning vectors: the start point, the first step and,
// per point, a vector whose direction is the turning axis and whose length is
// the turning angle in radians. A CPolyLine can be rebuilt from it.
#pragma once
#include <vector>

#include "foundation/Vec.h"
#include "platform/win32/win32.h"

class CPolyLine;

struct STurnProfile {
  CVec3 start;
  CVec3 firstStep;
  std::vector<CVec3> turns;

  // One pass of the 1/4, 1/2, 1/4 kernel over the interior turns.
  void SmoothTurns();
  // Amplifies the z of the interior turns and compensates the neighbours.
  void Exaggerate();
  float RootMeanSquareTurn() const;
  // Each turn's z becomes its local match distance against the other profile.
  void MatchTo(const STurnProfile& other);

  void DrawOnPolyLine(const CPolyLine& line, const CVec3& origin, float scale) const;
  void DrawGraph(const CVec3& origin, float width, DWORD colour) const;
  void DrawGraphColoured(const CVec3& origin, float width) const;
};
