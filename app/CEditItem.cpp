#include "app/CEditItem.h"

#include "app/AppServices.h"
#include "app/CScene.h"

bool CEditItem::IsSelected() {
  CScene* scene = GetScene();
  return scene && scene->IsSelected(this);
}

bool CEditItem::IsInSelectedGroup() {
  auto& inSelectedGroup = GetAppServices().findInSceneTree;
  return inSelectedGroup ? inSelectedGroup(this) : false;
}
