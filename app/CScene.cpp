/*
 * Owns the scene's items and their selection, answers the bus commands that edit them, and reads,
 * writes, merges and autosaves the model. OnMessage turns command text into calls of the editing
 * methods. The selection and the scene tree hold pointers to items, so a removed item has to leave
 * both. Opening reads into an empty list and swaps it in on success, while merging appends and
 * then gives the new items fresh ids. Saves and autosaves share WriteModelFile; MarkChanged and
 * MarkUnchanged decide whether an autosave is pending.
 */
#include "app/CScene.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include "app/AppServices.h"
#include "app/AutosaveFiles.h"
#include "app/CEditItem.h"
#include "app/CTextureLibrary.h"
#include "app/CThumbnail.h"
#include "app/CUndoManager.h"
#include "app/ItemFactory.h"
#include "app/MessageArgs.h"
#include "app/SceneServices.h"
#include "curves/CEditCurve.h"
#include "exchange/CMisc.h"
#include "procedural/CEditAction.h"
#include "render/CEditor.h"
#include "render/CViewRedrawMask.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/MessageBox.h"
#include "render/BackdropChunk.h"
#include "render/CBackdrop.h"
#include "render/CRecentPaths.h"
#include "tools/CImagePaintBox.h"
#include "tools/CToolManager.h"
#include "tools/CToolSelect.h"

namespace {

CScene* g_scene = nullptr;
const char kVersionText[] = "Vorla3D4.0";
const char kModelFilter[] = "VRL (*.vrl) |*.VRL|All Files (*.*) |*.*||";

bool MouseButtonHeld() {
  // The high bit tells that a button is down now; the low bit, which can stem from an earlier
  // press, is masked out.
  return (GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_RBUTTON) | GetAsyncKeyState(VK_MBUTTON)) & 0x8000;
}

}  // namespace

uint64_t CScene::ClockMs() {
  using namespace std::chrono;
  // A steady clock keeps autosave intervals right when the system time is changed.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

void ClearUndoHistory() {
  if (CUndoManager* undo = GetUndoManager()) undo->Clear();
}

void RequestIdleFrame() { AppService::RequestIdleFrame(); }

// Every view repaints again, not only the one last navigated.
void ClearLastDragView() { AppService::ClearNavigatingView(); }

// With an editor its own visibility test decides; the hidden flag alone counts just when there is
// none.
bool ItemShown(CEditItem* item) {
  if (CEditor* editor = GetEditor()) return editor->IsItemVisible(item);
  return !item->TestFlag(kItemHidden);
}

CThumbnail& DefaultThumbnail() {
  static CThumbnail thumbnail;
  return thumbnail;
}

void ShowFileError(const std::string& text) { AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

CScene* GetScene() { return g_scene; }

CScene::CScene() {
  lastAutosave = ClockMs();
  // The variable can shorten the interval but not lengthen it. atoll gives 0 for text that is not
  // a number, so such text is ignored, as are negative values.
  if (const char* shorter = std::getenv("VORLA_AUTOSAVE_MS")) {
    const long long ms = std::atoll(shorter);
    if (ms > 0 && static_cast<uint64_t>(ms) < kAutosaveIntervalMs) autosaveIntervalMs = static_cast<uint64_t>(ms);
  }
  if (!g_scene) g_scene = this;
}

CScene::~CScene() {
  // Runs while g_scene still points here, so that MarkUnchanged also withdraws the pending
  // autosave of the published scene.
  RemoveAllItems(true);
  if (g_scene == this) g_scene = nullptr;
}

// A function-local static is built on first use, so a hook can be added during the static
// initialisation of another source file.
std::vector<CScene::MessageHook>& CScene::GetMessageHooks() {
  static std::vector<MessageHook> hooks;
  return hooks;
}

// ---- queries ----

CEditBase* CScene::GetSelectedCurve() const {
  CEditItem* active = GetSelectedItem();
  return active ? active->GetCurrentCurve() : nullptr;
}

bool CScene::HasSelectedCurve() const { return GetSelectedCurve() != nullptr; }

bool CScene::SelectedItemIsMesh() const {
  CEditItem* active = GetSelectedItem();
  return active && (active->AsQuad() || active->AsDyna());
}

bool CScene::SelectedItemIsDyna() const {
  CEditItem* active = GetSelectedItem();
  return active && active->AsDyna();
}

bool CScene::SelectedItemIsQuad() const {
  CEditItem* active = GetSelectedItem();
  return active && active->AsQuad();
}

CEditQuad* CScene::GetSelectedQuad() const {
  CEditItem* active = GetSelectedItem();
  return active ? active->AsQuad() : nullptr;
}

// An item also counts as selected when it is the current curve of a selected entry. Both are
// compared as listeners, since the curve is known here just by that base.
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

CEditItem* CScene::FindItemByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (CEditItem* item : items)
    if (item->properties.name == name) return item;
  return nullptr;
}

// One above the largest id in use, so an empty scene gives 1. Ids of -1 do not affect the result.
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
      if (!active) {
        // The locate tool moves the selected backdrop.
        const int tool = GetCurrentToolId();
        CMisc* misc = GetMisc();
        return (tool == 43 && misc) ? misc->GetSelectedBackdrop() : nullptr;
      }
      // A curve being edited takes precedence over the item that holds it, so "?SelectedItem"
      // reaches the innermost object.
      if (CSMessageListener* curve = active->GetCurrentCurveListener()) return curve;
      return active;
    case SelectionKind::ScratchCurve: return GetScratchCurve();
    case SelectionKind::Multi: return &selection;
    default: return nullptr;
  }
}

// The box is only widened, so the caller must fill it first: minima in 0 to 2, maxima in 3 to 5.
// Without an item in a selected group it is returned unchanged.
void CScene::GetSelectedGroupBounds(float box[6]) {
  for (CEditItem* item : items) {
    if (!item->IsInSelectedGroup()) continue;
    const float* b = item->GetBounds();
    for (int i = 0; i < 3; ++i) {
      box[i] = std::min(box[i], b[i]);
      box[i + 3] = std::max(box[i + 3], b[i + 3]);
    }
  }
}

