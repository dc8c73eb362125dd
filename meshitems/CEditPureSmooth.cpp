// Mesh edits behind the smoothing and projection commands: boundary and
// surface smoothing, smoothing of the per-vertex colour bytes, and the jump
// of vertices onto the other selected meshes.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "app/CScene.h"
#include "foundation/VecMath.h"
#include "render/CEditor.h"
#include "mesh/PureMesh.h"
#include "meshitems/CEditPure.h"

namespace {

// Directed sides of the faces whose every vertex is masked above 0.5; the
// boundary sides are those whose reverse is missing.
void MaskedBoundary(PureMesh* mesh, std::set<std::pair<int32_t, int32_t>>& boundary, std::set<int32_t>& vertices) {
  // A side shared by two masked faces of the same winding turns up once in each direction and so
  // drops out. What is left runs where the masked patch ends, at the rim of the mesh or at
  // unmasked faces. A lone masked triangle 0, 1, 2 gives (0,1), (1,2) and (2,0), none of them
  // reversed, so all three are boundary.
  std::set<std::pair<int32_t, int32_t>> sides;
  for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
    if (!mesh->IsFaceMasked(f)) continue;
    int32_t c[4];
    // A result of 2 stands for a quad with four corners; any other is read as a triangle and c[3]
    // is not used.
    const int k = mesh->FaceVertices(f, c[0], c[1], c[2], c[3]) == 2 ? 4 : 3;
    for (int j = 0; j < k; ++j) sides.insert({c[j], c[(j + 1) % k]});
  }
  for (const auto& e : sides)
    if (!sides.count({e.second, e.first})) {
      boundary.insert(e);
      vertices.insert(e.first);
      vertices.insert(e.second);
    }
}

// The program-wide per-vertex accumulator of the centroid smoothing.
struct AccumulatorRecord {
  int32_t count;
  CVec3 sum;
};
std::vector<AccumulatorRecord>& VertexAccumulator(int32_t n) {
  // The store outlives the call and grows with a quarter to spare, so n = 1000 makes 1250 records.
  // Only the first n are zeroed; those beyond may hold old sums. Callers share the one buffer, so
  // a second call wipes the sums of the first.
  static std::vector<AccumulatorRecord> records;
  if (static_cast<int32_t>(records.size()) < n) records.resize(static_cast<size_t>(n * 1.25));
  std::fill_n(records.begin(), n, AccumulatorRecord{0, CVec3(0, 0, 0)});
  return records;
}

// Without an active mask every vertex counts in full, whatever its stored mask value says.
float WeightOf(PureMesh* mesh, int32_t i) { return mesh->m_MaskActive ? mesh->Vertex(i)->mask : 1.0f; }

}  // namespace

// Each boundary vertex moves a quarter of the way along each boundary side it belongs to. With one
// neighbour on either side, b ends at (a + 2b + c) / 4: for a = 0, b = 4, c = 0 on one axis that
// is 4 - 1 - 1 = 2.
void SmoothBoundary(PureMesh* mesh) {
  std::set<std::pair<int32_t, int32_t>> edges;
  std::set<int32_t> vertices;
  MaskedBoundary(mesh, edges, vertices);
  // normalAcc serves as scratch space here, so its earlier contents are lost for the boundary
  // vertices.
  for (int32_t v : vertices) mesh->Vertex(v)->normalAcc = CVec3(0, 0, 0);
  for (const auto& e : edges) {
    const CVec3 d = (mesh->Vertex(e.second)->pos - mesh->Vertex(e.first)->pos) * 0.25f;
    mesh->Vertex(e.first)->normalAcc += d;
    mesh->Vertex(e.second)->normalAcc -= d;
  }
  // Positions change only after all sides are summed; moving vertices earlier would make the
  // result depend on the order of the sides.
  for (int32_t v : vertices) mesh->Vertex(v)->pos += mesh->Vertex(v)->normalAcc;
}

// Works on the mask alone and moves no vertex: the ring of vertices that share a face with the
// boundary gets 1, all others 0. The mask held before is lost.
void SmoothBoundaryLoops(PureMesh* mesh) {
  MeshVertexSet boundary;
  MeshEdgeSet edges;
  CollectBoundaryEdges(mesh, &boundary, &edges);
  for (int32_t i = 0; i < mesh->VertexCount(); ++i) mesh->Vertex(i)->mask = 0.0f;
  for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
    int32_t c[4];
    const int k = mesh->FaceVertices(f, c[0], c[1], c[2], c[3]) == 2 ? 4 : 3;
    bool touches = false;
    for (int j = 0; j < k; ++j) touches = touches || boundary.count(c[j]);
    if (touches)
      for (int j = 0; j < k; ++j) mesh->Vertex(c[j])->mask = 1.0f;
  }
  // Has to come last, because marking whole faces above has also marked their boundary corners.
  for (int32_t v : boundary) mesh->Vertex(v)->mask = 0.0f;
}

