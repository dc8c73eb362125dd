/*
 * Stores and edits a mesh of quads and triangles whose faces index points and, separately, UV
 * points. A triangle is a face whose corners 2 and 3 are the same vertex. Deletion works by
 * marking: flag value 1 on a point or 2 on a UV point condemns the record, and Compact removes it
 * and renumbers what is left. DeleteMasked, PruneFaces and RemoveUnreferenced each prepare those
 * marks in their own way before calling Compact. After a run of AddPoint and AddQuad calls,
 * FinishEdit has to rebuild the UV points.
 */
#include "mesh/QuadMesh.h"
#include "mesh/MeshVec.h"
#include <algorithm>
#include <map>
#include <vector>

QuadMesh& QuadMesh::operator=(const QuadMesh& src)
{
    if (this == &src)
        return *this;
    PureMesh::operator=(src);
    m_Points = src.m_Points;
    m_Faces = src.m_Faces;
    m_TriangleCount = src.m_TriangleCount;
    return *this;
}

void QuadMesh::Clear()
{
    PureMesh::Clear();
    // The index lists faces that no longer exist.
    DeleteSpatialIndex();
    m_Points.SetSize(0);
    m_Faces.SetSize(0);
}

int QuadMesh::FaceVertices(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d)
{
    const QFace& q = m_Faces[f];
    a = q.v[0], b = q.v[1], c = q.v[2], d = q.v[3];
    return q.v[2] == q.v[3] ? 1 : 2;
}

int QuadMesh::FaceUVPoints(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d)
{
    const QFace& q = m_Faces[f];
    a = q.uv[0], b = q.uv[1], c = q.uv[2], d = q.uv[3];
    // The test uses v rather than uv, so the triangle count agrees with FaceVertices even where
    // two UV corners of a quad coincide.
    return q.v[2] == q.v[3] ? 1 : 2;
}


// Writes one vertex per UV point, not per point, so out needs room for m_UVPoints.count entries
// and a point used by several UV points is repeated. Vertices beyond the end of the colour store
// get the plain tint.
void QuadMesh::FillVertices(CEditItem* item, MeshRenderVertex* out, DWORD tint)
{
    bool colours = m_Colours.count > 0;
    for (int32_t k = 0; k < m_UVPoints.count; ++k) {
        const QUVPoint& uv = m_UVPoints[k];
        const QPoint& p = m_Points[uv.vertex];
        MeshRenderVertex& r = out[k];
        r.pos = p.pos;
        r.normal = p.normal;
        r.u = uv.u;
        r.v = uv.v;
        r.mask = p.mask;
        r.colour = (colours && uv.vertex < m_Colours.count) ? ModulateColour(m_Colours[uv.vertex], tint) : tint;
    }
    // Derived positions and normals replace the plain ones only if there is exactly one derived
    // vertex per point; with any other count the values written above stand.
    if (HasDisplacementMap(item) && m_Derived.count == VertexCount()) {
        for (int32_t k = 0; k < m_UVPoints.count; ++k) {
            const DerivedVertex& dv = m_Derived[m_UVPoints[k].vertex];
            out[k].pos = dv.pos;
            out[k].normal = dv.normal;
        }
    }
}

void QuadMesh::DeleteMasked()
{
    if (!m_MaskActive)
        return;
    for (int32_t i = 0; i < m_Points.GetSize(); ++i) {
        QPoint& p = m_Points[i];
        // This overwrites the whole flags field, so marks left by earlier calls do not widen the
        // deletion. A mask of exactly 0.5 counts as masked here.
        p.flags = p.mask >= 0.5f ? 1 : 0;
    }
    Compact();
}

int32_t QuadMesh::AddPoint(const CVec3& pos)
{
    QPoint p;
    p.pos = pos;
    p.normal = CVec3(0, 0, -1);
    p.mask = 0;
    p.normalAcc = CVec3(0, 0, 0);
    p.flags = 0;
    return m_Points.Add(p);
}

// Stores the corners rotated so that the smallest index comes first; the cyclic order, and with it
// the winding, is kept. For example (7, 3, 9, 5) becomes (3, 9, 5, 7). The UV indices are
// placeholders until ResetUVPoints runs.
int32_t QuadMesh::AddQuad(int32_t a, int32_t b, int32_t c, int32_t d)
{
    int32_t in[4] = {a, b, c, d};
    int first = 0;
    for (int k = 1; k < 4; ++k)
        if (in[k] < in[first])
            first = k;
    QFace f{};
    f.flags = 1;
    f.leaf = nullptr;
    f.queryDist = 0;
    for (int k = 0; k < 4; ++k) {
        f.v[k] = in[(first + k) & 3];
        f.uv[k] = 0;
    }
    return m_Faces.Add(f);
}