// Continues from m_cursor, which NextVisibleItem shares: rewind it before a pass and do not
// interleave the two. Null marks the end of the list.
CEditItem* CScene::NextSelectedItem() {
  while (m_cursor < items.size()) {
    CEditItem* item = items[m_cursor++];
    if (item->IsSelected() || item->IsInSelectedGroup()) return item;
  }
  return nullptr;
}

// Outside a read the whole list is scanned per question. During a read the largest number per base
// is kept, so a question costs a look at the items that arrived since the last one, not at the
// entire scene.
int32_t CScene::NextNameNumber(const std::string& base) {
  if (!m_nameNumbersKept) {
    int64_t largest = 0;
    for (CEditItem* item : items)
      if (ItemShown(item)) largest = std::max(largest, NameNumber(base, item->properties.name));
    return NextNameNumberAfter(largest);
  }
  // Items that arrived since the last question are final by now: the read
  // finishes an item before it makes the next.
  for (; m_nameNumbersSeen < items.size(); ++m_nameNumbersSeen) {
    CEditItem* item = items[m_nameNumbersSeen];
    if (!ItemShown(item)) continue;
    // Each new item is checked against all known bases, because it is looked at here just once.
    for (auto& [known, largest] : m_nameNumbers)
      largest = std::max(largest, NameNumber(known, item->properties.name));
  }
  auto found = m_nameNumbers.find(base);
  // A base asked for the first time has missed the earlier items, so they are scanned once. The
  // loop above has just moved m_nameNumbersSeen to the end of the list.
  if (found == m_nameNumbers.end()) {
    int64_t largest = 0;
    for (size_t i = 0; i < m_nameNumbersSeen; ++i)
      if (ItemShown(items[i])) largest = std::max(largest, NameNumber(base, items[i]->properties.name));
    found = m_nameNumbers.emplace(base, largest).first;
  }
  return NextNameNumberAfter(found->second);
}

CEditItem* CScene::NextVisibleItem() {
  while (m_cursor < items.size()) {
    CEditItem* item = items[m_cursor++];
    if (ItemShown(item)) return item;
  }
  return nullptr;
}

// ---- scene tree ----

namespace {
// A false from visit skips that item's children, but its siblings are still visited. A node
// without an item is passed over together with its children.
void Walk(CSceneTree& node, int depth, const std::function<bool(CEditItem*, int)>& visit) {
  for (CSceneTree& child : node.children)
    if (child.item && visit(child.item, depth)) Walk(child, depth + 1, visit);
}
}  // namespace

// The one scene tree is the "Misc" listener's, rebuilt after every
// structural edit.
void WalkSceneTree(const std::function<bool(CEditItem*, int)>& visit) {
  if (CMisc* misc = GetMisc()) Walk(misc->GetSceneTree(), 0, visit);
}

void VisitSceneTree(const std::function<void(CEditItem*)>& visit) {
  WalkSceneTree([&](CEditItem* item, int) {
    visit(item);
    return true;
  });
}

// Rows are counted in walk order. With top 100 and height 20, y 110 is in the first row and y 130
// in the second; y 120, exactly on the border, matches neither. A closed group takes one row and
// its children none.
CEditItem* FindSceneTreeRowAt(float y, float top, float rowHeight) {
  CEditItem* found = nullptr;
  float rowTop = top;
  WalkSceneTree([&](CEditItem* item, int) {
    // The walk has no way to stop altogether, so later siblings still arrive here after a hit and
    // must not replace it.
    if (found) return false;
    if (y > rowTop && y < rowTop + rowHeight) found = item;
    rowTop += rowHeight;
    return !item->TestFlag(kItemClosedGroup);
  });
  return found;
}

namespace {
CEditItem* g_sceneTreeActive = nullptr;
}

CEditItem* SceneTreeActiveItem() { return g_sceneTreeActive; }

CEditItem* FindSceneTreeItemAt(const POINT& point, const SSceneTreePanel& panel) {
  CScene* scene = GetScene();
  // Refreshed before the panel test, so SceneTreeActiveItem is up to date even when the point
  // misses the panel.
  g_sceneTreeActive = scene ? scene->GetSelectedItem() : nullptr;
  if (!panel.contains || !panel.contains(point)) return nullptr;
  // The scroll offset turns a screen position into a list position: scrolled by 40, with origin
  // 100 and rows of 20, a click at 110 becomes 150 and falls in the third row.
  return FindSceneTreeRowAt(static_cast<float>(point.y) + panel.scrollOffset, panel.originY, panel.rowHeight);
}

// Opaque between the limits, fading to nothing over 16 units beyond either. With limit1 at 100, y
// 92 gives 8 / 16 * 255 = 127.5, cut to 127. The result holds alpha in the top byte and zero in
// the colour bytes.
DWORD EdgeFadeAlpha(float y, float limit1, float limit2) {
  float alpha;
  if (y <= limit1 - 16) alpha = 0;
  else if (y < limit1) alpha = (y - (limit1 - 16)) / 16.0f * 255.0f;
  else if (y <= limit2) alpha = 255;
  else if (y < limit2 + 16) alpha = (limit2 + 16 - y) / 16.0f * 255.0f;
  else alpha = 0;
  const DWORD a = static_cast<DWORD>(std::clamp(static_cast<int>(alpha), 0, 255));
  return a << 24;
}

// Relies on the walk visiting a parent before its children, so the parent's matrix is in the map
// when a child asks for it. A top-level item, or one whose parent is not in the map, gets its
// local matrix as world matrix.
void CScene::UpdateHierarchyTransforms() {
  std::map<int32_t, D3DXMATRIX> worldOf;
  WalkSceneTree([&](CEditItem* item, int depth) {
    D3DXMATRIX incoming;
    D3DXMatrixIdentity(&incoming);
    if (depth > 0) {
      auto it = worldOf.find(item->group.GetParentId());
      if (it != worldOf.end()) incoming = it->second;
    }
    // Local comes first: with row vectors the left matrix is applied before the parent's.
    item->worldMatrix = item->localMatrix * incoming;
    // The id -1 stands for no parent, so storing it would hand one item's matrix to unrelated
    // ones.
    if (item->GetId() != -1) worldOf[item->GetId()] = item->worldMatrix;
    return true;
  });
}

