#include "mesh/GuidedDropFilter.h"
#include "mesh/MeshVec.h"

GuidedDropFilter::GuidedDropFilter(CEditItem* guide, const std::vector<CEditItem*>& others, const CVec3& guideCentre)
    : m_Guide(false), m_Others(false), m_GuideCentre(guideCentre)
{
    m_Guide.AddItems(std::vector<CEditItem*>{guide});
    m_Others.AddItems(others);
}

GuidedDropFilter::~GuidedDropFilter()
{
    m_Guide.Clear();
    m_Others.Clear();
}

CVec3* GuidedDropFilter::Filter(CVec3* out, const CVec3& p)
{
    CVec3 d = m_GuideCentre - p;
    float len = d.Length();
    if (len < 1e-9f) {
        *out = p;
        return out;
    }
    CVec3 n = d / len;
    CVec3 o = p - n * (m_BackOff + len);
    float ray[6] = {o.x, o.y, o.z, n.x, n.y, n.z};
    CVec3 g, t;
    m_Guide.ClosestPoint(&g, ray);
    m_Others.ClosestPoint(&t, ray);
    *out = p + n * (Dot(t - p, n) - Dot(g - p, n));
    return out;
}
