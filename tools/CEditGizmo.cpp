/*
 * Draws, picks and transforms wireframe boxes that stand for an owner's matrix parameters. A set
 * builds one gizmo for each matrix parameter; a gizmo keeps no matrix of its own but reads and
 * writes it through the owner by name. Drawing and picking both go through Edges, so what is hit
 * is what is shown. Gizmos hold a plain pointer to the owner, so the set must be cleared or
 * rebuilt before that owner goes.
 */
#include "tools/CEditGizmo.h"

#include "app/CEditItem.h"
#include "tools/CToolSelect.h"
#include "render/COverlayBatch.h"

namespace {

// A corner's index is 4x + 2y + z, so corner 5 is {1, 0, 1}. kEdge joins corners that differ in
// one axis, so both tables must change together.
const int kCorner[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
const int kEdge[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

std::vector<EditGizmoHook>& GetEditGizmoHooks() {
  static std::vector<EditGizmoHook> hooks;
  return hooks;
}

int& ActionNestingDepth() {
  static int depth = 0;
  return depth;
}

int CEditGizmo::OnMessage(const std::string& command, const std::string& argument) {
  for (auto& hook : GetEditGizmoHooks())
    if (hook(this, command, argument)) return 1;
  return 0;
}

bool CEditGizmo::GetMatrix(D3DXMATRIX& m) { return owner && owner->ExchangeMatrix(name, m, true); }

void CEditGizmo::SetMatrix(const D3DXMATRIX& m) {
  // ExchangeMatrix takes a non-const matrix for both directions, hence the copy.
  D3DXMATRIX copy = m;
  if (owner) owner->ExchangeMatrix(name, copy, false);
}

void CEditGizmo::ApplyTransform(const D3DXMATRIX& m) {
  // A value the item has not stored yet starts from its default.
  D3DXMATRIX value;
  D3DXMatrixIdentity(&value);
  GetMatrix(value);
  // With D3DX row vectors the stored matrix acts first and m after it.
  SetMatrix(value * m);
}

std::vector<std::pair<CVec3, CVec3>> CEditGizmo::Edges() {
  std::vector<std::pair<CVec3, CVec3>> edges;
  CEditItem* input = owner ? owner->GizmoInput() : nullptr;
  if (!input) return edges;
  const float* b = input->GetBounds();
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // Mode 1 shows the input's box where it is, although ApplyTransform still changes its matrix.
  const bool transform = mode != 1;
  if (transform) GetMatrix(m);
  auto point = [&](int c) {
    CVec3 p(b[0] + (b[3] - b[0]) * kCorner[c][0], b[1] + (b[4] - b[1]) * kCorner[c][1],
            b[2] + (b[5] - b[2]) * kCorner[c][2]);
    if (transform) D3DXVec3TransformCoord(&p, &p, &m);
    return p;
  };
  for (const auto& e : kEdge) edges.emplace_back(point(e[0]), point(e[1]));
  return edges;
}

void CEditGizmo::Draw(DWORD colour) {
  for (const auto& e : Edges()) COverlayBatch::AddLine(e.first, e.second, colour);
}

void CEditGizmo::Pick(const SRay& ray, float& best, float& rayParameter) {
  for (const auto& e : Edges()) {
    float t = 0;
    const float d = DistanceLineToSegment(ray, e.first, e.second, &t);
    if (d < best) {
      best = d;
      rayParameter = t;
    }
  }
}

void CEditGizmoSet::Rebuild(IEditGizmoOwner* owner) {
  Clear();
  if (!owner) return;
  for (int i = 0, n = owner->GizmoParamCount(); i < n; ++i)
    if (owner->GizmoParamAxisCount(i) >= 0)
      gizmos.push_back(std::make_unique<CEditGizmo>(owner, owner->GizmoParamName(i), owner->GizmoParamMode(i)));
}

// A selected owner shows its boxes, the others dimmed once one is chosen; an unselected owner
// shows them only during a lasso drag.
void CEditGizmoSet::DrawAll(IEditGizmoOwner* owner) {
  if (ActionNestingDepth() > 0 || !owner) return;
  if (owner->IsOwnerSelected()) {
    for (int i = 0; i < int(gizmos.size()); ++i)
      gizmos[i]->Draw(i == selected ? 0xFFFFAA00u : selected < 0 ? 0xFFFF4400u : 0xFF802200u);
  } else if (IsLassoDragging()) {
    for (auto& g : gizmos) g->Draw(0xFF0080FFu);
  }
}

int CEditGizmoSet::PickNearest(const SRay& ray, float* distanceOut) {
  int nearest = -1;
  float best = 0.1f;
  for (int i = 0; i < int(gizmos.size()); ++i) {
    float distance = best, t = 0;
    gizmos[i]->Pick(ray, distance, t);
    // Strictly nearer, so the earlier gizmo wins a tie.
    if (distance < best) {
      best = distance;
      nearest = i;
    }
  }
  if (nearest >= 0 && distanceOut) *distanceOut = best;
  return nearest;
}

void CEditGizmoSet::ApplyTransform(const D3DXMATRIX& m) {
  for (auto& g : gizmos) g->ApplyTransform(m);
}

void CEditGizmoSet::NearestEdgeDistance(const SRay& ray, float& best, float& rayParameter) {
  for (auto& g : gizmos) g->Pick(ray, best, rayParameter);
}

int CEditGizmoSet::SelectByName(const std::string& name) {
  selected = -1;
  for (int i = 0; i < int(gizmos.size()); ++i)
    if (gizmos[i]->name == name) {
      selected = i;
      break;
    }
  return selected;
}
