// Solids from a flat triangulated outline: the outline is the front, a
// mirrored copy the back, and rings around the border form the rim.
#pragma once
#include "mesh/QuadRings.h"

class RailCurve;
class RailPair;

void BuildSlabFromProfile(QuadMesh& mesh, const CVec3& direction, float thickness, const ProfileStep* profile, int n,
                          bool spread);
void BuildSlabAlongRail(QuadMesh& mesh, float bevel, float length, const RailCurve& rail, int n);
void BuildSlabAlongRails(QuadMesh& mesh, float bevel, float fraction, const RailPair& rails, int n);
void SweepAlongPolylinePoints(QuadMesh& mesh, const RingMap& rings, float bevel, const RailCurve& rail);

void ThickenMesh(QuadMesh& mesh, const CVec3& direction, float distance);
void LinkRingTwins(RingMap& rings, int32_t pointCountBefore, int n);
void SpreadRings(QuadMesh& mesh, const RingMap& rings, int n, bool spread);
void SweepAlongRail(QuadMesh& mesh, const RingMap& rings, float bevel, float length, const RailCurve& rail, int n);
void SweepAlongRails(QuadMesh& mesh, const RingMap& rings, float bevel, float fraction, const RailPair& rails, int n);
// Distance along the rail of ring step i for a sweep of length s.
float SweepStepDistance(int i, int n, float bevel, float s);
