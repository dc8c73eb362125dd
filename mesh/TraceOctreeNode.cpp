/*
 * Builds the tree that TraverseOctree walks. A node starts as an empty leaf with an inverted box;
 * its owner fills the items, grows the box, sets the centre and then calls Subdivide or
 * SubdivideObjects. Both hand Split an overlap test, and Split passes the items down to eight
 * children and calls back into the same pair one level deeper. The centre must be set by hand,
 * since GrowBox leaves it alone and Split cuts there.
 */
#include "mesh/TraceOctreeNode.h"
#include "foundation/Triangulate.h"
#include "mesh/TraceObjects.h"
#include <cfloat>

// The box is inside out, so the first GrowBox replaces both corners whatever its values are.
TraceOctreeNode::TraceOctreeNode()
    : minimum(FLT_MAX, FLT_MAX, FLT_MAX), maximum(-FLT_MAX, -FLT_MAX, -FLT_MAX), centre(0, 0, 0)
{
}

TraceOctreeNode::~TraceOctreeNode() { Clear(); }

void TraceOctreeNode::Clear()
{
    for (TraceOctreeNode*& child : children) {
        delete child;
        child = nullptr;
    }
    // Swapping with a temporary gives the memory back, which clear() would not. The box and centre
    // stay as they were.
    std::vector<void*>().swap(items);
    leaf = 1;
}

void TraceOctreeNode::GrowBox(const CVec3& lo, const CVec3& hi)
{
    minimum.x = std::min(minimum.x, lo.x), minimum.y = std::min(minimum.y, lo.y), minimum.z = std::min(minimum.z, lo.z);
    maximum.x = std::max(maximum.x, hi.x), maximum.y = std::max(maximum.y, hi.y), maximum.z = std::max(maximum.z, hi.z);
}

template <class Overlaps>
void TraceOctreeNode::Split(uint32_t maxItems, int depth, Overlaps overlaps, bool objects)
{
    // A node at or under the limit stays a leaf, whatever depth remains.
    if (items.size() <= maxItems)
        return;
    leaf = 0;
    // Bit 4 of k picks the upper x half, bit 2 the upper y half and bit 1 the upper z half; child
    // 5 is upper x, lower y, upper z. TraverseOctree relies on this numbering when it mirrors k
    // with its axis bits.
    for (int k = 0; k < 8; ++k) {
        TraceOctreeNode* c = new TraceOctreeNode;
        c->minimum.x = (k & 4) ? centre.x : minimum.x;
        c->maximum.x = (k & 4) ? maximum.x : centre.x;
        c->minimum.y = (k & 2) ? centre.y : minimum.y;
        c->maximum.y = (k & 2) ? maximum.y : centre.y;
        c->minimum.z = (k & 1) ? centre.z : minimum.z;
        c->maximum.z = (k & 1) ? maximum.z : centre.z;
        c->centre = (c->minimum + c->maximum) / 2;
        children[k] = c;
    }
    // An item that straddles a cut goes into several children, so a ray can meet it more than
    // once.
    for (void* item : items)
        for (TraceOctreeNode* c : children)
            if (overlaps(item, *c))
                c->items.push_back(item);
    std::vector<void*>().swap(items);
    // A depth of 1 (or less, from a careless caller) ends the splitting.
    if (depth <= 1)
        return;
    for (TraceOctreeNode* c : children) {
        if (objects)
            c->SubdivideObjects(maxItems, depth - 1);
        else
            c->Subdivide(maxItems, depth - 1);
    }
}

void TraceOctreeNode::Subdivide(uint32_t maxItems, int depth)
{
    Split(
        maxItems, depth,
        [](void* item, const TraceOctreeNode& c) {
            const TraceTriangle* t = static_cast<const TraceTriangle*>(item);
            return TriangleBoxOverlap(c.centre, c.maximum - c.centre, t->vertices[0]->position,
                                      t->vertices[1]->position, t->vertices[2]->position);
        },
        false);
}

void TraceOctreeNode::SubdivideObjects(uint32_t maxItems, int depth)
{
    Split(
        maxItems, depth,
        [](void* item, const TraceOctreeNode& c) {
            float b[6];
            static_cast<IBoundedObject*>(item)->GetBounds(b);
            // Boxes that only touch do not overlap.
            return !(b[0] >= c.maximum.x || b[3] <= c.minimum.x || b[1] >= c.maximum.y || b[4] <= c.minimum.y ||
                     b[2] >= c.maximum.z || b[5] <= c.minimum.z);
        },
        true);
}
