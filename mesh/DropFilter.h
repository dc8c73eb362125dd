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
    // The filter of the item's "Fit" "Drop": every other visible scene item is
    // a target, the plane passes through the item's centre and faces the main
    // camera's view direction. Points are read and written in the item's own
    // space and dropped in scene space.
    explicit DropFilter(CEditItem* item);
    ~DropFilter() override;
    CVec3* Filter(CVec3* out, const CVec3& p) override;

    DropTargets m_Targets;
    CVec3 m_PlanePoint;
    CVec3 m_PlaneNormal;
    // The edited item's transform when it is not the identity.
    bool m_Moved = false;
    float m_ToScene[16];
    float m_ToItem[16];
};

// The main camera's view direction (look-at minus eye); zero without a view.
CVec3 MainViewDirection();
// Sets toScene and toItem from the item's transform; false when it is the
// identity (or cannot be inverted), so points need no carrying.
bool ItemSpaceMatrices(CEditItem* item, float* toScene, float* toItem);
CVec3 TransformPoint(const CVec3& p, const float* m);

// Appends, in scene order, every visible item except a and b.
void CollectOtherVisibleItems(std::vector<CEditItem*>& out, CEditItem* a, CEditItem* b);
