/*
 * Describes positions relative to a polyline: how far along it, how far sideways and how far up.
 * Set caches the length, end points and end directions, and PointAt uses them to continue the
 * curve in straight lines beyond both ends. FrameAt builds the local axes, which ToWorld and
 * FromWorld share so that their coordinates agree. The polyline is held by pointer, so it must
 * outlive its use here, and Set must run again if it changes.
 */
#include "mesh/RailCurve.h"
#include "curves/CPolyLine.h"
#include "foundation/Geometry.h"
#include "foundation/VecMath.h"
#include <cmath>

// A zero vector comes back as zero instead of dividing by zero; the frame functions pass that on
// as zero axes.
CVec3 RailNormalise(const CVec3& v)
{
    float sq = Dot(v, v);
    if (sq == 0)
        return v;
    return v / std::sqrt(sq);
}

void FrameFromDirection(const CVec3& a, const CVec3& b, CVec3* up, CVec3* side)
{
    CVec3 d = b - a;
    CVec3 ref(0, 0, 1);
    CVec3 across = Cross(d, ref);
    // A heading along z has no sideways direction against z: measure against
    // y instead, so that points placed along such a rail do not collapse.
    float dd = Dot(d, d);
    // The test is relative to the length of d, so scale does not matter. For d = (0, 0, 5) the
    // first cross product is zero; measured against y, side is (-1, 0, 0) and up is (0, -1, 0).
    if (dd > 0 && !(Dot(across, across) > 1e-12f * dd)) {
        ref = CVec3(0, 1, 0);
        across = Cross(d, ref);
    }
    *side = RailNormalise(across);
    *up = RailNormalise(Cross(d, across));
}

// Gives the unit normal of the plane through the three points, then the direction in that plane
// perpendicular to p-r. Both are zero when the points lie on one line.
void FrameFromPoints(const CVec3& p, const CVec3& q, const CVec3& r, CVec3* first, CVec3* second)
{
    CVec3 rp = r - p;
    CVec3 n = Cross(rp, q - p);
    *first = RailNormalise(n);
    *second = RailNormalise(Cross(rp, n));
}

// The normal must have unit length, or the correction is scaled by its squared length.
CVec3 ProjectPointOntoPlane(const CVec3& q, const CVec3& o, const CVec3& n) { return q - n * Dot(q - o, n); }

void RailCurve::Set(const CPolyLine* polyline)
{
    m_Polyline = polyline;
    if (!polyline) {
        m_Length = 0;
        m_Start = m_End = m_StartDir = m_EndDir = CVec3(0, 0, 0);
        return;
    }
    m_Length = polyline->GetLength();
    m_Start = polyline->PointAtLength(0);
    m_End = polyline->PointAtLength(m_Length);
    // Both end directions point outwards, away from the curve, and are measured over the outer 5%
    // of its length to smooth out small end segments.
    m_StartDir = RailNormalise(m_Start - polyline->PointAtLength(float(0.05 * m_Length)));
    m_EndDir = RailNormalise(m_End - polyline->PointAtLength(float(0.95 * m_Length)));
}

CVec3 RailCurve::PointAt(float s) const
{
    // s is negative here, so subtracting moves outwards: s = -2 lies 2 units before the start.
    if (s < 0)
        return m_Start - m_StartDir * s;
    if (s > m_Length)
        return m_End + m_EndDir * (s - m_Length);
    return m_Polyline ? m_Polyline->PointAtLength(s) : m_Start;
}

void RailCurve::FrameAt(float t, CVec3* point, CVec3* up, CVec3* side) const
{
    *point = PointAt(t * m_Length);
    // The heading is taken 1% of the length further on. At t = 1 that point lies on the straight
    // extension, so the end still has a frame.
    CVec3 ahead = PointAt(float((t + 0.01) * m_Length));
    FrameFromDirection(*point, ahead, up, side);
}

void RailCurve::FrameAtPoint(int j, CVec3* point, CVec3* up, CVec3* side) const
{
    int count = m_Polyline ? m_Polyline->GetCount() : 0;
    if (j < 0 || j >= count) {
        *point = *up = *side = CVec3(0, 0, 0);
        return;
    }
    const CPolyLine& line = *m_Polyline;
    *point = line[j];
    // The last point has no following segment and borrows the direction of the one before it.
    if (j + 1 < count)
        FrameFromDirection(line[j], line[j + 1], up, side);
    else if (j > 0)
        FrameFromDirection(line[j - 1], line[j], up, side);
    else
        *up = *side = CVec3(0, 0, 0);
}

float RailCurve::ClosestPoint(const CVec3& q, CVec3* nearest) const
{
    float best = 1e14f, s = 0, walked = 0;
    // Below two points there is no segment; the start stands for the curve.
    *nearest = m_Start;
    int count = m_Polyline ? m_Polyline->GetCount() : 0;
    for (int i = 1; i < count; ++i) {
        const CVec3& a = (*m_Polyline)[i - 1];
        const CVec3& b = (*m_Polyline)[i];
        float f = (b - a).Length();
        float param = 0;
        float dist = ClosestPointOnSegment(a, b, q, &param);
        // The strict comparison lets the earliest segment win a tie.
        if (dist < best) {
            best = dist;
            s = walked + param;
            *nearest = f > 1e-9f ? a + (b - a) * (param / f) : a;
        }
        walked += f;
    }
    // Near either end, a point beyond the curve is measured on the straight extension, so the
    // result may be negative or exceed m_Length. On a rail from x = 0 to 10, the point (-3, 1, 0)
    // gives -3.
    if (0.01 * m_Length > s) {
        float c = Dot(q - m_Start, m_StartDir);
        if (c > 0) {
            s = -c;
            *nearest = m_Start + m_StartDir * c;
        }
    } else if (s > 0.99 * m_Length) {
        float c = Dot(q - m_End, m_EndDir);
        if (c > 0) {
            s = m_Length + c;
            *nearest = m_End + m_EndDir * c;
        }
    }
    return s;
}

// Takes x as the sideways offset, y as the fraction of the length and z as the upward offset.
CVec3 RailCurve::ToWorld(const CVec3& c) const
{
    CVec3 p, up, side;
    FrameAt(c.y, &p, &up, &side);
    return p + side * c.x + up * c.z;
}

CVec3 RailCurve::FromWorld(const CVec3& q) const
{
    CVec3 nearest;
    float s = ClosestPoint(q, &nearest);
    // A rail of no length has one place along it.
    float t = m_Length > 0 ? s / m_Length : 0.0f;
    CVec3 p, up, side;
    // The offsets are measured from FrameAt's point and axes, the same ones ToWorld uses, rather
    // than from nearest. Any remaining offset along the heading is dropped.
    FrameAt(t, &p, &up, &side);
    CVec3 d = q - p;
    return CVec3(Dot(d, side), t, Dot(d, up));
}
