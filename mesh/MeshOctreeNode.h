#pragma once
#include "foundation/Vec.h"
#include <cstdint>

class DVisitor;

// Node of the loose octree over a mesh's faces. A face lives in exactly one
// bucket, chosen by its centre and size; queries test the loose box, twice
// the cell.
class MeshOctreeNode
{
public:
    MeshOctreeNode(const CVec3& centre, float size);
    ~MeshOctreeNode();
    MeshOctreeNode(const MeshOctreeNode&) = delete;
    MeshOctreeNode& operator=(const MeshOctreeNode&) = delete;

    bool Contains(const CVec3& p) const;
    static MeshOctreeNode* FindOrCreateLeaf(MeshOctreeNode* node, const CVec3& p, float size, int depth);
    void RemapElements(const int32_t* table);

    void QuerySphere(DVisitor* visitor, const CVec3& c, float r);
    void QueryCapsule(DVisitor* visitor, const CVec3& p0, const CVec3& p1, float r);
    // ray: origin then direction, six floats.
    void QueryRay(DVisitor* visitor, const float* ray);

    void DrawDebug();
    void Reset();
    void Walk();

    void BucketAppend(int32_t f);
    void BucketRemove(int32_t f);
    int32_t BucketCount() const { return m_Count; }
    int32_t BucketAt(int32_t i) const { return m_Bucket[i]; }

    CVec3 m_Centre;
    CVec3 m_LooseMin;
    CVec3 m_LooseMax;
    float m_Half;
    MeshOctreeNode* m_Child[8] = {};

private:
    int32_t* m_Bucket = nullptr;
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
};

bool RayHitsBox(const float* boxMin, const float* boxMax, const float* origin, const float* dir);
bool SphereOverlapsBox(const CVec3& boxMin, const CVec3& boxMax, const CVec3& centre, float radius);
CVec3 ClampToBox(const CVec3& p, const CVec3& boxMin, const CVec3& boxMax);
