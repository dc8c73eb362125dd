/*
 * Declares point and segment distance queries against triangles, in plain, squared and
 * within-radius forms.
 */
#pragma once
#include "foundation/Vec.h"

// Distance routines shared by the region visitors.
void ClosestPointOnTriangle(CVec3& out, const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c);
// A distance equal to the radius counts as within.
bool PointTriangleWithin(const CVec3& centre, float radius, const CVec3& a, const CVec3& b, const CVec3& c,
                         CVec3* closest, float* distSq);
float PointTriangleDistance(const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c);
float SegmentSegmentDistanceSquared(const CVec3& p0, const CVec3& p1, const CVec3& q0, const CVec3& q1);
// Measures to the three edges; the triangle's interior plays no part.
float SegmentTriangleEdgesDistanceSquared(const CVec3& p0, const CVec3& p1, const CVec3& a, const CVec3& b, const CVec3& c);
// Strict, so a radius of 0 never succeeds; distSq may be null.
bool SegmentTriangleWithin(const CVec3& p0, const CVec3& p1, float radius, const CVec3& a, const CVec3& b,
                           const CVec3& c, float* distSq);
float TriangleAreaSquaredTimesFour(const CVec3& a, const CVec3& b, const CVec3& c);
