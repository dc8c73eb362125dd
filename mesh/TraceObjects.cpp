/*
 * Traces rays against triangle meshes and against collections of bounded objects. Both containers
 * work alike: Build computes bounds and, from eight items up, an octree; Intersect walks that tree
 * or, without one, scans the list. A null hit pointer asks only whether anything is struck and
 * stops at the first hit, otherwise the nearest hit is returned. A collection passes rays on to
 * its objects, so Build must run again after items are added, and ray ids must differ from ray to
 * ray.
 */
#include "mesh/TraceObjects.h"
#include "foundation/VecMath.h"
#include "mesh/TraceOctreeNode.h"
#include <cfloat>
#include <cmath>

namespace {
// The inverted box is neutral for Grow: the first real box replaces it, and merging an empty one
// changes nothing.
void EmptyBox(float* b)
{
    b[0] = b[1] = b[2] = FLT_MAX;
    b[3] = b[4] = b[5] = -FLT_MAX;
}

void Grow(float* b, const float* o)
{
    for (int i = 0; i < 3; ++i) {
        b[i] = std::min(b[i], o[i]);
        b[3 + i] = std::max(b[3 + i], o[3 + i]);
    }
}

void BoxOfNode(float* b, const TraceOctreeNode& n)
{
    b[0] = n.minimum.x, b[1] = n.minimum.y, b[2] = n.minimum.z;
    b[3] = n.maximum.x, b[4] = n.maximum.y, b[5] = n.maximum.z;
}

float Wrap(float x)
{
    // fmod keeps the sign, hence the shift: 1.25 gives 0.25, and -0.25 gives 0.75.
    float r = std::fmod(x, 1.0f);
    return r < 0 ? r + 1 : r;
}
} // namespace

// The vertices are kept as pointers and must outlive the triangle. Origin, edges and normal are
// copies, so Set has to be called again after a vertex moves.
void TraceTriangle::Set(const TraceVertex* a, const TraceVertex* b, const TraceVertex* c, bool twoSidedHits)
{
    vertices[0] = a, vertices[1] = b, vertices[2] = c;
    origin = a->position;
    edge1 = b->position - a->position;
    edge2 = c->position - a->position;
    CrossNormalized(&normal, edge1, edge2);
    twoSided = twoSidedHits ? 1 : 0;
}

CVec3 CrossNormalized(CVec3* out, const CVec3& a, const CVec3& b)
{
    *out = Cross(a, b);
    Vec3Normalize(*out);
    return *out;
}

// Picks the side from the stored normal before doing the costlier work; one-sided triangles reject
// rays from behind or parallel to them. Points exactly on an edge are misses. t may be negative,
// so callers check it, and the outputs are written only on a hit.
bool IntersectRayTriangleCounted(const TraceRay& ray, const TraceTriangle& tri, float* u, float* v, float* t,
                                 bool* back)
{
    const CVec3& dir = ray.direction;
    bool backSide;
    if (Dot(tri.normal, dir) < 0)
        backSide = false;
    else if (tri.twoSided)
        backSide = true;
    else
        return false;
    CVec3 p = Cross(dir, tri.edge2);
    float det = Dot(tri.edge1, p);
    if (det == 0)
        return false;
    CVec3 s = ray.origin - tri.origin;
    float uu = Dot(s, p) / det;
    if (!(uu > 0 && uu < 1))
        return false;
    CVec3 q = Cross(s, tri.edge1);
    float vv = Dot(dir, q) / det;
    if (!(vv > 0 && uu + vv < 1))
        return false;
    *u = uu;
    *v = vv;
    *t = Dot(tri.edge2, q) / det;
    *back = backSide;
    return true;
}

// Compares the undivided values with the determinant and divides only for a hit. Edges count as
// hits, and determinants within 1e-6 of zero are treated as parallel. The sign of t is left to the
// caller.
bool IntersectRayTriangleEps(const TraceRay& ray, const CVec3& a, const CVec3& b, const CVec3& c, float* t, float* u,
                             float* v)
{
    CVec3 e1 = b - a, e2 = c - a;
    CVec3 p = Cross(ray.direction, e2);
    float det = Dot(e1, p);
    CVec3 s = ray.origin - a;
    CVec3 q = Cross(s, e1);
    float uu = Dot(s, p), vv = Dot(ray.direction, q);
    if (det > 1e-6f) {
        if (!(uu >= 0 && uu <= det) || !(vv >= 0 && uu + vv <= det))
            return false;
    } else if (det < -1e-6f) {
        // A negative determinant turns every comparison round: with det = -2, uu = -1 is inside
        // and gives u = 0.5.
        if (!(det <= uu && uu <= 0 && det <= uu + vv && vv <= 0))
            return false;
    } else {
        return false;
    }
    *t = Dot(e2, q) / det;
    *u = uu / det;
    *v = vv / det;
    return true;
}

