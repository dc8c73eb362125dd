/*
 * Casts rays against a set of scene items to find the nearest surface point, test for any hit, or
 * gather occlusion per vertex. Each entry pairs an item with the one that supplies its mesh:
 * itself, or a converted copy when it has no pure mesh. All queries go through HitEntry, which
 * works in the item's own space. Converted copies belong to this object and are deleted by Clear.
 */
#include "meshitems/DropTargets.h"

#include <cmath>

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "meshitems/CEditPure.h"
#include "mesh/PureMesh.h"

namespace {

// An exact comparison is enough: a nearly identical matrix just takes the general path.
bool IsIdentity(const D3DXMATRIX& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

}  // namespace

PureMesh* MeshOfItem(CEditItem* item)
{
    if (!item)
        return nullptr;
    auto* pure = dynamic_cast<CEditPure*>(item->GetMeshItem());
    return pure ? pure->GetPureMesh() : nullptr;
}

DropTargets::DropTargets(bool collect)
{
    if (!collect)
        return;
    CScene* scene = GetScene();
    if (!scene)
        return;
    // The items are listed first, so that the conversions in AddItems do not run in the middle of
    // the scene's iteration.
    std::vector<CEditItem*> items;
    scene->BeginIteration();
    while (CEditItem* item = scene->NextVisibleItem())
        items.push_back(item);
    AddItems(items);
}

DropTargets::~DropTargets() { Clear(); }

void DropTargets::AddItems(const std::vector<CEditItem*>& items)
{
    for (CEditItem* item : items) {
        if (!item)
            continue;
        // A conversion that yields null is still stored; HitEntry then counts the entry as a miss.
        CEditItem* meshItem = MeshOfItem(item) ? item : item->ConvertToQuadMesh();
        m_Entries.emplace_back(item, meshItem);
    }
}

// The ray is six floats, origin then direction. The mesh may come from the converted copy, but the
// transform is the original item's.
bool DropTargets::HitEntry(size_t i, const float* ray, CVec3* hit, float* distance)
{
    CEditItem* item = m_Entries[i].first;
    PureMesh* mesh = MeshOfItem(m_Entries[i].second);
    if (!mesh)
        return false;
    CVec3 origin(ray[0], ray[1], ray[2]);
    CVec3 dir(ray[3], ray[4], ray[5]);
    // The target's mesh lies in its own space: carry the ray there and the
    // hit back, so that moved or posed items are hit where they are drawn.
    const D3DXMATRIX& world = item->worldMatrix;
    const bool moved = !IsIdentity(world);
    D3DXMATRIX inverse;
    if (moved) {
        // A matrix that cannot be inverted, such as one with a zero scale, counts as a miss.
        if (!D3DXMatrixInverse(&inverse, nullptr, &world))
            return false;
        D3DXVECTOR3 o, d;
        D3DXVec3TransformCoord(&o, &origin, &inverse);
        D3DXVec3TransformNormal(&d, &dir, &inverse);
        origin = CVec3(o);
        dir = CVec3(d);
    }
    CVec3 local;
    float t = 1e14f;
    if (!mesh->IntersectRay(origin, dir, &local, &t))
        return false;
    // The direction was not renormalised, so t need not be a world distance. It is measured again
    // between the world points.
    if (moved) {
        D3DXVECTOR3 w;
        D3DXVec3TransformCoord(&w, &local, &world);
        *hit = CVec3(w);
        *distance = (*hit - CVec3(ray[0], ray[1], ray[2])).Length();
    } else {
        *hit = local;
        *distance = t;
    }
    return true;
}

// Returns the ray's origin when nothing is hit. On equal distances the earlier entry wins.
CVec3 DropTargets::ClosestPoint(CVec3* result, const float* ray)
{
    CVec3 best(ray[0], ray[1], ray[2]);
    float bestDistance = 1e14f;
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        CVec3 hit;
        float d = 1e14f;
        if (HitEntry(i, ray, &hit, &d) && d < bestDistance) {
            bestDistance = d;
            best = hit;
        }
    }
    if (result)
        *result = best;
    return best;
}

bool DropTargets::AnyHit(const float* ray)
{
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        CVec3 hit;
        float d;
        if (HitEntry(i, ray, &hit, &d))
            return true;
    }
    return false;
}

// Keeps two sums per vertex: unblocked weight and total weight. Weights 1 and 3 with the second
// ray blocked give 1 and 4, so a quarter is open.
void DropTargets::AddOcclusionSample(int vertex, const float* ray, float weight)
{
    if (vertex < 0)
        return;
    if (size_t(vertex) >= m_Occlusion.size())
        m_Occlusion.resize(size_t(vertex) + 1, {0.0f, 0.0f});
    std::pair<float, float>& acc = m_Occlusion[size_t(vertex)];
    acc.second += weight;
    if (!AnyHit(ray))
        acc.first += weight;
}

void DropTargets::Clear()
{
    // Entries whose two pointers are equal use the scene's own item, which must not be deleted
    // here.
    for (auto& entry : m_Entries)
        if (entry.second && entry.second != entry.first)
            delete entry.second;
    m_Entries.clear();
    m_Occlusion.clear();
    m_Occlusion.shrink_to_fit();
    m_Occlusion2.clear();
    m_Occlusion2.shrink_to_fit();
    m_Entries.shrink_to_fit();
}