// ---- changing the items ----

CEditItem* CScene::AddItem(CEditItem* item) {
  // CloseObject keeps the selection when an item refuses to commit, so the count stops the loop
  // from running forever. The Clear that follows empties the selection in that case too.
  for (int guard = 0; GetSelectedItem() && guard < 1000; ++guard) CloseObject();
  selection.Clear();
  CEditItem* copy = nullptr;
  if (item) {
    copy = item->Clone();
    if (copy) {
      items.push_back(copy);
      SelectOnly(copy);
    }
  }
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("AddItem");
  return copy;
}

// Deletes what the callers flagged and keeps the order of the rest. The selection ends up empty
// even if no item was flagged.
void CScene::DeleteMarkedItems() {
  std::vector<CEditItem*> kept;
  for (CEditItem* item : items) {
    if (item->TestFlag(kItemMarkedForDeletion)) {
      // Taken out before the delete, so the selection does not hold a pointer to a destroyed item.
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

void CScene::DeleteItemById(int32_t id) {
  for (CEditItem* item : items)
    if (item->GetId() == id) item->SetFlag(kItemMarkedForDeletion, true);
  DeleteMarkedItems();
}

void CScene::DeleteSelection(bool withUndo, int32_t replacedById) {
  // The undo record is made before the items are flagged, while they are still alive and unmarked.
  if (withUndo)
    if (CUndoManager* undo = GetUndoManager()) undo->SaveSelectionDelete("DeleteSelection", replacedById);
  for (CEditItem* item : items)
    if (item->IsSelected() || item->IsInSelectedGroup()) item->SetFlag(kItemMarkedForDeletion, true);
  DeleteMarkedItems();
}

void CScene::OnDeleteObject() {
  ClearUndoHistory();
  // The items go in one step; each comes back at its place in the list.
  CUndoManager::Step step;
  while (CEditItem* item = selection.PopFront()) {
    const auto place = std::find(items.begin(), items.end(), item);
    // The index refers to the list just before this removal: deleting the neighbours at 2 and 3,
    // in that order, records 2 twice. An item that is not in the list gets -1.
    const int32_t position = place == items.end() ? -1 : static_cast<int32_t>(place - items.begin());
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    // The record is made from the living item, so it has to come before the delete.
    if (CUndoManager* undo = GetUndoManager()) undo->SaveItemDelete(item, "Delete", position);
    delete item;
  }
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("OnDeleteObject");
}

void CScene::DeleteFlaggedAndRefresh() {
  items.erase(std::remove_if(items.begin(), items.end(),
                             [](CEditItem* item) { return item->TestFlag(kItemMarkedForDeletion); }),
              items.end());
  selection.Clear();
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("del");
}

void CScene::DeleteAllItems() {
  selection.Clear();
  for (CEditItem* item : items) delete item;
  items.clear();
  // The tree must not name deleted items until the next rebuild.
  if (CMisc* misc = GetMisc()) misc->ClearSceneTree();
}

void CScene::RemoveAllItems(bool quiet) {
  selection.Clear();
  for (CEditItem* item : items) delete item;
  items.clear();
  selection.Clear();
  // Also for an empty scene: no old record may reach the next model.
  ClearUndoHistory();
  MarkUnchanged();
  // ModelPath is empty from here until a path is set again, so autosaves of the emptied scene do
  // not name the previous model, although CurrentPath still returns its path.
  m_unnamed = true;
  // A quiet removal, as in the destructor, leaves views and redraws alone.
  if (!quiet) {
    GetViewRedrawMask().MarkAllViews();
    if (CEditor* editor = GetEditor()) editor->ResetViews();
    AppService::RequestRedraw(7);
    AppService::RebuildSceneTree();
  }
  if (CMisc* misc = GetMisc()) misc->ClearSceneTree();
}

// The selected item is spared even when it is discardable, since it may still be being edited.
void CScene::PurgeDeadItems() {
  CEditItem* active = GetSelectedItem();
  bool any = false;
  for (size_t i = 0; i < items.size();) {
    CEditItem* item = items[i];
    if (item != active && item->IsDiscardable(item)) {
      // The index stays where it is after an erase, because the next item has moved into this
      // place.
      items.erase(items.begin() + static_cast<ptrdiff_t>(i));
      selection.Remove(item);
      // History goes along with the item, so no undo record can refer to it afterwards.
      ClearUndoHistory();
      delete item;
      GetViewRedrawMask().MarkAllViews();
      any = true;
    } else {
      ++i;
    }
  }
  if (any) AppService::RebuildSceneTree();
}

// Frees the direct children of the selected items and leaves deeper levels alone: if 5 holds 6 and
// 6 holds 7, ungrouping 5 frees 6 while 7 stays under 6.
void CScene::UngroupSelected() {
  std::set<int32_t> selectedIds;
  for (CEditItem* entry : selection.Items()) selectedIds.insert(entry->GetId());
  for (CEditItem* item : items)
    if (selectedIds.count(item->group.GetParentId())) item->group.SetParentId(-1);
}

// ---- selection ----

namespace {
// Commits the selected item's edits and clears the selection; false, with
// the selection kept, when the item refuses.
bool EndEditing(CScene& scene) {
  AppService::RequestRedraw(4);
  CEditItem* active = scene.GetSelectedItem();
  if (active && !active->CommitEdits()) {
    AppService::RequestRedraw(2);
    RequestIdleFrame();
    return false;
  }
  scene.selection.Clear();
  return true;
}
}  // namespace

void CScene::SelectOnly(CEditItem* item) {
  selection.Clear();
  if (item) selection.Add(item);
}

void CScene::SelectAll() {
  // Editing ends as closing does, but the tool stays as it was.
  for (int guard = 0; GetSelectedItem() && guard < 1000; ++guard)
    if (!EndEditing(*this)) break;
  selection.Clear();
  // Visits the whole tree, so an unlocked, visible child is selected even when its parent is
  // locked or hidden.
  VisitSceneTree([&](CEditItem* item) {
    if (!item->TestFlag(kItemLocked) && ItemShown(item)) selection.Add(item);
  });
  RequestIdleFrame();
  ClearLastDragView();
  AppService::RequestRedraw(7);
  GetViewRedrawMask().MarkAllViews();
}

void CScene::SelectItemsOfParent(int32_t id) {
  selection.Clear();
  for (CEditItem* item : items)
    if (item->group.GetParentId() == id) selection.Add(item);
}

// Brings a world ray into an item's own space, so picking can test the geometry untransformed.
// Outside posing, or when the matrix has no inverse, the ray is returned as it came.
SRay TransformRayToLocal(const SRay& ray, const D3DXMATRIX& matrix) {
  if (!AppService::MiscOption(kOptPosing)) return ray;
  D3DXMATRIX inverse;
  if (!D3DXMatrixInverse(&inverse, nullptr, &matrix)) return ray;
  D3DXVECTOR3 origin, dir;
  D3DXVec3TransformCoord(&origin, &ray.origin, &inverse);
  // Only the upper 3x3 part may act on a direction; a translation would bend it.
  D3DXMATRIX rotation = inverse;
  rotation._14 = rotation._24 = rotation._34 = 0;
  rotation._41 = rotation._42 = rotation._43 = 0;
  rotation._44 = 1;
  D3DXVec3TransformNormal(&dir, &ray.dir, &rotation);
  return SRay(CVec3(origin), CVec3(dir));
}

namespace {

bool PickCandidate(CEditItem* item) {
  if (item->TestFlag(kItemLocked) || !ItemShown(item)) return false;
  if (AppService::MiscOption(kOptPosing) && AppService::MiscOption(kOptPoseBonesOnly) && !item->IsBone())
    return false;
  return true;
}

}  // namespace

// While a lasso is dragged, the nearest item within 0.1 of the ray wins. Otherwise, or when none
// is that near, the mesh hit closest along the ray wins. Both comparisons are strict, so on a tie
// the item earlier in the list is kept.
void CScene::PickItem(const SRay& ray) {
  CEditItem* winner = nullptr;
  if (IsLassoDragging()) {
    float best = 0.1f;
    for (CEditItem* item : items) {
      if (!PickCandidate(item)) continue;
      float distance, t;
      item->PickDistance(TransformRayToLocal(ray, item->worldMatrix), distance, t);
      if (distance < best) {
        best = distance;
        winner = item;
      }
    }
  }
  if (!winner) {
    float best = 1e14f;
    for (CEditItem* item : items) {
      if (!PickCandidate(item)) continue;
      float marker, t;
      item->PickMeshDistance(TransformRayToLocal(ray, item->worldMatrix), marker, t);
      if (t < best) {
        best = t;
        winner = item;
      }
    }
  }
  // With a modifier a miss leaves the selection as it is; without one it clears it, because
  // SelectOnly accepts null.
  const int modifier = GetPickModifier();
  if (modifier > 0) {
    if (winner) selection.Add(winner);
  } else if (modifier < 0) {
    if (winner) selection.Remove(winner);
  } else {
    SelectOnly(winner);
  }
  GetViewRedrawMask().MarkAllViews();
}

// Selects at most one item: the first pickable one in list order whose centre lies in the region.
// The old selection is dropped even when nothing matches or no test is given.
void CScene::SelectInRegion(const std::function<bool(const CVec3&)>& contains) {
  selection.Clear();
  for (CEditItem* item : items) {
    if (!PickCandidate(item)) continue;
    if (contains && contains(item->GetCentre())) {
      selection.Add(item);
      break;
    }
  }
  GetViewRedrawMask().MarkAllViews();
}

void CScene::Cycle(int direction) {
  // Noted before the loop, because closing clears the selection. It is only compared with the tree
  // afterwards, not dereferenced.
  CEditItem* remembered = GetSelectedItem();
  for (int guard = 0; GetSelectedItem() && guard < 1000; ++guard) CloseObject();
  std::vector<CEditItem*> order;
  VisitSceneTree([&](CEditItem* item) { order.push_back(item); });
  const int n = static_cast<int>(order.size());
  if (n == 0) return;
  const auto found = std::find(order.begin(), order.end(), remembered);
  int position;
  if (remembered && found != order.end()) {
    const int p = static_cast<int>(found - order.begin());
    // Wraps at both ends: with 4 items, going back from 0 gives (0 + 4 - 1) % 4 = 3, and going on
    // from 3 gives 0. Adding n keeps the left operand from turning negative.
    position = direction < 0 ? (p + n - 1) % n : (p + 1) % n;
  } else {
    position = direction < 0 ? n - 1 : 0;
  }
  SelectOnly(order[static_cast<size_t>(position)]);
  RequestIdleFrame();
  ClearLastDragView();
  AppService::RequestRedraw(7);
  GetViewRedrawMask().MarkAllViews();
}

// Toggles between the two tools of a pair, so 45 becomes 46 and 46 becomes 45. A tool outside the
// pairs stays selected.
void CScene::Swap() {
  CToolManager* tools = GetToolManager();
  if (!tools) return;
  const int tool = tools->selectedTool;
  static const int pairs[3][2] = {{45, 46}, {50, 51}, {61, 62}};
  for (const auto& pair : pairs) {
    if (tool == pair[0]) return tools->SelectTool(pair[1]);
    if (tool == pair[1]) return tools->SelectTool(pair[0]);
  }
}

void CScene::CloseObject() {
  // When the item refuses to commit, the tool stays as well, so editing can go on.
  if (!EndEditing(*this)) return;
  if (CToolManager* tools = GetToolManager()) tools->SelectFallbackTool();
  AppService::RequestRedraw(1);
}

// ---- bus commands ----

int CScene::OnMessage(const std::string& command, const std::string& argument) {
  for (auto& hook : GetMessageHooks())
    if (hook && hook(this, command, argument)) return 0;
  if (command == "Delete") {
    AppService::RequestRedraw(7);
    if (argument == "Selected") {
      // Deletes the innermost thing first: the current curve, else the selected parts of the item,
      // else the selected items themselves.
      if (CEditItem* active = GetSelectedItem()) {
        if (active->GetCurrentCurve()) {
          // The last curve takes the selected items with it: the step holds
          // them as they were, curve and all.
          std::vector<CEditItem*> selected(selection.Items().begin(), selection.Items().end());
          auto* before = new CUndoSceneChange;
          before->Capture(selected);
          if (active->DeleteCurrentCurve()) {
            OnDeleteObject();
            // OnDeleteObject has recorded its own deletions. They are dropped so that one undo
            // brings everything back from "before", which was captured while the curve still
            // existed.
            ClearUndoHistory();
            if (CUndoManager* undo = GetUndoManager()) undo->Push(before, "Delete");
            else delete before;
          } else {
            delete before;
          }
        } else if (active->HasSubSelection()) {
          // Converting may put another item in place of the selected one, so the selection is
          // asked again before its parts are deleted.
          if (CMisc* misc = active->AsDyna() ? GetMisc() : nullptr) misc->MeshCommand("Convert");
          if (CEditItem* now = GetSelectedItem()) now->DeleteSubSelection();
        } else {
          DeleteSelection(true);
        }
      }
    }
    AppService::RebuildSceneTree();
    AppService::RequestFrame("del");
  } else if (command == "SelectItem") {
    // An id that is not found clears the selection, as SelectOnly receives null; the add, sub and
    // toggle commands ignore such an id.
    SelectOnly(FindItemById(ParseInt(argument)));
    AppService::RequestRedraw(7);
  } else if (command == "SelectAdd") {
    if (CEditItem* item = FindItemById(ParseInt(argument))) selection.Add(item);
    AppService::RequestRedraw(7);
  } else if (command == "SelectSub") {
    if (CEditItem* item = FindItemById(ParseInt(argument))) selection.Remove(item);
    AppService::RequestRedraw(7);
  } else if (command == "SelectToggle") {
    if (CEditItem* item = FindItemById(ParseInt(argument))) selection.Toggle(item);
    AppService::RequestRedraw(7);
  } else if (command == "SelectAll") {
    if (argument == "All") SelectAll();
  } else if (command == "Cycle") {
    // Recorded scripts rely on this pairing: "Next" steps backward in tree order.
    if (argument == "Next") Cycle(-1);
    else if (argument == "Prev") Cycle(+1);
  } else if (command == "Swap") {
    Swap();
  } else if (command == "Close") {
    if (argument == "Object") CloseObject();
  } else if (command == "File") {
    if (argument == "Save") {
      // selectedOnly outlasts a command, so a full save has to reset what an earlier
      // "SaveSelected" or "ExportSelected" left behind.
      selectedOnly = 0;
      SaveWithDialog();
    } else if (argument == "SaveIncrement") {
      selectedOnly = 0;
      SaveIncrement();
    } else if (argument == "Autosave") {
      selectedOnly = 0;
      Autosave();
    } else if (argument == "SaveSelected") {
      selectedOnly = 1;
      SaveWithDialog();
    } else if (argument == "Open" || argument == "Merge") {
      OpenWithDialog(argument == "Open");
      AppService::RebuildSceneTree();
    } else if (argument == "Clear") {
      ClearWithConfirm();
    } else if (argument == "Export" || argument == "ExportSelected" || argument == "ExportClayling" ||
               argument == "ExportOstraMap" || argument == "ExportOstraAnim") {
      if (argument == "Export") selectedOnly = 0;
      if (argument == "ExportSelected") selectedOnly = 1;
      if (CMisc* misc = GetMisc()) {
        if (argument == "Export" || argument == "ExportSelected") misc->ExportModel();
        else if (argument == "ExportClayling") misc->ExportClaylingMaps();
        else if (argument == "ExportOstraMap") misc->ExportOstraMap();
        else misc->ExportOstraAnim();
      }
    }
  } else if (command == "SetHidden" || command == "SetFrozen") {
    // "id,1" sets the flag, "id,0" clears it; hiding takes a group's subtree along.
    int32_t id = 0, on = 0;
    ParseIntPair(argument, id, on);
    if (CEditItem* item = FindItemById(id)) {
      if (command == "SetHidden") SetHiddenRecursive(item, on != 0);
      else item->SetFlag(kItemLocked, on != 0);
    }
    AppService::RequestRedraw(7);
  } else if (command == "Anim") {
    if (argument == "RebuildIK" || argument == "MarkFrame" || argument == "CloneMarked")
      if (CMisc* misc = GetMisc()) misc->AnimCommand(argument);
  }
  return 0;
}

// ---- model file ----

void CScene::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  WriteArchiveString(ar, kVersionText);
  // An autosave names the model it rescues, for the next start.
  WriteArchiveString(ar, m_autosaveOf ? *m_autosaveOf : std::string());
  ar << static_cast<long long>(m_autosaveOf ? kAutosaveMark : 0);
  WriteArchiveString(ar, "");
  ar << static_cast<unsigned>(0);
  ar.Close();
}

void CScene::Load(CFile* file) {
  CArchive ar(file, CArchive::load);
  std::string version, text1, text2;
  long long number = 0;
  ReadArchiveString(ar, version);
  ReadArchiveString(ar, text1);
  ar >> number;
  ReadArchiveString(ar, text2);
  ar.Close();
}

// With selectedOnly set, members of a selected group are written as well as directly selected
// items.
bool CScene::ShouldSave(CEditItem* item) { return !selectedOnly || item->IsSelected() || item->IsInSelectedGroup(); }

void CScene::SaveChildren(CFile* file) {
  DefaultThumbnail().WriteChunk(file);
  for (CEditItem* item : items)
    if (ShouldSave(item)) item->WriteChunk(file);
  SaveBackdrops(file);
}

// Backdrop chunks are tried first. A new item joins the list before its content is read, which
// lets ReadModel find and delete it if the read fails. A null item is returned for an id that the
// factory does not make.
CChunker* CScene::CreateChild(DWORD id, DWORD version) {
  if (CChunker* backdrops = GetBackdropChunker(id, version)) return backdrops;
  CEditItem* item = CreateSceneItem(id);
  if (item) items.push_back(item);
  return item;
}

void CScene::PostLoad() {
  // Action items read their inputs by id: rebuild them once every item is in.
  RebuildAllActionItems();
  AppService::RebuildSceneTree();
  if (CMisc* misc = GetMisc()) misc->RegisterAnimationClipsForBones();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("restore");
}

bool CScene::ReadModelFile(const std::string& path) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
  const bool ok = ReadModel(&file);
  // Another model is open: a note about an autosave no longer applies.
  if (ok) AppService::SetStatusNote(std::string());
  return ok;
}

// Keeps the scene's name numbers for the duration of one read.
class NameNumberScope {
 public:
  explicit NameNumberScope(CScene& scene) : m_scene(scene) {
    m_scene.m_nameNumbers.clear();
    // Starting at 0 makes the first question of a merge count the items already in the scene too.
    m_scene.m_nameNumbersSeen = 0;
    m_scene.m_nameNumbersKept = true;
  }
  ~NameNumberScope() {
    m_scene.m_nameNumbersKept = false;
    m_scene.m_nameNumbers.clear();
  }

 private:
  CScene& m_scene;
};

// Appends to the list instead of replacing it. It succeeds when the file starts with the scene's
// chunk id and reading it throws nothing.
bool CScene::ReadModel(CFile* file) {
  const size_t before = items.size();
  NameNumberScope names(*this);
  CTextureLibrary::ReadScope textures(GetTextureLibrary());
  NativePathListingScope listings;
  BeginBackdropRead();
  bool ok = false;
  try {
    DWORD id = 0, version = 0;
    ULONGLONG end = 0;
    // Just a look ahead: ReadChunk reads the same header again.
    PeekChunkHeader(file, id, version, end);
    if (id == kChunkId) {
      ReadChunk(file);
      ok = true;
    }
  } catch (const CException&) {
    ok = false;
  }
  if (!ok) {
    // A damaged file adds nothing: take back what the read appended.
    for (size_t i = before; i < items.size(); ++i) {
      selection.Remove(items[i]);
      delete items[i];
    }
    items.resize(before);
  }
  EndBackdropRead(ok);
  // Cleared on failure too, so a caller that wants the old selection back has to copy it first, as
  // OpenFile does.
  selection.Clear();
  return ok;
}

bool CScene::WriteModelFile(const std::string& path) { return WriteModelFile(path, nullptr); }

// A null autosaveOf means an ordinary save. Otherwise it points to the path of the model being
// rescued, and the text may be empty for an unnamed scene.
bool CScene::WriteModelFile(const std::string& path, const std::string* autosaveOf) {
  // Painted textures first, so the model refers to them by their new names.
  // An autosave's copies lend their names for its own write only.
  CImagePaintBox* paint = GetPaintBox();
  std::vector<std::pair<int, std::string>> paintedNames;
  if (paint && autosaveOf) paintedNames = paint->SaveTextureCopies(path);
  else if (paint) paint->SaveModifiedTextures(path);
  m_autosaveOf = autosaveOf;
  // Write beside the target and rename over it, so a failed or interrupted
  // save never destroys the previous file.
  const std::string target = NativePath(path);
  // The process id keeps two running instances from writing the same temporary file, as in
  // "leg.vrl.~123.tmp". Lying in the target's folder, it can be renamed without crossing file
  // systems.
  const std::string temp = target + ".~" + std::to_string(getpid()) + ".tmp";
  bool ok = false;
  try {
    CFile file;
    CFileException error;
    if (file.Open(temp.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeBinary,
                  &error)) {
      WriteChunk(&file);
      // Closed before the rename, so the data is written out before the file takes over the
      // target's name.
      file.Close();
      ok = std::rename(temp.c_str(), target.c_str()) == 0;
    }
  } catch (const CException&) {
    ok = false;
  }
  // Also covers a rename that failed after a complete write.
  if (!ok) std::remove(temp.c_str());
  // The pointer belongs to the caller and must not outlast this call, so it is reset whether or
  // not the write succeeded.
  m_autosaveOf = nullptr;
  if (paint && autosaveOf) paint->RestoreTextureNames(paintedNames);
  // A note about an older autosave is out of date once the scene is saved.
  if (ok && !autosaveOf) AppService::SetStatusNote(std::string());
  GetViewRedrawMask().MarkAllViews();
  if (!ok) ShowFileError("Could not save the model file \"" + path + "\".");
  return ok;
}

std::string CScene::CurrentPath() const { return CRecentPaths::GetPath(0); }

bool CScene::OpenFile(const std::string& path, bool open) {
  if (open) {
    // Read into an empty list first; the scene is only replaced once the
    // file has been read.
    std::vector<CEditItem*> previous;
    previous.swap(items);
    // Copied because the read clears the selection; a failed open selects these items again.
    const std::list<CEditItem*> previousSelection = selection.Items();
    const bool ok = ReadModelFile(path);
    if (!ok) {
      items.swap(previous);
      for (CEditItem* item : previousSelection) selection.Add(item);
      ShowFileError("Could not open the model file \"" + path + "\".");
      GetViewRedrawMask().MarkAllViews();
      return false;
    }
    std::vector<CEditItem*> loaded;
    loaded.swap(items);
    // The old items return to the list so that RemoveAllItems deletes them and not the loaded
    // ones, which wait outside until the list is empty.
    items.swap(previous);
    RemoveAllItems(false);
    items.swap(loaded);
    ForgetBackdropsUnlessRead();
    AppService::RebuildSceneTree();
    GetViewRedrawMask().MarkAllViews();
    MarkUnchanged();
    return true;
  }
  // One undo step takes away what the merge added and gives back the
  // backdrops the merged file's replaced.
  auto* record = new CUndoCompound;
  // Both records are made before the read, since they have to describe the scene without the
  // merged file.
  record->parts.push_back(new CUndoBackdrops);
  auto* added = new CUndoSceneChange;
  added->Capture({});
  record->parts.push_back(added);
  // Taken before the read; afterwards the merged file's own ids would count towards the largest.
  mergeBaseId = NextItemId();
  MarkItemsBeforeMerge();
  const std::list<CEditItem*> previousSelection = selection.Items();
  const bool ok = ReadModelFile(path);
  if (ok) {
    RenumberMergedItems();
    MarkChanged();
  }
  ClearMergeMarks();
  AppService::RebuildSceneTree();  // over the renumbered ids
  CUndoManager* undo = GetUndoManager();
  // Pushed after the renumbering, so the step compares against the final ids. Without a push the
  // record still belongs to this method and is deleted.
  if (ok && undo) undo->PushIfChanged(record, "Merge");
  else delete record;
  if (!ok) {
    for (CEditItem* item : previousSelection) selection.Add(item);
    ShowFileError("Could not merge the model file \"" + path + "\".");
  }
  GetViewRedrawMask().MarkAllViews();
  return ok;
}

void CScene::OpenWithDialog(bool open) {
  // A merge keeps the scene; an open replaces it.
  if (open && !AskToSaveChanges()) {
    GetViewRedrawMask().MarkAllViews();
    return;
  }
  ChangeToUserDataFolder();
  const std::string current = CurrentPath();
  CFileDialog dialog(TRUE, "vrl", current.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kModelFilter);
  if (dialog.DoModal() != IDOK) {
    GetViewRedrawMask().MarkAllViews();
    return;
  }
  const std::string path = dialog.GetPathName().str();
  // A file that could not be read leaves the current path as it was.
  if (!OpenFile(path, open)) return;
  if (open) {
    SetModelPath(path);
  } else {
    CRecentPaths::SetPath(0, path);
    RememberRecentModel(path);
  }
}

void CScene::MarkItemsBeforeMerge() {
  for (CEditItem* item : items) {
    item->SetFlag(kItemPresentBeforeMerge, true);
    item->SetFlag(kItemParentRenumbered, false);
  }
}

// Gives merged items ids from mergeBaseId upwards, in list order. Parents are handled in a second
// pass, because a child can come before its parent and the map is complete only after the first.
void CScene::RenumberMergedItems() {
  std::map<int32_t, int32_t> newIds;
  std::vector<CEditItem*> merged;
  int32_t next = mergeBaseId;
  for (CEditItem* item : items) {
    if (item->TestFlag(kItemPresentBeforeMerge)) continue;
    merged.push_back(item);
    const int32_t old = item->GetId();
    if (old != -1) newIds.emplace(old, next);  // the first item with an old id is the one it names
    item->group.SetId(next++);
  }
  for (CEditItem* item : merged) {
    auto parent = newIds.find(item->group.GetParentId());
    // A parent id that no merged item had is left alone. The flag keeps a parent that has been
    // replaced from being mapped again.
    if (parent != newIds.end() && !item->TestFlag(kItemParentRenumbered)) {
      item->group.SetParentId(parent->second);
      item->SetFlag(kItemParentRenumbered, true);
    }
  }
  // Every merged item re-points its references (proxy targets and any
  // other ids it holds). Each reference is replaced once: the ids go through
  // stand-in values first, so a new id that equals another old id is not
  // mapped again.
  std::vector<std::pair<int32_t, int32_t>> changes;
  for (const auto& entry : newIds)
    if (entry.first != entry.second) changes.push_back(entry);
  // Suppose 3 becomes 10 and 10 becomes 11. Replacing directly would turn a reference to 3 into 10
  // and then into 11; by way of INT32_MIN and INT32_MIN + 1 it ends at 10, as it should.
  const auto standIn = [](size_t k) { return INT32_MIN + static_cast<int32_t>(k); };
  for (CEditItem* item : merged)
    for (size_t k = 0; k < changes.size(); ++k) item->RemapItemId(changes[k].first, standIn(k));
  for (CEditItem* item : merged)
    for (size_t k = 0; k < changes.size(); ++k) item->RemapItemId(standIn(k), changes[k].second);
}

void CScene::ClearMergeMarks() {
  for (CEditItem* item : items) item->SetFlag(kItemPresentBeforeMerge | kItemParentRenumbered, false);
}

bool CScene::SaveWithDialog() {
  ChangeToUserDataFolder();
  const std::string current = CurrentPath();
  CFileDialog dialog(FALSE, "vrl", current.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kModelFilter);
  if (dialog.DoModal() != IDOK) return false;
  const std::string path = dialog.GetPathName().str();
  // A failed save keeps the current path: the next save and the autosave
  // must not aim at a file that cannot be written.
  const bool ok = WriteModelFile(path);
  if (!ok) return false;
  SetModelPath(path);
  // A file with just the selection does not hold all the work, so the scene stays marked as
  // changed.
  if (!selectedOnly) MarkUnchanged();
  return true;
}

// True means the caller may go on: nothing had changed, the answer was No, or the save succeeded.
// Cancel gives false, and so does a Yes whose save was cancelled or failed, which notSaved tells
// apart. With always set the question comes even for an unchanged scene.
bool CScene::AskToSaveChanges(const char* question, bool always, bool* notSaved) {
  if (notSaved) *notSaved = false;
  if (!always && !m_changed) return true;
  const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) {
    selectedOnly = 0;
    if (!SaveWithDialog()) {
      if (notSaved) *notSaved = true;
      return false;
    }
  }
  return true;
}

