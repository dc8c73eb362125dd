/*
 * Indexes mesh elements by number in a loose octree, where each node's query box is twice as wide
 * as its cell. An element is therefore stored in one node, chosen by its position and size, even
 * if it sticks out of the cell. Queries descend from a node, drop branches whose loose box is
 * missed and hand the remaining buckets to a visitor, which must do the exact test itself.
 * Children are created on demand and owned by their parent.
 */
#include "render/COverlayBatch.h"
#include "mesh/MeshOctreeNode.h"
#include "foundation/SizeClassPool.h"
#include "mesh/DVisitor.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
int32_t* BucketAlloc(int32_t n) { return static_cast<int32_t*>(PoolAlloc(sizeof(int32_t) * size_t(n))); }
// The pool is told the block size on release, so n must be the capacity the bucket was allocated
// with, not its count.
void BucketFree(int32_t* p, int32_t n) { PoolFree(p, sizeof(int32_t) * size_t(n)); }
} // namespace

// The size is the half-width of the loose box: 8 gives a loose box reaching 8 each way and a cell
// reaching 4.
MeshOctreeNode::MeshOctreeNode(const CVec3& centre, float size)
    : m_Centre(centre),
      m_LooseMin(centre.x - size, centre.y - size, centre.z - size),
      m_LooseMax(centre.x + size, centre.y + size, centre.z + size),
      m_Half(size * 0.5f)
{
}

MeshOctreeNode::~MeshOctreeNode()
{
    for (MeshOctreeNode*& c : m_Child) {
        delete c;
        c = nullptr;
    }
    if (m_Bucket)
        BucketFree(m_Bucket, m_Capacity);
}

// Tests the tight cell, not the loose box, with its faces included.
bool MeshOctreeNode::Contains(const CVec3& p) const
{
    float dx = p.x - m_Centre.x, dy = p.y - m_Centre.y, dz = p.z - m_Centre.z;
    return -m_Half <= dx && dx <= m_Half && -m_Half <= dy && dy <= m_Half && -m_Half <= dz && dz <= m_Half;
}

// Descends while the element's size fits half the current cell's half-width. From a half-width of
// 4, size 0.6 passes 2 and 1 and stops before 0.5, in a node of half-width 1. For a point inside
// the starting cell, the loose margin of each child entered is at least the size, so the element
// cannot stick out of that child's loose box.
MeshOctreeNode* MeshOctreeNode::FindOrCreateLeaf(MeshOctreeNode* node, const CVec3& p, float size, int depth)
{
    while (depth <= 10) {
        float childHalf = node->m_Half * 0.5f;
        if (!(size <= childHalf))
            break; // also stops on a NaN size
        // Bits 1, 2 and 4 pick the upper half in x, y and z; a point on the dividing plane goes to
        // the lower half. The child's centre is built from the same bits.
        int k = (p.x > node->m_Centre.x ? 1 : 0) + (p.y > node->m_Centre.y ? 2 : 0) + (p.z > node->m_Centre.z ? 4 : 0);
        if (!node->m_Child[k]) {
            CVec3 c(node->m_Centre.x + ((k & 1) ? childHalf : -childHalf),
                    node->m_Centre.y + ((k & 2) ? childHalf : -childHalf),
                    node->m_Centre.z + ((k & 4) ? childHalf : -childHalf));
            node->m_Child[k] = new MeshOctreeNode(c, node->m_Half);
        }
        node = node->m_Child[k];
        ++depth;
    }
    return node;
}

// Rewrites each bucket in place, which works because the write position never passes the read
// position. The table needs an entry for each index stored in the subtree.
void MeshOctreeNode::RemapElements(const int32_t* table)
{
    // An entry that maps to a negative index names a deleted element and goes.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_Count; ++i) {
        int32_t to = table[m_Bucket[i]];
        if (to >= 0)
            m_Bucket[kept++] = to;
    }
    m_Count = kept;
    for (MeshOctreeNode* c : m_Child)
        if (c)
            c->RemapElements(table);
}

void MeshOctreeNode::BucketAppend(int32_t f)
{
    if (m_Count == m_Capacity) {
        // Grows by half but by at least one, so capacities run 0, 1, 2, 3, 4, 6, 9.
        int32_t cap = m_Capacity + std::max(m_Capacity / 2, 1);
        int32_t* nb = BucketAlloc(cap);
        if (m_Count)
            std::memcpy(nb, m_Bucket, sizeof(int32_t) * size_t(m_Count));
        if (m_Bucket)
            BucketFree(m_Bucket, m_Capacity);
        m_Bucket = nb;
        m_Capacity = cap;
    }
    m_Bucket[m_Count++] = f;
}

// Removes the first match in this node alone and keeps the order of the rest; an absent index
// changes nothing.
void MeshOctreeNode::BucketRemove(int32_t f)
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (m_Bucket[i] == f) {
            std::memmove(m_Bucket + i, m_Bucket + i + 1, sizeof(int32_t) * size_t(m_Count - i - 1));
            --m_Count;
            return;
        }
}

