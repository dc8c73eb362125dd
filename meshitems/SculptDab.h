// One dab of a sculpt stroke and the routines the brush operations share:
// the dab's distance function with its mirror option, the working planes,
// the two plane brushes, the projection of stroke points onto the mesh and
// the normal of the vertices nearest a point.
#pragma once
#include "foundation/Vec.h"

class CEditPure;
class PureMesh;

// Squared distance of a position from the dab centre.
typedef float (*DabDistance)(const CVec3& position);

// The falloff of a brush of strength a and hardness b: its curve sampled at
// i / 64 for i = 0 .. 64.
struct BrushFalloff {
  float strength = -1.0f;
  float hardness = -1.0f;
  float table[65] = {};
  // Rebuilds the table when (a, b) differ from the pair it holds.
  void Set(float a, float b);
  // The table read at t x 64, neighbouring entries mixed linearly.
  float Lookup(float t) const;
};

struct BrushDab {
  float strength = 0;
  CVec3 centre{0, 0, 0};
  CVec3 normal{0, 0, 0};
  float radius = 0;
  float radiusSquared = 0;
  float inverseRadius = 0;
  DabDistance distance = nullptr;
  BrushFalloff falloff;

  // A negative radius takes the current warp brush size.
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
  bool mirrorNearer = false;  // the last mirrored distance came from the mirror
};
SharedDabCentre& DabCentre();

DabDistance SetDabCentre(const CVec3& centre, const CVec3* normal);
void DabPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal);
void LocalDabPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal);
void FlattenToPlane(PureMesh* mesh, const BrushDab& dab, const CVec3& point, const CVec3& normal);
// Pushes the vertices down to a depth below the plane that follows the
// falloff; the caller relaxes the dab afterwards.
void FillToPlane(PureMesh* mesh, const BrushDab& dab, const CVec3& point, const CVec3& normal);
CVec3 ProjectStrokePoint(CEditPure* item, const CVec3& strokePoint);
CVec3 NearestNormal(const CVec3& point, PureMesh* mesh, float limit);
