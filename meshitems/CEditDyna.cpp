/*
 * An editable triangle mesh kept as linked half-edges. Data comes in by two roads:
 * DynaChunker::Load takes over stored links and checks them, while SetMeshData and FlipFaces hand
 * corner lists to BuildFromTriangles, which makes the links itself. Rebuild then derives normals
 * and the other computed data and marks the buffers stale, and FillRenderMesh writes them with one
 * render vertex per UV point. When m_ExportFilter is set, it answers the counts and fills the
 * buffers in place of the mesh.
 */
#include "meshitems/CEditDyna.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/AppServices.h"
#include "app/ItemFactory.h"
#include "app/SceneServices.h"
#include "curves/ChunkBody.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/TriInds.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/win32/MessageBox.h"
#include "render/COverlayBatch.h"
#include "render/CViewRedrawMask.h"
#include "tools/CToolSelect.h"

CEditDyna::CEditDyna() { properties.SetUniqueName("Mesh"); }

CEditDyna::~CEditDyna() = default;

// ---- persistence ----

void CEditDyna::SaveChildren(CFile* file) {
  CEditPure::SaveChildren(file);
  DynaChunker chunker(this);
  chunker.WriteChunk(file);
}

CChunker* CEditDyna::CreateChild(DWORD id, DWORD version) {
  if (CChunker* child = CEditPure::CreateChild(id, version)) return child;
  if (id != DynaChunker::kChunkId) return nullptr;
  // One chunker serves every item and is bound anew on each call, so the pointer must be used
  // before another item asks for its child.
  static DynaChunker shared;
  shared.Bind(this);
  return &shared;
}

void DynaChunker::Save(CFile* file) {
  if (!m_Item) return;
  DynaMesh& m = *m_Item->GetDynaMesh();
  // The order and widths here are what Load reads back: flags, then three counted lists of 20, 16
  // and 16 bytes a record. Normals are not stored, since Rebuild computes them after loading.
  CArchive ar(file, CArchive::store, 4096);
  ar << static_cast<DWORD>(m_Item->flags);
  ar << static_cast<DWORD>(m.VertexCount());
  for (int32_t i = 0; i < m.VertexCount(); ++i) {
    const DynaVertex& v = m.V(i);
    ar << v.pos.x << v.pos.y << v.pos.z << v.mask << static_cast<int>(v.he);
  }
  ar << static_cast<DWORD>(m.FaceCount());
  for (int32_t i = 0; i < m.FaceCount(); ++i) {
    const DynaTriangle& t = m.T(i);
    ar << static_cast<int>(t.first) << static_cast<int>(t.uv[0]) << static_cast<int>(t.uv[1])
       << static_cast<int>(t.uv[2]);
  }
  ar << static_cast<DWORD>(m.HalfEdgeCount());
  for (int32_t i = 0; i < m.HalfEdgeCount(); ++i) {
    const DynaHalfEdge& h = m.H(i);
    ar << static_cast<int>(h.origin) << static_cast<int>(h.tri) << static_cast<int>(h.next)
       << static_cast<int>(h.twin);
  }
  // Closing flushes the archive's buffer, so the bytes are in the file before anything else is
  // written to it.
  ar.Close();
}

