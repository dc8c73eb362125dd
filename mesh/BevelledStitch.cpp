/*
 * Closes the open borders of a quad mesh by joining them in pairs with a narrow bevelled strip.
 * Border edges are chained into closed loops, each loop is paired with the nearest free one, and a
 * stitcher walks both rims together from their closest vertices. Each step of the walk names two
 * links between the rims; a link becomes a cached chain of five vertices, and faces are laid
 * between neighbouring chains. Cursors, the held step and the caches live in the stitcher, so one
 * stitcher serves one pair of loops.
 */
#include "mesh/BevelledStitch.h"
#include "foundation/VecMath.h"
#include "mesh/QuadRings.h"
#include "mesh/RailCurve.h"
#include <algorithm>
#include <cmath>
#include <set>

// Appends to the list and returns true only if this call added a loop. A vertex keeps a single
// successor, so where two border edges leave the same vertex the later one wins.
bool FindBoundaryLoops(QuadMesh& mesh, std::vector<BoundaryLoop>& loops)
{
    MeshEdgeSet edges;
    CollectAllEdges(mesh, &edges);
    std::map<int32_t, int32_t> successor;
    for (const auto& e : edges)
        if (IsBorderEdge(edges, e))
            successor[e.first] = e.second;
    std::set<int32_t> visited;
    size_t before = loops.size();
    for (const auto& [s, next] : successor) {
        if (visited.count(s))
            continue;
        std::vector<int32_t> walk;
        int32_t v = s;
        bool failed = false;
        while (!visited.count(v)) {
            visited.insert(v);
            walk.push_back(v);
            auto it = successor.find(v);
            if (it == successor.end()) {
                failed = true;
                break;
            }
            v = it->second;
        }
        // A walk that ran off the chain, or met a visited vertex other than its start, is not a
        // closed loop. Its vertices stay visited and are not tried again.
        if (failed || v != s || walk.size() < 3)
            continue;
        BoundaryLoop loop;
        loop.vertices = std::move(walk);
        for (int32_t i : loop.vertices)
            loop.centre += mesh.m_Points[i].pos;
        loop.centre /= float(loop.vertices.size());
        loops.push_back(std::move(loop));
    }
    return loops.size() > before;
}

// Pairs greedily in list order by squared distance between centres; with three loops, the one left
// over stays open. Partners point into the local vector, so it must not grow once pairing has
// begun.
void StitchAllHoles(QuadMesh& mesh)
{
    std::vector<BoundaryLoop> loops;
    if (!FindBoundaryLoops(mesh, loops))
        return;
    for (size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].partner)
            continue;
        float best = 1e14f;
        BoundaryLoop* partner = nullptr;
        for (size_t j = 0; j < loops.size(); ++j) {
            if (j == i || loops[j].partner)
                continue;
            CVec3 d = loops[j].centre - loops[i].centre;
            float sq = Dot(d, d);
            if (sq < best) {
                best = sq;
                partner = &loops[j];
            }
        }
        if (!partner)
            continue;
        loops[i].partner = partner;
        partner->partner = &loops[i];
        BridgeLoops(mesh, loops[i], *partner);
    }
}

void BevelledStitch(QuadMesh& mesh)
{
    // The mask is enabled first because BevelChain writes it for the points it places.
    mesh.EnableMask();
    mesh.ClearVertexColours();
    StitchAllHoles(mesh);
    mesh.ResetUVPoints();
}

void BridgeLoops(QuadMesh& mesh, const BoundaryLoop& a, const BoundaryLoop& b)
{
    // The stitcher takes its cursors modulo the loop sizes, so an empty loop would divide by zero.
    if (a.vertices.empty() || b.vertices.empty())
        return;
    LoopStitcher stitcher(mesh, a, b);
    stitcher.Bridge();
}

