/*
 * Collects the item's curve polylines, adds mirror images when the local mirror flag is set, and
 * hands the whole list with the mirror plane to the surface builder in one call.
 */
#include "curves/CEditLathe.h"

#include <cmath>

#include "curves/CEditPath.h"
#include "curves/CGridPointFactory.h"
#include "foundation/VecMath.h"

CEditLathe::CEditLathe() {
  properties.name = "Lathe";
  properties.flags &= ~OPF_ROUNDED_BEVEL;
}

CEditLathe::~CEditLathe() = default;

CEditItem* CEditLathe::Clone() {
  auto* copy = new CEditLathe();
  copy->surface.CopyFrom(surface);
  copy->CopyFrom(*this);
  return copy;
}

void CEditLathe::GatherProfiles(std::vector<CPolyLine>& profiles, CVec3& axis, CVec3& centre) {
  profiles.clear();
  for (CEditPath* curve : curves) profiles.push_back(curve->points);
  axis = CVec3(1, 0, 0);
  centre = CVec3(0, 0, 0);
  // Without the local mirror the plane stays at the defaults just set, x = 0 through the origin.
  if (!TestFlag(kItemLocalMirror)) return;
  if (curves.size() <= 2) {
    // A profile off the x = 0 plane gets its mirror image.
    for (CEditPath* curve : curves) {
      const CPolyLine& p = curve->points;
      // Only the middle point is tested, for five points index 2: a profile whose middle is within
      // 0.01 of the plane is not doubled.
      if (p.GetCount() >= 2 && std::fabs(p[p.GetCount() / 2].x) > 0.01f) {
        CPolyLine mirrored = p;
        mirrored.NegateX();
        profiles.push_back(mirrored);
      }
    }
    return;
  }
  // The first two curves span the mirror plane; the others are mirrored in it.
  if (!MirrorPlaneOfFirstCurves(axis, centre)) return;
  // Originals stay in front and images follow, so five usable curves give eight profiles.
  for (size_t i = 2; i < curves.size(); ++i) {
    if (curves[i]->points.GetCount() < 2) continue;
    CPolyLine mirrored = curves[i]->points;
    mirrored.MirrorAcrossPlane(axis, centre);
    profiles.push_back(mirrored);
  }
}

void CEditLathe::BuildSurface() {
  std::vector<CPolyLine> profiles;
  CVec3 axis, centre;
  GatherProfiles(profiles, axis, centre);
  const DWORD f = properties.flags;
  // Must stay a named local: it has to live until the build call below has returned.
  LatheBuildScope scope((f & OPF_CAP_ENDS) != 0, (f & OPF_ROUNDED_BEVEL) != 0);
  surface.BuildFromProfiles(profiles, properties.GetParam(16), (f & OPF_CLOSED_LOOP) != 0, properties.GetResolution(),
                            TestFlag(kItemLocalMirror), TestFlag(kItemReverse), axis, centre);
}
