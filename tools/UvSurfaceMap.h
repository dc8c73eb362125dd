// A picture of a mesh in its own texture space: for every cell of a grid
// over the unit square, the surface point (and its normal) that lands there,
// the one farthest from the mesh's centre when several do.
#pragma once
#include <vector>

#include "foundation/Vec.h"

class PureMesh;

class UvSurfaceMap {
 public:
  // A corner: position, normal, texture u and v, distance to the centre.
  struct UvVertex {
    CVec3 pos, normal;
    float u, v, distance;
  };

  UvSurfaceMap(int width, int height);
  void Build(PureMesh* mesh);
  bool HasPoint(int x, int y) const { return position[Index(x, y)].x > -1e13f; }
  const CVec3& Normal(int x, int y) const { return normal[Index(x, y)]; }
  const CVec3& Position(int x, int y) const { return position[Index(x, y)]; }

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
  // Writes the centroid of a small triangle, or splits it into four.
  void Subdivide(const UvVertex& a, const UvVertex& b, const UvVertex& c, int depth);

  int width, height;
  float threshold;
  CVec3 centre{0, 0, 0};
  std::vector<CVec3> position, normal;
};
