// Closed test surfaces as scene items (spheres and boxes with known insides),
// and measures of the meshes the merges give back: volume, whether every
// edge is matched by one running the other way, and the distance of the
// points from a true surface.
#pragma once
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "mesh/MeshRecords.h"
#include "meshitems/CEditQuad.h"
#include "tests/app/PlainTestItem.h"

// Builds closed triangle surfaces and measures meshes. TriangleItem holds plain position and index
// arrays, which MakeSphere and MakeBox fill with outward winding and hand back as a new item the
// caller owns. Export reads an item through its render calls into an ExportedMesh, which
// SignedVolume and UnmatchedEdges then measure. SampledVolume needs no mesh: it works out a
// reference volume from an inside test alone.
class TriangleItem : public PlainTestItem {
 public:
  CEditItem* Clone() override {
    auto* copy = new TriangleItem();
    copy->CopyBaseFrom(*this);
    copy->positions = positions;
    copy->triangles = triangles;
    return copy;
  }
  void Rebuild(CEditItem*, bool) override { needsRebuild = 0; }
  int GetTriangleCount() override { return (int)triangles.size() / 3; }
  int GetVertexCount() override { return (int)positions.size(); }
  void FillRenderMesh(CEditItem*, uint32_t* indices, MeshRenderVertex* vertices, int base, int,
                      DWORD argb) override {
    for (size_t i = 0; i < positions.size(); ++i) {
      vertices[i] = MeshRenderVertex{};
      vertices[i].pos = positions[i];
      vertices[i].colour = argb;
    }
    // Only the indices are shifted by base; the vertices go to the start of the array passed in,
    // so for a shared buffer that pointer must already stand at vertex base.
    for (size_t i = 0; i < triangles.size(); ++i) indices[i] = triangles[i] + base;
  }
  // Triangles wound counter-clockwise seen from outside.
  void AddTriangle(int a, int b, int c) { triangles.insert(triangles.end(), {(uint32_t)a, (uint32_t)b, (uint32_t)c}); }

  std::vector<CVec3> positions;
  std::vector<uint32_t> triangles;
};

// Vertex 0 is the north pole, then come stacks - 1 rings of slices points, then the south pole: by
// default 1 + 31 * 64 + 1 = 1986 points and 3968 triangles. It needs at least 2 stacks and 3
// slices to enclose anything.
inline TriangleItem* MakeSphere(const CVec3& centre, float radius, int slices = 64, int stacks = 32) {
  auto* item = new TriangleItem();
  item->positions.push_back(centre + CVec3(0, 0, radius));
  for (int i = 1; i < stacks; ++i) {
    const float theta = 3.14159265f * i / stacks;
    for (int j = 0; j < slices; ++j) {
      const float phi = 2 * 3.14159265f * j / slices;
      item->positions.push_back(centre + CVec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                               std::cos(theta)) * radius);
    }
  }
  item->positions.push_back(centre - CVec3(0, 0, radius));
  const int south = (int)item->positions.size() - 1;
  // The modulo closes the ring: with 64 slices ring(1, 64) is ring(1, 0), vertex 1, so the seam
  // shares its points.
  auto ring = [&](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
  for (int j = 0; j < slices; ++j) item->AddTriangle(0, ring(1, j), ring(1, j + 1));
  for (int i = 1; i + 1 < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      item->AddTriangle(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
      item->AddTriangle(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
    }
  // Seen from below a ring runs the other way, so j + 1 comes before j to keep the winding
  // outward.
  for (int j = 0; j < slices; ++j) item->AddTriangle(south, ring(stacks - 1, j + 1), ring(stacks - 1, j));
  return item;
}

inline TriangleItem* MakeBox(const CVec3& lo, const CVec3& hi) {
  auto* item = new TriangleItem();
  // Bits 0, 1 and 2 of k pick the high x, y and z, so corner 5 (binary 101) is (hi.x, lo.y, hi.z).
  // The quads below rely on this numbering.
  for (int k = 0; k < 8; ++k)
    item->positions.push_back(CVec3(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z));
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    item->AddTriangle(q[0], q[1], q[2]);
    item->AddTriangle(q[0], q[2], q[3]);
  }
  return item;
}

// The triangles of an item's export.
struct ExportedMesh {
  std::vector<CVec3> points;
  std::vector<uint32_t> triangles;
};

inline ExportedMesh Export(CEditItem* item) {
  ExportedMesh mesh;
  const int t = item->GetTriangleCount(), v = item->GetVertexCount();
  // A negative count would turn into a huge size_t, so it is taken as zero.
  std::vector<MeshRenderVertex> vertices((size_t)std::max(v, 0));
  mesh.triangles.resize((size_t)std::max(t, 0) * 3);
  item->FillRenderMesh(item, mesh.triangles.data(), vertices.data(), 0, 0, 0xFFFFFFFF);
  for (const auto& rv : vertices) mesh.points.push_back(rv.pos);
  return mesh;
}

// Sums a . (b x c) / 6, the signed volume of the tetrahedron each triangle spans with the origin.
// On a closed mesh the parts outside cancel, so a unit box wound outward gives 1 wherever it
// stands, and -1 wound inward. For an open mesh the result changes with its position.
inline double SignedVolume(const ExportedMesh& mesh) {
  double volume = 0;
  for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
    const CVec3 &a = mesh.points[mesh.triangles[i]], &b = mesh.points[mesh.triangles[i + 1]],
                &c = mesh.points[mesh.triangles[i + 2]];
    volume += (a.x * ((double)b.y * c.z - (double)b.z * c.y) - a.y * ((double)b.x * c.z - (double)b.z * c.x) +
               a.z * ((double)b.x * c.y - (double)b.y * c.x)) / 6.0;
  }
  return volume;
}

// Points at the same place count as one; every directed edge must be
// matched by as many running the other way.
inline int UnmatchedEdges(const ExportedMesh& mesh) {
  std::map<std::tuple<float, float, float>, int> ids;
  std::vector<int> id(mesh.points.size());
  for (size_t i = 0; i < mesh.points.size(); ++i) {
    const CVec3& p = mesh.points[i];
    // The first point at a place fixes the id, as emplace leaves an existing entry alone. The
    // match is exact: points that differ in the last bit stay apart.
    id[i] = ids.emplace(std::make_tuple(p.x, p.y, p.z), (int)ids.size()).first->second;
  }
  std::map<std::pair<int, int>, int> balance;
  for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      const int a = id[mesh.triangles[i + k]], b = id[mesh.triangles[i + (k + 1) % 3]];
      // An edge whose ends fall on one place has no direction to match.
      if (a == b) continue;
      if (a < b)
        ++balance[{a, b}];
      else
        --balance[{b, a}];
    }
  int unmatched = 0;
  // Counts edges, not the size of their imbalance: a box with one face missing gives 4.
  for (const auto& [edge, count] : balance) unmatched += count != 0;
  return unmatched;
}

// Volume of {p : inside(p)} over the box by sampling a fine grid.
inline double SampledVolume(const std::function<bool(const CVec3&)>& inside, const CVec3& lo, const CVec3& hi,
                            int n = 240) {
  // Samples sit at cell centres. The default n calls inside 240^3 = 13,824,000 times, so a costly
  // test wants a smaller n.
  const CVec3 d = (hi - lo) / (float)n;
  long count = 0;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        count += inside(lo + CVec3(d.x * (i + 0.5f), d.y * (j + 0.5f), d.z * (k + 0.5f)));
  return count * (double)d.x * d.y * d.z;
}
