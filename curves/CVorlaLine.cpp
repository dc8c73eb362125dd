/*
 * Stores the tube's settings, empties the old surface and lets BuildGrid fill the mesh from a line
 * factory. BuildGrid appends to the spine, so the clearing has to come first.
 */
#include "curves/CVorlaLine.h"

#include "curves/CLineFactory.h"

CVorlaLine::CVorlaLine() = default;

CEditItem* CVorlaLine::Clone() {
  auto* copy = new CVorlaLine();
  copy->CopyFrom(*this);
  return copy;
}

int CVorlaLine::BuildFromCurves(const CPolyLine& path, float startRadius, float endRadius, bool roundedEnds,
                                bool closed, float bevel, int res, bool mirrored, bool rev) {
  closedLoop = closed ? 1 : 0;
  resolution = res;
  mirroredHalves = mirrored ? 1 : 0;
  reverse = rev ? 1 : 0;
  ClearSurface();
  CLineFactory factory(path, startRadius, endRadius, roundedEnds, closed, bevel);
  return BuildGrid(factory);
}
