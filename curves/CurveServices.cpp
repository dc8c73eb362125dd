#include "curves/CurveServices.h"

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/MessageArgs.h"
#include "app/SceneServices.h"
#include "curves/CEditCurve.h"

SCurveServices& GetCurveServices() {
  static SCurveServices services;
  return services;
}

namespace CurveService {

int AddOverlayLine(const CVec3& a, const CVec3& b, DWORD colour) {
  auto& f = GetSceneServices().addOverlayLine;
  return f ? f(a, b, colour) : 0;
}

void AddOverlayLineColours(const CVec3& a, const CVec3& b, DWORD colourA, DWORD colourB) {
  if (auto& f = GetCurveServices().addOverlayLineColours) f(a, b, colourA, colourB);
}

void AddOverlayPoint(const CVec3& p, DWORD colour) {
  if (auto& f = GetCurveServices().addOverlayPoint) f(p, colour);
}

namespace {
bool g_selectedItemRebuild = false;
}  // namespace

void RequestSelectedItemRebuild() { g_selectedItemRebuild = true; }

bool TakeSelectedItemRebuildRequest() {
  const bool requested = g_selectedItemRebuild;
  g_selectedItemRebuild = false;
  return requested;
}

void MarkCurveRedraw() {
  if (auto& f = GetCurveServices().markCurveRedraw) f();
}

CEditItem* MarkCurrentItemDirty() {
  CScene* scene = GetScene();
  CEditItem* item = scene ? scene->GetSelectedItem() : nullptr;
  if (item) item->needsRebuild = 1;
  return item;
}

void RebuildCurrentItem() {
  CScene* scene = GetScene();
  if (CEditItem* item = scene ? scene->GetSelectedItem() : nullptr) item->Rebuild(item, true);
}

CEditCurve* ScratchCurve() {
  // The scene's "?ScratchCurve" target.
  auto& f = GetSceneServices().scratchCurve;
  return f ? dynamic_cast<CEditCurve*>(f()) : nullptr;
}

CVec3 RotationPivot() {
  auto& f = GetCurveServices().rotationPivot;
  return f ? f() : CVec3(0, 0, 0);
}

CVec3 RotationAxis() {
  auto& f = GetCurveServices().rotationAxis;
  return f ? f() : CVec3(0, 1, 0);
}

int ReshapeMode() {
  auto& f = GetCurveServices().reshapeMode;
  return f ? f() : 0;
}

int PickedNode() {
  auto& f = GetCurveServices().pickedNode;
  return f ? f() : 0;
}

CVec3 ReadMaskedVector3(const std::string& text) {
  if (auto& f = GetCurveServices().readMaskedVector3) return f(text);
  CVec3 v;
  ParseVector3(text, v.x, v.y, v.z);
  return v;
}

float BrushFalloff(int k) {
  if (auto& f = GetCurveServices().brushFalloffTable) {
    if (const float* table = f()) return table[k];
  }
  return 1.0f - static_cast<float>(k) / 64.0f;
}

CVec3 BrushFalloffSettings(int record) {
  auto& f = GetCurveServices().brushFalloffSettings;
  return f ? f(record) : CVec3(0, 0, 0);
}

int BrushKind() {
  auto& f = GetCurveServices().brushKind;
  return f ? f() : 0;
}

bool FalloffDisplay() {
  auto& f = GetCurveServices().falloffDisplay;
  return f && f();
}

void ShowContextMenu(int subMenu) {
  if (auto& f = GetCurveServices().showContextMenu) f(subMenu);
}

}  // namespace CurveService
