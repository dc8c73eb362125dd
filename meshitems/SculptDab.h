// One dab of a sculpt stroke and the routines the brush operations share:
// the brush falloff, the dab's distance function with its mirror option, the
// working planes, the two plane brushes, the projection of stroke points onto
// the mesh and the normal of the vertices nearest a point.
#pragma once
#include "foundation/Vec.h"
#include "tools/BrushFalloff.h"

class CEditPure;
class PureMesh;

// Squared distance of a position from the dab centre.
typedef float (*DabDistance)(const CVec3& position);

struct BrushDab {
  float strength = 0;
  CVec3 centre{0, 0, 0};
  CVec3 normal{0, 0, 0};
  float radius = 0;
  float radiusSquared = 0;
  float inverseRadius = 0;
  DabDistance distance = nullptr;

  // A negative radius takes the current warp brush size. Sets the shared
  // falloff from the current brush record.
  void Init(const CVec3& centre, const CVec3& normal, float radius);
  // The falloff weight of a vertex at squared distance d2 (< r x r).
  float Weight(float d2) const;
};

// The program-wide dab centre with its mirror in x.
struct SharedDabCentre {
  CVec3 centre{0, 0, 0};
  CVec3 mirror{0, 0, 0};
  CVec3 normal{0, 0, 0};
  CVec3 mirrorNormal{0, 0, 0};
  bool mirrorNearer = false;  // the last distance came from the mirror
};
SharedDabCentre& DabCentre();

float DabDistancePlain(const CVec3& p);
float DabDistanceMirrored(const CVec3& p);
DabDistance SetDabCentre(const CVec3& centre, const CVec3* normal);
// The centre and normal of the side the last distance was measured to.
CVec3 DabSideCentre();
CVec3 DabSideDirection();

void DabPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal);
void LocalDabPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal);
void FlattenToPlane(PureMesh* mesh, const BrushDab& dab, const CVec3& point, const CVec3& normal);
// Pushes the vertices down to a depth below the plane that follows the
// falloff, then relaxes the dab.
void FillToPlane(PureMesh* mesh, const BrushDab& dab, const CVec3& point, const CVec3& normal);
// The hit of the ray from the item's ray origin through the point, or the
// point on the plane through the projection anchor facing the ray origin.
CVec3 ProjectStrokePoint(CEditPure* item, const CVec3& strokePoint);
CVec3 NearestNormal(const CVec3& point, PureMesh* mesh, float limit);
