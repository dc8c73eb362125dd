// Casting rays against geometry: objects that answer ray queries, a triangle
// soup sorted into a ray-tracing octree, and a container of bounded objects
// with an octree of its own. A query asks for the nearest hit or only
// whether anything is hit. Rays carry a mask that objects must share and an
// id with which a traversal tests each triangle or object once per ray.
#pragma once
#include "foundation/Vec.h"
#include "platform/win32/win32.h"
#include <cstdint>
#include <vector>

class IObject;
class TraceOctreeNode;

struct TraceRay
{
    CVec3 origin;
    CVec3 direction; // its length scales t
    int32_t mask;
    int32_t id; // new for every query, never -1
};

struct TraceHit
{
    IObject* object;
    float t;
    CVec3 faceNormal;
    CVec3 shadingNormal; // interpolated, not normalised
    float u, v;          // wrapped into [0, 1)
};

struct TraceVertex
{
    CVec3 position;
    CVec3 normal;
    float u, v;
};

struct TraceTriangle
{
    int32_t mailbox = -1;
    const TraceVertex* vertices[3] = {};
    CVec3 origin;
    CVec3 edge1;
    CVec3 edge2;
    CVec3 normal; // its side is the front
    BYTE twoSided = 0;

    // Fills origin, edges and the unit face normal from the three corners.
    void Set(const TraceVertex* a, const TraceVertex* b, const TraceVertex* c, bool twoSidedHits);
};

class IObject
{
public:
    explicit IObject(int32_t tag = 0, int32_t mask = 255) : m_Tag(tag), m_Mask(mask) {}
    virtual ~IObject() = default;
    virtual void Build() {}
    virtual int32_t PrimitiveCount() { return 1; }
    // With hit null: whether anything is hit at t > 0. Otherwise the nearest
    // hit goes into hit.
    virtual bool Intersect(const TraceRay& ray, TraceHit* hit) = 0;
    virtual void Notify(int32_t a, int32_t b) {}

    int32_t m_Mailbox = -1;
    int32_t m_Tag;
    int32_t m_Mask;
};

class IBoundedObject : public IObject
{
public:
    using IObject::IObject;
    // Minimum x, y, z then maximum x, y, z.
    virtual void GetBounds(float* box) = 0;
    virtual float GetScalar() = 0;
    virtual void Notify3(int32_t a, int32_t b, int32_t c) = 0;
};

// A triangle soup; from 8 triangles on, Build sorts them into an octree.
class Mesh : public IBoundedObject
{
public:
    Mesh();
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void Build() override;
    bool Intersect(const TraceRay& ray, TraceHit* hit) override;
    void GetBounds(float* box) override;
    float GetScalar() override { return 0; }
    void Notify3(int32_t, int32_t, int32_t) override {}
    // Appends a copy; the tree, if any, is dropped until the next Build.
    int32_t AddTriangle(const TraceTriangle& triangle);

    std::vector<TraceTriangle> m_Triangles;
    TraceOctreeNode* m_Root = nullptr;
    float m_Bounds[6];

private:
    void FillHit(TraceHit* hit, const TraceTriangle& tri, float t, float u, float v, bool back);
};

// Owns bounded objects (meshes or other containers) sorted into an octree.
class Octree : public IBoundedObject
{
public:
    Octree(int32_t maxItems, int32_t depth, int32_t mask);
    ~Octree() override;
    Octree(const Octree&) = delete;
    Octree& operator=(const Octree&) = delete;

    void Build() override;
    int32_t PrimitiveCount() override { return m_Total; }
    bool Intersect(const TraceRay& ray, TraceHit* hit) override;
    void Notify(int32_t a, int32_t b) override;
    void GetBounds(float* box) override;
    float GetScalar() override { return 0; }
    void Notify3(int32_t, int32_t, int32_t) override {}
    // Takes ownership.
    void Add(IBoundedObject* object);

    std::vector<IBoundedObject*> m_Objects;
    int32_t m_Total = 0;
    int32_t m_MaxItems;
    int32_t m_Depth;
    TraceOctreeNode* m_Root = nullptr;
    float m_Bounds[6];
};

// Möller-Trumbore on the stored record, strict bounds; a single-sided
// triangle ignores its back. t is not tested for sign.
bool IntersectRayTriangleCounted(const TraceRay& ray, const TraceTriangle& tri, float* u, float* v, float* t,
                                 bool* back);
// Variants on three positions with inclusive bounds; neither tests t's sign.
bool IntersectRayTriangleEps(const TraceRay& ray, const CVec3& a, const CVec3& b, const CVec3& c, float* t, float* u,
                             float* v);
bool IntersectRayTriangleExact(const TraceRay& ray, const CVec3& a, const CVec3& b, const CVec3& c, float* t, float* u,
                               float* v);
// Stores and answers the unit a × b.
CVec3 CrossNormalized(CVec3* out, const CVec3& a, const CVec3& b);
