// Octree of axis-aligned boxes for casting rays: leaves list borrowed item
// pointers (triangles or bounded objects), and the traversal visits the
// leaves a ray passes through front to back.
#pragma once
#include "foundation/Vec.h"
#include "platform/win32/win32.h"
#include <cstdint>
#include <vector>

class TraceOctreeNode
{
public:
    TraceOctreeNode();
    ~TraceOctreeNode();
    TraceOctreeNode(const TraceOctreeNode&) = delete;
    TraceOctreeNode& operator=(const TraceOctreeNode&) = delete;

    // Items are TraceTriangle records.
    void Subdivide(uint32_t maxItems, int depth);
    // Items are IBoundedObject pointers.
    void SubdivideObjects(uint32_t maxItems, int depth);
    // Releases every descendant and the item array: an empty leaf again.
    void Clear();
    // Widens the box to hold [lo, hi].
    void GrowBox(const CVec3& lo, const CVec3& hi);

    CVec3 minimum;
    CVec3 maximum;
    CVec3 centre;
    BYTE leaf = 1;
    TraceOctreeNode* children[8] = {};
    std::vector<void*> items; // borrowed

private:
    template <class Overlaps>
    void Split(uint32_t maxItems, int depth, Overlaps overlaps, bool objects);
};

// The exit plane's neighbour of the octant walk.
inline int NextOctant(float a, float b, float c, int ia, int ib, int ic)
{
    if (a < b)
        return a < c ? ia : ic;
    return b < c ? ib : ic;
}

// Front-to-back walk of the leaves under node; the visitor, called as
// visit(leaf, tEnter, tExit), ends the walk by answering true.
template <class Visitor>
bool TraverseOctree(const TraceOctreeNode* node, const CVec3& origin, float tx0, float ty0, float tz0, float tx1,
                    float ty1, float tz1, int a, int zeroBits, Visitor& visit)
{
    if (tx1 < 0 || ty1 < 0 || tz1 < 0)
        return false;
    if (node->leaf) {
        float enter = tx0 > ty0 ? (tx0 > tz0 ? tx0 : tz0) : (ty0 > tz0 ? ty0 : tz0);
        float exit = tx1 < ty1 ? (tx1 < tz1 ? tx1 : tz1) : (ty1 < tz1 ? ty1 : tz1);
        return visit(node, enter, exit);
    }
    float txm = (tx0 + tx1) / 2, tym = (ty0 + ty1) / 2, tzm = (tz0 + tz1) / 2;
    // An axis the ray runs parallel to is never crossed: its middle lies
    // beyond everything on the side away from the origin.
    if (zeroBits & 4)
        txm = origin.x < (node->minimum.x + node->maximum.x) / 2 ? 1e9f : -1e9f;
    if (zeroBits & 2)
        tym = origin.y < (node->minimum.y + node->maximum.y) / 2 ? 1e9f : -1e9f;
    if (zeroBits & 1)
        tzm = origin.z < (node->minimum.z + node->maximum.z) / 2 ? 1e9f : -1e9f;
    int k;
    if (tx0 > ty0 && tx0 > tz0)
        k = (tym < tx0 ? 2 : 0) | (tzm < tx0 ? 1 : 0);
    else if (ty0 > tz0)
        k = (txm < ty0 ? 4 : 0) | (tzm < ty0 ? 1 : 0);
    else
        k = (txm < tz0 ? 4 : 0) | (tym < tz0 ? 2 : 0);
    while (k < 8) {
        const TraceOctreeNode* child = node->children[k ^ a];
        bool done = false;
        int next = 8;
        switch (k) {
        case 0:
            done = TraverseOctree(child, origin, tx0, ty0, tz0, txm, tym, tzm, a, zeroBits, visit);
            next = NextOctant(txm, tym, tzm, 4, 2, 1);
            break;
        case 1:
            done = TraverseOctree(child, origin, tx0, ty0, tzm, txm, tym, tz1, a, zeroBits, visit);
            next = NextOctant(txm, tym, tz1, 5, 3, 8);
            break;
        case 2:
            done = TraverseOctree(child, origin, tx0, tym, tz0, txm, ty1, tzm, a, zeroBits, visit);
            next = NextOctant(txm, ty1, tzm, 6, 8, 3);
            break;
        case 3:
            done = TraverseOctree(child, origin, tx0, tym, tzm, txm, ty1, tz1, a, zeroBits, visit);
            next = NextOctant(txm, ty1, tz1, 7, 8, 8);
            break;
        case 4:
            done = TraverseOctree(child, origin, txm, ty0, tz0, tx1, tym, tzm, a, zeroBits, visit);
            next = NextOctant(tx1, tym, tzm, 8, 6, 5);
            break;
        case 5:
            done = TraverseOctree(child, origin, txm, ty0, tzm, tx1, tym, tz1, a, zeroBits, visit);
            next = NextOctant(tx1, tym, tz1, 8, 7, 8);
            break;
        case 6:
            done = TraverseOctree(child, origin, txm, tym, tz0, tx1, ty1, tzm, a, zeroBits, visit);
            next = NextOctant(tx1, ty1, tzm, 8, 8, 7);
            break;
        default:
            done = TraverseOctree(child, origin, txm, tym, tzm, tx1, ty1, tz1, a, zeroBits, visit);
            next = 8;
            break;
        }
        if (done)
            return true;
        k = next;
    }
    return false;
}

// Sets a ray up against the root's box (mirroring negative axes, a tiny
// step along axes it runs parallel to) and walks the tree; false when the
// ray misses the box or no visit ends the walk.
template <class Visitor>
bool TraceThroughOctree(const TraceOctreeNode* root, const CVec3& rayOrigin, const CVec3& rayDirection,
                        Visitor& visit)
{
    CVec3 o = rayOrigin, d = rayDirection;
    int mirror = 0, zero = 0;
    float* oc[3] = {&o.x, &o.y, &o.z};
    float* dc[3] = {&d.x, &d.y, &d.z};
    const float lo[3] = {root->minimum.x, root->minimum.y, root->minimum.z};
    const float hi[3] = {root->maximum.x, root->maximum.y, root->maximum.z};
    for (int axis = 0; axis < 3; ++axis) {
        int bit = 4 >> axis;
        if (*dc[axis] == 0) {
            zero |= bit;
            *dc[axis] = 1e-9f;
        } else if (*dc[axis] < 0) {
            *oc[axis] = lo[axis] + hi[axis] - *oc[axis];
            mirror |= bit;
            *dc[axis] = -*dc[axis];
        }
    }
    float tx0 = (lo[0] - o.x) / d.x, tx1 = (hi[0] - o.x) / d.x;
    float ty0 = (lo[1] - o.y) / d.y, ty1 = (hi[1] - o.y) / d.y;
    float tz0 = (lo[2] - o.z) / d.z, tz1 = (hi[2] - o.z) / d.z;
    float enter = tx0 > ty0 ? (tx0 > tz0 ? tx0 : tz0) : (ty0 > tz0 ? ty0 : tz0);
    float exit = tx1 < ty1 ? (tx1 < tz1 ? tx1 : tz1) : (ty1 < tz1 ? ty1 : tz1);
    if (!(enter < exit))
        return false;
    return TraverseOctree(root, o, tx0, ty0, tz0, tx1, ty1, tz1, mirror, zero, visit);
}
