/*
 * Answers the tools' questions about a view and accepts a null one, falling back to a default
 * value or false. A transform drag starts with BeginWorldDrag, which stores a world point; each
 * TakeWorldDelta then returns the movement since that point and moves it on. The point is a single
 * static shared by all views, so it serves one drag at a time.
 */
#include "tools/ToolViewAccess.h"

#include <cstring>

#include "app/CEditItem.h"
#include "gui/CSWindowsGUI.h"
#include "meshitems/CEditPure.h"
#include "render/CEditor.h"
#include "tools/CSView.h"
#include "tools/Manipulator.h"

CS3DView* As3DView(CSView* view) { return view ? view->Get3DView() : nullptr; }

POINT ViewMousePoint(CSView* view) {
  if (view && view->IsDragging()) return view->DragCurrent();
  CSWindowsGUI* router = GetWindowsGUI();
  return router ? router->mousePos : POINT{0, 0};
}

POINT ViewDragStep(CSView* view) { return view ? view->DragStep() : POINT{0, 0}; }
POINT ViewDragOffset(CSView* view) { return view ? view->DragOffset() : POINT{0, 0}; }

CVec3 ViewDirection(CS3DView* view) {
  if (!view) return CVec3(0, 0, 1);
  return CCameraView(view->camera).GetViewDirection();
}

float ViewOutlineScale(CS3DView* view) {
  if (!view) return 0.2f;
  return CCameraView(view->camera).GetWorldScale();
}

bool ViewScreenToRay(CS3DView* view, POINT point, SRay& ray) {
  return view && view->camera.ScreenToRay(point, ray);
}

bool ViewScreenToWorld(CS3DView* view, POINT point, CVec3& out) {
  return view && view->camera.ScreenToWorld(out, point, false, nullptr);
}

void ViewWorldToProjection(CS3DView* view, float out[16]) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // D3DX multiplies row vectors, so view comes before projection; a null view leaves the identity.
  if (view) D3DXMatrixMultiply(&m, &view->camera.view, &view->camera.projection);
  std::memcpy(out, &m, sizeof(float) * 16);
}

bool ScreenToWorldOnManipulator(CS3DView* view, CVec3& out) {
  if (!view) return false;
  const POINT mouse = ViewMousePoint(view);
  Manipulator* manipulator = GetManipulator();
  // Handle 0 counts as active. If ConstrainMouse fails, the unconstrained camera point is used
  // instead.
  if (manipulator && manipulator->activeHandle >= 0 && manipulator->ConstrainMouse(out, mouse, view)) return true;
  return ViewScreenToWorld(view, mouse, out);
}

CVec3& LastWorldPoint() {
  static CVec3 point{0, 0, 0};
  return point;
}

void BeginWorldDrag(CS3DView* view) {
  CVec3 p;
  if (ScreenToWorldOnManipulator(view, p)) LastWorldPoint() = p;
}

CVec3 TakeWorldDelta(CS3DView* view) {
  CVec3 p;
  // Leaving before the store keeps the last point, so the next successful call covers the gap: x
  // at 2, no point, then 5 yields 0, then 3.
  if (!ScreenToWorldOnManipulator(view, p)) return CVec3(0, 0, 0);
  const CVec3 delta = p - LastWorldPoint();
  LastWorldPoint() = p;
  return delta;
}

CEditPure* SurfaceMeshOf(CEditItem* item) {
  if (!item) return nullptr;
  if (auto* surface = dynamic_cast<CEditPure*>(item->GetMeshItem())) return surface;
  return CEditPure::MeshItem(item);
}
