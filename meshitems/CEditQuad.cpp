/*
 * Keeps a mesh of triangles and quads as a scene item: it reads, writes, converts and draws it,
 * and builds it from render vertices. A stored mesh comes in by one of two ways, chosen by
 * m_LegacyBody: Load reads the older body directly, while otherwise CreateChild hands out a
 * chunker that fills the mesh from a child chunk. Both check counts against the bytes left but not
 * the indices, so PostLoad has to follow before the mesh is used. SetMeshData is the other way in
 * and welds loose render vertices into shared points and UV points.
 */
#include "meshitems/CEditQuad.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "foundation/BulkMemory.h"
#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/ItemFactory.h"
#include "app/SceneServices.h"
#include "curves/ChunkBody.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/TriInds.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "render/COverlayBatch.h"
#include "tools/CToolSelect.h"

namespace {
// "Misc" option numbers read here.
constexpr int kOptClaylingMode = 16;
constexpr int kOptShowCurvature = 21;
constexpr int kOptShowMask = 24;


// The body of the mesh chunk, bound to the item it reads into or writes.
class QuadChunker : public CChunker {
 public:
  DWORD ChunkId() const override { return CEditQuad::kMeshChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;
  CEditQuad* item = nullptr;
};

// The order and widths here must match Load: 16 bytes a point, 32 a face, all after the item's
// flags. Normals are not stored.
void QuadChunker::Save(CFile* file) {
  QuadMesh& mesh = *item->GetQuadMesh();
  CArchive ar(file, CArchive::store, 4096);
  ar << static_cast<unsigned>(item->flags);
  ar << static_cast<unsigned>(mesh.m_Points.GetSize());
  for (int32_t i = 0; i < mesh.m_Points.GetSize(); ++i) {
    const QPoint& p = mesh.m_Points[i];
    ar << p.pos.x << p.pos.y << p.pos.z << p.mask;
  }
  ar << static_cast<unsigned>(mesh.m_Faces.GetSize());
  for (int32_t f = 0; f < mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = mesh.m_Faces[f];
    for (int k = 0; k < 4; ++k) ar << static_cast<int>(q.v[k]);
    for (int k = 0; k < 4; ++k) ar << static_cast<int>(q.uv[k]);
  }
  // The UV points travel in their own chunk before this one.
  ar << static_cast<unsigned>(0);
  ar.Close();
}

// Counts from the file must fit the bytes that are left before anything is
// allocated.
void CheckCount(ULONGLONG& left, DWORD count, ULONGLONG recordSize) {
  // The product is taken in 64 bits, so a huge count cannot wrap round to a small one. With 100
  // bytes left, 6 points of 16 bytes pass and leave 4, while 7 need 112 and throw.
  const ULONGLONG need = static_cast<ULONGLONG>(count) * recordSize;
  if (need > left) AfxThrowArchiveException(CArchiveException::endOfFile);
  left -= need;
}

void ReadFaces(CArchive& ar, QuadMesh& mesh, DWORD m) {
  mesh.m_Faces.SetSize(static_cast<int32_t>(m));
  for (int32_t f = 0; f < static_cast<int32_t>(m); ++f) {
    QFace& q = mesh.m_Faces[f];
    // These fields are not in the file and get start values here; leaf in particular must not keep
    // pointing at an earlier search structure.
    q.flags = 1;
    q.queryDist = 0;
    q.leaf = nullptr;
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      ar >> value;
      q.v[k] = value;
    }
    for (int k = 0; k < 4; ++k) {
      ar >> value;
      q.uv[k] = value;
    }
  }
}

// Takes 12 bytes a record, two floats and an integer, the size its callers' check counts with. The
// vertex number is stored unchecked; IndicesInRange looks at it later.
void ReadUVPoints(CArchive& ar, QuadMesh& mesh, DWORD k) {
  mesh.m_UVPoints.SetSize(static_cast<int32_t>(k));
  for (int32_t i = 0; i < static_cast<int32_t>(k); ++i) {
    QUVPoint& uv = mesh.m_UVPoints[i];
    int vertex = 0;
    ar >> uv.u >> uv.v >> vertex;
    uv.vertex = vertex;
    uv.flags = 0;
  }
}

// The face count and faces, then the UV-point count, which must fit what
// is left.
unsigned ReadFacesAndUVCount(CArchive& ar, ULONGLONG& left, QuadMesh& mesh) {
  // Each count is itself paid for with 4 bytes before it is read. The UV points are left for the
  // caller to read, as the two layouts treat a count of 0 differently.
  unsigned m = 0, k = 0;
  CheckCount(left, 1, 4);
  ar >> m;
  CheckCount(left, m, 32);
  ReadFaces(ar, mesh, m);
  CheckCount(left, 1, 4);
  ar >> k;
  CheckCount(left, k, 12);
  return k;
}

void QuadChunker::Load(CFile* file) {
  // Measured before the archive reads anything, since its 4096-byte buffer moves the file position
  // ahead of what has been used.
  ULONGLONG left = ChunkBodyBytesAvailable(file);
  QuadMesh& mesh = *item->GetQuadMesh();
  CArchive ar(file, CArchive::load, 4096);
  unsigned flags = 0, n = 0;
  CheckCount(left, 1, 8);
  ar >> flags >> n;
  item->flags = flags;
  CheckCount(left, n, 16);
  mesh.m_Points.SetSize(0);
  mesh.m_Points.SetSize(static_cast<int32_t>(n));
  for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
    QPoint& p = mesh.m_Points[i];
    ar >> p.pos.x >> p.pos.y >> p.pos.z >> p.mask;
  }
  const unsigned k = ReadFacesAndUVCount(ar, left, mesh);
  // Save writes a count of 0, and then the UV points already loaded from their own chunk must
  // stay; resizing to 0 would drop them.
  if (k > 0) ReadUVPoints(ar, mesh, k);
  ar.Close();
}