void QuadMesh::Append(const QuadMesh& other)
{
    // Both bases are taken before anything is added, because they are the offsets that turn the
    // other mesh's indices into ours. The other mesh must not be this one: the loops reread its
    // sizes while these arrays grow.
    int32_t pointBase = m_Points.GetSize();
    int32_t uvBase = m_UVPoints.count;
    for (int32_t i = 0; i < other.m_Points.GetSize(); ++i)
        m_Points.Add(other.m_Points[i]);
    for (int32_t i = 0; i < other.m_UVPoints.count; ++i) {
        QUVPoint uv = other.m_UVPoints[i];
        uv.vertex += pointBase;
        m_UVPoints.Append(uv);
    }
    for (int32_t i = 0; i < other.m_Faces.GetSize(); ++i) {
        QFace f = other.m_Faces[i];
        for (int k = 0; k < 4; ++k) {
            f.v[k] += pointBase;
            f.uv[k] += uvBase;
        }
        f.leaf = nullptr; // the other mesh's index is not ours
        m_Faces.Add(f);
    }
}

// Replaces any existing UV mapping with one UV point per point, taken from its x and y. UV point i
// then belongs to vertex i, which is why the faces can simply copy their vertex indices.
void QuadMesh::ResetUVPoints()
{
    int32_t n = m_Points.GetSize();
    m_UVPoints.SetSize(n);
    for (int32_t i = 0; i < n; ++i) {
        QUVPoint& uv = m_UVPoints[i];
        uv.u = m_Points[i].pos.x;
        uv.v = m_Points[i].pos.y;
        uv.vertex = i;
        uv.flags = 0;
    }
    for (int32_t f = 0; f < m_Faces.GetSize(); ++f) {
        QFace& q = m_Faces[f];
        for (int k = 0; k < 4; ++k)
            q.uv[k] = q.v[k];
    }
}

void QuadMesh::FinishEdit()
{
    ResetUVPoints();
    UpdateTriangleCount();
}

void QuadMesh::ClearVertexColours() { m_Colours.Free(); }

void QuadMesh::ClearPointFlags()
{
    for (int32_t i = 0; i < m_Points.GetSize(); ++i)
        m_Points[i].flags &= ~1;
}

// Removes marked points and UV points, and each face that loses a corner. The two index maps are
// completed before any record moves, since the flags they are built from move with the records.
// Flags of (0, 1, 0) give the map (0, -1, 1). The spatial index goes first because faces are
// renumbered.
void QuadMesh::Compact()
{
    DeleteSpatialIndex();
    int32_t np = m_Points.GetSize();
    QPoint* pts = m_Points.GetData();
    std::vector<int32_t> pointMap(static_cast<size_t>(np));
    int32_t kept = 0;
    for (int32_t i = 0; i < np; ++i)
        pointMap[i] = (pts[i].flags & 1) ? -1 : kept++;
    // An index outside the old range maps to -1 as well, so a UV point or face that holds one is
    // dropped like a reference to a deleted point.
    auto mapPoint = [&](int32_t v) { return (v >= 0 && v < np) ? pointMap[v] : -1; };

    int32_t nuv = m_UVPoints.count;
    std::vector<int32_t> uvMap(static_cast<size_t>(nuv));
    int32_t keptUV = 0;
    for (int32_t i = 0; i < nuv; ++i) {
        const QUVPoint& uv = m_UVPoints[i];
        uvMap[i] = (mapPoint(uv.vertex) < 0 || (uv.flags & 2)) ? -1 : keptUV++;
    }

    // New indices never exceed old ones, so records move down in place.
    for (int32_t i = 0; i < np; ++i)
        if (pointMap[i] >= 0)
            pts[pointMap[i]] = pts[i];
    m_Points.SetSize(kept);

    if (m_Colours.count > 0) {
        int32_t nc = m_Colours.count;
        DWORD* colours = &m_Colours[0];
        for (int32_t i = 0; i < np && i < nc; ++i)
            if (pointMap[i] >= 0)
                colours[pointMap[i]] = colours[i];
        m_Colours.SetSize(kept);
    }

    for (int32_t i = 0; i < nuv; ++i)
        if (uvMap[i] >= 0) {
            QUVPoint uv = m_UVPoints[i];
            // The lookup needs the old vertex index, so each record must be remapped exactly once,
            // as it moves.
            uv.vertex = mapPoint(uv.vertex);
            m_UVPoints[uvMap[i]] = uv;
        }
    m_UVPoints.SetSize(keptUV);

    int32_t nf = m_Faces.GetSize(), keptF = 0;
    QFace* faces = m_Faces.GetData();
    for (int32_t f = 0; f < nf; ++f) {
        QFace q = faces[f];
        bool keep = true;
        // All four slots are mapped, not just CornerCount, so a triangle's repeated corner stays
        // equal to corner 2.
        for (int k = 0; k < 4 && keep; ++k) {
            int32_t v = mapPoint(q.v[k]);
            if (v < 0) {
                keep = false;
                break;
            }
            q.v[k] = v;
            // Losing a UV point does not delete the face; that corner is left with UV index -1.
            q.uv[k] = (q.uv[k] >= 0 && q.uv[k] < nuv) ? uvMap[q.uv[k]] : -1;
        }
        if (keep)
            faces[keptF++] = q;
    }
    m_Faces.SetSize(keptF);
}

