/*
 * Shifts each point along its line to the guide's centre by the gap between two surfaces met on
 * that line. The constructors fill one target list with the guide and one with the other items,
 * and Filter casts the same ray at both. The first constructor leaves points in the space they
 * come in; the second may set matrices that carry them to the scene and back.
 */
#include "mesh/GuidedDropFilter.h"
#include "app/CEditItem.h"
#include "mesh/DropFilter.h"
#include "mesh/MeshVec.h"

GuidedDropFilter::GuidedDropFilter(CEditItem* guide, const std::vector<CEditItem*>& others, const CVec3& guideCentre)
    : m_Guide(false), m_Others(false), m_GuideCentre(guideCentre)
{
    m_Guide.AddItems(std::vector<CEditItem*>{guide});
    m_Others.AddItems(others);
}

GuidedDropFilter::GuidedDropFilter(CEditItem* edited, CEditItem* guide) : m_Guide(false), m_Others(false)
{
    if (guide)
        m_Guide.AddItems(std::vector<CEditItem*>{guide});
    std::vector<CEditItem*> others;
    CollectOtherVisibleItems(others, edited, guide);
    m_Others.AddItems(others);
    m_GuideCentre = guide ? guide->GetCentre() : CVec3(0, 0, 0);
    float toScene[16], toItem[16];
    if (ItemSpaceMatrices(guide, toScene, toItem))
        m_GuideCentre = TransformPoint(m_GuideCentre, toScene);
    m_Moved = ItemSpaceMatrices(edited, m_ToScene, m_ToItem);
}

GuidedDropFilter::~GuidedDropFilter()
{
    m_Guide.Clear();
    m_Others.Clear();
}

CVec3* GuidedDropFilter::Filter(CVec3* out, const CVec3& pItem)
{
    const CVec3 p = m_Moved ? TransformPoint(pItem, m_ToScene) : pItem;
    CVec3 d = m_GuideCentre - p;
    float len = d.Length();
    // A point on the centre has no direction to move in and is returned unchanged, still in item
    // space.
    if (len < 1e-9f) {
        *out = pItem;
        return out;
    }
    CVec3 n = d / len;
    // Starts well behind the point so that surfaces on its far side are met too: 3 from the centre
    // with a back-off of 10 puts the origin 13 behind the point.
    CVec3 o = p - n * (m_BackOff + len);
    float ray[6] = {o.x, o.y, o.z, n.x, n.y, n.z};
    CVec3 g, t;
    // If the guide is met 2 ahead of the point and the others 5 ahead, the point moves 3 towards
    // the centre.
    m_Guide.ClosestPoint(&g, ray);
    m_Others.ClosestPoint(&t, ray);
    *out = p + n * (Dot(t - p, n) - Dot(g - p, n));
    if (m_Moved)
        *out = TransformPoint(*out, m_ToItem);
    return out;
}
