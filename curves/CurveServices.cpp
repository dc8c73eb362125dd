#include "curves/CurveServices.h"

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/MessageArgs.h"
#include "app/SceneServices.h"
#include "curves/CEditCurve.h"
#include "exchange/CMisc.h"
#include "tools/CToolTransform.h"

SCurveServices& GetCurveServices() {
  static SCurveServices services;
  return services;
}

namespace CurveService {

CEditItem* MarkCurrentItemDirty() {
  CMisc* misc = GetMisc();
  return misc ? misc->MarkCurrentItemDirty() : nullptr;
}

void RebuildCurrentItem() {
  if (CMisc* misc = GetMisc()) misc->RebuildCurrentItem();
}

CEditCurve* ScratchCurve() { return GetScratchCurve(); }

CVec3 RotationPivot() {
  CMisc* misc = GetMisc();
  return misc ? misc->GetTransformCentre() : CVec3(0, 0, 0);
}

CVec3 RotationAxis() {
  CMisc* misc = GetMisc();
  return misc ? misc->GetRotationAxis() : CVec3(0, 1, 0);
}

int ReshapeMode() {
  CMisc* misc = GetMisc();
  return misc ? misc->GetToolParameter() : 0;
}

int PickedNode() {
  CMisc* misc = GetMisc();
  return misc ? misc->GetWidgitParam(0) : 0;
}

CVec3 ReadMaskedVector3(const std::string& text) { return ::ReadMaskedVector3(text); }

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
  CMisc* misc = GetMisc();
  return misc && misc->IsWidgitActive();
}

void ShowContextMenu(int subMenu) {
  if (auto& f = GetCurveServices().showContextMenu) f(subMenu);
}

}  // namespace CurveService