QuadChunker& SharedQuadChunker() {
  static QuadChunker chunker;
  return chunker;
}

// Sorted order of keys, numbered in runs of equal keys.
template <class Key>
int32_t NumberRuns(std::vector<std::pair<Key, int32_t>>& keys, std::vector<int32_t>& out) {
  // Sorts the caller's keys in place, so their order is lost; the second member of each pair leads
  // back to its slot in out, which must already be large enough. Keys 5, 3, 5 give out = 1, 0, 1
  // and the answer 2.
  std::sort(keys.begin(), keys.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Starting at -1 makes the first key number 0 and lets an empty list answer 0.
  int32_t next = -1;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i == 0 || keys[i - 1].first < keys[i].first) ++next;
    out[static_cast<size_t>(keys[i].second)] = next;
  }
  return next + 1;
}

}  // namespace

// ---- construction ----

CEditQuad::CEditQuad() { properties.SetUniqueName("Mesh"); }

CEditQuad::~CEditQuad() = default;

void CEditQuad::RegisterItemClasses() {
  RegisterItemClass(kChunkId, [] { return new CEditQuad(); });
  // Both ids make the same class; only the flag set here tells Load that the mesh sits in the
  // item's own body.
  RegisterItemClass(kLegacyChunkId, [] {
    auto* quad = new CEditQuad();
    quad->m_LegacyBody = 1;
    return quad;
  });
}

CEditItem* CEditQuad::Clone() {
  auto* copy = new CEditQuad();
  copy->CopyFrom(*this);
  return copy;
}

void CEditQuad::CopyFrom(const CEditItem& other) {
  // The mesh is copied only from another CEditQuad; from any other item just the base part comes
  // over, and this mesh stays as it was.
  if (auto* quad = dynamic_cast<const CEditQuad*>(&other); quad && quad != this) m_Mesh = quad->m_Mesh;
  CEditItem::CopyFrom(other);
  MarkBuffersStale();
  needsRebuild = 1;
}

CEditItem* CEditQuad::ConvertToQuadMesh() {
  // Always a plain polygon mesh item, also from a curve-built surface.
  auto* copy = new CEditQuad();
  // CopyFrom has already set needsRebuild on the copy.
  copy->CopyFrom(*this);
  TransferTo(copy, false);
  return copy;
}

// Vertices, colours and UV points are filled in first, because the triangles built afterwards
// refer to them by number. The numbering of points is kept, and the caller receives a new item
// while this one keeps its mesh.
CEditItem* CEditQuad::ConvertToDynaMesh() {
  auto* dyna = new CEditDyna();
  DynaMesh& m = *dyna->GetDynaMesh();
  const int32_t points = m_Mesh.VertexCount();
  m.ReserveVertices(points);
  // Sets the vertices up with no faces yet; BuildFromTriangles adds those.
  m.SetCounts(points, 0, 0);
  m.m_Colours.CopyFrom(m_Mesh.m_Colours);
  for (int32_t i = 0; i < points; ++i) {
    DynaVertex& v = m.V(i);
    v = DynaVertex();
    v.pos = m_Mesh.m_Points[i].pos;
    v.mask = m_Mesh.m_Points[i].mask;
    v.flags = 1;
    v.he = -101;  // no half-edge yet
  }
  m.m_UVPoints.CopyFrom(m_Mesh.m_UVPoints);
  // Quads come as two triangles, (a, b, c) and (a, c, d).
  TriIndsQuad source(&m_Mesh);
  dyna->BuildFromTriangles(source);
  m.m_MaskActive = m_Mesh.m_MaskActive;
  TransferTo(dyna, false);
  return dyna;
}

