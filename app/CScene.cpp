#include "app/CScene.h"

#include <algorithm>

#include "app/AppServices.h"
#include "app/CEditItem.h"

namespace {
CScene* g_scene = nullptr;
}

CScene* GetScene() { return g_scene; }

CScene::CScene() {
  if (!g_scene) g_scene = this;
}

CScene::~CScene() {
  DeleteAllItems();
  if (g_scene == this) g_scene = nullptr;
}

bool CScene::IsSelected(const CEditItem* item) const {
  for (CEditItem* entry : selection.Items()) {
    if (entry == item) return true;
    CSMessageListener* curve = entry->GetCurrentCurveListener();
    if (curve && curve == static_cast<const CSMessageListener*>(item)) return true;
  }
  return false;
}

CEditItem* CScene::FindItemById(int32_t id) const {
  for (CEditItem* item : items)
    if (item->GetId() == id) return item;
  return nullptr;
}

int32_t CScene::NextItemId() const {
  int32_t largest = 0;
  for (CEditItem* item : items) largest = std::max(largest, item->GetId());
  return largest + 1;
}

CSMessageListener* CScene::ResolveSelectionListener(SelectionKind kind) {
  CEditItem* active = GetSelectedItem();
  switch (kind) {
    case SelectionKind::Object: return active;
    case SelectionKind::Curve: return active ? active->GetCurrentCurveListener() : nullptr;
    case SelectionKind::Item:
      if (!active) return nullptr;
      if (CSMessageListener* curve = active->GetCurrentCurveListener()) return curve;
      return active;
    case SelectionKind::Multi: return &selection;
    default: return nullptr;
  }
}

void CScene::SelectOnly(CEditItem* item) {
  selection.Clear();
  if (item) selection.Add(item);
}

CEditItem* CScene::AddItem(CEditItem* item) {
  selection.Clear();
  if (!item) return nullptr;
  CEditItem* copy = item->Clone();
  items.push_back(copy);
  SelectOnly(copy);
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("AddItem");
  return copy;
}

void CScene::DeleteItemById(int32_t id) {
  for (CEditItem* item : items)
    if (item->GetId() == id) item->flags |= kItemMarkedForDeletion;
  DeleteMarkedItems();
}

void CScene::DeleteMarkedItems() {
  std::vector<CEditItem*> kept;
  for (CEditItem* item : items) {
    if (item->flags & kItemMarkedForDeletion) {
      selection.Remove(item);
      delete item;
    } else {
      kept.push_back(item);
    }
  }
  items.swap(kept);
  selection.Clear();
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("del");
}

void CScene::DeleteAllItems() {
  selection.Clear();
  for (CEditItem* item : items) delete item;
  items.clear();
}

CEditItem* CScene::NextSelectedItem() {
  while (m_cursor < items.size()) {
    CEditItem* item = items[m_cursor++];
    if (item->IsSelected() || item->IsInSelectedGroup()) return item;
  }
  return nullptr;
}

CEditItem* CScene::NextVisibleItem() {
  auto& visible = GetAppServices().isItemVisible;
  while (m_cursor < items.size()) {
    CEditItem* item = items[m_cursor++];
    if (visible ? visible(item) : !(item->flags & kItemHidden)) return item;
  }
  return nullptr;
}
