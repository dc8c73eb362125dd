/*
 * Sets the tube's default radii and bevel, names those parameters for the user, and turns the
 * first curve with the current parameters and flags into the surface grid.
 */
#include "curves/CEditLine.h"

#include "curves/CEditPath.h"

CEditLine::CEditLine() {
  properties.name = "Line";
  properties.SetParam(13, 0.1f);
  properties.SetParam(14, 0.0f);
  properties.SetParam(16, 0.01f);
}

CEditLine::~CEditLine() = default;

CEditItem* CEditLine::Clone() {
  auto* copy = new CEditLine();
  copy->surface.CopyFrom(surface);
  copy->CopyFrom(*this);
  return copy;
}

const char* CEditLine::GetShapeParamName(int index) {
  switch (index) {
    case 13: return "Radius A";
    case 14: return "Radius B";
    case 16: return "Bevel";
    default: return nullptr;
  }
}

void CEditLine::BuildSurface() {
  // Without curves the surface keeps its last grid.
  if (curves.empty()) return;
  const float radiusA = properties.GetParam(13);
  float radiusB = properties.GetParam(14);
  // A negative second radius means the same as the first: 0.1 and -1 give 0.1 at both. Zero is a
  // radius of its own and is kept.
  if (radiusB < 0) radiusB = radiusA;
  const DWORD f = properties.flags;
  surface.BuildFromCurves(curves[0]->points, radiusA, radiusB, (f & OPF_ROUNDED_BEVEL) != 0,
                          (f & OPF_CLOSED_LOOP) != 0, properties.GetParam(16), properties.GetResolution(),
                          TestFlag(kItemLocalMirror), TestFlag(kItemReverse));
}
