/*
 * Builds the registry of procedural actions and places new action items in the scene. The
 * registry's constructor runs three registration groups in turn, and the name lookup then walks
 * the resulting list. CreateActionItem turns the current selection into the inputs of a new item
 * and leaves that item selected, which is how ApplyToSelectedItem finds it again to give it an
 * action.
 */
#include <algorithm>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "exchange/CMisc.h"
#include "procedural/ActionFamilies.h"
#include "procedural/CEditAction.h"

namespace {

void RegisterDeformActions(CActionRegistry& r) {
  r.Register(new ActionNull);
  r.Register(new ActionTransform);
  r.Register(new ActionTwist);
  r.Register(new ActionTaper);
  r.Register(new ActionBend);
  r.Register(new ActionFitToRails);
}

void RegisterCommandActions(CActionRegistry& r) {
  r.Register(new ActionReduce);
  r.Register(new ActionRefine);
  r.Register(new ActionSliceCurve);
  r.Register(new ActionSliceNearCurve);
  r.Register(new ActionSliceMesh);
  r.Register(new ActionExtrude);
}

void RegisterProxyActions(CActionRegistry& r) {
  auto* proxy = new ActionProxy;
  // Kept by address as well as registered, so that this one action can be told from the other
  // proxies; ownership still lies with the registry's list.
  r.proxyPrototype = proxy;
  r.Register(proxy);
  r.Register(new ActionArray);
  r.Register(new ActionArrayRails);
}

}  // namespace

CActionRegistry::CActionRegistry() {
  RegisterDeformActions(*this);
  RegisterCommandActions(*this);
  RegisterProxyActions(*this);
}

CActionRegistry::~CActionRegistry() {
  // Deletes through this list alone: plain and proxies hold the same pointers again.
  for (Action* a : all) delete a;
}

CActionRegistry& CActionRegistry::Instance() {
  static CActionRegistry registry;
  return registry;
}

void CActionRegistry::Register(Action* action) {
  // The index is the action's position in the list, so registration order fixes it: ActionNull
  // gets 0, ActionReduce 6 and ActionProxy 12.
  action->registrationIndex = static_cast<int32_t>(all.size());
  all.push_back(action);
  (action->IsProxy() ? proxies : plain).push_back(action);
}

Action* CActionRegistry::FindByName(const std::string& name) const {
  for (Action* a : all)
    if (a->typeName == name) return a;
  return First();
}

CEditAction* GetSelectedActionItem() {
  CScene* scene = GetScene();
  CEditItem* item = scene ? scene->GetSelectedItem() : nullptr;
  return item ? item->AsAction() : nullptr;
}

CEditAction* CreateActionItem(bool isProxy) {
  CScene* scene = GetScene();
  if (!scene) return nullptr;
  // A copy, because SelectOnly below changes the selection being read here.
  std::vector<CEditItem*> selected(scene->selection.Items().begin(), scene->selection.Items().end());
  // One undo step: it takes the action away and puts a plain action's
  // inputs, which it takes out of the scene, back where they were.
  CUndoManager::Step step;
  if (CUndoManager* undo = GetUndoManager()) {
    auto* record = new CUndoSceneChange;
    record->Capture(isProxy ? std::vector<CEditItem*>() : selected);
    undo->Push(record, "Action");
  }
  // A plain action takes the place of the first input it takes out, in the
  // list and in the tree; a proxy action, whose inputs stay, comes last.
  const bool replaces = !isProxy && !selected.empty();
  const auto first = replaces ? std::find(scene->items.begin(), scene->items.end(), selected.front())
                              : scene->items.end();
  // With items A, B, C and B selected, place is 1: the list becomes A, item, B, C, and SetInputs
  // then takes B out.
  const size_t place = size_t(first - scene->items.begin());
  const int32_t parent = replaces ? selected.front()->group.GetParentId() : -1;
  auto* item = new CEditAction();
  item->group.SetParentId(parent);
  item->group.SetId(scene->NextItemId());
  scene->items.insert(scene->items.begin() + long(std::min(place, scene->items.size())), item);
  scene->SelectOnly(item);
  AppService::RebuildSceneTree();
  item->SetInputs(selected, !isProxy);
  return item;
}

void Action::ApplyToSelectedItem() {
  CreateActionItem(IsProxy());
  // SetAction comes after the inputs are in place, so its rebuild has something to work on.
  if (CEditAction* item = GetSelectedActionItem()) item->SetAction(this);
}
