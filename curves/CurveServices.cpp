/*
 * Gives the curve code a narrow way to the "Misc" object, the paint box, the scratch curve and the
 * falloff table. The object is fetched anew at each call rather than kept. Where the "Misc" object
 * or the paint box is absent, a neutral value comes back instead, so callers need no check of
 * their own beyond a returned pointer.
 */
#include "curves/CurveServices.h"

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/MessageArgs.h"
#include "app/SceneServices.h"
#include "curves/CEditCurve.h"
#include "exchange/CMisc.h"
#include "tools/BrushFalloff.h"
#include "tools/CImagePaintBox.h"
#include "tools/CToolTransform.h"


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

// The leading :: is needed: without it the call would find this very function and recurse without
// end.
CVec3 ReadMaskedVector3(const std::string& text) { return ::ReadMaskedVector3(text); }

float BrushFalloff(int k) {
  return FalloffEntry(k);
}

CVec3 BrushFalloffSettings(int record) {
  CImagePaintBox* paint = GetPaintBox();
  // The index is checked before the array is touched; a bad record reads as three zeros.
  if (!paint || record < 0 || record >= kBrushKindCount) return CVec3(0, 0, 0);
  const BrushRecord& rec = paint->brushes[record];
  return CVec3(rec.intensity, rec.size, rec.shape);
}

int BrushKind() {
  CImagePaintBox* paint = GetPaintBox();
  return paint ? paint->GetBrushKind() : 0;
}

bool FalloffDisplay() {
  CMisc* misc = GetMisc();
  return misc && misc->IsWidgitActive();
}

// The context menus were a desktop-shell extra whose entries no command
// handled; the panels and the tool menus carry those commands here.
void ShowContextMenu(int) {}

}  // namespace CurveService
