// Whole-item moves, turns and mirrors of the selection, alignment and even
// spacing along an axis, the editor's numeric transform, the transform of the
// move, rotate and scale tools, and framing the 3D views onto the scene.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CEditNode.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "gui/CGuiManager.h"
#include "gui/CViewLayout.h"
#include "platform/d3dx9/d3dx9math.h"
#include "render/CEditor.h"
#include "tools/CSView.h"

namespace {

constexpr float kOpenBound = 1e14f;

CVec3 BoxCentre(const float* b) { return CVec3((b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f); }

void Widen(float box[6], const float* b) {
  for (int i = 0; i < 3; ++i) {
    box[i] = std::min(box[i], b[i]);
    box[i + 3] = std::max(box[i + 3], b[i + 3]);
  }
}

void EmptyBox(float box[6]) {
  for (int i = 0; i < 3; ++i) {
    box[i] = kOpenBound;
    box[i + 3] = -kOpenBound;
  }
}

float Dot(const CVec3& a, const CVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

D3DXMATRIX Translation(const CVec3& t) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, t.x, t.y, t.z);
  return m;
}

// (key, item) of the selected items, ascending by the key of their box centre.
std::vector<std::pair<float, CEditItem*>> CollectSelectionAlongAxis(const CVec3& axis) {
  std::vector<std::pair<float, CEditItem*>> pairs;
  CScene* scene = GetScene();
  if (!scene || !scene->GetSelectedItem()) return pairs;
  for (CEditItem* item : scene->selection.Items()) pairs.emplace_back(Dot(axis, BoxCentre(item->GetBounds())), item);
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return pairs;
}

// The zoom factor that makes a ball of the radius about the view's target
// fit inside the view, with a margin, across its narrower side. The field of
// view grows with the zoom, so the factor is the ratio of the angles.
float FramingZoomFactor(CSMessageListener* listener, float radius) {
  auto* view = dynamic_cast<CS3DView*>(listener);
  if (!view) return 1;
  const SCamera& camera = view->camera;
  float x0, x1, y0, y1;
  camera.GetViewportRect(x0, x1, y0, y1);
  const float aspect = (x1 > x0 && y1 > y0) ? (x1 - x0) / (y1 - y0) : 1.0f;
  const float distance = camera.GetDistance(), fov = camera.GetFieldOfView();
  if (!(distance > 0) || !(fov > 0)) return 1;
  constexpr float kMargin = 1.15f;
  const float seen = std::asin(std::min(1.0f, radius * kMargin / distance));
  const float halfHeight = std::atan(std::tan(seen) / std::min(1.0f, aspect));
  const float factor = 2 * halfHeight / fov;
  return std::isfinite(factor) && factor > 0 ? factor : 1;
}

std::string Num(float f) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
  return text;
}

}  // namespace

void SelectionBounds(float box[6]) {
  EmptyBox(box);
  // A selected group spans its members; a group node has no shape of its own.
  for (CEditItem* item : CMisc::SelectionWithMembers())
    if (!dynamic_cast<CEditNode*>(item)) Widen(box, item->GetBounds());
}

void CMisc::AlignSelection(const CVec3& axis) {
  const auto pairs = CollectSelectionAlongAxis(axis);
  if (pairs.empty()) return;
  float target = 0;
  if (pairs.size() >= 2) {
    for (const auto& [key, item] : pairs) target += key;
    target /= static_cast<float>(pairs.size());
  }
  PushSelectionUndo("Align");
  for (const auto& [key, item] : pairs) item->TransformGeometry(Translation(axis * (target - key)), nullptr);
  AppService::RequestFrame("Align");
}

void CMisc::DistributeSelection(const CVec3& axis) {
  const auto pairs = CollectSelectionAlongAxis(axis);
  if (pairs.size() < 3) return;
  PushSelectionUndo("Distribute");
  const size_t n = pairs.size();
  const float first = pairs.front().first, last = pairs.back().first;
  for (size_t i = 1; i + 1 < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    const float goal = (1 - t) * first + t * last;
    pairs[i].second->TransformGeometry(Translation(axis * (goal - pairs[i].first)), nullptr);
  }
  AppService::RequestFrame("Distribute");
}

void CMisc::MirrorSelection(const CVec3& axis) {
  const auto pairs = CollectSelectionAlongAxis(axis);
  if (pairs.empty()) return;
  // Whole copies of the mirrored items: the mirror also changes flag words.
  // One step, with the conversions a menu entry may wrap around it.
  PushSceneUndo("Mirror", SelectionWithMembers());
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, 1 - 2 * axis.x, 1 - 2 * axis.y, 1 - 2 * axis.z);
  for (const auto& [key, item] : pairs) MirrorItem(item, m);
  AppService::RequestFrame("Mirror");
}

void CMisc::RotateSelection(const CVec3& axis) {
  const auto pairs = CollectSelectionAlongAxis(axis);
  if (pairs.empty()) return;
  PushSelectionUndo("Rotate");
  D3DXMATRIX m;
  const D3DXVECTOR3 a(axis.x, axis.y, axis.z);
  D3DXMatrixRotationAxis(&m, &a, static_cast<float>(M_PI / 2));
  for (const auto& [key, item] : pairs) item->TransformGeometry(m, &m);
  AppService::RequestFrame("Rotate");
}

