/*
 * Carries a point across by taking its ribbon coordinates on the source pair and rebuilding it
 * from them on the destination pair.
 */
#include "mesh/RailsFilter.h"

RailsFilter::RailsFilter(const CPolyLine* a0, const CPolyLine* b0, const CPolyLine* a1, const CPolyLine* b1)
    : m_Source(a0, b0), m_Destination(a1, b1)
{
}

CVec3* RailsFilter::Filter(CVec3* out, const CVec3& p)
{
    *out = m_Destination.ToWorld(m_Source.FromWorld(p));
    return out;
}