void QuadMesh::RemoveUnreferenced()
{
    // Everything is marked first and only what a face corner uses is cleared, so marks set by the
    // caller are lost.
    int32_t np = m_Points.GetSize();
    for (int32_t i = 0; i < np; ++i)
        m_Points[i].flags |= 1;
    for (int32_t i = 0; i < m_UVPoints.count; ++i)
        m_UVPoints[i].flags |= 2;
    for (int32_t f = 0; f < m_Faces.GetSize(); ++f) {
        const QFace& q = m_Faces[f];
        int n = q.CornerCount();
        for (int k = 0; k < n; ++k) {
            if (q.v[k] >= 0 && q.v[k] < np)
                m_Points[q.v[k]].flags &= ~1;
            if (q.uv[k] >= 0 && q.uv[k] < m_UVPoints.count)
                m_UVPoints[q.uv[k]].flags &= ~2;
        }
    }
    Compact();
}

// Keeps faces that have at least one unmarked corner, along with all their corners. The keep list
// is finished before any mark is cleared; otherwise a rescued corner would make later neighbours
// look unmarked, and the region would spread with face order. A face goes only if some corner is
// used by no kept face.
void QuadMesh::PruneFaces()
{
    int32_t np = m_Points.GetSize();
    auto flagged = [&](int32_t v) { return v < 0 || v >= np || (m_Points[v].flags & 1); };
    std::vector<int32_t> keep;
    for (int32_t f = 0; f < m_Faces.GetSize(); ++f) {
        const QFace& q = m_Faces[f];
        int n = q.CornerCount();
        for (int k = 0; k < n; ++k)
            if (!flagged(q.v[k])) {
                keep.push_back(f);
                break;
            }
    }
    for (int32_t f : keep) {
        const QFace& q = m_Faces[f];
        int n = q.CornerCount();
        for (int k = 0; k < n; ++k)
            if (q.v[k] >= 0 && q.v[k] < np)
                m_Points[q.v[k]].flags &= ~1;
    }
    // This has to come before RemoveUnreferenced, which resets every point's mark and would forget
    // which points were to go.
    Compact();
    RemoveUnreferenced();
}

void QuadMesh::FlipFaces()
{
    for (int32_t f = 0; f < m_Faces.GetSize(); ++f) {
        QFace& q = m_Faces[f];
        // A triangle swaps corners 0 and 1, because swapping 0 and 2 would break the equality of
        // slots 2 and 3 that makes it a triangle.
        if (q.IsTriangle()) {
            std::swap(q.v[0], q.v[1]);
            std::swap(q.uv[0], q.uv[1]);
        } else {
            std::swap(q.v[0], q.v[2]);
            std::swap(q.uv[0], q.uv[2]);
        }
    }
}

// Marks the end points of edges that belong to a single face. Edges are keyed by sorted vertex
// pair, so both directions meet in one entry, and the stored number counts repeats: 0 means seen
// once. The result lands in the same flag that Compact treats as deletion.
void QuadMesh::MarkBoundaryEdges()
{
    std::map<std::pair<int32_t, int32_t>, int32_t> edges;
    for (int32_t f = 0; f < m_Faces.GetSize(); ++f) {
        const QFace& q = m_Faces[f];
        int n = q.CornerCount();
        for (int k = 0; k < n; ++k) {
            int32_t a = q.v[k], b = q.v[(k + 1) % n];
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = edges.find(key);
            if (it == edges.end())
                edges.emplace(key, 0);
            else
                ++it->second;
        }
    }
    ClearPointFlags();
    int32_t np = m_Points.GetSize();
    for (const auto& [key, count] : edges)
        if (count == 0) {
            if (key.first >= 0 && key.first < np)
                m_Points[key.first].flags |= 1;
            if (key.second >= 0 && key.second < np)
                m_Points[key.second].flags |= 1;
        }
}

void QuadMesh::Triangulate()
{
    // Moving the faces out leaves m_Faces empty to refill while src still points at the originals.
    MeshArray<QFace> old;
    old.Swap(m_Faces);
    const QFace* src = old.GetData();
    int32_t n = old.GetSize(), out = 0;
    for (int32_t f = 0; f < n; ++f)
        out += src[f].IsTriangle() ? 1 : 2;
    // Appended one by one: sizing first would clear every record only to
    // overwrite it.
    m_Faces.Reserve(out);
    for (int32_t f = 0; f < n; ++f) {
        const QFace& q = src[f];
        if (q.IsTriangle()) {
            m_Faces.Add(q);
            continue;
        }
        // Corners (0, 1, 2, 3) split into (0, 1, 2) and (2, 3, 0): both halves share the diagonal
        // between 0 and 2 and keep the quad's winding.
        QFace t = q;
        t.SetTriangle(q.v[0], q.v[1], q.v[2], q.uv[0], q.uv[1], q.uv[2]);
        m_Faces.Add(t);
        t.SetTriangle(q.v[2], q.v[3], q.v[0], q.uv[2], q.uv[3], q.uv[0]);
        m_Faces.Add(t);
    }
}
