/*
 * A group's box is gathered on demand from the scene items in the selected group, nested groups
 * skipped, and GetCentre refreshes it before asking the base class.
 */
#include "app/CEditNode.h"

#include "app/CScene.h"

CEditNode::CEditNode() { properties.SetUniqueName("Group"); }

CEditItem* CEditNode::Clone() {
  auto* copy = new CEditNode();
  copy->CopyFrom(*this);
  return copy;
}

void CEditNode::UpdateGroupBounds() {
  SetEmptyBounds();
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->items) {
    if (dynamic_cast<CEditNode*>(item)) continue;
    if (item->IsInSelectedGroup()) GrowBounds(item->GetBounds());
  }
}

CVec3 CEditNode::GetCentre() {
  UpdateGroupBounds();
  return CEditItem::GetCentre();
}
