// A drawn curve as a path parameterised by arc length, continued straight
// beyond both ends, with a local frame for placing geometry along it.
#pragma once
#include "foundation/Vec.h"

class CPolyLine;

class RailCurve
{
public:
    RailCurve() = default;
    explicit RailCurve(const CPolyLine* polyline) { Set(polyline); }
    void Set(const CPolyLine* polyline);

    CVec3 PointAt(float s) const;
    // t is a fraction of the length.
    void FrameAt(float t, CVec3* point, CVec3* up, CVec3* side) const;
    // Frame at polyline point j, from the segment leaving it (entering it for
    // the last point).
    void FrameAtPoint(int j, CVec3* point, CVec3* up, CVec3* side) const;
    // Arc length of the nearest point: negative before the start, above the
    // length after the end.
    float ClosestPoint(const CVec3& q, CVec3* nearest) const;
    // Rail coordinates (offset across, fraction along, offset off the rail).
    CVec3 ToWorld(const CVec3& coords) const;
    CVec3 FromWorld(const CVec3& point) const;

    float m_Length = 0;
    const CPolyLine* m_Polyline = nullptr; // not owned
    CVec3 m_Start{0, 0, 0};
    CVec3 m_End{0, 0, 0};
    CVec3 m_StartDir{0, 0, 0}; // points outward beyond the start
    CVec3 m_EndDir{0, 0, 0};   // points outward beyond the end
};

// Normalises in place; a zero vector stays zero.
CVec3 RailNormalise(const CVec3& v);
// Up and side of a rail heading from a to b.
void FrameFromDirection(const CVec3& a, const CVec3& b, CVec3* up, CVec3* side);
// Axes of the ribbon through p, q, r: its normal, then the direction across.
void FrameFromPoints(const CVec3& p, const CVec3& q, const CVec3& r, CVec3* first, CVec3* second);
// q - n ((q - o) . n).
CVec3 ProjectPointOntoPlane(const CVec3& q, const CVec3& o, const CVec3& n);