// Pulls each vertex towards the mean of the centres of its faces, by its mask weight. All centres
// are taken before any vertex moves, so the face order does not matter.
void CEditPure::SmoothAlongCurve() {
  PureMesh* mesh = GetPureMesh();
  const int32_t n = mesh->VertexCount();
  std::vector<AccumulatorRecord>& acc = VertexAccumulator(n);
  for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
    int32_t c[4];
    const int k = mesh->FaceVertices(f, c[0], c[1], c[2], c[3]) == 2 ? 4 : 3;
    CVec3 centre(0, 0, 0);
    for (int j = 0; j < k; ++j) centre += mesh->Vertex(c[j])->pos;
    centre /= static_cast<float>(k);
    for (int j = 0; j < k; ++j) {
      acc[c[j]].sum += centre;
      ++acc[c[j]].count;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    // A vertex in no face has no centres to average and stays put; this also keeps the division
    // below from dividing by zero.
    if (acc[i].count <= 0) continue;
    const float w = WeightOf(mesh, i);
    QPoint* v = mesh->Vertex(i);
    v->pos = acc[i].sum / static_cast<float>(acc[i].count) * w + v->pos * (1.0f - w);
  }
}

// Smooths one byte of the packed colours; channel 0 is the lowest byte, 3 the highest. Each pass
// gives every corner the sum over its face, and the mean is taken only at the end. One triangle
// with bytes 30, 60, 90 after one pass holds 180 with weight 3 at each corner, so each becomes 60.
void SmoothColourChannel(PureMesh* mesh, int passes, int channel) {
  const int32_t n = mesh->VertexCount();
  if (mesh->m_Colours.count <= 0 || n <= 0) return;
  const int shift = 8 * channel;
  // The sums are not scaled down between passes: where six triangles meet at every vertex they
  // grow 18-fold per pass, which needs the range of a double.
  std::vector<double> value(static_cast<size_t>(n)), weight(static_cast<size_t>(n), 1.0);
  for (int32_t i = 0; i < n; ++i)
    value[i] = i < mesh->m_Colours.count ? static_cast<double>((mesh->m_Colours[i] >> shift) & 0xFF) : 0.0;
  std::vector<double> nextValue(static_cast<size_t>(n)), nextWeight(static_cast<size_t>(n));
  for (int p = 0; p < passes; ++p) {
    std::fill(nextValue.begin(), nextValue.end(), 0.0);
    std::fill(nextWeight.begin(), nextWeight.end(), 0.0);
    for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
      int32_t c[4];
      const int k = mesh->FaceVertices(f, c[0], c[1], c[2], c[3]) == 2 ? 4 : 3;
      double sv = 0, sw = 0;
      for (int j = 0; j < k; ++j) sv += value[c[j]], sw += weight[c[j]];
      for (int j = 0; j < k; ++j) nextValue[c[j]] += sv, nextWeight[c[j]] += sw;
    }
    value.swap(nextValue);
    weight.swap(nextWeight);
  }
  for (int32_t i = 0; i < n && i < mesh->m_Colours.count; ++i) {
    DWORD byte = 0;
    // With at least one pass a vertex in no face ends with weight 0 and byte 0. The mean is
    // rounded down, and with no passes the byte comes back unchanged.
    if (weight[i] > 0) byte = static_cast<DWORD>(std::min(255.0, std::floor(value[i] / weight[i])));
    mesh->m_Colours[i] = (mesh->m_Colours[i] & ~(0xFFu << shift)) | (byte << shift);
  }
}

void SmoothColours(PureMesh* mesh, int passes) {
  for (int channel = 0; channel < 3; ++channel) SmoothColourChannel(mesh, passes, channel);
}

void SmoothAmbient(PureMesh* mesh, int passes) { SmoothColourChannel(mesh, passes, 3); }

