/*
 * Builds the lathe's grid by choosing a point factory from the number of profiles and handing it
 * to BuildGrid, which fills the inherited mesh. The factory lives only for that call.
 */
#include "curves/CVorlaLathe.h"

#include "curves/CEllipseLatheFactory.h"
#include "curves/CMultiLineLatheFactory.h"
#include "curves/COneLineLatheFactory.h"

CVorlaLathe::CVorlaLathe() = default;

CEditItem* CVorlaLathe::Clone() {
  auto* copy = new CVorlaLathe();
  copy->CopyFrom(*this);
  return copy;
}

int CVorlaLathe::BuildFromProfiles(const std::vector<CPolyLine>& profiles, float bevel, bool closed, int res,
                                   bool mirrored, bool rev, const CVec3& a, const CVec3& c) {
  // The settings go in before BuildGrid runs, because it reads the resolution, the mirror and
  // reverse flags and closedLoop from the members.
  closedLoop = closed ? 1 : 0;
  resolution = res;
  mirroredHalves = mirrored ? 1 : 0;
  reverse = rev ? 1 : 0;
  axis = a;
  centre = c;
  ClearSurface();
  switch (profiles.size()) {
    case 0:
      return 0;
    case 1: {
      COneLineLatheFactory factory(profiles[0], bevel);
      return BuildGrid(factory);
    }
    case 4: {
      CEllipseLatheFactory factory(profiles, bevel);
      return BuildGrid(factory);
    }
    default: {
      CMultiLineLatheFactory factory(profiles, bevel);
      return BuildGrid(factory);
    }
  }
}