// A child's loose box lies inside its parent's, so a miss here rules out the whole branch.
void MeshOctreeNode::QuerySphere(DVisitor* visitor, const CVec3& c, float r)
{
    if (c.x < m_LooseMin.x - r || c.x > m_LooseMax.x + r || c.y < m_LooseMin.y - r || c.y > m_LooseMax.y + r ||
        c.z < m_LooseMin.z - r || c.z > m_LooseMax.z + r)
        return;
    // The first test lets through spheres that only come near a corner. With offsets of 0.8 on two
    // axes and radius 1, the squared distance 1.28 rejects the node.
    float d2 = 0;
    for (int a = 0; a < 3; ++a) {
        float v = (&c.x)[a], lo = (&m_LooseMin.x)[a], hi = (&m_LooseMax.x)[a];
        if (v < lo)
            d2 += (lo - v) * (lo - v);
        else if (v > hi)
            d2 += (v - hi) * (v - hi);
    }
    if (d2 > r * r)
        return;
    for (int32_t i = 0; i < m_Count; ++i)
        visitor->Visit(m_Bucket[i]);
    for (MeshOctreeNode* ch : m_Child)
        if (ch)
            ch->QuerySphere(visitor, c, r);
}

// Searches the sphere that encloses the capsule: a segment of length 6 with radius 1 gives radius
// 4 around its middle. The visitor therefore also gets faces outside the capsule.
void MeshOctreeNode::QueryCapsule(DVisitor* visitor, const CVec3& p0, const CVec3& p1, float r)
{
    CVec3 d = p1 - p0;
    QuerySphere(visitor, (p0 + p1) * 0.5f, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f + r);
}

// The ray is six floats, the origin followed by the direction.
void MeshOctreeNode::QueryRay(DVisitor* visitor, const float* ray)
{
    if (!RayHitsBox(&m_LooseMin.x, &m_LooseMax.x, ray, ray + 3))
        return;
    for (int32_t i = 0; i < m_Count; ++i)
        visitor->Visit(m_Bucket[i]);
    for (MeshOctreeNode* ch : m_Child)
        if (ch)
            ch->QueryRay(visitor, ray);
}

// An origin outside the box can enter only through planes facing it, and the last of these to be
// crossed decides. For the box 0 to 1, origin (-1, 0.5, 0.5) and direction (1, 0, 0), the plane x
// = 0 is reached at t = 1 with y and z inside, so it hits. The direction need not be unit length.
bool RayHitsBox(const float* boxMin, const float* boxMax, const float* origin, const float* dir)
{
    bool inside = true;
    double plane[3];
    bool has[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        if (origin[i] < boxMin[i]) {
            plane[i] = boxMin[i];
            has[i] = true;
            inside = false;
        } else if (origin[i] > boxMax[i]) {
            plane[i] = boxMax[i];
            has[i] = true;
            inside = false;
        }
    }
    if (inside)
        return true;
    double t[3];
    // The -1 marks an axis with no plane to cross or no movement towards it, so it loses to any
    // real crossing.
    for (int i = 0; i < 3; ++i)
        t[i] = (has[i] && dir[i] != 0.0f) ? (plane[i] - double(origin[i])) / double(dir[i]) : -1.0;
    int w = 0;
    if (t[1] > t[w])
        w = 1;
    if (t[2] > t[w])
        w = 2;
    // A negative value here means the box lies behind the origin or is never reached.
    if (!(t[w] >= 0.0))
        return false;
    for (int j = 0; j < 3; ++j) {
        if (j == w)
            continue;
        double coord = double(origin[j]) + t[w] * double(dir[j]);
        if (coord < boxMin[j] || coord > boxMax[j])
            return false;
    }
    return true;
}

void MeshOctreeNode::DrawDebug()
{
    {
        // Draws a square inset by 5 percent of the cell, so that neighbouring cells do not
        // overlap.
        float e = 2.0f * m_Half, g = 0.9f * e;
        CVec3 c(m_Centre.x - m_Half + 0.05f * e, m_Centre.y - m_Half + 0.05f * e, m_Centre.z - m_Half + 0.05f * e);
        DWORD c0 = m_Count ? 0xFFAA8800u : 0xFF000088u;
        // Halves the four channels at once; the mask removes the bit each one shifts into its
        // neighbour, so 0xAA becomes 0x55.
        DWORD c1 = (c0 >> 1) & 0x7F7F7F7Fu;
        CVec3 gx = c + CVec3(g, 0, 0), gy = c + CVec3(0, g, 0), gg = c + CVec3(g, g, g);
        COverlayBatch::AddLineColours(c, gx, c0, c1);
        COverlayBatch::AddLineColours(c, gy, c0, c1);
        COverlayBatch::AddLineColours(gg, gx, c0, c1);
        COverlayBatch::AddLineColours(gy, gg, c0, c1);
    }
    for (MeshOctreeNode* ch : m_Child)
        if (ch)
            ch->DrawDebug();
}

// Empties this node's bucket and turns its box inside out, so that an ordinary sphere query turns
// back here. The children are kept.
void MeshOctreeNode::Reset()
{
    m_LooseMin = CVec3(FLT_MAX, FLT_MAX, FLT_MAX);
    m_LooseMax = CVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // The storage goes back to the allocator rather than being leaked.
    if (m_Bucket)
        BucketFree(m_Bucket, m_Capacity);
    m_Bucket = nullptr;
    m_Count = m_Capacity = 0;
}

void MeshOctreeNode::Walk()
{
    for (MeshOctreeNode* ch : m_Child)
        if (ch)
            ch->Walk();
}

// Needs lo no greater than hi on each axis, as std::clamp requires.
CVec3 ClampToBox(const CVec3& p, const CVec3& lo, const CVec3& hi)
{
    return CVec3(std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z));
}

// Touching counts as overlap: the nearest point of the box may lie exactly r away.
bool SphereOverlapsBox(const CVec3& lo, const CVec3& hi, const CVec3& c, float r)
{
    if (c.x >= lo.x && c.x <= hi.x && c.y >= lo.y && c.y <= hi.y && c.z >= lo.z && c.z <= hi.z)
        return true;
    CVec3 d = c - ClampToBox(c, lo, hi);
    return d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
}