// "Leg12.vrl" gives "Leg13.vrl", "Leg.vrl" gives "Leg1.vrl" and "Leg009.vrl" gives "Leg10.vrl", as
// leading zeros are lost. The last four characters are taken for the extension whatever they are;
// a path under five characters gives an empty result.
std::string NextIncrementPath(const std::string& path) {
  if (path.size() < 5) return std::string();
  const std::string stem = path.substr(0, path.size() - 4);
  size_t digits = stem.size();
  while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
  std::string head = stem.substr(0, digits);
  const std::string number = stem.substr(digits);
  long long n = 0;
  bool fits = true;
  for (char c : number) {
    n = n * 10 + (c - '0');
    // Checked after each digit, so n cannot overflow however long the number is.
    if (n > 0x7FFFFFFF) {
      fits = false;
      break;
    }
  }
  // A number too long for 32 bits stays part of the name.
  if (!fits) {
    // "Leg9999999999.vrl" therefore becomes "Leg99999999991.vrl".
    head = stem;
    n = 0;
  }
  return head + std::to_string(n + 1) + ".vrl";
}

// Keeps the folder and replaces the file name: "models/Leg.vrl" gives "models/_AutoSave.vrl".
// Either kind of slash ends the folder, and a path without one gives the bare name.
std::string AutosavePathFor(const std::string& path) {
  // The scan starts at the fourth character from the end, itself included.
  const size_t start = path.size() >= 4 ? path.size() - 4 + 1 : 0;
  std::string folder;
  for (size_t i = start; i-- > 0;) {
    if (path[i] == '\\' || path[i] == '/') {
      folder = path.substr(0, i + 1);
      break;
    }
  }
  return folder + "_AutoSave.vrl";
}

