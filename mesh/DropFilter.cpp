/*
 * Shifts points along the view direction onto other scene items. The constructors gather the
 * targets and fix a plane; Filter projects a point onto that plane, queries the targets with a ray
 * from there and applies the resulting shift. When the edited item has a transform, points are
 * carried into scene space first and back afterwards.
 */
#include "mesh/DropFilter.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "render/CEditor.h"
#include "mesh/MeshVec.h"

DropFilter::DropFilter(const std::vector<CEditItem*>& targets, const CVec3& planePoint, const CVec3& viewDirection)
    : m_Targets(false), m_PlanePoint(planePoint), m_PlaneNormal(viewDirection)
{
    m_Targets.AddItems(targets);
    float len = m_PlaneNormal.Length();
    if (len != 0)
        m_PlaneNormal /= len;
}

DropFilter::DropFilter(CEditItem* item) : m_Targets(false), m_PlaneNormal(MainViewDirection())
{
    std::vector<CEditItem*> others;
    CollectOtherVisibleItems(others, item, item);
    m_Targets.AddItems(others);
    // The centre is in item space, so for a moved item it is carried into scene space below. A
    // null item puts the plane through the origin.
    m_PlanePoint = item ? item->GetCentre() : CVec3(0, 0, 0);
    m_Moved = ItemSpaceMatrices(item, m_ToScene, m_ToItem);
    if (m_Moved)
        m_PlanePoint = TransformPoint(m_PlanePoint, m_ToScene);
    float len = m_PlaneNormal.Length();
    if (len != 0)
        m_PlaneNormal /= len;
}

DropFilter::~DropFilter() { m_Targets.Clear(); }

CVec3* DropFilter::Filter(CVec3* out, const CVec3& pItem)
{
    const CVec3 p = m_Moved ? TransformPoint(pItem, m_ToScene) : pItem;
    // Shifting p by h - q, rather than moving it to h, keeps its offset from the plane. With the
    // plane at z = 0, p at z = 2 and a hit at z = -5, the result is z = -3.
    CVec3 q = ProjectOntoPlane(m_PlanePoint, m_PlaneNormal, p);
    float ray[6] = {q.x, q.y, q.z, m_PlaneNormal.x, m_PlaneNormal.y, m_PlaneNormal.z};
    CVec3 h;
    m_Targets.ClosestPoint(&h, ray);
    *out = p + (h - q);
    if (m_Moved)
        *out = TransformPoint(*out, m_ToItem);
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

CVec3 MainViewDirection()
{
    float eye[3] = {0, 0, 0}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    if (!GetMainCamera(eye, at, up))
        return CVec3(0, 0, 0);
    return CVec3(at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]);
}

bool ItemSpaceMatrices(CEditItem* item, float* toScene, float* toItem)
{
    if (!item)
        return false;
    const D3DXMATRIX& m = item->worldMatrix;
    bool identity = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            identity = identity && m.m[r][c] == (r == c ? 1.0f : 0.0f);
    // Both arrays stay unwritten on a false answer, so they may be read only after true.
    if (identity)
        return false;
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &m))
        return false;
    for (int i = 0; i < 16; ++i) {
        toScene[i] = m.m[i / 4][i % 4];
        toItem[i] = inverse.m[i / 4][i % 4];
    }
    return true;
}

CVec3 TransformPoint(const CVec3& p, const float* m)
{
    // Row vector times matrix: (x, y, z, 1) M, then the w division.
    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    // A w of 1 needs no division and a w of 0 allows none.
    if (w != 0 && w != 1)
        return CVec3(x / w, y / w, z / w);
    return CVec3(x, y, z);
}
