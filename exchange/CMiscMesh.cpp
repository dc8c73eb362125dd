// The "Misc" mesh commands on the current item and the selected polygon
// mesh item, and the boundary extraction.
#include <memory>
#include <vector>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/CTextureLibrary.h"
#include "app/CUndoManager.h"
#include "app/SceneServices.h"
#include "curves/CEditPrimitive.h"
#include "platform/win32/MessageBox.h"
#include "exchange/CMisc.h"
#include "exchange/ModelExport.h"
#include "procedural/CEditSolid.h"
#include "meshitems/BoundaryCurves.h"
#include "meshitems/CEditQuad.h"
#include "mesh/BevelledStitch.h"

namespace {

// A new polygon mesh item built from the triangles of the items, with the
// properties of the source item (its painted layer kept as it was). With
// `withMirrors` the mirrored half that a symmetrical item shows is built in.
std::unique_ptr<CEditQuad> JoinMeshItems(const std::vector<CEditItem*>& items, CEditItem* source, bool withMirrors) {
  auto joined = std::make_unique<CEditQuad>();
  CScene* scene = GetScene();
  if (scene) joined->group.SetId(scene->NextItemId());
  if (source) {
    const int32_t painted = joined->material.textureSlots[4];
    joined->CopyPropertiesFrom(*source);
    joined->material.textureSlots[4] = painted;
  }
  std::vector<ExportCopy> copies;
  for (CEditItem* item : items) {
    if (item->GetVertexCount() < 3 || item->GetTriangleCount() < 1) continue;
    if (withMirrors) AppendExportCopies(item, copies);
    else copies.push_back({item, false, item->GetTriangleCount(), item->GetVertexCount()});
  }
  const MergedMesh merged = MergeCopies(copies);
  joined->SetMeshData(merged.indices.data(), merged.vertices.data(), static_cast<int>(merged.vertices.size()),
                      static_cast<int>(merged.indices.size() / 3), true);
  joined->SetColourArgb(0xFFFFFFFF);
  joined->Rebuild(joined.get(), true);
  return joined;
}

}  // namespace

void CMisc::MeshCommand(const std::string& what) {
  CScene* scene = GetScene();
  if (!scene) return;
  CEditItem* current = scene->GetSelectedItem();
  if (what == "Convert") {
    ConvertToQuadMesh();
    return;
  }
  if (what == "Join") {
    if (!current) return;
    PushSceneUndo("Join", SelectionWithMembers());
    std::vector<CEditItem*> items;
    CollectSelectedItemsExcept(items, nullptr);
    // The joined item is not symmetrical: it holds both halves itself.
    std::unique_ptr<CEditQuad> joined = JoinMeshItems(items, current, true);
    scene->DeleteSelection(false);
    scene->AddItem(joined.get());
    return;
  }
  if (what == "WeldToParent") {
    WeldToParent();
    return;
  }
  if (what == "CutFromParent") {
    CutFromParent();
    return;
  }
  CEditQuad* quad = scene->GetSelectedQuad();
  if (!quad) return;
  QuadMesh& mesh = *quad->GetQuadMesh();
  if (what == "Explode" || what == "Detach") PushSceneUndo(what, {quad});
  else PushSelectionUndo(what);
  if (what == "Explode") {
    const int32_t id = quad->GetId();
    quad->Explode();
    scene->DeleteItemById(id);
  } else if (what == "Detach") {
    const int32_t id = quad->GetId();
    if (CEditItem* part = quad->Detach()) {
      scene->DeleteItemById(id);
      scene->SelectOnly(part);
    }
  } else if (what == "Connected") {
    quad->MeshConnected();
  } else if (what == "Reverse") {
    quad->FlipFaces();
    quad->Rebuild(quad, true);
  } else if (what == "Extrude") {
    quad->Extrude();
    quad->Rebuild(quad, true);
  } else if (what == "BevelledStitch") {
    BevelledStitch(mesh);
    quad->Rebuild(quad, true);
  } else if (what == "UVFrontBack") {
    quad->UVProjectFrontBack();
  } else if (what == "UVPersp") {
    quad->UVProjectPerspective();
  } else if (what == "Mirror") {
    quad->Mirror();
  } else if (what == "DeleteMirror") {
    mesh.Triangulate();
    quad->DeleteMirrorHalf();
    mesh.MarkBoundaryEdges();
    mesh.PruneFaces();
    quad->Rebuild(quad, true);
  }
  AppService::RequestRedraw(7);
}

bool CMisc::ConvertToQuadMesh() {
  CScene* scene = GetScene();
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  if (!current || current->AsQuad()) return false;
  CEditItem* converted = current->ConvertToQuadMesh();
  if (!converted) return false;
  PushSelectionUndo("Convert");
  if (ReplaceCurrentItem(converted)) return true;
  delete converted;
  return false;
}

// The parent that a weld replaces, and the child with what lies below it.
std::vector<CEditItem*> CMisc::WeldChanges(CEditItem* child) {
  std::vector<CEditItem*> changed = SelectionWithMembers();
  changed.push_back(child);
  changed.push_back(m_tree.FindParentItem(child));
  if (CSceneTree* node = m_tree.FindNode(child))
    if (CScene* scene = GetScene())
      for (CEditItem* item : scene->items)
        if (node->HoldsBelow(item)) changed.push_back(item);
  return changed;
}

void CMisc::WeldToParent() {
  CScene* scene = GetScene();
  CEditItem* child = scene ? scene->GetSelectedItem() : nullptr;
  if (!child || !m_tree.FindParentItem(child)) return;
  PushSceneUndo("WeldToParent", WeldChanges(child));
  WeldCurrentIntoParent();
}

