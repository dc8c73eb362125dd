// Pair of rails: MINIMAL declaration of what the rail filters use.
#pragma once
#include "foundation/Vec.h"

class CPolyLine;

class RailPair
{
public:
    RailPair(const CPolyLine* first, const CPolyLine* second);
    CVec3 ToWorld(const CVec3& coords) const;
    CVec3 FromWorld(const CVec3& point) const;
};
