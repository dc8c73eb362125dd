// "Create": new items from the scratch curve that the drawing tools filled,
// new primitives and empty quad meshes.
#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "curves/CEditBezier.h"
#include "curves/CEditBlob.h"
#include "curves/CEditBone.h"
#include "curves/CEditCurve.h"
#include "curves/CEditLathe.h"
#include "curves/CEditLine.h"
#include "curves/CEditLoft.h"
#include "curves/CEditPrimitive.h"
#include "curves/CEditSketch.h"
#include "curves/CEditSlab.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "procedural/CEditAction.h"

namespace {

// The caller owns the new item. An unknown kind gives null, and CreateItem then stops before the
// scene is touched.
CEditMultiLineBase* NewCurveSetItem(const std::string& kind) {
  if (kind == "Lathe") {
    auto* lathe = new CEditLathe();
    lathe->SetFlag(0x20, true);
    lathe->properties.flags |= 0x20 | 0x40;  // cap ends, rounded bevel
    return lathe;
  }
  if (kind == "Loft") return new CEditLoft();
  if (kind == "Line") {
    auto* line = new CEditLine();
    line->properties.flags |= 0x40;
    return line;
  }
  if (kind == "Bone") return new CEditBone();
  if (kind == "Sketch") return new CEditSketch();
  if (kind == "Blob") return new CEditBlob();
  if (kind == "Slab") return new CEditSlab();
  if (kind == "Action") return new CEditAction();
  return nullptr;
}

}  // namespace

// Three routes lead to a new item: a quad mesh starts empty and ignores the scratch curve, a
// primitive is handed that curve, and the remaining kinds are built over it.
void CMisc::CreateItem(const std::string& kind) {
  AppService::ClearNavigatingView();
  CScene* scene = GetScene();
  if (!scene) return;
  if (kind == "QMesh") {
    auto* quad = new CEditQuad();
    // The id has to be assigned before the undo step is saved, because that step identifies the
    // new item by its id.
    quad->group.SetId(scene->NextItemId());
    if (CUndoManager* undo = GetUndoManager()) undo->SaveItemCreate(quad->GetId());
    scene->items.push_back(quad);
    scene->SelectOnly(quad);
    RebuildSceneTree();
    return;
  }
  CEditCurve* scratch = GetScratchCurve();
  if (kind == "Cube" || kind == "Cylinder" || kind == "Sphere") {
    const int32_t primitive = kind == "Cube" ? 0 : kind == "Cylinder" ? 1 : 2;
    AddItemAndSelect(new CEditPrimitive(primitive, scratch));
    return;
  }
  // A path needs at least two points. Checking before NewCurveSetItem means nothing has been
  // allocated when this returns.
  if (!scratch || scratch->GetPolyLine()->GetCount() < 2) return;
  CEditMultiLineBase* item = NewCurveSetItem(kind);
  if (!item) return;
  if (Option(OPT_DRAW_BEZIER_PATH)) {
    // The surface is built over the path at once, as over a drawn stroke.
    if (CEditBezier* bezier = GetScratchBezier()) {
      item->AddCurveClone(bezier);
      item->needsRebuild = 1;
      item->Rebuild(item, true);
    }
  } else {
    item->AddDrawnCurve(scratch);
  }
  AddItemAndSelect(item);
  // Has to follow the insertion: RegisterAnimationClips measures the biped from the bones it finds
  // in the scene's item list, and the new bone should be among them.
  if (item->IsBone()) RegisterAnimationClips();
}

std::string CMisc::GetCreateMenuLabel() {
  CScene* scene = GetScene();
  // A selected item's own title takes precedence; m_createKind matters only when nothing is
  // selected.
  if (CEditItem* current = scene ? scene->GetSelectedItem() : nullptr) return current->GetEditTitle();
  switch (m_createKind) {
    case 0: return "Create Line";
    case 1: return "Create Lathe";
    case 2: return "Create Loft";
    default: return "Create";
  }
}
