#include "mesh/DropFilter.h"
#include "app/CScene.h"
#include "mesh/MeshVec.h"

DropFilter::DropFilter(const std::vector<CEditItem*>& targets, const CVec3& planePoint, const CVec3& viewDirection)
    : m_Targets(false), m_PlanePoint(planePoint), m_PlaneNormal(viewDirection)
{
    m_Targets.AddItems(targets);
    float len = m_PlaneNormal.Length();
    if (len != 0)
        m_PlaneNormal /= len;
}

DropFilter::~DropFilter() { m_Targets.Clear(); }

CVec3* DropFilter::Filter(CVec3* out, const CVec3& p)
{
    CVec3 q = ProjectOntoPlane(m_PlanePoint, m_PlaneNormal, p);
    float ray[6] = {q.x, q.y, q.z, m_PlaneNormal.x, m_PlaneNormal.y, m_PlaneNormal.z};
    CVec3 h;
    m_Targets.ClosestPoint(&h, ray);
    *out = p + (h - q);
    return out;
}

void CollectOtherVisibleItems(std::vector<CEditItem*>& out, CEditItem* a, CEditItem* b)
{
    CScene* scene = GetScene();
    if (!scene)
        return;
    scene->BeginIteration();
    while (CEditItem* item = scene->NextVisibleItem())
        if (item != a && item != b)
            out.push_back(item);
}