void CMisc::WeldCurrentIntoParent() {
  CScene* scene = GetScene();
  CEditItem* child = scene ? scene->GetSelectedItem() : nullptr;
  CEditItem* parent = child ? m_tree.FindParentItem(child) : nullptr;
  if (!child || !parent) return;
  // The welded item takes the parent's flags: a symmetrical parent still
  // shows the mirrored half, so only the halves nothing draws are built in.
  std::unique_ptr<CEditQuad> joined =
      JoinMeshItems({parent, child}, parent, !parent->TestFlag(kItemSymmetrical));
  scene->SelectOnly(child);
  scene->DeleteSelection(false);
  scene->SelectOnly(parent);
  if (!ReplaceCurrentItem(joined.get())) return;
  joined.release();
  // The joined shape becomes adaptive, its inside is masked and cut away
  // and the holes are closed. These steps go straight to the item: the
  // command's own line is what a recording keeps, so a replay welds once.
  if (CEditItem* current = scene->GetSelectedItem(); current && !current->AsDyna()) {
    if (CEditItem* dyna = current->ConvertToDynaMesh())
      if (!ReplaceCurrentItem(dyna)) delete dyna;
  }
  if (CSMessageListener* item = scene->ResolveSelectionListener(SelectionKind::Object)) {
    item->Dispatch("DynaMask:Interior");
    item->Dispatch("Dyna:DeleteMasked");
    item->Dispatch("Dyna:JoinHoles");
  }
  AppService::RequestRedraw(7);
  AppService::RequestFrame("WeldToParent");
}

void CMisc::CutFromParent() {
  CScene* scene = GetScene();
  CEditItem* child = scene ? scene->GetSelectedItem() : nullptr;
  if (!child || !m_tree.FindParentItem(child)) return;
  // One undo step takes the whole cut back.
  PushSceneUndo("CutFromParent", WeldChanges(child));
  if (!child->AsQuad()) {
    if (CEditItem* quad = child->ConvertToQuadMesh())
      if (!ReplaceCurrentItem(quad)) delete quad;
  }
  // Turned inside out, the shape welded in removes its volume.
  if (CEditQuad* quad = scene->GetSelectedQuad()) {
    quad->FlipFaces();
    quad->Rebuild(quad, true);
  }
  WeldCurrentIntoParent();
}

void CMisc::MergeAll() {
  CScene* scene = GetScene();
  if (!scene) return;
  std::vector<CEditItem*> visible;
  scene->BeginIteration();
  while (CEditItem* item = scene->NextVisibleItem()) visible.push_back(item);
  if (visible.empty()) return;
  // The sources go only once the merge has given a mesh: a failed, empty or
  // cancelled merge keeps every item (the merge has said why).
  std::unique_ptr<CEditItem> merged(VoxelMergeItems(visible));
  if (!merged) return;
  PushSceneUndo("Merge", visible);
  for (CEditItem* item : visible) item->SetFlag(kItemMarkedForDeletion, true);
  scene->DeleteMarkedItems();
  merged->group.SetId(scene->NextItemId());
  scene->AddItem(merged.get());
}

void CMisc::FitToImage() {
  CScene* scene = GetScene();
  auto* primitive = dynamic_cast<CEditPrimitive*>(scene ? scene->GetSelectedItem() : nullptr);
  if (!primitive) return;
  const CMaterial* material = primitive->GetEffectiveMaterial();
  if (!material) return;
  const CTextureLibrary& library = GetTextureLibrary();
  const int slot = material->textureSlots[3];
  if (slot < 0 || slot >= CTextureLibrary::kSlots) return;
  const UINT w = library.imageInfos[slot].Width, h = library.imageInfos[slot].Height;
  // Without a picture there is no shape to take.
  if (w == 0 || h == 0) return;
  PushSelectionUndo("FitImage");
  const float v = primitive->properties.GetParam(14) * static_cast<float>(w) / static_cast<float>(h);
  primitive->properties.SetParam(13, v);
  primitive->properties.SetParam(15, v);
  primitive->needsRebuild = 1;
  primitive->Rebuild(primitive, true);
}

void CMisc::BakeActions() {
  CScene* scene = GetScene();
  if (!scene) return;
  std::vector<CEditItem*> actions;
  for (CEditItem* item : scene->selection.Items())
    if (item->AsAction()) actions.push_back(item);
  if (actions.empty()) return;
  PushSceneUndo("Bake", actions);
  scene->selection.Clear();
  for (CEditItem* item : actions) BakeActionItem(item->AsAction());
  RebuildSceneTree();
  AppService::RequestFrame("Bake");
}

void CMisc::ExtractBoundary() {
  CScene* scene = GetScene();
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  if (!current) return;
  PureMesh* mesh = nullptr;
  std::unique_ptr<CEditItem> temporary;
  if (auto* pure = dynamic_cast<CEditPure*>(current->GetMeshItem())) {
    mesh = pure->GetPureMesh();
  } else {
    temporary.reset(current->ConvertToQuadMesh());
    if (CEditQuad* quad = temporary ? temporary->AsQuad() : nullptr) mesh = quad->GetQuadMesh();
  }
  if (!mesh) {
    AppService::ShowStatusNote("Extract Boundary: the selected item has no mesh to take a boundary from");
    return;
  }
  if (ExtractBoundaryCurves(mesh)) return;
  AppService::ShowStatusNote(mesh->m_MaskActive
                                 ? "Extract Boundary: the mask's edge forms no loop, no curve was made"
                                 : "Extract Boundary: the mesh has no open edge loop (a closed mesh has none), no curve was made");
}
