/*
 * Collects the boundary edges of a mesh as directed records, then follows them from end vertex to
 * start vertex until a walk returns to where it began. Closed walks become curves of one new
 * sketch; walks that end elsewhere are dropped.
 */
#include "meshitems/BoundaryCurves.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "curves/CEditCurve.h"
#include "curves/CEditSketch.h"
#include "exchange/CMisc.h"
#include "mesh/PureMesh.h"

namespace {

struct BoundaryEdge {
  CVec3 start;
  int32_t from;
  int32_t to;
  bool visited;
  bool junction;
};

}  // namespace

CEditItem* ExtractBoundaryCurves(PureMesh* mesh) {
  if (!mesh) return nullptr;
  MeshEdgeSet edges;
  if (mesh->m_MaskActive)
    CollectBoundaryEdges(mesh, nullptr, &edges);
  else
    CollectBoundaryEdgesByFaces(mesh, nullptr, &edges);
  std::vector<BoundaryEdge> records;
  records.reserve(edges.size());
  for (const auto& e : edges) records.push_back({mesh->Vertex(e.first)->pos, e.first, e.second, false, false});
  // Walks start in this order, so each loop begins at its corner nearest the origin; ties keep the
  // order of the edge set.
  std::stable_sort(records.begin(), records.end(), [](const BoundaryEdge& a, const BoundaryEdge& b) {
    return a.start.Length() < b.start.Length();
  });
  std::map<int32_t, size_t> startsAt;
  for (size_t i = 0; i < records.size(); ++i) {
    // Two edges that leave the same vertex make the way on ambiguous, so both are marked and no
    // walk passes through them.
    auto [it, fresh] = startsAt.emplace(records[i].from, i);
    if (!fresh) {
      records[i].junction = true;
      records[it->second].junction = true;
    }
  }
  auto sketch = std::make_unique<CEditSketch>();
  int curves = 0;
  for (size_t s = 0; s < records.size(); ++s) {
    if (records[s].visited) continue;
    std::vector<size_t> walk;
    size_t current = s;
    while (true) {
      BoundaryEdge& r = records[current];
      if (r.junction) break;
      walk.push_back(current);
      r.visited = true;
      auto next = startsAt.find(r.to);
      if (next == startsAt.end()) break;
      // This must come before the visited test, because the starting record is already visited by
      // the time the loop closes.
      if (next->second == s) {
        CEditCurve curve;
        std::vector<CVec3>& points = curve.GetPolyLine()->GetPoints();
        for (size_t k : walk) points.push_back(records[k].start);
        // The first point is repeated to close the polyline: a triangular hole gives four points.
        points.push_back(records[walk.front()].start);
        sketch->AddCurve(&curve);
        ++curves;
        break;
      }
      if (records[next->second].visited) break;
      current = next->second;
    }
  }
  // The sketch is still owned by the unique_ptr here and goes with it.
  if (curves == 0) return nullptr;
  sketch->properties.SetUniqueName("Boundary");
  CEditItem* item = sketch.release();
  if (CMisc* misc = GetMisc())
    misc->AddItemAndSelect(item);
  return item;
}
