/*
 * Treats two rails as the edges of a ribbon and converts points to and from its coordinates. The
 * constructor sets both rails, then gives them common end directions and sums their chords.
 * FromWorld works from the nearest point on each rail and uses that sum to orient the normal;
 * ToWorld takes both rails at the same fraction.
 */
#include "mesh/RailPair.h"
#include "curves/CPolyLine.h"
#include "foundation/VecMath.h"

namespace {
CVec3 Chord(const CPolyLine* line)
{
    if (!line || line->GetCount() < 2)
        return CVec3(0, 1, 0);
    return (*line)[line->GetCount() - 1] - (*line)[0];
}

float Fraction(float s, float length) { return length > 0 ? s / length : 0.0f; }
} // namespace

RailPair::RailPair(const CPolyLine* first, const CPolyLine* second)
{
    m_A.Set(first);
    m_B.Set(second);
    // Both rails share one averaged direction at each end, so beyond the ends the ribbon runs on
    // with parallel edges.
    CVec3 start = RailNormalise(m_A.m_StartDir + m_B.m_StartDir);
    CVec3 end = RailNormalise(m_A.m_EndDir + m_B.m_EndDir);
    m_A.m_StartDir = m_B.m_StartDir = start;
    m_A.m_EndDir = m_B.m_EndDir = end;
    m_ChordSum = Chord(second) + Chord(first);
}

void RailPair::FrameAt(float t, CVec3* point, CVec3* first, CVec3* second) const
{
    float la = m_A.m_Length;
    *point = m_A.PointAt(t * la);
    // A central difference gives the heading; at t = 0 or 1 one sample lies on the straight
    // extension.
    CVec3 before = m_A.PointAt(float((t - 0.01) * la));
    CVec3 after = m_A.PointAt(float((t + 0.01) * la));
    CVec3 q;
    m_B.ClosestPoint(*point, &q);
    FrameFromPoints(*point, q, *point + (after - before), first, second);
}

CVec3 RailPair::ToWorld(const CVec3& c) const
{
    float t = c.y;
    CVec3 a = m_A.PointAt(t * m_A.m_Length);
    CVec3 b = m_B.PointAt(t * m_B.m_Length);
    CVec3 ahead = m_A.PointAt(float((t + 0.01) * m_A.m_Length));
    CVec3 n = RailNormalise(Cross(ahead - a, b - a));
    return a * (1 - c.x) + b * c.x + n * c.z;
}

CVec3 RailPair::FromWorld(const CVec3& q) const
{
    CVec3 ca, cb;
    float sa = m_A.ClosestPoint(q, &ca);
    float sb = m_B.ClosestPoint(q, &cb);
    CVec3 d = cb - ca;
    float f = d.Length();
    float t = (Fraction(sa, m_A.m_Length) + Fraction(sb, m_B.m_Length)) * 0.5f;
    // Where the rails meet there is no width to measure across: the point
    // lies on rail A.
    if (!(f > 0))
        return CVec3(0, t, 0);
    if (f > 1e-9f)
        d /= f;
    // With A from (0,0,0) to (0,10,0), B from (4,0,0) to (4,10,0) and q = (1,5,2): f = 4, x = 1/4,
    // t = 0.5, m = (0,0,-1) and z = -2. ToWorld turns (0.25, 0.5, -2) back into q.
    float x = Dot(q - ca, d) / f;
    CVec3 m = RailNormalise(Cross(m_ChordSum, d));
    float z = Dot(q - (ca * (1 - x) + cb * x), m);
    return CVec3(x, t, z);
}