int CEditQuad::OnMessage(const std::string& command, const std::string& argument) {
  // Asks for a redraw before the base class sees the command, so even a message nobody handles
  // causes one.
  AppService::RequestRedraw(2);
  return CEditPure::OnMessage(command, argument);
}

std::string CEditQuad::GetTypeName() { return m_Mesh.m_MaskActive ? "Masked Mesh" : "Mesh"; }

const char* CEditQuad::GetTechniqueName() {
  // The mask display wins over the curvature display when both options are on, but only while a
  // mask is active.
  if (AppService::MiscOption(kOptShowMask) && m_Mesh.m_MaskActive) return "DynaMesh";
  if (AppService::MiscOption(kOptShowCurvature)) return "ReveVodi";
  return nullptr;
}

void CEditQuad::FlipFaces() {
  m_Mesh.FlipFaces();
  MarkBuffersStale();
  needsRebuild = 1;
}

// Counts in triangles: a mesh of 3 triangles and 2 quads answers 3 + 2 * 2 = 7.
int CEditQuad::GetExportFaceCount() {
  int n = 0;
  for (int32_t f = 0; f < m_Mesh.m_Faces.GetSize(); ++f) n += m_Mesh.m_Faces[f].IsTriangle() ? 1 : 2;
  return n;
}

// ---- chunks ----

void CEditQuad::Load(CFile* file) {
  // Outside the older layout the body holds nothing to read here; the mesh follows as a child
  // chunk.
  if (!m_LegacyBody) return;
  ULONGLONG left = ChunkBodyBytesAvailable(file);
  CArchive ar(file, CArchive::load, 4096);
  unsigned value = 0, n = 0;
  CheckCount(left, 1, 8);
  ar >> value >> n;
  flags = value;
  // Older points are 12 bytes, a position without a mask.
  CheckCount(left, n, 12);
  m_Mesh.Clear();
  m_Mesh.m_Points.SetSize(static_cast<int32_t>(n));
  for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
    QPoint& p = m_Mesh.m_Points[i];
    ar >> p.pos.x >> p.pos.y >> p.pos.z;
    // Gives each point some normal until PostLoad rebuilds the mesh.
    p.normal = CVec3(0.5f, 0.5f, -0.5f);
  }
  unsigned marker = 0;
  CheckCount(left, 1, 4);
  ar >> marker;
  // With a marker other than 0 the reading ends here: the item keeps its points and has no faces.
  if (marker != 0) {
    ar.Close();
    return;
  }
  // The older layout sizes the UV-point store even when it holds none.
  ReadUVPoints(ar, m_Mesh, ReadFacesAndUVCount(ar, left, m_Mesh));
  ar.Close();
}

void CEditQuad::SaveChildren(CFile* file) {
  // The base class goes first, so the UV points are in the file ahead of the mesh chunk, whose
  // faces refer to them.
  CEditPure::SaveChildren(file);
  QuadChunker mesh;
  mesh.item = this;
  mesh.WriteChunk(file);
}

CChunker* CEditQuad::CreateChild(DWORD id, DWORD version) {
  if (CChunker* child = CEditPure::CreateChild(id, version)) return child;
  if (!m_LegacyBody && id == kMeshChunkId) {
    // The one shared chunker is bound to this item and stays owned by this code, so the caller
    // must not delete it. It has to be read before another item asks for its mesh chunk, as that
    // binds it anew.
    QuadChunker& chunker = SharedQuadChunker();
    chunker.item = this;
    return &chunker;
  }
  return nullptr;
}

