/*
 * Builds small half-edge meshes for the tests and checks that a mesh still obeys its structural
 * rules. The grid, sphere and icosphere makers fill a position array and a triangle index array,
 * then hand both to BuildDyna, which derives the half-edges, border loops, UV points and normals.
 * CheckDyna later walks the finished or edited mesh and returns the first broken rule as text, or
 * an empty string. It tests half-edges first, because the walks around triangles and vertices
 * follow their links.
 */
#include "DynaTestUtil.h"
#include "mesh/MeshOctreeNode.h"
#include "foundation/VecMath.h"
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

// Half-edges 3t to 3t+2 belong to triangle t, and the border half-edges follow after 3 * nt.
// Returns false for input that this layout cannot hold; the mesh may then be empty or half built,
// so the caller must check the result before using it.
bool BuildDyna(DynaMesh& m, const std::vector<CVec3>& pos, const std::vector<int32_t>& tris)
{
    // The UV points are freed separately and have to start empty, because the triangles below use
    // vertex indices as UV indices.
    m.FreeArrays();
    m.m_UVPoints.Free();
    int32_t nv = int32_t(pos.size()), nt = int32_t(tris.size() / 3);
    // Maps each directed edge (from, to) to its half-edge, which makes finding a twin a lookup of
    // the reversed pair.
    std::map<std::pair<int32_t, int32_t>, int32_t> edges;
    for (int32_t t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k) {
            int32_t a = tris[size_t(t * 3 + k)], b = tris[size_t(t * 3 + (k + 1) % 3)];
            // The insertion fails when a directed edge occurs twice, as 0-1 does in triangles 0 1
            // 2 and 0 1 3. That means a third triangle on an edge or neighbours with opposite
            // winding. The range tests come first, so a bad index does not enter the map.
            if (a < 0 || a >= nv || b < 0 || b >= nv || a == b || !edges.emplace(std::make_pair(a, b), t * 3 + k).second)
                return false;
        }
    // An edge without its reverse lies on the border and gets a half-edge running the other way. A
    // lone triangle 0 1 2 yields 1-0, 2-1 and 0-2, so nh is 6.
    std::vector<std::pair<int32_t, int32_t>> border;
    for (auto& e : edges)
        if (!edges.count({e.first.second, e.first.first}))
            border.push_back({e.first.second, e.first.first});
    int32_t nh = nt * 3 + int32_t(border.size());
    m.SetCounts(nv, nt, nh);
    for (int32_t i = 0; i < nv; ++i) {
        DynaVertex& v = m.V(i);
        v.pos = pos[size_t(i)];
        v.normal = CVec3(0, 0, 1);
        v.mask = 0;
        v.normalAcc = CVec3(0, 0, 0);
        v.flags = 1;
        v.weight = 0;
        // Stays -1 until a half-edge starting here is found, which is how the last loop recognises
        // unused vertices.
        v.he = -1;
        QUVPoint uv;
        uv.u = v.pos.x, uv.v = v.pos.y, uv.vertex = i, uv.flags = 0;
        m.m_UVPoints.Append(uv);
    }
    for (int32_t t = 0; t < nt; ++t) {
        DynaTriangle& tri = m.T(t);
        tri.flags = 1;
        tri.queryDist = 0;
        tri.leaf = nullptr;
        tri.first = t * 3;
        for (int k = 0; k < 3; ++k) {
            int32_t h = t * 3 + k;
            // One UV point was appended per vertex in order, so the vertex index serves as the UV
            // index too.
            tri.uv[k] = tris[size_t(h)];
            DynaHalfEdge& e = m.H(h);
            e.origin = tris[size_t(h)];
            e.tri = t;
            e.next = t * 3 + (k + 1) % 3;
            e.split = -1, e.scratch = 0, e.heapSlot = -1;
            // Each triangle overwrites the last, so an inner vertex ends up with the half-edge
            // from its highest-numbered triangle.
            m.V(e.origin).he = h;
        }
    }
    std::map<int32_t, int32_t> borderFrom;
    for (size_t i = 0; i < border.size(); ++i) {
        int32_t h = nt * 3 + int32_t(i);
        // Two border half-edges leaving one vertex would make the next link of the loop ambiguous,
        // so such input is refused.
        if (!borderFrom.emplace(border[i].first, h).second)
            return false; // two holes meet at one vertex
    }
    for (size_t i = 0; i < border.size(); ++i) {
        int32_t h = nt * 3 + int32_t(i);
        DynaHalfEdge& e = m.H(h);
        e.origin = border[i].first;
        e.tri = -1;
        // The loop goes on with the border half-edge that starts where this one ends. It exists
        // because every triangle enters and leaves each of its corners once, so the unmatched
        // edges balance at every vertex.
        e.next = borderFrom.at(border[i].second);
        e.twin = edges.at({border[i].second, border[i].first});
        m.H(e.twin).twin = h;
        e.split = -1, e.scratch = 0, e.heapSlot = -1;
        // A border vertex starts its fan at the border.
        m.V(e.origin).he = h;
    }
    // Joins the inner edges. Each direction is visited in its own turn and sets only its own twin;
    // border edges find no reverse and keep the twin set above.
    for (auto& e : edges) {
        auto it = edges.find({e.first.second, e.first.first});
        if (it != edges.end())
            m.H(e.second).twin = it->second;
    }
    for (int32_t i = 0; i < nv; ++i)
        if (m.V(i).he < 0)
            return false; // an unused vertex
    // Replaces the placeholder normals, and comes last because it needs the finished links.
    m.ComputeNormals(nullptr, true);
    return true;
}

