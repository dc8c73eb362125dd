/*
 * Finds nearest distances from points and segments to triangles. ClosestPointOnTriangle carries
 * the point queries, and SegmentSegmentDistanceSquared, run against three edges, carries the
 * segment queries. Most work stays in squared distances, so radius tests need no square root.
 */
#include "mesh/TriangleDistance.h"
#include "foundation/Geometry.h"
#include "mesh/MeshVec.h"
#include <algorithm>
#include <cmath>

void ClosestPointOnTriangle(CVec3& out, const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c)
{
    // The six dot products place p against both edges from a, seen from each corner. Corners are
    // tried first, then edges, then the face, and the first region that claims p ends the search.
    CVec3 ab = b - a, ac = c - a;
    CVec3 ap = p - a, bp = p - b, cp = p - c;
    float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d1 <= 0 && d2 <= 0) {
        out = a;
        return;
    }
    if (d3 >= 0 && d4 <= d3) {
        out = b;
        return;
    }
    if (d6 >= 0 && d5 <= d6) {
        out = c;
        return;
    }
    // vc, va and vb are the unscaled weights of c, a and b. A weight at or below zero puts p on or
    // outside the opposite edge, and the two further tests keep it between that edge's ends.
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        out = a + ab * (d1 / (d1 - d3));
        return;
    }
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        out = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return;
    }
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        out = a + ac * (d2 / (d2 - d6));
        return;
    }
    // For a (0,0,0), b (4,0,0), c (0,4,0) and p (1,1,5), va is 128 and vb and vc are 64 each, so
    // the sum is 256 and the answer is a + ab/4 + ac/4 = (1,1,0).
    float sum = va + vb + vc;
    if (sum == 0) {
        out = a; // degenerate triangle that no region claimed
        return;
    }
    float denom = 1.0f / sum;
    out = a + ab * (vb * denom) + ac * (vc * denom);
}

bool PointTriangleWithin(const CVec3& centre, float radius, const CVec3& a, const CVec3& b, const CVec3& c,
                         CVec3* closest, float* distSq)
{
    CVec3 q;
    ClosestPointOnTriangle(q, centre, a, b, c);
    const CVec3 gap = centre - q;
    float d2 = Dot(gap, gap);
    // Both outputs may be null, and they are filled even when the point is out of reach.
    if (closest)
        *closest = q;
    if (distSq)
        *distSq = d2;
    return d2 <= radius * radius;
}

float PointTriangleDistance(const CVec3& p, const CVec3& a, const CVec3& b, const CVec3& c)
{
    CVec3 q;
    ClosestPointOnTriangle(q, p, a, b, c);
    return (p - q).Length();
}

namespace {
float PointSegmentDistanceSquared(const CVec3& p, const CVec3& a, const CVec3& b)
{
    // The helper's result is used as a distance, not as a point.
    float d = ClosestPointOnSegment(a, b, p);
    return d * d;
}
} // namespace

float SegmentSegmentDistanceSquared(const CVec3& p0, const CVec3& p1, const CVec3& q0, const CVec3& q1)
{
    CVec3 d1 = p1 - p0, d2 = q1 - q0;
    float l1 = d1.Length(), l2 = d2.Length();
    float c = 0, denom = 0;
    if (l1 > 1e-9f && l2 > 1e-9f) {
        d1 /= l1;
        d2 /= l2;
        c = Dot(d1, d2);
        // This is the squared sine of the angle between the unit directions; it stays 0 when a
        // segment has no length.
        denom = 1.0f - c * c;
    }
    if (!(denom > 1e-6f)) {
        // Parallel or degenerate segments: the nearest pair involves an end point.
        return std::min(std::min(PointSegmentDistanceSquared(p0, q0, q1), PointSegmentDistanceSquared(p1, q0, q1)),
                        std::min(PointSegmentDistanceSquared(q0, p0, p1), PointSegmentDistanceSquared(q1, p0, p1)));
    }
    CVec3 w = q0 - p0;
    float wd1 = Dot(w, d1), wd2 = Dot(w, d2);
    // Nearest points of the two lines, then clamped to the segments. Clamping
    // s and t each on its own can land far from the nearest pair, so t
    // follows the clamped s, and s follows t again when t had to be clamped.
    float s = std::clamp((wd1 - c * wd2) / denom, 0.0f, l1);
    // The point of the second line nearest to p0 + d1 * s.
    float t = c * s - wd2;
    // When t leaves its segment it is pinned to that end, and s becomes the projection of q0 (or
    // q1) on the first segment. With p from (0,0,0) to (4,0,0) and q from (1,2,0) to (1,5,0), t
    // comes out as -2, is set to 0, s is 1 and the answer is 4.
    if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(wd1, 0.0f, l1);
    } else if (t > l2) {
        t = l2;
        s = std::clamp(wd1 + c * l2, 0.0f, l1);
    }
    const CVec3 gap = p0 + d1 * s - (q0 + d2 * t);
    return Dot(gap, gap);
}

float SegmentTriangleEdgesDistanceSquared(const CVec3& p0, const CVec3& p1, const CVec3& a, const CVec3& b, const CVec3& c)
{
    return std::min(std::min(SegmentSegmentDistanceSquared(p0, p1, a, b), SegmentSegmentDistanceSquared(p0, p1, b, c)),
                    SegmentSegmentDistanceSquared(p0, p1, c, a));
}

bool SegmentTriangleWithin(const CVec3& p0, const CVec3& p1, float radius, const CVec3& a, const CVec3& b,
                           const CVec3& c, float* distSq)
{
    float d2 = SegmentTriangleEdgesDistanceSquared(p0, p1, a, b, c);
    if (distSq)
        *distSq = d2;
    return d2 < radius * radius;
}

float TriangleAreaSquaredTimesFour(const CVec3& a, const CVec3& b, const CVec3& c)
{
    // The cross product is twice the area long, so its square is four times the squared area: legs
    // of 3 and 4 give 144. Collinear corners give 0.
    return Dot(Cross(b - a, c - a), Cross(b - a, c - a));
}
