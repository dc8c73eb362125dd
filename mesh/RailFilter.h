#pragma once
#include "mesh/PureFilter.h"
#include "mesh/RailCurve.h"

class CEditItem;

// Carries points from one rail to another, keeping their rail coordinates.
class RailFilter : public PureFilter
{
public:
    RailFilter(const CPolyLine* source, const CPolyLine* destination);
    CVec3* Filter(CVec3* out, const CVec3& p) override;

    RailCurve m_Source;
    RailCurve m_Destination;
};

// The rail filter of an action from its curves' polylines: a pair-of-rails
// filter from curves 0, 1 to 2, 3 with four or more, a single-rail filter
// from curve 0 to curve 1 with two or three, none with fewer.
PureFilter* MakeRailFilter(const CPolyLine* const* curves, int count);
// The same from the curves of an action item (its curve items' polylines);
// none for no item.
PureFilter* MakeRailFilter(CEditItem* action);
