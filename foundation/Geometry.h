// Rays, closest points, ray tests, corner normals, the planar frame and 2D
// line intersection. Directions need not be unit length: the routines
// normalise a copy.
#pragma once
#include "foundation/Vec.h"

// Below this |cos| a ray counts as parallel to a plane or triangle.
extern const float kRayParallelTolerance;

struct SRay {
  CVec3 origin;
  CVec3 dir;

  SRay() = default;
  SRay(const CVec3& o, const CVec3& d) : origin(o), dir(d) {}
};

// A plane spanned by two axes from an origin; N is set by Orthonormalise.
struct SPlaneFrame {
  CVec3 origin;
  CVec3 u;
  CVec3 v;
  CVec3 n;

  SPlaneFrame() = default;
  // origin P0, U = P1 - P0, V = P2 - P0.
  SPlaneFrame(const CVec3& p0, const CVec3& p1, const CVec3& p2);

  // N = U x V, V = N x U, then all three unit length; U keeps its direction.
  void Orthonormalise();
  CVec2 ToPlane(const CVec3& p) const;
  CVec3 FromPlane(float x, float y) const;
  float Height(const CVec3& p) const;
};

struct SLine2D {
  float x = 0, y = 0, dx = 0, dy = 0;

  SLine2D() = default;
  SLine2D(float px, float py, float ddx, float ddy) : x(px), y(py), dx(ddx), dy(ddy) {}

  CVec2 PointAt(float t) const { return CVec2(x + dx * t, y + dy * t); }
  // False for exactly parallel lines (out untouched).
  bool Intersect(const SLine2D& other, CVec2* out) const;
};

struct SCircle {
  float radius = 0;
  float radiusSq = 0;
  CVec3 centre;
};

float DistancePointToLine(const SRay& line, const CVec3& p);

// Distance from P to segment AB. s gets the arc length of the nearest point,
// clamped to 0..|AB|; closest gets the point itself.
float ClosestPointOnSegment(const CVec3& a, const CVec3& b, const CVec3& p, float* s = nullptr,
                            CVec3* closest = nullptr);

// The point of each line nearest to the other. Parallel lines give the first
// origin and its foot on the second line.
void ClosestPointsOfLines(const SRay& l1, const SRay& l2, CVec3* p1, CVec3* p2);

// As for lines, each parameter clamped to its own segment (no re-projection);
// f1, f2 get the parameters as fractions of the segment lengths.
void ClosestPointsOfSegments(const CVec3& a1, const CVec3& b1, const CVec3& a2, const CVec3& b2, CVec3* p1,
                             CVec3* p2, float* f1 = nullptr, float* f2 = nullptr);

// As ClosestPointsOfSegments with both segments seen along the unit view
// direction w: the points lie on the given segments at the fractions found in
// the view.
void ClosestPointsOfSegmentsInView(const CVec3& a1, const CVec3& b1, const CVec3& a2, const CVec3& b2,
                                   const CVec3& w, CVec3* p1, CVec3* p2);

// The point P of segment AB nearest to the line; returns P's distance from it.
float ClosestSegmentPointToLine(const SRay& line, const CVec3& a, const CVec3& b, CVec3* p);

// Distance from the line to the segment point nearest to it; lineParam gets
// the line parameter of that point's projection.
float DistanceLineToSegment(const SRay& line, const CVec3& a, const CVec3& b, float* lineParam);

// True when the segment point nearest to the line lies in the first half of
// AB. distance gets its distance from the line, s its arc length along AB.
bool NearestSegmentHalf(const SRay& line, const CVec3& a, const CVec3& b, float* distance, float* s = nullptr);

// Hits behind the origin count. False (out untouched) when nearly parallel.
bool IntersectRayPlane(const SRay& ray, const CVec3& planePoint, const CVec3& planeNormal, CVec3* out);

// Both faces hit; t is not tested for sign. hit = P0 + u (P1 - P0) + v (P2 - P0)
// = origin + dir t; the direction is used as given, not normalised.
bool IntersectRayTriangle(const SRay& ray, const CVec3& p0, const CVec3& p1, const CVec3& p2, float* u, float* v,
                          float* t);

// Normal of the corner A-B-C whose length is the turning angle; zero for a
// straight or degenerate corner.
CVec3 AngleWeightedCornerNormal(const CVec3& a, const CVec3& b, const CVec3& c);
// The same with both legs taken at unit length.
CVec3 UnitCornerNormal(const CVec3& a, const CVec3& b, const CVec3& c);
// One more step of length |B - A| from B, turned about the axis by |axis|.
CVec3 NextPointTurned(const CVec3& a, const CVec3& b, const CVec3& axis);

// Circle through three points; false (circle untouched) when they are collinear.
bool CircleThroughPoints(const CVec3 points[3], SCircle* circle);