namespace {

// A vertex as stored, 20 bytes in the file. Load gathers these first so that the mesh is untouched
// until the body has been read whole.
struct RawVertex {
  float x, y, z, mask;
  int32_t he;
};

// Counts come from the file: each must fit what is left of the body before
// anything is allocated for it.
DWORD ReadCount(CArchive& ar, ULONGLONG& left, ULONGLONG recordSize) {
  DWORD n = 0;
  if (left < 4) AfxThrowArchiveException(CArchiveException::endOfFile);
  ar >> n;
  left -= 4;
  // The product is taken in 64 bits, so a huge count cannot wrap round to a small size. With 100
  // bytes left, five 20-byte records are refused, because the count itself has already used 4.
  if (static_cast<ULONGLONG>(n) * recordSize > left) AfxThrowArchiveException(CArchiveException::badSchema);
  // The records are charged at once, so the next count is measured against what follows them.
  left -= static_cast<ULONGLONG>(n) * recordSize;
  return n;
}

bool In(int32_t i, int32_t n) { return i >= 0 && i < n; }

// The links that walks and the buffer fill follow: each index lies in the
// array it names, twins pair up, every triangle is a cycle of its own three
// half-edges, a vertex's half-edge leaves that vertex, boundary half-edges
// lead on to boundary half-edges, and UV points name vertices.
bool DynaLinksValid(DynaMesh& m) {
  // The order of the passes matters: each index is tested before it is followed, and the half-edge
  // pass proves every next and twin in range before the triangle pass walks along them.
  const int32_t nv = m.VertexCount(), nt = m.FaceCount(), nh = m.HalfEdgeCount(), nuv = m.m_UVPoints.count;
  for (int32_t v = 0; v < nv; ++v)
    if (!In(m.V(v).he, nh) || m.H(m.V(v).he).origin != v) return false;
  for (int32_t h = 0; h < nh; ++h) {
    const DynaHalfEdge& e = m.H(h);
    if (!In(e.origin, nv) || !(e.tri == -1 || In(e.tri, nt)) || !In(e.next, nh) || !In(e.twin, nh) || e.twin == h ||
        m.H(e.twin).twin != h)
      return false;
    if (e.tri == -1 && m.H(e.next).tri != -1) return false;
  }
  for (int32_t t = 0; t < nt; ++t) {
    const DynaTriangle& tri = m.T(t);
    if (!In(tri.first, nh)) return false;
    const int32_t h0 = tri.first, h1 = m.H(h0).next, h2 = m.H(h1).next;
    // Three steps must lead back to the start through three different half-edges; a shorter cycle
    // would give a triangle with a repeated corner.
    if (m.H(h2).next != h0 || h0 == h1 || h1 == h2 || h0 == h2) return false;
    if (m.H(h0).tri != t || m.H(h1).tri != t || m.H(h2).tri != t) return false;
    for (int k = 0; k < 3; ++k)
      if (!In(tri.uv[k], nuv)) return false;
  }
  // A half-edge that names a triangle is one of that triangle's three.
  for (int32_t h = 0; h < nh; ++h) {
    const int32_t t = m.H(h).tri;
    if (t < 0) continue;
    const int32_t h0 = m.T(t).first, h1 = m.H(h0).next;
    if (h != h0 && h != h1 && h != m.H(h1).next) return false;
  }
  for (int32_t u = 0; u < nuv; ++u)
    if (!In(m.m_UVPoints[u].vertex, nv)) return false;
  return true;
}

// Gives every coordinate that is not a number the mean of that coordinate
// over the vertex's neighbours where it is one (0 when none is); answers how
// many vertices changed. The links must have been checked.
int32_t ReplaceNonFiniteCoordinates(DynaMesh& m) {
  const int32_t nv = m.VertexCount();
  std::vector<int32_t> bad;
  for (int32_t v = 0; v < nv; ++v) {
    const CVec3& p = m.V(v).pos;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) bad.push_back(v);
  }
  if (bad.empty()) return 0;
  // Maps a vertex to its place in bad, or -1, so one pass over the half-edges can gather the sums
  // for all bad vertices.
  std::vector<int32_t> slot(size_t(nv), -1);
  for (size_t i = 0; i < bad.size(); ++i) slot[size_t(bad[i])] = int32_t(i);
  // The sums are complete before any position is written, so a repaired vertex never feeds into
  // its neighbour's mean and the result does not depend on vertex order.
  std::vector<double> sum(bad.size() * 3, 0.0);
  std::vector<int32_t> n(bad.size() * 3, 0);
  for (int32_t h = 0; h < m.HalfEdgeCount(); ++h) {
    const int32_t s = slot[size_t(m.H(h).origin)];
    if (s < 0) continue;
    // The twin starts at the far end of the edge, which is the neighbour. Its coordinates count
    // one by one: neighbour x values of 1, NaN and 4 give 2.5, while the same neighbours' y and z
    // are averaged separately.
    const CVec3& q = m.V(m.H(m.H(h).twin).origin).pos;
    const float c[3] = {q.x, q.y, q.z};
    for (int k = 0; k < 3; ++k)
      if (std::isfinite(c[k])) sum[size_t(s) * 3 + k] += c[k], ++n[size_t(s) * 3 + k];
  }
  for (size_t i = 0; i < bad.size(); ++i) {
    CVec3& p = m.V(bad[i]).pos;
    float* c[3] = {&p.x, &p.y, &p.z};
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(*c[k])) {
        const int32_t cnt = n[i * 3 + k];
        *c[k] = cnt ? float(sum[i * 3 + k] / cnt) : 0.0f;
      }
  }
  return int32_t(bad.size());
}

}  // namespace

