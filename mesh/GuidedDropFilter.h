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
    // The filter of the item's "Fit" "GuidedDrop": the guide alone in one
    // list, every other visible item but the edited one in the other, towards
    // the centre of the guide. Points are carried in the edited item's space.
    GuidedDropFilter(CEditItem* edited, CEditItem* guide);
    ~GuidedDropFilter() override;
    CVec3* Filter(CVec3* out, const CVec3& p) override;

    DropTargets m_Guide;
    DropTargets m_Others;
    CVec3 m_GuideCentre;
    float m_BackOff = 10.0f;
    bool m_Moved = false;
    float m_ToScene[16];
    float m_ToItem[16];
};