LoopStitcher::LoopStitcher(QuadMesh& mesh, const BoundaryLoop& a, const BoundaryLoop& b)
    : m_Mesh(mesh), m_A(a), m_B(b)
{
    m_SizeA = int32_t(a.vertices.size());
    m_SizeB = int32_t(b.vertices.size());
    float best = 1e14f;
    for (int32_t i = 0; i < m_SizeA; ++i)
        for (int32_t j = 0; j < m_SizeB; ++j) {
            CVec3 d = mesh.m_Points[a.vertices[i]].pos - mesh.m_Points[b.vertices[j]].pos;
            float sq = Dot(d, d);
            if (sq < best) {
                best = sq;
                m_StartA = i;
                m_StartB = j;
            }
        }
    m_CursorA = m_StartA;
    m_CursorB = m_StartB;
    SetBevelDirections(a);
    SetBevelDirections(b);
}

int32_t LoopStitcher::At(const BoundaryLoop& loop, int32_t size, int32_t i) const
{
    // The remainder keeps the sign of i: with size 5, index -1 gives -1 and is lifted to 4. The B
    // cursor counts down, so negative indices are normal.
    int32_t k = i % size;
    if (k < 0)
        k += size;
    return loop.vertices[size_t(k)];
}

// The direction is perpendicular to the chord between a vertex's neighbours and to their summed
// normals, so it points across the rim along the surface. Its sign depends on the order of the
// loop.
void LoopStitcher::SetBevelDirections(const BoundaryLoop& loop)
{
    int32_t size = int32_t(loop.vertices.size());
    for (int32_t i = 0; i < size; ++i) {
        const QPoint& p = m_Mesh.m_Points[At(loop, size, i - 1)];
        const QPoint& v = m_Mesh.m_Points[At(loop, size, i)];
        const QPoint& n = m_Mesh.m_Points[At(loop, size, i + 1)];
        m_BevelDirections[At(loop, size, i)] = RailNormalise(Cross(n.pos - p.pos, p.normal + v.normal + n.normal));
    }
}

// Yields the link (a, b) and the next link (a1, b1); the side that stands still repeats its
// vertex. A runs forwards and B backwards, and the walk ends once both are back at their start,
// after one step per vertex of both loops.
bool LoopStitcher::NextStitchStep(int32_t step[4])
{
    bool atStartA = ((m_CursorA - m_StartA) % m_SizeA) == 0;
    bool atStartB = ((m_CursorB - m_StartB) % m_SizeB) == 0;
    if (m_StepsA > 0 && m_StepsB > 0 && atStartA && atStartB)
        return false;
    int32_t a = At(m_A, m_SizeA, m_CursorA), a1 = At(m_A, m_SizeA, m_CursorA + 1);
    int32_t b = At(m_B, m_SizeB, m_CursorB), b1 = At(m_B, m_SizeB, m_CursorB - 1);
    bool alongA;
    // A rim that has gone full circle waits while the other finishes.
    if (m_StepsA > 0 && atStartA)
        alongA = false;
    else if (m_StepsB > 0 && atStartB)
        alongA = true;
    else {
        const CVec3& pa = m_Mesh.m_Points[a].pos;
        const CVec3& pa1 = m_Mesh.m_Points[a1].pos;
        const CVec3& pb = m_Mesh.m_Points[b].pos;
        const CVec3& pb1 = m_Mesh.m_Points[b1].pos;
        // Advances the side whose new diagonal is shorter; a tie goes to B.
        alongA = (pa1 - pb).Length() < (pb1 - pa).Length();
        if (alongA == m_LastChoseA) {
            // After a change of side, four steps in a row may go the same way; the fifth is turned
            // to the other rim, so neither gets far ahead.
            if (++m_Run > 3) {
                alongA = !alongA;
                m_Run = 0;
            }
        } else {
            m_LastChoseA = alongA;
            m_Run = 0;
        }
    }
    if (alongA) {
        step[0] = a, step[1] = a1, step[2] = b, step[3] = b;
        ++m_CursorA;
        ++m_StepsA;
    } else {
        step[0] = a, step[1] = a, step[2] = b, step[3] = b1;
        --m_CursorB;
        ++m_StepsB;
    }
    return true;
}