// Finds the nearest hit among the other selected items' meshes. The caller's hit is written only
// when the answer is true.
bool CEditPure::RayToSelection(const SRay& ray, CVec3* hit) {
  CScene* scene = GetScene();
  if (!scene) return false;
  SRay r = ray;
  const float l = r.dir.Length();
  // With a unit direction the t of different items can be compared as distances; a direction close
  // to zero length is left as it is.
  if (l > 1e-9f) r.dir /= l;
  float best = 1e14f;
  bool found = false;
  scene->BeginIteration();
  while (CEditItem* other = scene->NextSelectedItem()) {
    if (other == this) continue;
    CEditItem* meshItem = other->GetMeshItem();
    // A selected item may hand out this very mesh as its mesh item; without the second test the
    // vertices could land on their own surface.
    if (!meshItem || meshItem == this) continue;
    float t = 0;
    CVec3 p;
    if (meshItem->RayHit(r, t, p) && t < best) {
      best = t;
      *hit = p;
      found = true;
    }
  }
  return found;
}

// A null direction means each vertex goes along its own normal. The mask weight sets how far it
// travels: at 0.25 it covers a quarter of the way to the hit.
void CEditPure::ProjectVertices(const CVec3* direction) {
  PureMesh* mesh = GetPureMesh();
  for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
    const float w = WeightOf(mesh, i);
    if (w < 1e-9f) continue;
    QPoint* v = mesh->Vertex(i);
    const CVec3 d = direction ? *direction : v->normal;
    CVec3 hit;
    if (!RayToSelection(SRay(v->pos, d), &hit)) continue;
    // Along the normal only hits in front of the vertex count.
    if (!direction && Dot(hit - v->pos, v->normal) <= 0) continue;
    v->pos = hit * w + v->pos * (1.0f - w);
  }
}

void CEditPure::JumpToSurface() { ProjectVertices(nullptr); }

void CEditPure::DropVerticesAlong(const CVec3& direction) { ProjectVertices(&direction); }

void TrimMeshToCurve(PureMesh* mesh, const std::vector<CVec3>& polyline) {
  // Vertices that lie outside the closed outline as seen in the main view are pulled onto its
  // nearest point; those inside stay, and no face is removed.
  if (polyline.size() < 2) return;
  // The image plane of the main view: x and y across it, depth along the
  // viewing direction (a left-handed look-at).
  CVec3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
  GetMainCamera(&eye.x, &at.x, &up.x);
  CVec3 w = at - eye;
  if (w.Length() < 1e-9f) w = CVec3(0, 0, 1);
  w /= w.Length();
  CVec3 u = Cross(up, w);
  // When the up vector runs along the view the cross product vanishes, and the x axis takes its
  // place.
  if (u.Length() < 1e-9f) u = Cross(CVec3(1, 0, 0), w);
  u /= u.Length();
  const CVec3 v = Cross(w, u);
  std::vector<CVec2> outline;
  for (const CVec3& p : polyline) outline.push_back(CVec2(Dot(p, u), Dot(p, v)));
  // Repeating the first point closes the outline, so the loop below meets the last side like any
  // other.
  outline.push_back(outline.front());

  mesh->EnableMask();
  for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
    QPoint* vertex = mesh->Vertex(i);
    const CVec2 q(Dot(vertex->pos, u), Dot(vertex->pos, v));
    bool inside = false;
    float best = 1e14f;
    CVec2 nearest = q;
    for (size_t k = 0; k + 1 < outline.size(); ++k) {
      const CVec2 a = outline[k], b = outline[k + 1];
      // Even-odd rule: each side crossed to the right of q flips inside. The test on the two y
      // values comes first, as it rules out level sides and with them a division by zero.
      if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
      const CVec2 ab = b - a;
      const float l2 = ab.x * ab.x + ab.y * ab.y;
      // t is the place of the nearest point along the side, held to 0..1 so that it stays between
      // a and b. A side of almost no length counts as its start point.
      float t = l2 > 1e-9f ? ((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2 : 0.0f;
      t = std::clamp(t, 0.0f, 1.0f);
      const CVec2 c = a + ab * t;
      const float d = (c.x - q.x) * (c.x - q.x) + (c.y - q.y) * (c.y - q.y);
      if (d < best) best = d, nearest = c;
    }
    if (inside) continue;
    // Only the two coordinates across the view change; the depth along w is kept.
    vertex->pos = u * nearest.x + v * nearest.y + w * Dot(vertex->pos, w);
    vertex->mask = 1.0f;
  }
}