void DynaChunker::Load(CFile* file) {
  if (!m_Item) return;
  DynaMesh& m = *m_Item->GetDynaMesh();
  std::vector<RawVertex> verts;
  std::vector<int32_t> tris, hes;
  DWORD itemFlags = 0;
  {
    // Tracks the bytes of this chunk's body still unread. The flags take the first 4, and
    // ReadCount charges the rest.
    ULONGLONG left = ChunkBodyBytesAvailable(file);
    if (left < 4) AfxThrowArchiveException(CArchiveException::endOfFile);
    left -= 4;
    CArchive ar(file, CArchive::load, 4096);
    ar >> itemFlags;
    // x, y, z, mask and the half-edge index, 4 bytes each.
    const DWORD nv = ReadCount(ar, left, 20);
    verts.resize(nv);
    for (RawVertex& v : verts) {
      int he = 0;
      ar >> v.x >> v.y >> v.z >> v.mask >> he;
      v.he = he;
    }
    // Triangles and half-edges are four i32 each.
    auto readRecords = [&](std::vector<int32_t>& out) {
      out.resize(size_t(ReadCount(ar, left, 16)) * 4);
      for (int32_t& x : out) {
        int value = 0;
        ar >> value;
        x = value;
      }
    };
    readRecords(tris);
    readRecords(hes);
    ar.Close();
  }
  const int32_t nv = int32_t(verts.size()), nt = int32_t(tris.size() / 4), nh = int32_t(hes.size() / 4);
  // Up to here a short or inconsistent body throws with the item's old mesh and flags intact; from
  // here on the old mesh is gone.
  m.FreeArrays();
  m.SetCounts(nv, nt, nh);
  for (int32_t i = 0; i < nv; ++i) {
    DynaVertex& v = m.V(i);
    // Clears the fields the file does not hold, which would otherwise be whatever the fresh array
    // contained.
    std::memset(static_cast<void*>(&v), 0, sizeof(DynaVertex));
    v.pos = CVec3(verts[size_t(i)].x, verts[size_t(i)].y, verts[size_t(i)].z);
    v.mask = verts[size_t(i)].mask;
    v.he = verts[size_t(i)].he;
    v.flags = 1;
  }
  for (int32_t i = 0; i < nt; ++i) {
    DynaTriangle& t = m.T(i);
    const int32_t* r = &tris[size_t(i) * 4];
    t.flags = 1;
    t.queryDist = 0;
    t.leaf = nullptr;
    t.first = r[0];
    for (int k = 0; k < 3; ++k) t.uv[k] = r[1 + k];
  }
  for (int32_t i = 0; i < nh; ++i) {
    const int32_t* r = &hes[size_t(i) * 4];
    // The four stored values are origin, triangle, next and twin, in the order Save writes them.
    m.H(i) = DynaHalfEdge{r[0], r[1], r[2], r[3], -1, 0, -1};
  }
  m.DeleteSpatialIndex();
  // Every link is checked before the mesh is walked: a damaged file is refused.
  if (!DynaLinksValid(m)) {
    // Emptied before the throw, so no later code can walk the bad links.
    m.FreeArrays();
    AfxThrowArchiveException(CArchiveException::badSchema);
  }
  m_Item->flags = itemFlags;
  // Safe to call only after the link check, since it follows twins and origins without testing
  // them.
  const int32_t replaced = ReplaceNonFiniteCoordinates(m);
  if (replaced > 0)
    AfxMessageBox(("The mesh \"" + m_Item->properties.name + "\" held " + std::to_string(replaced) +
                   (replaced == 1 ? " point" : " points") +
                   " with a coordinate that was not a number; each such coordinate now takes its neighbours' mean.")
                      .c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
}

void CEditDyna::PostLoad() {
  // A chunk read after the mesh (UV points, colours) may not fit it, and the
  // buffer fill reads through those indices: check them all again.
  if (!DynaLinksValid(m_Mesh)) {
    m_Mesh.FreeArrays();
    AfxThrowArchiveException(CArchiveException::badIndex);
  }
  const int32_t nv = m_Mesh.VertexCount();
  // An empty colour list is left empty. A list of the wrong length is brought to one entry per
  // vertex, with white as the fill value.
  if (m_Mesh.m_Colours.count > 0 && m_Mesh.m_Colours.count != nv) {
    const DWORD white = 0xFFFFFFFFu;
    m_Mesh.m_Colours.Reserve(nv, true, false, &white);
    m_Mesh.m_Colours.count = nv;
  }
  Rebuild(this, true);
}

// ---- copies and conversions ----

CEditItem* CEditDyna::Clone() {
  auto* copy = new CEditDyna();
  copy->CopyFrom(*this);
  return copy;
}

void CEditDyna::CopyFrom(const CEditItem& other) {
  // The mesh is taken over only from another item of this type; from any other kind, or from
  // itself, just the base class part is copied.
  if (auto* dyna = dynamic_cast<const CEditDyna*>(&other); dyna && dyna != this) m_Mesh.Assign(dyna->m_Mesh);
  MarkBuffersStale();
  CEditItem::CopyFrom(other);
  needsRebuild = 1;
}

CEditItem* CEditDyna::ConvertToQuadMesh() {
  if (m_ExportFilter) return CEditItem::ConvertToQuadMesh();
  auto* quad = new CEditQuad();
  QuadMesh& q = *quad->GetQuadMesh();
  // Vertices, UV points and colours keep their numbering, so the indices of the triangles carry
  // over unchanged.
  q.m_Colours.CopyFrom(m_Mesh.m_Colours);
  q.m_UVPoints.CopyFrom(m_Mesh.m_UVPoints);
  q.m_Points.SetSize(m_Mesh.VertexCount());
  for (int32_t i = 0; i < m_Mesh.VertexCount(); ++i) {
    q.m_Points[i].pos = m_Mesh.V(i).pos;
    q.m_Points[i].mask = m_Mesh.V(i).mask;
  }
  q.m_Faces.SetSize(m_Mesh.FaceCount());
  for (int32_t t = 0; t < m_Mesh.FaceCount(); ++t) {
    int32_t a, b, c, d, ua, ub, uc, ud;
    m_Mesh.FaceVertices(t, a, b, c, d);
    m_Mesh.FaceUVPoints(t, ua, ub, uc, ud);
    QFace& f = q.m_Faces[t];
    // The face's own flags are put back after SetTriangle, so filling in the corners does not
    // alter them.
    const BYTE flags = f.flags;
    f.SetTriangle(a, b, c, ua, ub, uc);
    f.flags = flags;
  }
  q.m_MaskActive = m_Mesh.m_MaskActive;
  TransferTo(quad, false);
  return quad;
}

CEditItem* CEditDyna::ConvertToDynaMesh() {
  CEditItem* copy = Clone();
  TransferTo(copy, false);
  return copy;
}

void CEditDyna::SetMeshData(const uint32_t* indices, const MeshRenderVertex* vertices, int vertexCount,
                            int triangleCount, bool) {
  // Negative counts are treated as none, before they are used as array sizes.
  vertexCount = std::max(vertexCount, 0);
  triangleCount = std::max(triangleCount, 0);
  m_Mesh.FreeArrays();
  m_Mesh.DeleteSpatialIndex();
  // Render vertices at exactly the same position become one mesh vertex.
  std::map<std::tuple<float, float, float>, int32_t> weld;
  // From render vertex to welded vertex. Each render vertex also becomes a UV point of the same
  // number, so this table doubles as the UV point to vertex list for the build: two render
  // vertices on a texture seam give one mesh vertex and two UV points.
  std::vector<int32_t> map(static_cast<size_t>(vertexCount));
  int32_t nv = 0;
  for (int i = 0; i < vertexCount; ++i) {
    const CVec3& p = vertices[i].pos;
    auto [it, added] = weld.emplace(std::make_tuple(p.x, p.y, p.z), nv);
    if (added) ++nv;
    map[size_t(i)] = it->second;
  }
  const DWORD white = 0xFFFFFFFFu;
  m_Mesh.m_Colours.Reserve(nv, false, true, &white);
  m_Mesh.m_Colours.count = nv;
  m_Mesh.SetCounts(nv, 0, 0);
  m_Mesh.m_UVPoints.SetSize(vertexCount);
  for (int i = 0; i < vertexCount; ++i) {
    DynaVertex& v = m_Mesh.V(map[size_t(i)]);
    v.pos = vertices[i].pos;
    v.mask = vertices[i].mask;
    // Where several render vertices share a position, the last one decides the colour.
    m_Mesh.m_Colours[map[size_t(i)]] = vertices[i].colour;
    QUVPoint& uv = m_Mesh.m_UVPoints[i];
    uv.u = vertices[i].u;
    uv.v = vertices[i].v;
    uv.vertex = map[size_t(i)];
  }
  for (int32_t i = 0; i < nv; ++i) {
    DynaVertex& v = m_Mesh.V(i);
    v.flags = 1;
    v.mask = 0;
    v.normal = v.normalAcc = CVec3(0, 0, 0);
    v.weight = 0;
    // Vertices no accepted triangle uses are dropped by the compaction.
    v.he = -1;
  }
  // Indices outside the vertex list make the face degenerate, so it is dropped.
  std::vector<int32_t> faces(size_t(triangleCount) * 3);
  for (size_t k = 0; k < faces.size(); ++k)
    faces[k] = indices[k] < static_cast<uint32_t>(vertexCount) ? int32_t(indices[k]) : 0;
  // Replacing a single bad index with 0 could make a real but wrong triangle: with 4 vertices,
  // (9,1,2) would become (0,1,2). So the whole face is set to zeros, and BuildFromTriangles skips
  // it for its equal corners.
  for (int t = 0; t < triangleCount; ++t) {
    int32_t* f = &faces[size_t(t) * 3];
    if (indices[t * 3] >= uint32_t(vertexCount) || indices[t * 3 + 1] >= uint32_t(vertexCount) ||
        indices[t * 3 + 2] >= uint32_t(vertexCount))
      f[0] = f[1] = f[2] = 0;
  }
  if (vertexCount > 0) {
    TriIndsBuf source(faces.data(), map.data(), triangleCount);
    BuildFromTriangles(source);
  } else {
    // With no vertices there is nothing to index, and the mesh is left empty.
    m_Mesh.FreeArrays();
  }
  needsRebuild = 1;
  Rebuild(this, true);
}

void CEditDyna::FlipFaces() {
  DynaMesh& m = m_Mesh;
  const int32_t n = m.FaceCount();
  std::vector<int32_t> corners;
  corners.reserve(size_t(n) * 3);
  // Corners are gathered as UV points, because the vertex follows from the UV point but not the
  // other way round. Swapping the last two turns (0,1,2) into (0,2,1), which reverses the winding
  // and keeps the first corner.
  for (int32_t t = 0; t < n; ++t) {
    if (m.T(t).first < 0) continue;
    int32_t a, b, c, d;
    m.FaceUVPoints(t, a, b, c, d);
    corners.insert(corners.end(), {a, c, b});
  }
  std::vector<int32_t> uvVertex(size_t(std::max(m.m_UVPoints.count, 0)));
  for (size_t k = 0; k < uvVertex.size(); ++k) uvVertex[k] = m.m_UVPoints[int32_t(k)].vertex;
  // The half-edges are made anew from the reversed triangles over the same
  // vertices, UV points and colours.
  m.DeleteSpatialIndex();
  // Old half-edge numbers mean nothing after the build. Vertices that get no new one keep -1 and
  // are dropped by the compaction.
  for (int32_t v = 0; v < m.VertexCount(); ++v) m.V(v).he = -1;
  TriIndsBuf source(corners.data(), uvVertex.data(), int32_t(corners.size() / 3));
  BuildFromTriangles(source);
  MarkBuffersStale();
  // Unlike SetMeshData, this does not call Rebuild itself.
  needsRebuild = 1;
}

// ---- building from triangles ----

void CEditDyna::BuildFromTriangles(TriInds& source) {
  // Vertices and UV points must be in place already; triangles and half-edges are made here. A
  // triangle is accepted or skipped as a whole, and accepted ones are numbered without gaps, so
  // the final face count can be below the source's.
  DynaMesh& m = m_Mesh;
  struct Edge {
    DynaHalfEdge rec;
    int32_t index;
  };
  const int32_t n = std::max(source.GetCount(), 0);
  const int32_t nv = m.VertexCount(), nuv = m.m_UVPoints.count;
  m.ReserveTriangles(n);
  m.SetCounts(nv, n, 0);
  // Keyed by start and end vertex, so the two directions of an edge are separate entries.
  std::map<std::pair<int32_t, int32_t>, Edge> edges;
  int32_t accepted = 0, h = 0;
  auto finite = [&](int32_t v) {
    const CVec3& p = m.V(v).pos;
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  };
  for (int32_t i = 0; i < n; ++i) {
    int32_t V[3], U[3];
    source.GetTriangle(i, V[0], V[1], V[2], U[0], U[1], U[2]);
    bool skip = V[0] == V[1] || V[1] == V[2] || V[0] == V[2] || U[0] == U[1] || U[1] == U[2] || U[0] == U[2];
    for (int k = 0; k < 3 && !skip; ++k)
      skip = V[k] < 0 || V[k] >= nv || U[k] < 0 || U[k] >= nuv || !finite(V[k]);
    // A direction can belong to one triangle. After (0,1,2), the triangle (0,1,3) is skipped
    // because 0 to 1 is taken, while (1,0,3) fits on the other side. The test runs over the three
    // edges before anything is changed, so a skipped triangle leaves no half-edges behind.
    for (int k = 0; k < 3 && !skip; ++k) {
      auto it = edges.find({V[k], V[(k + 1) % 3]});
      skip = it != edges.end() && it->second.rec.tri != -1;
    }
    if (skip) continue;
    const int32_t t = accepted;
    int32_t index[3];
    for (int k = 0; k < 3; ++k) {
      const int32_t a = V[k], b = V[(k + 1) % 3];
      auto it = edges.find({a, b});
      if (it == edges.end()) {
        // Both directions are made together with neighbouring numbers and name each other as
        // twins. The reverse one has no triangle until another face claims it; if none does, it is
        // a boundary half-edge.
        it = edges.emplace(std::make_pair(a, b), Edge{DynaHalfEdge{a, -1, -1, h + 1, -1, 0, -1}, h}).first;
        edges.emplace(std::make_pair(b, a), Edge{DynaHalfEdge{b, -1, -1, h, -1, 0, -1}, h + 1});
        h += 2;
      }
      it->second.rec.tri = t;
      index[k] = it->second.index;
      // Any half-edge leaving the vertex will do; the last accepted triangle's stays.
      m.V(a).he = index[k];
      m.T(t).uv[k] = U[k];
    }
    DynaTriangle& tri = m.T(t);
    tri.first = index[0];
    tri.flags = 1;
    tri.leaf = nullptr;
    tri.queryDist = 0;
    // Done after the loop above, because the link from one corner needs the number of the next
    // corner's half-edge.
    for (int k = 0; k < 3; ++k) edges[{V[k], V[(k + 1) % 3]}].rec.next = index[(k + 1) % 3];
    ++accepted;
  }
  // The half-edge count is known only now: two for each distinct edge of the accepted triangles.
  m.ReserveHalfEdges(h);
  m.SetCounts(nv, accepted, h);
  for (const auto& [key, e] : edges) {
    m.H(e.index) = e.rec;
    m.H(e.index).split = -1;
  }
  // Boundary loops: each open half-edge links to the next open one around
  // its end vertex; pinched vertices stop after a full count of steps.
  for (int32_t i = 0; i < h; ++i) {
    // Half-edges inside a triangle already have their next; those still at -1 lie on the boundary.
    if (m.H(i).next != -1) continue;
    int32_t c = m.H(i).twin, steps = 0;
    bool found = false;
    while (steps <= h) {
      if (m.H(c).tri == -1) {
        found = true;
        break;
      }
      // Two steps on inside the triangle and across the twin gives the next half-edge leaving the
      // same vertex. For the lone triangle (0,1,2), half-edge 1 runs from 1 to 0; its twin 0 has a
      // triangle, two steps on is 4, whose twin 5 runs from 0 to 2 and is open, so 1 links to 5.
      c = m.H(m.H(m.H(c).next).next).twin;
      ++steps;
    }
    // A walk that finds no open half-edge links to itself, which keeps the index in range and
    // still leads from boundary to boundary, as DynaLinksValid demands.
    m.H(i).next = found ? c : i;
  }
  m.Heap().SetCount(0);
  // Runs last, when links and counts are final; vertex numbers held from before may no longer
  // apply.
  m.Compact();
}

// ---- drawing ----

const char* CEditDyna::GetTechniqueName() {
  // An active mask wins over curvature when both options are on; null names no special technique.
  if (m_Mesh.m_MaskActive && CMisc::Option(OPT_SHOW_MASK)) return "DynaMesh";
  if (CMisc::Option(OPT_SHOW_CURVATURE)) return "ReveVodi";
  return nullptr;
}

int CEditDyna::GetTriangleCount() {
  return m_ExportFilter ? m_ExportFilter->GetTriangleCount() : m_Mesh.FaceCount();
}

int CEditDyna::GetVertexCount() {
  // Buffers hold one vertex per UV point, so a mesh vertex on a texture seam counts once for each
  // of its UV points.
  return m_ExportFilter ? m_ExportFilter->GetVertexCount() : m_Mesh.m_UVPoints.count;
}

void CEditDyna::FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex,
                               int reserved, DWORD argb) {
  if (m_ExportFilter) {
    m_ExportFilter->CopyBuffers(item, indices, vertices, baseIndex, reserved, argb);
    return;
  }
  // Room is needed for three indices a triangle and GetVertexCount vertices. Indices name UV
  // points, shifted by baseIndex for a shared vertex buffer: with a base of 100, corner 3 is
  // written as 103.
  for (int32_t t = 0; t < m_Mesh.FaceCount(); ++t) {
    int32_t a, b, c, d;
    m_Mesh.FaceUVPoints(t, a, b, c, d);
    indices[t * 3] = uint32_t(a + baseIndex);
    indices[t * 3 + 1] = uint32_t(b + baseIndex);
    indices[t * 3 + 2] = uint32_t(c + baseIndex);
  }
  if (m_Mesh.m_UVPoints.count > 0) m_Mesh.FillVertices(item ? item : this, vertices, argb);
}

