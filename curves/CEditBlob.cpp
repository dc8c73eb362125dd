#include "curves/CEditBlob.h"

#include <algorithm>
#include <cmath>

#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"

namespace {

constexpr float kUnreached = 1e14f;

// Splits an edge only inside the sheet: the half-edge and the next one of its
// triangle both border another triangle, so the outline itself stays as drawn.
float InteriorEdgeCriterion(DynaMesh* mesh, int32_t h) {
  auto inside = [mesh](int32_t e) {
    if (!mesh->ValidHE(e) || mesh->H(e).tri < 0) return false;
    const int32_t t = mesh->H(e).twin;
    return mesh->ValidHE(t) && mesh->H(t).tri >= 0;
  };
  return inside(h) && inside(mesh->H(h).next) ? 1.0f : 0.0f;
}

// Longest edges first.
float NegatedEdgeLength(DynaMesh* mesh, int32_t h) {
  const int32_t t = mesh->H(h).twin;
  return -Distance(mesh->V(mesh->H(h).origin).pos, mesh->V(mesh->H(t).origin).pos);
}

// Which boundary directions seed sweep k: both signs of a2, a1, a1 + a2 and
// a1 - a2 in turn.
bool SeedsPass(int k, const CVec3& d, const CVec3& a1, const CVec3& a2) {
  switch (k) {
    case 0: return Dot(d, a2) > 0;
    case 1: return !(Dot(d, a2) > 0);
    case 2: return Dot(d, a1) > 0;
    case 3: return Dot(d, a1) <= 0;
    case 4: return Dot(d, a1 + a2) > 0;
    case 5: return Dot(d, a1 + a2) <= 0;
    case 6: return Dot(d, a1 - a2) > 0;
    default: return Dot(d, a1 - a2) <= 0;
  }
}

// Geodesic distance over the edges from the seed vertices, left in the mask
// weights; unreached vertices keep kUnreached.
void SweepFromBoundary(DynaMesh& mesh, int k, const CVec3& a1, const CVec3& a2) {
  EdgeHeap& heap = mesh.Heap();
  heap.Prepare();
  for (int32_t h = 0; h < mesh.HalfEdgeCount(); ++h) mesh.H(h).heapSlot = -1;
  for (int32_t v = 0; v < mesh.VertexCount(); ++v) mesh.V(v).mask = kUnreached;
  for (int32_t h = 0; h < mesh.HalfEdgeCount(); ++h) {
    const DynaHalfEdge& e = mesh.H(h);
    if (e.tri != -1 || !mesh.ValidHE(e.twin) || !mesh.ValidVertex(e.origin)) continue;
    const int32_t end = mesh.H(e.twin).origin;
    if (!mesh.ValidVertex(end)) continue;
    if (SeedsPass(k, mesh.V(end).pos - mesh.V(e.origin).pos, a1, a2)) mesh.PropagateDistance(e.origin, 0, false);
  }
  // Every edge enters the heap once at most, so the sweep ends.
  while (!heap.Empty()) {
    const EdgeHeap::Entry e = heap.Top();
    heap.Pop();
    const int32_t v = mesh.NextFrontVertex(e.he);
    if (v >= 0) mesh.PropagateDistance(v, static_cast<float>(e.key), false);
  }
}

// Height of a circle over the width between the two distances, flattened
// above the limit; nothing where a sweep did not arrive.
float CircularProfile(float m, float s, float limit) {
  if (!(m < kUnreached) || !(s < kUnreached)) return 0;
  const float o = (m + s) * 0.5f;
  float h = std::sqrt(std::max(0.0f, o * o - (m - o) * (m - o)));
  if (limit < kUnreached && o > limit) h *= limit / o;
  return h;
}

// Holds an option byte at a value for the length of a build.
class OptionOverride {
 public:
  OptionOverride(int index, BYTE value) : bytes(CMisc::Options()), index(index) {
    if (!bytes) return;
    saved = bytes[index];
    bytes[index] = value;
  }
  ~OptionOverride() {
    if (bytes) bytes[index] = saved;
  }
  void Set(BYTE value) {
    if (bytes) bytes[index] = value;
  }

 private:
  BYTE* bytes;
  int index;
  BYTE saved = 0;
};

}  // namespace

CEditBlob::CEditBlob() {
  properties.SetUniqueName("Blob");
  properties.SetParam(15, 0.01f);
  properties.SetParam(16, 0.0f);
}

CEditBlob::~CEditBlob() = default;

CEditItem* CEditBlob::Clone() {
  auto* copy = new CEditBlob();
  copy->CopyFrom(*this);
  return copy;
}