// Makes (nx + 1) * (ny + 1) vertices, row by row, and two triangles per square. A 4 by 4 grid has
// 25 vertices and 32 triangles, with vertex 12 in the middle.
void MakeDynaGrid(DynaMesh& m, int nx, int ny, float step)
{
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            pos.push_back(CVec3(i * step, j * step, 0));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // With nx = 4, the square at (1, 1) has a = 6, b = 7, c = 12 and d = 11. Every square
            // is cut along a-c, so an inner vertex has six neighbours, and the winding faces +z.
            int32_t a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, d = a + nx + 1;
            tris.insert(tris.end(), {a, b, c, a, c, d});
        }
    BuildDyna(m, pos, tris);
}

// Vertex 0 is the north pole, followed by rings - 1 rings, with the south pole last: 8 rings of 12
// segments give 86 vertices and 168 triangles. It takes at least 2 rings and 3 segments to make a
// closed surface.
void MakeDynaSphere(DynaMesh& m, int rings, int segments, float radius, CVec3 centre)
{
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    pos.push_back(centre + CVec3(0, radius, 0));
    // Skips r = 0 and r = rings, where a whole ring would shrink onto the pole.
    for (int r = 1; r < rings; ++r) {
        float th = float(M_PI) * float(r) / float(rings);
        for (int s = 0; s < segments; ++s) {
            float ph = 2.0f * float(M_PI) * float(s) / float(segments);
            pos.push_back(centre + CVec3(radius * std::sin(th) * std::cos(ph), radius * std::cos(th), radius * std::sin(th) * std::sin(ph)));
        }
    }
    pos.push_back(centre + CVec3(0, -radius, 0));
    int32_t south = int32_t(pos.size()) - 1;
    // The remainder closes the ring: with 12 segments, ring(1, 12) is vertex 1 again. Valid r runs
    // from 1 to rings - 1.
    auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        tris.insert(tris.end(), {0, ring(1, s + 1), ring(1, s)});
    for (int r = 1; r < rings - 1; ++r)
        for (int s = 0; s < segments; ++s) {
            int32_t a = ring(r, s), b = ring(r, s + 1), c = ring(r + 1, s + 1), d = ring(r + 1, s);
            tris.insert(tris.end(), {a, b, c, a, c, d});
        }
    // The segments run in the opposite order to the north cap, so that both caps face outward.
    for (int s = 0; s < segments; ++s)
        tris.insert(tris.end(), {south, ring(rings - 1, s), ring(rings - 1, s + 1)});
    BuildDyna(m, pos, tris);
}