void CEditDyna::Rebuild(CEditItem* requester, bool full) {
  m_RefillListed = false;
  RecalcBounds();
  // The derived data is computed on behalf of the requester, or of this item when none is given.
  CEditItem* source = requester ? requester : this;
  m_Mesh.ComputeNormals(source, full);
  m_Mesh.UpdateDisplacedVertices(source);
  m_Mesh.UpdateSkinnedVertices(source);
  m_Mesh.UpdateTangents(source);
  m_Mesh.UpdateTriangleCount();
  // Curvature from the earlier shape no longer holds; clearing this makes DrawOverlay compute it
  // again when it is next shown.
  m_Mesh.m_Curvature = 0;
  needsRebuild = 1;
  MarkBuffersStale();
  GetViewRedrawMask().MarkAllViews();
  AppService::RequestRedraw(2);
}

void CEditDyna::DrawOverlay(CEditItem* onBehalf) {
  m_DabCount = 0;
  // Curvature is worked out at the first draw that needs it, and not while a mask is active. The
  // buffers are marked stale because their contents change with it.
  if (!m_Mesh.m_MaskActive && CMisc::Option(OPT_SHOW_CURVATURE) && !m_Mesh.m_Curvature) {
    m_Mesh.MaskCurvature();
    needsRebuild = 1;
    MarkBuffersStale();
  }
  CEditPure::DrawOverlay(onBehalf);
  if (CMisc::Option(OPT_SHOW_CROSS_ON_SELECTED) && IsSelected()) {
    const CVec3 lo(bounds[0], bounds[1], bounds[2]), hi(bounds[3], bounds[4], bounds[5]);
    const CVec3 c = (lo + hi) * 0.5f;
    const CVec3 diag = hi - lo;
    // Half the size of the cross is a fortieth of the box diagonal, so it scales with the mesh: a
    // box of 3 by 4 by 12 has a diagonal of 13 and gives 0.325.
    const float f = 0.025f * std::sqrt(diag.x * diag.x + diag.y * diag.y + diag.z * diag.z);
    const DWORD colour = IsLassoDragging() ? 0xFFFF8800u : 0xFFFF4400u;
    COverlayBatch::AddLine(CVec3(c.x - f, c.y + f, c.z), CVec3(c.x + f, c.y - f, c.z), colour);
    COverlayBatch::AddLine(CVec3(c.x - f, c.y - f, c.z), CVec3(c.x + f, c.y + f, c.z), colour);
    COverlayBatch::AddLine(CVec3(c.x, c.y, c.z - f), CVec3(c.x, c.y, c.z + f), colour);
  }
}

void CEditDyna::SettleMesh() {
  // Relaxing moves vertices, so the edge flips come after it, the second pass working on the edges
  // the first has left. The spatial index is updated last, to match the final positions and
  // triangles.
  m_Mesh.Relax(0.1f);
  m_Mesh.DelaunayFlip();
  m_Mesh.DelaunayFlip();
  m_Mesh.UpdateSpatialIndex();
}