void CScene::SaveIncrement() {
  ChangeToUserDataFolder();
  std::string path = CurrentPath();
  // A scene still at the default path, or a name too short to hold an extension, has nothing to
  // count up from, so the user is asked for a name.
  if (path == kDefaultPath || path.size() < 5) {
    SaveWithDialog();
    return;
  }
  // Never overwrite a numbered file that exists already.
  for (int guard = 0; guard < 100000; ++guard) {
    // Each round starts from the last result: from "Leg2.vrl", with "Leg3.vrl" on disk, the second
    // round gives "Leg4.vrl".
    path = NextIncrementPath(path);
    if (!std::filesystem::exists(NativePath(path))) break;
  }
  if (!WriteModelFile(path)) return;
  SetModelPath(path);
  MarkUnchanged();
}

std::string AutosaveFileOf(const std::string& currentPath) {
  if (currentPath == CScene::kDefaultPath || currentPath.empty()) return "_AutoSave.vrl";
  return AutosavePathFor(currentPath);
}

// An empty result means the scene has no name of its own, even if CurrentPath still holds the path
// of an earlier model.
std::string CScene::ModelPath() const {
  const std::string path = CurrentPath();
  return m_unnamed || path == kDefaultPath || path.empty() ? std::string() : path;
}

void CScene::SetModelPath(const std::string& path) {
  CRecentPaths::SetPath(0, path);
  m_unnamed = false;
  RememberRecentModel(path);
}

