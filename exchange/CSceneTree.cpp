/*
 * Recursive depth-first searches over the nested child vectors, by item or by id. The node
 * pointers they return point into those vectors, so changing the tree can leave them dangling.
 */
#include "exchange/CSceneTree.h"

CSceneTree* CSceneTree::FindNode(const CEditItem* target) {
  // Without the second test a null target would match the root, whose item is null.
  if (item == target && target) return this;
  for (CSceneTree& child : children)
    if (CSceneTree* found = child.FindNode(target)) return found;
  return nullptr;
}

CEditItem* CSceneTree::FindParentItem(const CEditItem* target) {
  if (!target) return nullptr;
  for (CSceneTree& child : children)
    if (child.item == target) return item;
  for (CSceneTree& child : children)
    if (CEditItem* found = child.FindParentItem(target)) return found;
  return nullptr;
}

CSceneTree* CSceneTree::FindId(int32_t id) {
  if (itemId == id) return this;
  for (CSceneTree& child : children)
    if (CSceneTree* found = child.FindId(id)) return found;
  return nullptr;
}

bool CSceneTree::HoldsBelow(const CEditItem* target) {
  if (!target) return false;
  for (CSceneTree& child : children)
    if (child.FindNode(target)) return true;
  return false;
}
