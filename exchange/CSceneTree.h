// The group hierarchy of the scene, derived from the items' parent ids.
// Nodes hold their children by value; the items are not owned. The tree is
// rebuilt after every structural edit and never saved.
#pragma once
#include <cstdint>
#include <vector>

class CEditItem;

class CSceneTree {
 public:
  CSceneTree() = default;
  CSceneTree(int32_t id, CEditItem* item) : itemId(id), item(item) {}

  // The node of the item in this subtree, depth first (this node first);
  // none when absent.
  CSceneTree* FindNode(const CEditItem* target);
  // The item of the node that has the item as a direct child; none when the
  // item is at the top level or absent.
  CEditItem* FindParentItem(const CEditItem* target);
  // The first node, depth first, whose id is `id`; none when absent.
  CSceneTree* FindId(int32_t id);
  // True when the item lies strictly below this node.
  bool HoldsBelow(const CEditItem* target);

  void Reset() {
    itemId = -1;
    item = nullptr;
    children.clear();
  }

  int32_t itemId = -1;
  CEditItem* item = nullptr;
  std::vector<CSceneTree> children;
};
