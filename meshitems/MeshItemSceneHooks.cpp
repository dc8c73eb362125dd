// The answers of the scene to the mesh kernels.
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "mesh/MeshItemHooks.h"
#include "app/ItemFactory.h"
#include "meshitems/CEditDyna.h"

namespace {

// The meshes of the selected items other than the active one (the item being
// sliced or masked, which the selection's commands reach), in scene order.
void VisitOtherSelectedMeshes(void* ctx, bool (*visit)(void* ctx, PureMesh* mesh)) {
  CScene* scene = GetScene();
  if (!scene || scene->selection.IsEmpty()) return;
  std::vector<CEditItem*> others;
  CollectSelectedItemsExcept(others, scene->GetSelectedItem());
  for (CEditItem* item : others) {
    CEditItem* meshItem = item->GetMeshItem();
    auto* pure = dynamic_cast<CEditPure*>(meshItem);
    if (pure && pure->GetPureMesh() && !visit(ctx, pure->GetPureMesh())) return;
  }
}

}  // namespace

void CEditDyna::RegisterItemClass() {
  ::RegisterItemClass(kItemDyna, [] { return new CEditDyna(); });
  GetMeshItemHooks().visitOtherSelectedMeshes = VisitOtherSelectedMeshes;
}
