/*
 * Turns each matrix parameter of an action item into a pickable wire box and writes tool movements
 * back into those parameters. Rebuild must run after the item's action changes, because the other
 * methods rely on the gizmo names it stored. Matrices are not cached here: Edges reads the current
 * value on every pick, distance test or draw, so a moved gizmo needs no refresh. A gizmo is
 * addressed by its index in the list, and the selected index shared by SelectByName and DrawAll is
 * -1 for none.
 */
#include "procedural/ActionGizmos.h"

#include "tools/CToolSelect.h"
#include "foundation/VecMath.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"
#include "render/COverlayBatch.h"

namespace {

constexpr float kPickLimit = 0.1f;
// Corners as x, y, z fractions of the input's box and the twelve edges.
constexpr int kCorner[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
// Pairs of indices into kCorner: the first four edges go round the x = 0 face, the next four round
// x = 1, and the last four join the two faces.
constexpr int kEdge[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

void ActionGizmoSet::Rebuild(CEditAction* item) {
  // Clearing first also drops the selection, and leaves the set empty when the item is null or has
  // no definitions.
  Clear();
  const ParamDefs* defs = item ? item->GetParamDefs() : nullptr;
  if (!defs) return;
  for (const ParamDef& def : *defs) {
    const int axes = MatrixParamAxisCount(def);
    if (axes < 0) continue;
    gizmos.push_back({def.name, axes, MatrixParamGizmoMode(def)});
  }
}

int ActionGizmoSet::SelectByName(const std::string& name) {
  selected = -1;
  for (size_t i = 0; i < gizmos.size(); ++i)
    if (gizmos[i].name == name) {
      selected = static_cast<int32_t>(i);
      break;
    }
  return selected;
}

void ActionGizmoSet::Edges(CEditAction* item, int index, CVec3 out[24]) const {
  // The box is the unit cube unless the input has bounds whose minimum x does not exceed the
  // maximum, so an action without input still shows a gizmo.
  CEditItem* input = item->GetFirstInput();
  float box[6] = {0, 0, 0, 1, 1, 1};
  if (input) {
    const float* b = input->GetBounds();
    if (b[0] <= b[3])
      for (int i = 0; i < 6; ++i) box[i] = b[i];
  }
  const D3DXMATRIX m = item->GetMatrixParam(gizmos[static_cast<size_t>(index)].name);
  for (int e = 0; e < 12; ++e)
    for (int k = 0; k < 2; ++k) {
      const int* c = kCorner[kEdge[e][k]];
      const CVec3 p(box[0] + (box[3] - box[0]) * c[0], box[1] + (box[4] - box[1]) * c[1],
                    box[2] + (box[5] - box[2]) * c[2]);
      // Edge e fills slots 2e and 2e + 1. Edge 1 joins corners 1 and 3, so slots 2 and 3 hold the
      // placed (0,0,1) and (0,1,1) corners of a unit box.
      out[e * 2 + k] = Vec3Transform(p, m);
    }
}

// The caller must set distance beforehand, as it serves as the limit to beat; t stays untouched
// when no edge is nearer.
void ActionGizmoSet::NearestEdgeDistance(CEditAction* item, const SRay& ray, float& distance, float& t) const {
  CVec3 edges[24];
  for (size_t g = 0; g < gizmos.size(); ++g) {
    Edges(item, static_cast<int>(g), edges);
    for (int e = 0; e < 12; ++e) {
      float s = 0;
      const float d = DistanceLineToSegment(ray, edges[e * 2], edges[e * 2 + 1], &s);
      if (d < distance) {
        distance = d;
        t = s;
      }
    }
  }
}

int ActionGizmoSet::PickNearest(CEditAction* item, const SRay& ray, float* distance) const {
  int best = -1;
  float bestDistance = kPickLimit;
  CVec3 edges[24];
  for (size_t g = 0; g < gizmos.size(); ++g) {
    Edges(item, static_cast<int>(g), edges);
    for (int e = 0; e < 12; ++e) {
      const float d = DistanceLineToSegment(ray, edges[e * 2], edges[e * 2 + 1], nullptr);
      // The strict comparison rejects an edge at exactly the limit and keeps the earlier gizmo on
      // a tie.
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(g);
      }
    }
  }
  if (best >= 0 && distance) *distance = bestDistance;
  return best;
}

void ActionGizmoSet::DrawAll(CEditAction* item) const {
  // Items drawn as results of another action show no gizmos.
  if (CEditAction::ResultDepth() > 0) return;
  const bool lasso = IsLassoDragging();
  const bool chosen = item->IsSelected();
  if (!chosen && !lasso) return;
  CVec3 edges[24];
  for (size_t g = 0; g < gizmos.size(); ++g) {
    DWORD colour = 0xFF0080FFu;
    if (chosen) {
      // The selected gizmo gets its own colour and dims the others; with none selected, all share
      // the brighter one. The blue set above remains only for unselected items during a lasso
      // drag.
      if (static_cast<int32_t>(g) == selected) colour = 0xFFFFAA00u;
      else colour = selected == -1 ? 0xFFFF4400u : 0xFF802200u;
    }
    Edges(item, static_cast<int>(g), edges);
    for (int e = 0; e < 12; ++e) COverlayBatch::AddLine(edges[e * 2], edges[e * 2 + 1], colour);
  }
}

void ActionGizmoSet::ApplyTransform(CEditAction* item, int index, const D3DXMATRIX& m) {
  if (index < 0 || static_cast<size_t>(index) >= gizmos.size()) return;
  const std::string& name = gizmos[static_cast<size_t>(index)].name;
  D3DXMATRIX value;
  // Identity is the starting value because ExchangeMatrix leaves the matrix alone when the name
  // has neither a stored value nor a definition.
  D3DXMatrixIdentity(&value);
  item->params.ExchangeMatrix(item->GetParamDefs(), name, value, true);
  value = value * m;
  item->params.ExchangeMatrix(item->GetParamDefs(), name, value, false);
}

void ActionGizmoSet::ApplyTransform(CEditAction* item, const D3DXMATRIX& m) {
  for (size_t g = 0; g < gizmos.size(); ++g) ApplyTransform(item, static_cast<int>(g), m);
}