void CMisc::DoTransform(bool rotation) {
  CScene* scene = GetScene();
  CEditor* editor = GetEditor();
  if (!scene || !editor || !scene->HasSelection()) return;
  float box[6];
  SelectionBounds(box);
  if (!rotation) {
    CVec3 t(editor->translation[0], editor->translation[1], editor->translation[2]);
    if (editor->translationUnits == 1) {
      t.x *= box[3] - box[0];
      t.y *= box[4] - box[1];
      t.z *= box[5] - box[2];
    }
    PushSelectionUndo("Transform");
    const D3DXMATRIX m = Translation(t);
    // A selected group moves with its members, as under the move tool.
    for (CEditItem* item : SelectionWithMembers()) item->TransformGeometry(m, nullptr);
    AppService::RequestFrame("Transform");
    return;
  }
  float factor = 1;
  if (editor->rotationUnits == 0) factor = 0.017453292f;
  else if (editor->rotationUnits == 1) factor = 0.06283186f;
  const float ax = editor->rotation[0] * factor, ay = editor->rotation[1] * factor, az = editor->rotation[2] * factor;
  CVec3 pivot(0, 0, 0);
  if (editor->rotationCentre == 1) {
    // The first selected item with what is grouped under it.
    CEditItem* first = scene->selection.Items().front();
    float own[6];
    EmptyBox(own);
    CSceneTree* node = m_tree.FindNode(first);
    for (CEditItem* item : scene->items)
      if ((item == first || (node && node->HoldsBelow(item))) && !dynamic_cast<CEditNode*>(item))
        Widen(own, item->GetBounds());
    pivot = BoxCentre(own);
  } else if (editor->rotationCentre == 0) {
    pivot = BoxCentre(box);
  }
  D3DXMATRIX rx, ry, rz;
  D3DXMatrixRotationX(&rx, ax);
  D3DXMatrixRotationY(&ry, ay);
  D3DXMatrixRotationZ(&rz, az);
  const D3DXMATRIX turn = rz * ry * rx;
  const D3DXMATRIX points = Translation(pivot * -1.0f) * turn * Translation(pivot);
  PushSelectionUndo("Rotation");
  for (CEditItem* item : SelectionWithMembers()) item->TransformGeometry(points, &turn);
  AppService::RequestFrame("Rotation");
}

void CMisc::ApplyTransform(const D3DXMATRIX& points, const D3DXMATRIX* directions) {
  CScene* scene = GetScene();
  if (!scene) return;
  CEditItem* current = scene->GetSelectedItem();
  if (current && current->HasSubSelection()) {
    current->TransformGeometry(points, directions);
  } else if (Option(OPT_POSING) && current) {
    current->MultiplyMatrix(points, directions);
  } else {
    for (CEditItem* item : scene->items)
      if (item->IsSelected() || item->IsInSelectedGroup()) item->TransformGeometry(points, directions);
  }
  AppService::RequestIdleFrame();
}

void CMisc::FrameViews(bool selectedOnly) {
  CScene* scene = GetScene();
  selectedOnly = selectedOnly && scene && scene->GetSelectedItem();
  float box[6];
  EmptyBox(box);
  bool any = false;
  if (scene) {
    for (CEditItem* item : scene->items) {
      if (selectedOnly && !item->IsSelected() && !item->IsInSelectedGroup()) continue;
      Widen(box, item->GetBounds());
      any = true;
    }
  }
  CVec3 centre(0, 0, 0);
  float radius = 1;
  if (any) {
    centre = BoxCentre(box);
    // The ball around the box: whichever way a view looks, the box is inside.
    radius = 0.5f * CVec3(box[3] - box[0], box[4] - box[1], box[5] - box[2]).Length();
    if (!std::isfinite(radius) || radius < 0) {
      // Items without a box contributed nothing usable.
      centre = CVec3(0, 0, 0);
      radius = 1;
    }
    // A point or a flat line still gets some room around it.
    radius = std::max(radius, 1e-3f);
  }
  if (CViewLayout* layout = GetViewLayout()) {
    for (int slot = 0; slot <= 9; ++slot) {
      if (slot == 2) continue;
      CSMessageListener* view = layout->FindViewByName(layout->GetViewName(slot));
      if (!view) continue;
      // Straight to the view: the "Frame" line itself is what a recording
      // keeps, so a replay frames once.
      view->Dispatch("START:Pan");
      view->Dispatch("Pan:" + Num(centre.x) + "," + Num(centre.y) + "," + Num(centre.z));
      view->Dispatch("END:Pan");
      view->Dispatch("START:MulZoom");
      view->Dispatch("MulZoom:" + Num(FramingZoomFactor(view, radius)));
      view->Dispatch("END:MulZoom");
    }
  }
  AppService::ClearNavigatingView();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Frame");
}
