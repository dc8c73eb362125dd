// Drop targets: MINIMAL declaration of what the vertex filters use. The mesh
// item subsystem defines the list (entries of item and mesh item, occlusion
// accumulators) and its operations.
#pragma once
#include "foundation/Vec.h"
#include <vector>

class CEditItem;

class DropTargets
{
public:
    // Gathers every visible scene item when collect is true; else empty.
    explicit DropTargets(bool collect);
    ~DropTargets();
    void AddItems(const std::vector<CEditItem*>& items);
    // The nearest hit of the ray (origin, direction: six floats) on the
    // targets; the ray origin when nothing is hit.
    CVec3 ClosestPoint(CVec3* result, const float* ray);
    void Clear();
};
