/*
 * Collects meshes from the selection and registers how CEditDyna items are created.
 */
#include "meshitems/SelectedMeshes.h"

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/ItemFactory.h"
#include "meshitems/CEditDyna.h"

std::vector<PureMesh*> OtherSelectedMeshes() {
  std::vector<PureMesh*> meshes;
  CScene* scene = GetScene();
  if (!scene || scene->selection.IsEmpty()) return meshes;
  std::vector<CEditItem*> others;
  CollectSelectedItemsExcept(others, scene->GetSelectedItem());
  for (CEditItem* item : others) {
    // Items without a CEditPure or a mesh are left out.
    auto* pure = dynamic_cast<CEditPure*>(item->GetMeshItem());
    if (pure && pure->GetPureMesh()) meshes.push_back(pure->GetPureMesh());
  }
  return meshes;
}

// The leading :: is needed: the bare name would find this member, which takes no arguments.
void CEditDyna::RegisterItemClass() { ::RegisterItemClass(kItemDyna, [] { return new CEditDyna(); }); }
