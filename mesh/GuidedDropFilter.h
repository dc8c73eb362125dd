#pragma once
#include "meshitems/DropTargets.h"
#include "mesh/PureFilter.h"
#include <vector>

class CEditItem;

// Moves points along the line towards the guide's centre by the difference
// between where that line meets the other items and where it meets the guide.
class GuidedDropFilter : public PureFilter
{
public:
    GuidedDropFilter(CEditItem* guide, const std::vector<CEditItem*>& others, const CVec3& guideCentre);
    ~GuidedDropFilter() override;
    CVec3* Filter(CVec3* out, const CVec3& p) override;

    DropTargets m_Guide;
    DropTargets m_Others;
    CVec3 m_GuideCentre;
    float m_BackOff = 10.0f;
};