const char* CEditBlob::GetShapeParamName(int index) {
  switch (index) {
    case 15: return "Depth";
    case 16: return "Bevel";
    default: return nullptr;
  }
}

void CEditBlob::Rebuild(CEditItem* requester, bool) {
  BuildBlob();
  if (!inner) return;
  inner->Rebuild(requester, true);
  std::copy(inner->GetBounds(), inner->GetBounds() + 6, bounds);
}

std::vector<CVec3> CEditBlob::InflateOutline(DynaMesh& mesh, const CVec3& a1, const CVec3& a2, float limit) {
  mesh.EnableMask();
  const int32_t n = mesh.VertexCount();
  std::vector<CVec3> heights(static_cast<size_t>(n), CVec3(0, 0, 0));
  auto slot = [&](int pair, int32_t v) -> float& {
    switch (pair) {
      case 0: return heights[static_cast<size_t>(v)].x;
      case 1: return heights[static_cast<size_t>(v)].y;
      case 2: return heights[static_cast<size_t>(v)].z;
      default: return mesh.V(v).mask;
    }
  };
  for (int k = 0; k < 8; ++k) {
    SweepFromBoundary(mesh, k, a1, a2);
    const int pair = k / 2;
    for (int32_t v = 0; v < n; ++v) {
      const float m = mesh.V(v).mask;
      float& stored = slot(pair, v);
      if (k % 2 == 0)
        stored = m;
      else
        stored = CircularProfile(m, stored, limit);
    }
  }
  return heights;
}

void CEditBlob::BuildBlob() {
  CVec3 normal, axis1, axis2;
  if (!BuildOutlineMesh(normal, axis1, axis2)) return;
  const float depth = properties.GetParam(15);
  float bevel = properties.GetParam(16);
  if (bevel == 0) bevel = 1e14f;  // no limit

  // Polishing after every split would undo the refinement's shape.
  OptionOverride polish(OPT_AUTO_POLISH, 0);

  CEditQuad* flat = inner->AsQuad();
  if (!flat) return;
  flat->GetQuadMesh()->UpdateTriangleCount();
  auto* dyna = static_cast<CEditDyna*>(flat->ConvertToDynaMesh());
  DeleteInner();
  if (!dyna) return;
  DynaMesh& mesh = *dyna->GetDynaMesh();
  mesh.m_Colours.SetSize(0);

  // An even, fine triangulation of the sheet.
  mesh.SplitEdges(InteriorEdgeCriterion);
  mesh.DelaunayFlip();
  mesh.RelaxUmbrella(0.5f);
  mesh.DelaunayFlip();
  for (int round = 0; round < 2; ++round) {
    mesh.RefineEdges(NegatedEdgeLength, 50, dyna);
    mesh.DelaunayFlip();
    mesh.RelaxUmbrella(0.5f);
    mesh.DelaunayFlip();
  }
  mesh.DelaunayFlip();
  mesh.RelaxUmbrella(0.5f);
  mesh.DelaunayFlip();

  // Lift the sheet into a dome, mirror it and join the halves at the rim.
  const std::vector<CVec3> h = InflateOutline(mesh, axis1, axis2, 2 * bevel);
  mesh.m_MaskActive = 0;
  for (int32_t v = 0; v < mesh.VertexCount(); ++v) {
    const CVec3& p = h[static_cast<size_t>(v)];
    const float lift = (std::max(p.x, p.y) + std::max(p.y, p.z)) * 0.5f;
    mesh.V(v).pos -= normal * (0.8f * lift);
  }
  BoundaryLoopList loops;
  mesh.FindBoundaryLoops(loops);
  mesh.MirrorAndJoinLoops(loops, normal, depth);
  DynaMesh::ClearLoopList(loops);

  // Smooth the joined solid; the rim is held while the mask is on.
  auto rebuild = [dyna] { dyna->Rebuild(dyna, true); };
  mesh.m_MaskActive = 1;
  rebuild();
  mesh.Relax(0.5f);
  rebuild();
  dyna->SmoothAlongCurve();
  mesh.Relax(0.5f);
  dyna->SmoothAlongCurve();
  polish.Set(1);
  mesh.DelaunayFlip();
  dyna->SmoothAlongCurve();
  mesh.DelaunayFlip();
  mesh.Relax(0.5f);
  rebuild();
  mesh.DelaunayFlip();
  mesh.Relax(0.5f);
  rebuild();
  mesh.DelaunayFlip();
  mesh.Relax(0.5f);
  mesh.m_MaskActive = 0;
  rebuild();
  for (int pass = 0; pass < 4; ++pass) {
    mesh.Fair();
    rebuild();
  }

  mesh.m_MaskActive = 0;
  inner = dyna;
  dyna->Rebuild(this, true);
}
