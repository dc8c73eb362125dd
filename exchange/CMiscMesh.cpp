// The "Misc" mesh commands on the current item and the selected polygon
// mesh item, and the boundary extraction.
#include <memory>
#include <vector>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "meshitems/BoundaryCurves.h"
#include "meshitems/CEditQuad.h"
#include "mesh/BevelledStitch.h"

namespace {

// A new polygon mesh item built from the triangles of the items, with the
// properties of the source item (its painted layer kept as it was).
std::unique_ptr<CEditQuad> JoinMeshItems(const std::vector<CEditItem*>& items, CEditItem* source) {
  auto joined = std::make_unique<CEditQuad>();
  CScene* scene = GetScene();
  if (scene) joined->group.SetId(scene->NextItemId());
  if (source) {
    const int32_t painted = joined->material.textureSlots[4];
    joined->CopyPropertiesFrom(*source);
    joined->material.textureSlots[4] = painted;
  }
  int vertices = 0, triangles = 0;
  for (CEditItem* item : items) {
    const int v = item->GetVertexCount(), t = item->GetTriangleCount();
    if (v < 3 || t < 1) continue;
    vertices += v;
    triangles += t;
  }
  std::vector<uint32_t> indices(static_cast<size_t>(triangles) * 3);
  std::vector<MeshRenderVertex> records(static_cast<size_t>(vertices), MeshRenderVertex{});
  int vBase = 0, tBase = 0;
  for (CEditItem* item : items) {
    const int v = item->GetVertexCount(), t = item->GetTriangleCount();
    if (v < 3 || t < 1) continue;
    item->FillRenderMesh(item, indices.data() + static_cast<size_t>(tBase) * 3, records.data() + vBase, vBase, 0,
                         item->GetColourArgb());
    vBase += v;
    tBase += t;
  }
  joined->SetMeshData(indices.data(), records.data(), vertices, triangles, true);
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
    if (!current || current->AsQuad()) return;
    if (CEditItem* converted = current->ConvertToQuadMesh())
      if (!ReplaceCurrentItem(converted)) delete converted;
    return;
  }
  if (what == "Join") {
    if (!current) return;
    std::vector<CEditItem*> items;
    CollectSelectedItemsExcept(items, nullptr);
    std::unique_ptr<CEditQuad> joined = JoinMeshItems(items, current);
    scene->DeleteSelection(false);
    scene->AddItem(joined.get());
    return;
  }
  CEditQuad* quad = scene->GetSelectedQuad();
  if (!quad) return;
  QuadMesh& mesh = *quad->GetQuadMesh();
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

void CMisc::ExtractBoundary() {
  CScene* scene = GetScene();
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  if (!current) return;
  if (auto* pure = dynamic_cast<CEditPure*>(current->GetMeshItem())) {
    ExtractBoundaryCurves(pure->GetPureMesh());
    return;
  }
  std::unique_ptr<CEditItem> temporary(current->ConvertToQuadMesh());
  if (CEditQuad* quad = temporary ? temporary->AsQuad() : nullptr) ExtractBoundaryCurves(quad->GetQuadMesh());
}
