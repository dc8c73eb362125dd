/*
 * Maps a point by reading its rail coordinates on the source and rebuilding them on the
 * destination, and picks the filter class from the number of curves. The item overload only
 * gathers polylines and passes them to the array overload, which allocates the filter with new and
 * hands the raw pointer to the caller.
 */
#include "mesh/RailFilter.h"
#include "mesh/RailsFilter.h"
#include "app/CEditItem.h"
#include "curves/CEditPath.h"
#include <vector>

RailFilter::RailFilter(const CPolyLine* source, const CPolyLine* destination) : m_Source(source), m_Destination(destination) {}

CVec3* RailFilter::Filter(CVec3* out, const CVec3& p)
{
    *out = m_Destination.ToWorld(m_Source.FromWorld(p));
    return out;
}

PureFilter* MakeRailFilter(const CPolyLine* const* curves, int count)
{
    if (!curves || count < 2)
        return nullptr;
    if (count >= 4)
        return new RailsFilter(curves[0], curves[1], curves[2], curves[3]);
    return new RailFilter(curves[0], curves[1]);
}

PureFilter* MakeRailFilter(CEditItem* action)
{
    if (!action)
        return nullptr;
    std::vector<const CPolyLine*> lines;
    for (int i = 0, n = action->GetCurveCount(); i < n && lines.size() < 4; ++i) {
        auto* path = dynamic_cast<CEditPath*>(action->GetCurve(i));
        // One curve of another type among those examined rejects the whole item; curves past the
        // fourth are never looked at.
        if (!path)
            return nullptr;
        lines.push_back(path->GetPolyLine());
    }
    return MakeRailFilter(lines.data(), int(lines.size()));
}
