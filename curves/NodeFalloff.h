// Falloff around a node of a polyline, measured in points: weight 1 at the
// centre, falling linearly to 0 over the width before and after it. One
// process-wide instance is set right before each use.
#pragma once
#include "foundation/Vec.h"

class NodeFalloff {
 public:
  // settings.x is the width as a fraction of the point count.
  static void Set(int count, int centre, const CVec3& settings);
  static float Weight(int index);

 private:
  static int s_centre;
  static float s_recipBefore;
  static float s_recipAfter;
};
