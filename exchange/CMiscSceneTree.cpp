// The scene tree rebuilt from parent ids, group commands and the operations
// on whole subtrees or on the selection.
#include <set>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CEditNode.h"
#include "app/CEditProxy.h"
#include "app/CEditStub.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"

namespace {

bool SelectedOrInSelectedGroup(CEditItem* item) { return item->IsSelected() || item->IsInSelectedGroup(); }

// True when `id` names the item itself or an item below it, following parent
// ids (a damaged chain that loops ends the walk).
bool IsSelfOrBelow(CScene* scene, CEditItem* item, int32_t id) {
  std::set<int32_t> seen;
  for (int32_t at = id; at != -1 && seen.insert(at).second;) {
    if (at == item->GetId()) return true;
    CEditItem* next = scene->FindItemById(at);
    if (!next) return false;
    at = next->group.GetParentId();
  }
  return false;
}

void VisitBelow(CSceneTree& node, const std::function<void(CEditItem*)>& visit) {
  for (CSceneTree& child : node.children) {
    if (child.item) visit(child.item);
    VisitBelow(child, visit);
  }
}

}  // namespace

void CMisc::RebuildSceneTree() {
  m_tree.Reset();
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->items) {
    CSceneTree node(item->GetId(), item);
    // Items listed before their parent were parked at the top level.
    std::vector<CSceneTree>& top = m_tree.children;
    for (size_t i = 0; i < top.size();) {
      if (top[i].item && top[i].item->group.GetParentId() == node.itemId) {
        node.children.push_back(std::move(top[i]));
        top.erase(top.begin() + static_cast<ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    CSceneTree* parent = m_tree.FindId(item->group.GetParentId());
    (parent ? parent : &m_tree)->children.push_back(std::move(node));
  }
  for (CEditItem* item : scene->items) item->proxyCount = 0;
  for (CEditItem* item : scene->items) {
    CEditProxy* proxy = item->AsProxy();
    if (!proxy) continue;
    CEditItem* target = proxy->GetTarget();
    if (target && target != CEditStub::Get()) ++target->proxyCount;
  }
}

bool CMisc::FindInSceneTree(const CEditItem* item) {
  CScene* scene = GetScene();
  if (!scene || !item) return false;
  for (CEditItem* selected : scene->selection.Items()) {
    CSceneTree* node = m_tree.FindNode(selected);
    if (node && node->HoldsBelow(item)) return true;
  }
  return false;
}

void CMisc::GroupSelection() {
  CScene* scene = GetScene();
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  if (!current) return;
  // The node goes where the current item is, unless that place is itself
  // being grouped (a selected ancestor): then it moves up past it, so that
  // the node never becomes its own ancestor.
  int32_t parentId = current->group.GetParentId();
  std::set<int32_t> seen;
  while (parentId != -1 && seen.insert(parentId).second) {
    CEditItem* parent = scene->FindItemById(parentId);
    if (!parent) break;
    bool inside = false;
    for (CEditItem* selected : scene->selection.Items())
      if (IsSelfOrBelow(scene, selected, parentId)) inside = true;
    if (!inside) break;
    parentId = parent->group.GetParentId();
  }
  const std::list<CEditItem*> selection = scene->selection.Items();
  PushSceneUndo("Group");
  CEditNode* node = new CEditNode();
  node->group.SetParentId(parentId);
  AddItemToScene(node);
  for (CEditItem* item : selection) item->group.SetParentId(node->GetId());
  scene->SelectOnly(node);
  RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Group");
}

void CMisc::UngroupSelection() {
  CScene* scene = GetScene();
  if (!scene || !scene->HasSelection()) return;
  PushSceneUndo("Ungroup");
  scene->UngroupSelected();
  RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Ungroup");
}

bool CMisc::SetParentOfCurrent(int32_t parentId) {
  CScene* scene = GetScene();
  CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
  if (!current) return false;
  // An item under itself would drop out of the tree with its whole subtree.
  if (parentId != -1 && IsSelfOrBelow(scene, current, parentId)) return false;
  current->group.SetParentId(parentId);
  RebuildSceneTree();
  return true;
}

void CMisc::SetHiddenOfSelection(bool hidden) {
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->items)
    if (SelectedOrInSelectedGroup(item)) item->SetFlag(kItemHidden, hidden);
}

void CMisc::SetLayerOfSelection(unsigned layer) {
  CScene* scene = GetScene();
  if (!scene || layer >= 32) return;
  for (CEditItem* item : scene->items)
    if (SelectedOrInSelectedGroup(item)) item->SetLayer(layer);
}

void VisitSceneSubtree(CEditItem* item, const std::function<void(CEditItem*)>& visit) {
  CMisc* misc = GetMisc();
  CSceneTree* node = misc ? misc->GetSceneTree().FindNode(item) : nullptr;
  if (!node) return;
  visit(node->item);
  VisitBelow(*node, visit);
}

void SetHiddenRecursive(CEditItem* item, bool hidden) {
  if (!item) return;
  item->SetFlag(kItemHidden, hidden);
  if (dynamic_cast<CEditNode*>(item) || item->TestFlag(kItemClosedGroup))
    VisitSceneSubtree(item, [hidden](CEditItem* each) { each->SetFlag(kItemHidden, hidden); });
}

void GetUsedLayerFlags(BYTE used[32]) {
  for (int i = 0; i < 32; ++i) used[i] = 0;
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->items) {
    const int layer = item->GetLayer();
    if (layer < 32) used[layer] = 1;
  }
}
