#pragma once
#include "meshitems/DropTargets.h"
#include "mesh/PureFilter.h"
#include <vector>

class CEditItem;

// Drops points along the view direction onto the other scene items.
class DropFilter : public PureFilter
{
public:
    // targets: the items to land on; the plane through planePoint faces the
    // view direction (normalised here when not zero).
    DropFilter(const std::vector<CEditItem*>& targets, const CVec3& planePoint, const CVec3& viewDirection);
    ~DropFilter() override;
    CVec3* Filter(CVec3* out, const CVec3& p) override;

    DropTargets m_Targets;
    CVec3 m_PlanePoint;
    CVec3 m_PlaneNormal;
};

// Appends, in scene order, every visible item except a and b.
void CollectOtherVisibleItems(std::vector<CEditItem*>& out, CEditItem* a, CEditItem* b);
