// The list of scene meshes that other geometry is cast onto: the drop
// filters, the "Drop" of curve items and the ambient-occlusion bake. Items
// without a mesh of their own take part through a quad mesh conversion that
// the list owns.
#pragma once
#include <utility>
#include <vector>

#include "foundation/Vec.h"

class CEditItem;
class PureMesh;

class DropTargets
{
public:
    // Gathers every visible scene item, in scene order, when collect is true.
    explicit DropTargets(bool collect);
    ~DropTargets();
    DropTargets(const DropTargets&) = delete;
    DropTargets& operator=(const DropTargets&) = delete;

    void AddItems(const std::vector<CEditItem*>& items);
    // The nearest hit of the ray (origin, direction: six floats, scene space)
    // on the targets, in scene space; the ray origin when nothing is hit. Of
    // two hits at the same distance the earlier entry's wins.
    CVec3 ClosestPoint(CVec3* result, const float* ray);
    // True as soon as one target is hit.
    bool AnyHit(const float* ray);
    // Adds the weight to the vertex's total and, when the ray escapes, to its
    // open weight: the pair reads (open, total).
    void AddOcclusionSample(int vertex, const float* ray, float weight);
    // Deletes the conversions the list made and empties every array.
    void Clear();

    int GetCount() const { return int(m_Entries.size()); }
    CEditItem* GetItem(int i) const { return m_Entries[size_t(i)].first; }
    CEditItem* GetMeshItem(int i) const { return m_Entries[size_t(i)].second; }

    // Occlusion accumulators of the bake: (open, total) per vertex.
    std::vector<std::pair<float, float>> m_Occlusion;
    std::vector<std::pair<float, float>> m_Occlusion2;

private:
    // Hit of entry i in scene space; the distance is measured in scene space.
    bool HitEntry(size_t i, const float* ray, CVec3* hit, float* distance);

    std::vector<std::pair<CEditItem*, CEditItem*>> m_Entries;
};

// The mesh of a scene item: its own when it is a mesh item, else none.
PureMesh* MeshOfItem(CEditItem* item);