// All four corners are checked, for triangles too. Because UV numbers must also exist, a mesh with
// faces but no UV points fails, while an empty mesh passes.
bool CEditQuad::IndicesInRange() const {
  const int32_t points = m_Mesh.m_Points.GetSize();
  const int32_t uvs = m_Mesh.m_UVPoints.count;
  for (int32_t i = 0; i < uvs; ++i) {
    const int32_t v = m_Mesh.m_UVPoints[i].vertex;
    if (v < 0 || v >= points) return false;
  }
  for (int32_t f = 0; f < m_Mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = m_Mesh.m_Faces[f];
    for (int k = 0; k < 4; ++k) {
      if (q.v[k] < 0 || q.v[k] >= points) return false;
      if (q.uv[k] < 0 || q.uv[k] >= uvs) return false;
    }
  }
  return true;
}

void CEditQuad::PostLoad() {
  // A face or UV point naming a point that is not there is damaged input:
  // the model reader refuses the file with its message.
  if (!IndicesInRange()) {
    // Emptied before the throw, so that no bad index is left in the item while the exception
    // travels up.
    m_Mesh.Clear();
    AfxThrowArchiveException(CArchiveException::badIndex);
  }
  Rebuild(this, true);
}

// ---- building from render vertices ----

void CEditQuad::SetMeshData(const uint32_t* indices, const MeshRenderVertex* vertices, int vertexCount,
                            int triangleCount, bool pairTriangles) {
  const int32_t V = std::max(vertexCount, 0);
  int32_t T = std::max(triangleCount, 0);
  // A triangle naming a render vertex that is not there is left out rather
  // than read from beyond the vertex array.
  auto inRange = [V](const uint32_t* tri) {
    return tri[0] < static_cast<uint32_t>(V) && tri[1] < static_cast<uint32_t>(V) && tri[2] < static_cast<uint32_t>(V);
  };
  // Declared at function level because indices may point into it until the end. Undamaged input is
  // not copied.
  std::vector<uint32_t> kept;
  bool damaged = false;
  // Stops at the first bad triangle; one is enough to call for the filtered copy.
  for (int32_t t = 0; t < T && !damaged; ++t) damaged = !inRange(indices + 3 * static_cast<size_t>(t));
  if (damaged) {
    for (int32_t t = 0; t < T; ++t)
      if (inRange(indices + 3 * static_cast<size_t>(t)))
        kept.insert(kept.end(), indices + 3 * static_cast<size_t>(t), indices + 3 * static_cast<size_t>(t) + 3);
    indices = kept.data();
    T = static_cast<int32_t>(kept.size() / 3);
  }
  // Weld by position: key (z, x, y).
  std::vector<std::pair<std::tuple<float, float, float>, int32_t>> pointKeys;
  ReserveBulk(pointKeys, static_cast<size_t>(V));
  for (int32_t i = 0; i < V; ++i) {
    const CVec3& p = vertices[i].pos;
    pointKeys.push_back({{p.z, p.x, p.y}, i});
  }
  std::vector<int32_t> pointOf;
  AssignBulk(pointOf, static_cast<size_t>(V));
  // Points are numbered by z, then x, then y, not in the order given. Positions (1,0,0), (0,0,0),
  // (1,0,0) give pointOf = 1, 0, 1 and P = 2.
  const int32_t P = NumberRuns(pointKeys, pointOf);
  // Weld UV points: key (point, u, v) per corner.
  const size_t corners = static_cast<size_t>(T) * 3;
  std::vector<std::pair<std::tuple<int32_t, float, float>, int32_t>> uvKeys;
  ReserveBulk(uvKeys, corners);
  for (size_t c = 0; c < corners; ++c) {
    const uint32_t r = indices[c];
    const MeshRenderVertex& rv = vertices[r];
    uvKeys.push_back({{pointOf[r], rv.u, rv.v}, static_cast<int32_t>(c)});
  }
  std::vector<int32_t> uvOf;
  AssignBulk(uvOf, corners);
  // Corners share a UV number only if point, u and v all agree, so equal UV numbers also mean
  // equal points. The pairing below relies on this.
  const int32_t U = NumberRuns(uvKeys, uvOf);

  if (m_Mesh.m_Colours.capacity != P) m_Mesh.m_Colours.Free();
  m_Mesh.m_Colours.SetSize(P);
  m_Mesh.m_Points.SetSize(0);
  m_Mesh.m_Points.Reserve(P);
  m_Mesh.m_Points.SetSize(P);
  // Where several render vertices fall on one point, the last one sets its mask and colour.
  for (int32_t i = 0; i < V; ++i) {
    QPoint& p = m_Mesh.m_Points[pointOf[static_cast<size_t>(i)]];
    p.pos = vertices[i].pos;
    p.mask = vertices[i].mask;
    m_Mesh.m_Colours[pointOf[static_cast<size_t>(i)]] = vertices[i].colour;
  }
  m_Mesh.m_UVPoints.SetSize(U);
  m_Mesh.m_Faces.SetSize(0);
  for (size_t c = 0; c < corners; ++c) {
    const MeshRenderVertex& rv = vertices[indices[c]];
    QUVPoint& uv = m_Mesh.m_UVPoints[uvOf[c]];
    uv.u = rv.u;
    uv.v = rv.v;
    uv.vertex = pointOf[indices[c]];
    uv.flags = 0;
  }
  m_Mesh.m_Faces.Reserve(T);
  const bool clayling = AppService::MiscOption(kOptClaylingMode);
  auto point = [&](size_t c) { return pointOf[indices[c]]; };
  size_t c = 0;
  while (c + 3 <= corners) {
    const int32_t a0 = point(c), a1 = point(c + 1), a2 = point(c + 2);
    const int32_t e0 = uvOf[c], e1 = uvOf[c + 1], e2 = uvOf[c + 2];
    // A triangle with two corners on one welded point has no area and is left out, unless the
    // option is on.
    if (!clayling && (a0 == a1 || a1 == a2 || a0 == a2)) {
      c += 3;
      continue;
    }
    // A following triangle can be joined only if three more corners exist and it is not itself
    // collapsed. If it is refused, it gets its own turn in the next round.
    bool offered = c + 6 <= corners;
    int32_t b0 = 0, b1 = 0, b2 = 0, g0 = 0, g1 = 0, g2 = 0;
    if (offered) {
      b0 = point(c + 3), b1 = point(c + 4), b2 = point(c + 5);
      g0 = uvOf[c + 3], g1 = uvOf[c + 4], g2 = uvOf[c + 5];
      if (!clayling && (b0 == b1 || b1 == b2 || b0 == b2)) offered = false;
    }
    if (pairTriangles && offered) {
      QFace q{};
      bool paired = true;
      // Three ways for the second triangle to share a side with the first. For 0 1 2 followed by 0
      // 2 3 this one makes the quad 1 2 3 0; the next turns 0 1 2, 3 2 1 into 0 1 3 2; the last
      // turns 0 1 2, 2 3 0 into 0 1 2 3. UV numbers are compared instead of points, so triangles
      // on either side of a texture seam stay apart.
      if (g0 == e0 && g1 == e2)
        q.SetQuad(a1, a2, b2, a0, e1, e2, g2, e0);
      else if (g1 == e2 && g2 == e1)
        q.SetQuad(a0, a1, b0, a2, e0, e1, g0, e2);
      else if (e0 == g2 && e2 == g0)
        q.SetQuad(a0, a1, a2, b1, e0, e1, e2, g1);
      else
        paired = false;
      if (paired) {
        m_Mesh.m_Faces.Add(q);
        c += 6;
        continue;
      }
    }
    // Three different UV points are required. With the option on, a triangle with two corners on
    // one point still gets in if their u or v differ.
    if (e0 != e1 && e1 != e2 && e0 != e2) {
      QFace q{};
      q.SetTriangle(a0, a1, a2, e0, e1, e2);
      m_Mesh.m_Faces.Add(q);
    }
    c += 3;
  }
  Rebuild(this, true);
}

// ---- drawing ----

void CEditQuad::DrawOverlay(CEditItem* onBehalf) {
  // With onBehalf given, the selection test and the centre come from that item, while the size
  // comes from this item's bounds.
  CEditItem* drawn = onBehalf ? onBehalf : this;
  CScene* scene = GetScene();
  if (AppService::MiscOption(kOptShowCrossOnSelected) && scene && scene->IsSelected(drawn)) {
    const CVec3 c = drawn->GetCentre();
    const CVec3 diagonal(bounds[3] - bounds[0], bounds[4] - bounds[1], bounds[5] - bounds[2]);
    const float f = 0.025f * diagonal.Length();
    const DWORD colour = IsLassoDragging() ? 0xFFFF8800u : 0xFFFF4400u;
    COverlayBatch::AddLine(CVec3(c.x - f, c.y, c.z), CVec3(c.x + f, c.y, c.z), colour);
    COverlayBatch::AddLine(CVec3(c.x, c.y - f, c.z), CVec3(c.x, c.y + f, c.z), colour);
    COverlayBatch::AddLine(CVec3(c.x, c.y, c.z - f), CVec3(c.x, c.y, c.z + f), colour);
  }
  CEditPure::DrawOverlay(onBehalf);
}
