#pragma once
#include "mesh/PureFilter.h"
#include "mesh/RailPair.h"

// Carries points from one pair of rails to another.
class RailsFilter : public PureFilter
{
public:
    RailsFilter(const CPolyLine* a0, const CPolyLine* b0, const CPolyLine* a1, const CPolyLine* b1);
    CVec3* Filter(CVec3* out, const CVec3& p) override;

    RailPair m_Source;
    RailPair m_Destination;
};