// Splits each triangle of an icosahedron into four per level, giving 10 * 4^level + 2 vertices and
// 20 * 4^level triangles: 162 and 320 at level 2. Whatever the two arrays held before is replaced.
void IcosphereArrays(int level, float radius, std::vector<CVec3>& pos, std::vector<int32_t>& tris)
{
    // The golden ratio, with which these twelve points form a regular icosahedron. Their length is
    // about 1.9, and the scaling at the end corrects it.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    pos = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    tris = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
            3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    for (int l = 0; l < level; ++l) {
        std::map<std::pair<int32_t, int32_t>, int32_t> mid;
        auto midpoint = [&](int32_t a, int32_t b) {
            // Ordering the pair makes both triangles of an edge find the same midpoint. Otherwise
            // each would add its own and the surface would come apart along every edge.
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = mid.find(key);
            if (it != mid.end())
                return it->second;
            pos.push_back((pos[size_t(a)] + pos[size_t(b)]) * 0.5f);
            return mid[key] = int32_t(pos.size()) - 1;
        };
        std::vector<int32_t> next;
        for (size_t i = 0; i < tris.size(); i += 3) {
            int32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
            int32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one, all wound like the parent.
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        tris.swap(next);
    }
    // Points are pushed out to the sphere only after the last level, so the subdivision happens on
    // the flat faces and the final triangles differ in size.
    for (CVec3& p : pos)
        p = p * (radius / p.Length());
    // Every triangle faces outward.
    for (size_t i = 0; i < tris.size(); i += 3) {
        const CVec3 &a = pos[size_t(tris[i])], &b = pos[size_t(tris[i + 1])], &c = pos[size_t(tris[i + 2])];
        // The sphere is centred on the origin, so the corner sum points outward. A negative
        // product means the triangle faces inward, and swapping two corners turns it round.
        if (Dot(Cross(b - a, c - a), a + b + c) < 0)
            std::swap(tris[i + 1], tris[i + 2]);
    }
}

void MakeDynaIcosphere(DynaMesh& m, int level, float radius)
{
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    IcosphereArrays(level, radius, pos, tris);
    BuildDyna(m, pos, tris);
}

// A deleted triangle keeps its slot with a negative first until compaction, so FaceCount alone can
// be too high.
int32_t LiveTriangles(const DynaMesh& m)
{
    int32_t n = 0;
    for (int32_t t = 0; t < m.FaceCount(); ++t)
        n += m.T(t).first >= 0;
    return n;
}

// Counts live half-edges without a triangle, one per border edge: 16 for a 4 by 4 grid and 0 for a
// closed mesh.
int32_t BoundaryHalfEdges(const DynaMesh& m)
{
    int32_t n = 0;
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h)
        n += m.H(h).twin >= 0 && m.H(h).tri == -1;
    return n;
}

