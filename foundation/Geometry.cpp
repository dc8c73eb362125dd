/*
 * Solves nearest-point, intersection and corner problems for lines, segments, planes and
 * triangles. Most routines work on unit copies of the directions, so their parameters are
 * distances along the line. LineParameters solves the case of two infinite lines, and the segment
 * routines clamp its result to the segment length. SPlaneFrame takes a spatial problem into two
 * dimensions and back, which is how CircleThroughPoints finds its centre.
 */
#include "foundation/Geometry.h"

#include <cmath>

#include "foundation/VecMath.h"

const float kRayParallelTolerance = 1e-9f;

namespace {

CVec3 Unit(const CVec3& v) {
  CVec3 u = v;
  u.Normalise();
  return u;
}

float Clamp(float x, float lo, float hi) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

// Parameters s, t of the mutually nearest points O1 + u s and O2 + v t of two
// lines with unit directions.
void LineParameters(const CVec3& o1, const CVec3& u, const CVec3& o2, const CVec3& v, float* s, float* t) {
  const CVec3 d = o2 - o1;
  const float b = Dot(u, v), ud = Dot(u, d), vd = Dot(v, d);
  // The connection of the nearest points is perpendicular to both lines, which gives two equations
  // with this determinant, the squared sine of their angle. With O1 = (0,0,0), u = x, O2 =
  // (3,2,5), v = y: s = 3 and t = -2, so the points are (3,0,0) and (3,0,5).
  const float den = 1.0f - b * b;
  if (den == 0.0f) {
    // Parallel: every point is as near as any other; take the first origin.
    *s = 0.0f;
    *t = -vd;
    return;
  }
  *s = (ud - b * vd) / den;
  *t = (b * ud - vd) / den;
}

// Segment point nearest to the line: its arc length s (clamped) and the point.
CVec3 SegmentPointNearestLine(const SRay& line, const CVec3& a, const CVec3& b, float* sOut) {
  const CVec3 w = Unit(b - a), u = Unit(line.dir);
  float s, t;
  LineParameters(a, w, line.origin, u, &s, &t);
  // The squared distance to the line is a parabola in s, so if its lowest point lies outside the
  // segment, the nearer end is the answer.
  s = Clamp(s, 0.0f, Distance(a, b));
  if (sOut) *sOut = s;
  return a + w * s;
}

}  // namespace

SPlaneFrame::SPlaneFrame(const CVec3& p0, const CVec3& p1, const CVec3& p2) : origin(p0), u(p1 - p0), v(p2 - p0) {}

void SPlaneFrame::Orthonormalise() {
  n = Cross(u, v);
  // V is rebuilt from N before anything is normalised, which makes it perpendicular to U while
  // staying on P2's side. U = (2,0,0) and V = (1,1,0) give N = (0,0,2) and V = (0,4,0).
  v = Cross(n, u);
  u.Normalise();
  v.Normalise();
  n.Normalise();
}

CVec2 SPlaneFrame::ToPlane(const CVec3& p) const {
  const CVec3 d = p - origin;
  return CVec2(Dot(d, u), Dot(d, v));
}

CVec3 SPlaneFrame::FromPlane(float x, float y) const { return origin + u * x + v * y; }

float SPlaneFrame::Height(const CVec3& p) const { return Dot(p - origin, n); }

bool SLine2D::Intersect(const SLine2D& o, CVec2* out) const {
  const float d = o.dx * dy - o.dy * dx;
  if (d == 0.0f) return false;
  // t counts in lengths of this line's own direction and may be negative. From (0,0) along (1,0),
  // against (3,1) along (0,1): d = -1 and t = 3, so they meet at (3,0).
  const float t = ((x - o.x) * o.dy + (o.y - y) * o.dx) / d;
  *out = PointAt(t);
  return true;
}

float DistancePointToLine(const SRay& line, const CVec3& p) {
  return PerpendicularLength(p - line.origin, Unit(line.dir));
}

float ClosestPointOnSegment(const CVec3& a, const CVec3& b, const CVec3& p, float* sOut, CVec3* closest) {
  const CVec3 u = Unit(b - a);
  // For A = (0,0,0), B = (10,0,0) and P = (12,3,0) the projection 12 is cut to 10, so the nearest
  // point is B.
  const float s = Clamp(Dot(p - a, u), 0.0f, Distance(a, b));
  const CVec3 q = a + u * s;
  if (sOut) *sOut = s;
  if (closest) *closest = q;
  return Distance(p, q);
}