// Accepts edges like the version with a tolerance, but rejects only a determinant of exactly zero,
// so very small or nearly edge-on triangles can still be hit.
bool IntersectRayTriangleExact(const TraceRay& ray, const CVec3& a, const CVec3& b, const CVec3& c, float* t, float* u,
                               float* v)
{
    CVec3 e1 = b - a, e2 = c - a;
    CVec3 p = Cross(ray.direction, e2);
    float det = Dot(e1, p);
    if (det == 0)
        return false;
    CVec3 s = ray.origin - a;
    float uu = Dot(s, p) / det;
    if (!(uu >= 0 && uu <= 1))
        return false;
    CVec3 q = Cross(s, e1);
    float vv = Dot(ray.direction, q) / det;
    if (!(vv >= 0 && uu + vv <= 1))
        return false;
    *t = Dot(e2, q) / det;
    *u = uu;
    *v = vv;
    return true;
}

// ---------------------------------------------------------------------------
// Mesh

Mesh::Mesh() : IBoundedObject(0, 255) { EmptyBox(m_Bounds); }

Mesh::~Mesh() { delete m_Root; }

int32_t Mesh::AddTriangle(const TraceTriangle& triangle)
{
    // The tree points into the triangle array, which may move now.
    delete m_Root;
    // Until the next Build, Intersect scans the list, which already includes the new triangle; the
    // bounds do not.
    m_Root = nullptr;
    m_Triangles.push_back(triangle);
    return int32_t(m_Triangles.size()) - 1;
}

void Mesh::GetBounds(float* box)
{
    for (int i = 0; i < 6; ++i)
        box[i] = m_Bounds[i];
}