std::string CheckDyna(DynaMesh& m, DynaCheckOptions opt)
{
    std::ostringstream err;
    int32_t nv = m.VertexCount(), nt = m.FaceCount(), nh = m.HalfEdgeCount(), nu = m.m_UVPoints.count;
    if (nv > m.VertexCapacity() || nt > m.TriangleCapacity() || nh > m.HalfEdgeCapacity())
        return "count above capacity";
    // Deletion is marked by a negative link: twin for half-edges, he for vertices, first for
    // triangles.
    auto liveH = [&](int32_t h) { return h >= 0 && h < nh && m.H(h).twin >= 0; };
    auto liveV = [&](int32_t v) { return v >= 0 && v < nv && m.V(v).he >= 0; };
    auto liveT = [&](int32_t t) { return t >= 0 && t < nt && m.T(t).first >= 0; };
    for (int32_t h = 0; h < nh; ++h) {
        const DynaHalfEdge& e = m.H(h);
        if (e.twin < 0) {
            // Here and below, the comma writes the message first and then returns the collected
            // text.
            if (opt.compacted)
                return err << "deleted half-edge " << h << " after compaction", err.str();
            continue;
        }
        if (!liveH(e.twin) || m.H(e.twin).twin != h)
            return err << "twin of " << h << " not mutual", err.str();
        if (e.twin == h)
            return err << "half-edge " << h << " is its own twin", err.str();
        if (!liveV(e.origin))
            return err << "half-edge " << h << " starts at a dead vertex", err.str();
        if (!liveH(e.next))
            return err << "next of " << h << " dead", err.str();
        if (m.H(e.next).origin != m.H(e.twin).origin)
            return err << "next of " << h << " does not start at its end", err.str();
        // This field has to be back at -1 whenever an edit has finished.
        if (e.split != -1)
            return err << "split field of " << h << " left set", err.str();
        if (e.tri >= 0) {
            if (!liveT(e.tri))
                return err << "half-edge " << h << " on a dead triangle", err.str();
            int32_t n1 = e.next, n2 = m.H(n1).next;
            if (m.H(n2).next != h)
                return err << "cycle of " << h << " is not three", err.str();
            if (m.H(n1).tri != e.tri || m.H(n2).tri != e.tri)
                return err << "cycle of " << h << " crosses triangles", err.str();
            // A triangle may name any of its three half-edges as its first.
            int32_t f = m.T(e.tri).first;
            if (f != h && f != n1 && f != n2)
                return err << "triangle " << e.tri << " does not own " << h, err.str();
        } else {
            if (e.tri != -1)
                return err << "half-edge " << h << " has triangle " << e.tri, err.str();
            if (m.H(e.twin).tri < 0)
                return err << "edge " << h << " has no triangle", err.str();
            if (m.H(e.next).tri != -1)
                return err << "boundary " << h << " continues into a triangle", err.str();
            int32_t w = e.next, steps = 0;
            // A loop cannot hold more than nh half-edges. The limit ends the walk when the chain
            // runs into a cycle that misses h.
            while (w != h && steps <= nh && liveH(w)) {
                w = m.H(w).next;
                ++steps;
            }
            if (w != h)
                return err << "boundary loop of " << h << " does not close", err.str();
        }
    }
    for (int32_t t = 0; t < nt; ++t) {
        const DynaTriangle& tri = m.T(t);
        if (tri.first < 0) {
            if (opt.compacted)
                return err << "deleted triangle " << t << " after compaction", err.str();
            continue;
        }
        if (!liveH(tri.first) || m.H(tri.first).tri != t)
            return err << "triangle " << t << " first half-edge does not point back", err.str();
        // Corners and UV points are compared without regard to order, so only the set of vertices
        // has to agree.
        std::multiset<int32_t> corners, uvCorners;
        int32_t h = tri.first;
        for (int k = 0; k < 3; ++k, h = m.H(h).next)
            corners.insert(m.H(h).origin);
        for (int k = 0; k < 3; ++k) {
            int32_t u = tri.uv[k];
            if (u < 0 || u >= nu)
                return err << "triangle " << t << " UV slot " << k << " out of range (" << u << ")", err.str();
            uvCorners.insert(m.m_UVPoints[u].vertex);
        }
        if (corners != uvCorners)
            return err << "triangle " << t << " UV points belong to other vertices", err.str();
    }
    for (int32_t v = 0; v < nv; ++v) {
        const DynaVertex& x = m.V(v);
        if (x.he < 0) {
            if (opt.compacted)
                return err << "deleted vertex " << v << " after compaction", err.str();
            continue;
        }
        if (!liveH(x.he) || m.H(x.he).origin != v)
            return err << "vertex " << v << " half-edge does not start at it", err.str();
        if (opt.manifold) {
            int32_t h = x.he, steps = 0;
            do {
                // The twin ends at v, so its next starts there again. Each step thus turns to the
                // next outgoing half-edge, passing over a border as well.
                h = m.H(m.H(h).twin).next;
                ++steps;
            } while (h != x.he && steps <= nh);
            if (h != x.he)
                return err << "fan of vertex " << v << " does not close", err.str();
        }
    }
    for (int32_t u = 0; u < nu; ++u) {
        int32_t v = m.m_UVPoints[u].vertex;
        // Before compaction a negative vertex marks a removed UV point; afterwards every point has
        // to name a live vertex.
        if (v < 0 && !opt.compacted)
            continue;
        if (!liveV(v))
            return err << "UV point " << u << " names a dead vertex", err.str();
    }
    // Colours are optional, but a store that is in use needs one entry per vertex.
    if (m.m_Colours.count != 0 && m.m_Colours.count != nv)
        return "colour store length differs from the vertex count";
    if (MeshOctreeNode* root = m.SpatialIndex()) {
        // Counts how often each triangle turns up in the octree; a live one must be in exactly one
        // bucket, and its leaf must point back to that node.
        std::vector<int> seen(size_t(nt), 0);
        std::string bad;
        std::function<void(MeshOctreeNode*)> walk = [&](MeshOctreeNode* node) {
            for (int32_t i = 0; i < node->BucketCount(); ++i) {
                int32_t t = node->BucketAt(i);
                if (t < 0 || t >= nt) {
                    bad = "bucket names a triangle out of range";
                    continue;
                }
                ++seen[size_t(t)];
                if (m.T(t).leaf != node)
                    bad = "bucket and triangle leaf disagree";
            }
            for (MeshOctreeNode* c : node->m_Child)
                if (c)
                    walk(c);
        };
        walk(root);
        if (!bad.empty())
            return bad;
        for (int32_t t = 0; t < nt; ++t)
            if (liveT(t) && seen[size_t(t)] != 1)
                return err << "triangle " << t << " is in " << seen[size_t(t)] << " buckets", err.str();
    }
    {
        const EdgeHeap& heap = m.Heap();
        // Slots count from 1, so the parent of slot 5 is slot 2. No parent may have a larger key
        // than its child, and SlotOf has to lead from the half-edge back to its slot.
        for (int32_t s = 1; s <= heap.Count(); ++s) {
            int32_t h = heap.At(s).he;
            if (!liveH(h) || heap.SlotOf(h) != s)
                return err << "heap slot " << s << " and its half-edge disagree", err.str();
            if (s > 1 && heap.At(s / 2).key > heap.At(s).key)
                return err << "heap order broken at slot " << s, err.str();
        }
    }
    return std::string();
}