// The autosave mark is the published scene's (a reader's scene has none).
void CScene::MarkChanged() {
  m_changed = true;
  if (g_scene == this) SetAutosavePending(true);
}

void CScene::MarkUnchanged() {
  m_changed = false;
  if (g_scene == this) SetAutosavePending(false);
}

namespace {
// The folder of a file, absolute, as the scene keeps its autosave files by.
std::string FolderKey(const std::string& file) {
  return std::filesystem::path(AbsoluteInUserDataFolder(file)).parent_path().string();
}
}  // namespace

std::string CScene::AutosaveTarget() const {
  const std::string first = AutosaveFileOf(ModelPath());
  // Cutting the name off by length requires AutosaveFileName(1) to be as long as the name
  // AutosaveFileOf puts at the end.
  const std::string folder = first.substr(0, first.size() - AutosaveFileName(1).size());
  const std::string key = FolderKey(first);
  // A file this run has already written in the folder is used again, so one session does not leave
  // a row of numbered files. The absolute key makes different spellings of a folder match.
  if (auto it = m_autosaveFiles.find(key); it != m_autosaveFiles.end()) return folder + it->second;
  // A file there that this run did not write holds someone's work: the
  // next free number is this run's.
  std::error_code error;
  for (int n = 1;; ++n) {
    const std::string path = folder + AutosaveFileName(n);
    if (!std::filesystem::exists(InUserDataFolder(path), error)) return path;
  }
}