void ClosestPointsOfLines(const SRay& l1, const SRay& l2, CVec3* p1, CVec3* p2) {
  const CVec3 u = Unit(l1.dir), v = Unit(l2.dir);
  float s, t;
  LineParameters(l1.origin, u, l2.origin, v, &s, &t);
  *p1 = l1.origin + u * s;
  *p2 = l2.origin + v * t;
}

namespace {

// Shared by the plain and the view-projected segment tests: parameters from
// (possibly projected) starts and directions, points on the given segments.
void NearestOnSegments(const CVec3& pa1, const CVec3& pd1, const CVec3& pa2, const CVec3& pd2, const CVec3& a1,
                       const CVec3& b1, const CVec3& a2, const CVec3& b2, CVec3* p1, CVec3* p2, float* f1,
                       float* f2) {
  const float len1 = pd1.Length(), len2 = pd2.Length();
  float s, t;
  LineParameters(pa1, Unit(pd1), pa2, Unit(pd2), &s, &t);
  s = Clamp(s, 0.0f, len1);
  t = Clamp(t, 0.0f, len2);
  // Fractions, not arc lengths, carry over to the given segments: a segment
  // seen along the view looks shorter than it is. A zero-length segment has
  // its only point at fraction 0.
  const float fs = len1 > 0.0f ? s / len1 : 0.0f;
  const float ft = len2 > 0.0f ? t / len2 : 0.0f;
  *p1 = a1 + (b1 - a1) * fs;
  *p2 = a2 + (b2 - a2) * ft;
  if (f1) *f1 = fs;
  if (f2) *f2 = ft;
}

}  // namespace

void ClosestPointsOfSegments(const CVec3& a1, const CVec3& b1, const CVec3& a2, const CVec3& b2, CVec3* p1,
                             CVec3* p2, float* f1, float* f2) {
  NearestOnSegments(a1, b1 - a1, a2, b2 - a2, a1, b1, a2, b2, p1, p2, f1, f2);
}

void ClosestPointsOfSegmentsInView(const CVec3& a1, const CVec3& b1, const CVec3& a2, const CVec3& b2,
                                   const CVec3& w, CVec3* p1, CVec3* p2) {
  // Only the parameters come from the flattened copies; the results lie on the segments as given.
  // If a segment of length 10 looks 5 long and s is 2, the fraction 0.4 leads to the point 4 along
  // the real one.
  CVec3 pa1 = a1, pa2 = a2, pd1 = b1 - a1, pd2 = b2 - a2;
  RemoveComponent(pa1, w);
  RemoveComponent(pa2, w);
  RemoveComponent(pd1, w);
  RemoveComponent(pd2, w);
  NearestOnSegments(pa1, pd1, pa2, pd2, a1, b1, a2, b2, p1, p2, nullptr, nullptr);
}

float ClosestSegmentPointToLine(const SRay& line, const CVec3& a, const CVec3& b, CVec3* p) {
  const CVec3 q = SegmentPointNearestLine(line, a, b, nullptr);
  if (p) *p = q;
  return DistancePointToLine(line, q);
}

float DistanceLineToSegment(const SRay& line, const CVec3& a, const CVec3& b, float* lineParam) {
  const CVec3 q = SegmentPointNearestLine(line, a, b, nullptr);
  // A signed distance along the line, negative when the point projects behind the origin.
  if (lineParam) *lineParam = Dot(q - line.origin, Unit(line.dir));
  return DistancePointToLine(line, q);
}

bool NearestSegmentHalf(const SRay& line, const CVec3& a, const CVec3& b, float* distance, float* sOut) {
  float s;
  const CVec3 q = SegmentPointNearestLine(line, a, b, &s);
  if (distance) *distance = DistancePointToLine(line, q);
  if (sOut) *sOut = s;
  // The comparison is strict, so the exact midpoint and a segment of zero length give false.
  return s < Distance(a, b) / 2.0f;
}

bool IntersectRayPlane(const SRay& ray, const CVec3& planePoint, const CVec3& planeNormal, CVec3* out) {
  const CVec3 d = Unit(ray.dir), n = Unit(planeNormal);
  const float g = Dot(n, d);
  if (!(std::fabs(g) >= kRayParallelTolerance)) return false;  // also NaN
  const float t = Dot(planePoint - ray.origin, n) / g;
  *out = ray.origin + d * t;
  return true;
}