// Holds one step back so that two successive steps on different rims merge into one strip: (a0,
// a1, b0, b0) then (a1, a1, b0, b1) gives (a0, a1, b0, b1). Two steps on the same rim cannot
// merge, so the held one is emitted alone.
void LoopStitcher::Bridge()
{
    int32_t step[4];
    while (NextStitchStep(step)) {
        if (m_Pending[0] == -1) {
            std::copy(step, step + 4, m_Pending);
            continue;
        }
        bool pendingAlongB = m_Pending[0] == m_Pending[1];
        bool pendingAlongA = m_Pending[2] == m_Pending[3];
        bool thisAlongA = step[2] == step[3];
        bool thisAlongB = step[0] == step[1];
        if ((pendingAlongB && thisAlongA) || (pendingAlongA && thisAlongB)) {
            EmitStitchFaces(m_Pending[0], step[1], m_Pending[2], step[3]);
            m_Pending[0] = -1;
        } else {
            EmitStitchFaces(m_Pending[0], m_Pending[1], m_Pending[2], m_Pending[3]);
            std::copy(step, step + 4, m_Pending);
        }
    }
    if (m_Pending[0] != -1) {
        EmitStitchFaces(m_Pending[0], m_Pending[1], m_Pending[2], m_Pending[3]);
        m_Pending[0] = -1;
    }
}

void LoopStitcher::EmitStitchFaces(int32_t a, int32_t a1, int32_t b, int32_t b1)
{
    // References into the chain map stay valid as it grows.
    const std::vector<int32_t>& q = BevelChain(a, b);
    const std::vector<int32_t>& p = BevelChain(a1, b1);
    for (size_t k = 1; k < q.size() && k < p.size(); ++k) {
        QFace f{};
        if (p[k - 1] != q[k - 1])
            f.SetQuad(p[k - 1], q[k - 1], q[k], p[k], 0, 0, 0, 0);
        else if (p[k] == q[k])
            continue;
        else
            f.SetTriangle(q[k], p[k], q[k - 1], 0, 0, 0);
        m_Mesh.m_Faces.Add(f);
    }
}

// Caching by the pair (f, s) lets strips on both sides of a link use the same vertices, which
// keeps the surface joined.
const std::vector<int32_t>& LoopStitcher::BevelChain(int32_t f, int32_t s)
{
    auto key = std::make_pair(f, s);
    auto found = m_Chains.find(key);
    if (found != m_Chains.end())
        return found->second;
    CVec3 p1 = m_Mesh.m_Points[f].pos, p2 = m_Mesh.m_Points[s].pos;
    CVec3 v1 = m_BevelDirections[f], v2 = m_BevelDirections[s];
    // Half the gap, capped at 0.05, so rims 1 apart get their first point 0.0125 from the rim.
    float g = std::min(0.5f * (p1 - p2).Length(), 0.05f);
    std::vector<int32_t> chain;
    chain.push_back(f);
    for (int l = 1; l <= 3; ++l) {
        CVec3 a = p1 + v1 * (0.25f * float(l) * g);
        CVec3 b = p2 + v2 * ((1 - 0.25f * float(l)) * g);
        // The weight w runs 0, 0.5, 1 for l = 1, 2, 3: the outer points follow one rim's direction
        // each, the middle one averages both.
        float t = std::clamp(float(l - 1) * 0.5f, 0.0f, 1.0f);
        float w = 0.5f - 0.5f * std::cos(3.1415927f * t);
        CVec3 pos = a * (1 - w) + b * w;
        int32_t v;
        if (l == 2) {
            v = m_Mesh.AddPoint(pos);
        } else {
            // Links that meet at a rim vertex share the point next to it, placed by whichever
            // chain came first.
            int32_t rim = l == 1 ? f : s;
            auto it = m_RimNeighbours.find(rim);
            if (it != m_RimNeighbours.end())
                v = it->second;
            else {
                v = m_Mesh.AddPoint(pos);
                m_RimNeighbours[rim] = v;
            }
        }
        m_Mesh.m_Points[v].mask = 1;
        chain.push_back(v);
    }
    chain.push_back(s);
    return m_Chains.emplace(key, std::move(chain)).first->second;
}
