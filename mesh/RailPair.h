// Two rails combined into a ribbon with a shared frame: x = 0 lies on rail A,
// x = 1 on rail B.
#pragma once
#include "mesh/RailCurve.h"

class RailPair
{
public:
    RailPair(const CPolyLine* first, const CPolyLine* second);

    // Point on A, the ribbon's normal, and the direction across the ribbon.
    void FrameAt(float t, CVec3* point, CVec3* first, CVec3* second) const;
    CVec3 ToWorld(const CVec3& coords) const;
    CVec3 FromWorld(const CVec3& point) const;

    RailCurve m_A;
    RailCurve m_B;
    CVec3 m_ChordSum{0, 0, 0};
};