void Mesh::Build()
{
    const CVec3 pad(0.001f, 0.001f, 0.001f);
    delete m_Root;
    m_Root = nullptr;
    // Small meshes get no tree. Their box is still padded so that a flat mesh has some thickness;
    // an empty mesh keeps the inverted box.
    if (m_Triangles.size() < 8) {
        EmptyBox(m_Bounds);
        for (const TraceTriangle& t : m_Triangles)
            for (const TraceVertex* v : t.vertices) {
                const float b[6] = {v->position.x, v->position.y, v->position.z,
                                    v->position.x, v->position.y, v->position.z};
                Grow(m_Bounds, b);
            }
        if (!m_Triangles.empty()) {
            for (int i = 0; i < 3; ++i) {
                m_Bounds[i] -= 0.001f;
                m_Bounds[3 + i] += 0.001f;
            }
        }
        return;
    }
    m_Root = new TraceOctreeNode;
    m_Root->items.reserve(m_Triangles.size());
    for (TraceTriangle& t : m_Triangles) {
        m_Root->items.push_back(&t);
        CVec3 lo = t.vertices[0]->position, hi = lo;
        for (int k = 1; k < 3; ++k) {
            const CVec3& p = t.vertices[k]->position;
            lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        m_Root->GrowBox(lo - pad, hi + pad);
    }
    // The centre can be taken only once every triangle has grown the root's box, and Subdivide
    // comes after it.
    m_Root->centre = (m_Root->minimum + m_Root->maximum) / 2;
    m_Root->Subdivide(8, 6);
    BoxOfNode(m_Bounds, *m_Root);
}

// u weights the second vertex, v the third and w the first. A hit from behind flips both normals,
// so they face the side the ray came from.
void Mesh::FillHit(TraceHit* hit, const TraceTriangle& tri, float t, float u, float v, bool back)
{
    float w = 1 - u - v;
    const TraceVertex& a = *tri.vertices[0];
    const TraceVertex& b = *tri.vertices[1];
    const TraceVertex& c = *tri.vertices[2];
    hit->object = this;
    hit->t = t;
    hit->faceNormal = back ? -tri.normal : tri.normal;
    CVec3 n = a.normal * w + b.normal * u + c.normal * v;
    hit->shadingNormal = back ? -n : n;
    hit->u = Wrap(w * a.u + u * b.u + v * c.u);
    hit->v = Wrap(w * a.v + u * b.v + v * c.v);
}

bool Mesh::Intersect(const TraceRay& ray, TraceHit* hit)
{
    if (!(ray.mask & m_Mask))
        return false;
    float u, v, t;
    bool back;
    if (!hit) {
        if (!m_Root) {
            for (const TraceTriangle& tri : m_Triangles)
                if (IntersectRayTriangleCounted(ray, tri, &u, &v, &t, &back) && t > 0)
                    return true;
            return false;
        }
        bool found = false;
        // The first hit in any leaf settles the answer, so no mailbox is needed to avoid repeated
        // tests.
        auto anyHit = [&](const TraceOctreeNode* leaf, float, float) {
            for (void* item : leaf->items)
                if (IntersectRayTriangleCounted(ray, *static_cast<const TraceTriangle*>(item), &u, &v, &t, &back) &&
                    t > 0) {
                    found = true;
                    return true;
                }
            return false;
        };
        TraceThroughOctree(m_Root, ray.origin, ray.direction, anyHit);
        return found;
    }

    float best = FLT_MAX, bestU = 0, bestV = 0;
    bool bestBack = false;
    const TraceTriangle* bestTri = nullptr;
    auto consider = [&](const TraceTriangle& tri) {
        if (IntersectRayTriangleCounted(ray, tri, &u, &v, &t, &back) && t > 0 && t < best) {
            best = t, bestU = u, bestV = v, bestBack = back, bestTri = &tri;
        }
    };
    if (!m_Root) {
        for (const TraceTriangle& tri : m_Triangles)
            consider(tri);
    } else {
        auto nearest = [&](const TraceOctreeNode* leaf, float enter, float exit) {
            for (void* item : leaf->items) {
                TraceTriangle& tri = *static_cast<TraceTriangle*>(item);
                // A triangle can sit in several leaves; the ray's id stored in it marks it as
                // already tested, and best still remembers its hit.
                if (tri.mailbox == ray.id)
                    continue;
                consider(tri);
                tri.mailbox = ray.id;
            }
            // Stop only when the best hit lies inside this leaf. With a leaf spanning t = 2 to 4
            // and a best of 7, from a triangle reaching further on, a later leaf may still hold
            // something nearer.
            return bestTri && best >= enter && best <= exit;
        };
        TraceThroughOctree(m_Root, ray.origin, ray.direction, nearest);
    }
    if (!bestTri)
        return false;
    FillHit(hit, *bestTri, best, bestU, bestV, bestBack);
    return true;
}

// ---------------------------------------------------------------------------
// Octree

Octree::Octree(int32_t maxItems, int32_t depth, int32_t mask)
    : IBoundedObject(0, mask), m_MaxItems(maxItems), m_Depth(depth)
{
    EmptyBox(m_Bounds);
}

// The collection owns its objects and deletes them, so an object must be added only once and not
// be deleted elsewhere.
Octree::~Octree()
{
    for (IBoundedObject* o : m_Objects)
        delete o;
    delete m_Root;
}

void Octree::Add(IBoundedObject* object)
{
    if (object)
        m_Objects.push_back(object);
}

void Octree::Notify(int32_t a, int32_t b)
{
    for (IBoundedObject* o : m_Objects)
        o->Notify(a, b);
}

void Octree::GetBounds(float* box)
{
    for (int i = 0; i < 6; ++i)
        box[i] = m_Bounds[i];
}

void Octree::Build()
{
    m_Total = 0;
    for (IBoundedObject* o : m_Objects) {
        // Children are built first because their bounds are read below.
        o->Build();
        m_Total += o->PrimitiveCount();
    }
    delete m_Root;
    m_Root = nullptr;
    EmptyBox(m_Bounds);
    float b[6];
    for (IBoundedObject* o : m_Objects) {
        o->GetBounds(b);
        Grow(m_Bounds, b);
    }
    if (m_Objects.size() < 8)
        return;
    m_Root = new TraceOctreeNode;
    m_Root->minimum = CVec3(m_Bounds[0], m_Bounds[1], m_Bounds[2]);
    m_Root->maximum = CVec3(m_Bounds[3], m_Bounds[4], m_Bounds[5]);
    m_Root->items.assign(m_Objects.begin(), m_Objects.end());
    // With a depth of zero the root remains one undivided leaf holding all objects.
    if (m_Depth > 0) {
        m_Root->centre = (m_Root->minimum + m_Root->maximum) / 2;
        m_Root->SubdivideObjects(uint32_t(m_MaxItems), m_Depth);
    }
    BoxOfNode(m_Bounds, *m_Root);
}

bool Octree::Intersect(const TraceRay& ray, TraceHit* hit)
{
    if (!(ray.mask & m_Mask))
        return false;
    if (!hit) {
        if (!m_Root) {
            for (IBoundedObject* o : m_Objects)
                if (o->Intersect(ray, nullptr))
                    return true;
            return false;
        }
        auto anyHit = [&](const TraceOctreeNode* leaf, float, float) {
            for (void* item : leaf->items)
                if (static_cast<IBoundedObject*>(item)->Intersect(ray, nullptr))
                    return true;
            return false;
        };
        return TraceThroughOctree(m_Root, ray.origin, ray.direction, anyHit);
    }
    TraceHit best{}, local{};
    best.t = FLT_MAX;
    bool kept = false;
    auto consider = [&](IBoundedObject* o) {
        // local is read only after a reported hit, so leftovers from an earlier object do no harm.
        if (o->Intersect(ray, &local) && local.t < best.t) {
            best = local;
            kept = true;
        }
    };
    if (!m_Root) {
        for (IBoundedObject* o : m_Objects)
            consider(o);
    } else {
        auto nearest = [&](const TraceOctreeNode* leaf, float enter, float exit) {
            for (void* item : leaf->items) {
                IBoundedObject* o = static_cast<IBoundedObject*>(item);
                // The same once-per-ray mark as in Mesh, kept on the object; triangles hold their
                // own, so one ray id serves both levels.
                if (o->m_Mailbox == ray.id)
                    continue;
                consider(o);
                o->m_Mailbox = ray.id;
            }
            return kept && best.t >= enter && best.t <= exit;
        };
        TraceThroughOctree(m_Root, ray.origin, ray.direction, nearest);
    }
    // On a miss the caller's hit is left untouched.
    if (kept)
        *hit = best;
    return kept;
}