bool IntersectRayTriangle(const SRay& ray, const CVec3& p0, const CVec3& p1, const CVec3& p2, float* u, float* v,
                          float* t) {
  const CVec3& d = ray.dir;  // as given: t is in units of its length
  const CVec3 e1 = p1 - p0, e2 = p2 - p0;
  const CVec3 p = Cross(d, e2);
  const float det = Dot(e1, p);
  // The sign of det is ignored here and cancels in the divisions below, so both faces are hit.
  // Unlike the cosine in the plane test, det also grows with the edge and direction lengths.
  if (!(std::fabs(det) >= kRayParallelTolerance)) return false;
  const CVec3 s = ray.origin - p0;
  const float uu = Dot(s, p) / det;
  if (!(uu >= 0.0f && uu <= 1.0f)) return false;
  const CVec3 q = Cross(s, e1);
  const float vv = Dot(d, q) / det;
  // The sum test also bounds v. For P0 = (0,0,0), P1 = (1,0,0), P2 = (0,1,0) and a ray from
  // (0.25,0.5,2) along (0,0,-1), det is 1, u 0.25, v 0.5 and t 2.
  if (!(vv >= 0.0f && uu + vv <= 1.0f)) return false;
  if (u) *u = uu;
  if (v) *v = vv;
  if (t) *t = Dot(e2, q) / det;
  return true;
}

CVec3 AngleWeightedCornerNormal(const CVec3& a, const CVec3& b, const CVec3& c) {
  const CVec3 e1 = b - a, e2 = c - b;
  CVec3 n = Cross(e1, e2);
  if (n == CVec3(0, 0, 0)) return n;  // straight, or a leg of zero length
  // Divided by both leg lengths, the cross product has the sine of the turning angle as its length
  // and the dot product is the cosine. atan2 recovers the angle from them, and a right-angled turn
  // ends with length 1.5708.
  const float lengths = Distance(a, b) * Distance(c, b);
  n /= lengths;
  const float len = n.Length();
  if (len != 0.0f) {
    const double angle = std::atan2(static_cast<double>(len), static_cast<double>(Dot(e1, e2) / lengths));
    n *= static_cast<float>(angle) / len;
  }
  return n;
}

CVec3 UnitCornerNormal(const CVec3& a, const CVec3& b, const CVec3& c) {
  return AngleWeightedCornerNormal(b + Unit(a - b), b, b + Unit(c - b));
}

// The axis should be perpendicular to B - A, or the step changes length. From (0,0,0) to (1,0,0)
// with axis (0,0,pi/2), the cosine part vanishes and the sideways part leads to (1,1,0).
CVec3 NextPointTurned(const CVec3& a, const CVec3& b, const CVec3& axis) {
  const CVec3 d = b - a;
  const double angle = axis.Length();
  CVec3 next = b + d * static_cast<float>(std::cos(angle));
  const CVec3 side = Cross(axis, d);
  // A zero axis has no side direction to normalise; the step then goes straight on.
  if (side != CVec3(0, 0, 0)) next += Unit(side) * (static_cast<float>(std::sin(angle)) * d.Length());
  return next;
}

bool CircleThroughPoints(const CVec3 points[3], SCircle* circle) {
  SPlaneFrame frame(points[0], points[1], points[2]);
  frame.Orthonormalise();
  const CVec2 q0 = frame.ToPlane(points[0]), q1 = frame.ToPlane(points[1]), q2 = frame.ToPlane(points[2]);
  // Perpendicular bisectors of q0 q1 and q0 q2.
  const SLine2D l1((q0.x + q1.x) / 2.0f, (q0.y + q1.y) / 2.0f, q1.y - q0.y, -(q1.x - q0.x));
  // The chord turned by a right angle gives the bisector's direction. For plane points (0,0),
  // (2,0) and (0,2) the bisectors start at (1,0) and (0,1) and meet at (1,1).
  const SLine2D l2((q0.x + q2.x) / 2.0f, (q0.y + q2.y) / 2.0f, q2.y - q0.y, -(q2.x - q0.x));
  CVec2 c;
  if (!l1.Intersect(l2, &c)) return false;
  circle->centre = frame.FromPlane(c.x, c.y);
  circle->radius = Distance(circle->centre, points[0]);
  circle->radiusSq = circle->radius * circle->radius;
  return true;
}
