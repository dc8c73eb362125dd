// The adaptive-mesh commands: conversion, reduction and the UV unwrap.
#include "app/AppServices.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "exchange/UvUnwrap.h"
#include "meshitems/CEditDyna.h"
#include "platform/win32/MessageBox.h"

// Turns the selected item into an adaptive mesh, then reduces it or unwraps it into a quad mesh. A
// conversion replaces the selected item, so the commands fetch the selection again afterwards. The
// result is true only when an item was swapped: one that is already adaptive gives false, just
// like a failure, so callers check AsDyna instead.
bool CMisc::ConvertToDynaMesh() {
  CScene* scene = GetScene();
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  if (!current || current->AsDyna()) return false;
  CEditItem* converted = current->ConvertToDynaMesh();
  if (!converted) return false;
  PushSelectionUndo("Convert");
  if (ReplaceCurrentItem(converted)) return true;
  delete converted;
  return false;
}

void CMisc::DynaCommand(const std::string& what) {
  CScene* scene = GetScene();
  if (!scene || !scene->GetSelectedItem()) return;
  if (what == "Convert") {
    ConvertToDynaMesh();
  } else if (what == "Unwrap" || what == "UnwrapFrontBack" || what == "UnwrapGrid") {
    const UnwrapLayout layout = what == "UnwrapFrontBack" ? UnwrapLayout::FrontBack
                                : what == "UnwrapGrid"    ? UnwrapLayout::Grid
                                                          : UnwrapLayout::Axes;
    ConvertToDynaMesh();
    CEditItem* current = scene->GetSelectedItem();
    if (CEditDyna* dyna = current ? current->AsDyna() : nullptr) {
      if (CEditItem* unwrapped = UnwrapToQuadMesh(dyna, layout)) {
        // Pushed only once the unwrap has produced a mesh, so a failed one adds no undo step of
        // its own.
        PushSelectionUndo("Unwrap");
        if (!ReplaceCurrentItem(unwrapped)) delete unwrapped;
      }
    }
  }
  AppService::RequestRedraw(7);
}

void CMisc::DynaReduce(uint32_t target) {
  CScene* scene = GetScene();
  if (!scene || !scene->GetSelectedItem()) return;
  // A percentage of the collapsible edges that remain.
  if (target > 100) {
    AfxMessageBox("A reduction keeps 0 to 100 percent of the mesh.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const bool converted = ConvertToDynaMesh();
  CEditItem* current = scene->GetSelectedItem();
  CEditDyna* dyna = current ? current->AsDyna() : nullptr;
  if (!dyna) return;
  // A conversion has already pushed its own step, which brings back the item from before both
  // changes; a second step is needed only when nothing was converted.
  if (!converted) PushSelectionUndo("Reduce");
  dyna->GetDynaMesh()->Reduce(static_cast<int>(target));
  dyna->needsRebuild = 1;
  dyna->Rebuild(dyna, true);
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Reduce");
}