// Returns where the autosave was written, or an empty string when it failed.
std::string CScene::WriteAutosaveNow() {
  ChangeToUserDataFolder();
  const std::string path = AutosaveTarget();
  // An unnamed scene passes an empty string and not null, so the file is still written as an
  // autosave.
  const std::string model = ModelPath().empty() ? std::string() : AbsoluteInUserDataFolder(ModelPath());
  // The autosave always holds the whole scene, whatever the last save wrote.
  const BYTE keep = selectedOnly;
  selectedOnly = 0;
  const bool ok = WriteModelFile(path, &model);
  selectedOnly = keep;
  if (!ok) return std::string();
  // Noted after a successful write, so a failed attempt does not claim the file for this run.
  m_autosaveFiles[FolderKey(path)] = path.substr(path.find_last_of("/\\") + 1);
  return InUserDataFolder(path);
}

void CScene::Autosave(uint64_t nowMs) {
  // The interval starts anew after a successful write alone.
  if (!WriteAutosaveNow().empty()) lastAutosave = nowMs;
}

void CScene::AutosaveTick(uint64_t nowMs) {
  // Only work changed since it was opened, saved or emptied, and changed
  // again since the last autosave.
  if (!IsAutosavePending()) return;
  // Time runs from the last autosave, not from the change, so a change after a long quiet spell is
  // written at the next tick that finds no button held.
  if (nowMs - lastAutosave <= autosaveIntervalMs) return;
  // Waits for the button to be released, so that a write does not interrupt a drag; the pending
  // mark remains for a later tick.
  if (MouseButtonHeld()) return;
  Autosave(nowMs);
  SetAutosavePending(false);
}

void CScene::ClearWithConfirm() {
  // Changed work is offered for saving first; No then clears it.
  if (m_changed) {
    if (AskToSaveChanges()) RemoveAllItems(false);
    return;
  }
  // Without changes there is nothing to offer for saving, so a plain confirmation is enough.
  if (AfxMessageBox("Clear current model and start with an empty scene?", MB_YESNO) == IDYES) RemoveAllItems(false);
}
