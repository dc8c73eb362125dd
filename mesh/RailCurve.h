// Rail curve: MINIMAL declaration of what the rail filters use; the rails
// themselves (frames, closest points, the pair of rails) are built with the
// quad topology tools.
#pragma once
#include "foundation/Vec.h"

class CPolyLine;

class RailCurve
{
public:
    explicit RailCurve(const CPolyLine* polyline);
    // Rail coordinates (offset across, fraction along, offset off the rail).
    CVec3 ToWorld(const CVec3& coords) const;
    CVec3 FromWorld(const CVec3& point) const;
};
