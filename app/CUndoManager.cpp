/*
 * Keeps the undo history as a ring of records, each holding what is needed to put back one earlier
 * state of the scene, its items or a texture. A caller captures a record before its change and
 * hands it to Push, which stores it as the newest entry; Undo restores that entry and deletes it.
 * A record can instead be held until it is known whether anything changed, and several pushes can
 * be joined into one compound step. Records find items by id, since the item objects may have been
 * replaced by the time of an undo.
 */
#include "app/CUndoManager.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "curves/CEditBone.h"
#include "exchange/CMisc.h"
#include "gui/GuiFont.h"
#include "platform/mfc/CMemFile.h"
#include "render/CViewRedrawMask.h"
#include "tools/CImagePaintBox.h"

namespace {
// Set by the first manager constructed and cleared when that one is destroyed; a further manager
// does not take its place.
CUndoManager* g_undo = nullptr;
bool g_autosavePending = false;

// The undo history keeps all that an undo gives back, a bone's keyframes
// too: a bone's own clone (made for a duplicate) starts without them, and
// an undone turn must not lose the animation.
void KeepKeyframes(CEditItem* from, CEditItem* to) {
  // Only a pair of bones has keyframes to carry over; other items and null pointers pass through
  // untouched.
  if (!from || !to || !from->IsBone()) return;
  auto* source = dynamic_cast<CEditBone*>(from);
  auto* target = dynamic_cast<CEditBone*>(to);
  if (source && target) target->keyframes = source->keyframes;
}

// An item as the model file holds it.
std::vector<BYTE> ChunkBytes(CEditItem* item) {
  // Two items count as equal when these bytes match, so the Unchanged tests see just what
  // WriteChunk writes.
  CMemFile file;
  item->WriteChunk(&file);
  return file.GetBytes();
}

CEditItem* UndoCopy(CEditItem* item) {
  // A null item gives a null copy. The caller owns the result.
  CEditItem* copy = item ? item->Clone() : nullptr;
  KeepKeyframes(item, copy);
  return copy;
}

// A record of a kind that captures the scene as it is.
template <class Record>
Record* Captured() {
  auto* record = new Record;
  record->Capture();
  return record;
}

// The scene's own copy of an item the history gives back.
CEditItem* AddUndoCopy(CScene* scene, CEditItem* item) {
  // The history's item stays with its record; the keyframes go onto the item that AddItem returns.
  CEditItem* added = scene->AddItem(item);
  KeepKeyframes(item, added);
  return added;
}
}  // namespace

CUndoManager* GetUndoManager() { return g_undo; }
bool IsAutosavePending() { return g_autosavePending; }
void SetAutosavePending(bool pending) { g_autosavePending = pending; }

// --- records ---

void CUndoEditItemCreate::Restore() {
  if (CScene* scene = GetScene()) scene->DeleteItemById(itemId);
}

CUndoEditItemModify::~CUndoEditItemModify() { delete clone; }

void CUndoEditItemModify::Capture(CEditItem* item) {
  if (!item) return;
  itemId = item->GetId();
  // A second capture replaces the first, so the earlier clone is freed here.
  delete clone;
  clone = UndoCopy(item);
}

void CUndoEditItemModify::Restore() {
  CScene* scene = GetScene();
  // ReplaceCurrentItem is given no target, so the item to be replaced is looked up by id and
  // selected first.
  if (scene && itemId >= 0) scene->SelectOnly(scene->FindItemById(itemId));
  CMisc* misc = GetMisc();
  if (scene && scene->GetSelectedItem() && clone && misc) {
    clone->needsRebuild = 1;
    clone->Rebuild(clone, true);
    // The replacement takes the name and flags of the item it replaces;
    // the item as it was has its own: its name, layer, mirror, hidden and
    // frozen state. Whether a group is open in the groups panel and the
    // marks of the scene's own passes stay as they are now.
    const std::string name = clone->properties.name;
    // Name and flags are read before the replacement because that call overwrites them on the
    // clone.
    const DWORD flags = clone->flags;
    CEditItem* restored = clone;
    if (misc->ReplaceCurrentItem(clone)) {
      clone = nullptr;  // the scene has it now
      constexpr DWORD kKept = kItemClosedGroup | kItemPresentBeforeMerge | kItemParentRenumbered |
                              kItemMarkedForDeletion | kItemWasSelectedOnCopy;
      restored->properties.name = name;
      // Bits outside kKept come from the captured item, bits inside it from the item just
      // replaced.
      restored->flags = (flags & ~kKept) | (restored->flags & kKept);
      AppService::RebuildSceneTree();
    }
  }
  GetViewRedrawMask().MarkAllViews();
  AppService::RequestRedraw(2);
}

bool CUndoEditItemModify::Unchanged() const {
  CScene* scene = GetScene();
  CEditItem* item = scene && clone ? scene->FindItemById(itemId) : nullptr;
  // A missing item or clone counts as changed, so the step is kept rather than dropped.
  return item && ChunkBytes(item) == ChunkBytes(clone);
}

void CUndoEditItemDelete::Restore() {
  CScene* scene = GetScene();
  CEditItem* added = scene ? AddUndoCopy(scene, clone) : nullptr;
  // A negative position, or one past the end, leaves the item where AddItem put it.
  if (!added || position < 0 || static_cast<size_t>(position) >= scene->items.size()) return;
  std::vector<CEditItem*>& items = scene->items;
  // The item is taken out and put in again at its old index. With A, C and the restored B in the
  // list and position 1, the result is A, B, C.
  items.erase(std::find(items.begin(), items.end(), added));
  items.insert(items.begin() + position, added);
  AppService::RebuildSceneTree();
}

CUndoItemSet::~CUndoItemSet() {
  for (CEditItem* c : clones) delete c;
}

void CUndoItemSet::CaptureSelectedId() {
  CScene* scene = GetScene();
  CEditItem* selected = scene ? scene->GetSelectedItem() : nullptr;
  // An id of -1 stands for no selection, and FinishRestore then selects nothing.
  selectedId = selected ? selected->GetId() : -1;
}

void CUndoItemSet::AddClonesToScene() {
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* c : clones) {
    if (CEditItem* added = AddUndoCopy(scene, c)) {
      added->needsRebuild = 1;
      added->Rebuild(added, true);
    }
  }
}

// Runs after the items are back in the scene, since the selected one is looked up by id.
void CUndoItemSet::FinishRestore() {
  CScene* scene = GetScene();
  if (scene) scene->SelectOnly(selectedId >= 0 ? scene->FindItemById(selectedId) : nullptr);
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Undo");
}

void CUndoGroupEdit::Capture() {
  CaptureSelectedId();
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items) clones.push_back(UndoCopy(item));
}

void CUndoGroupEdit::Restore() {
  // The whole scene is replaced: all present items go, then a copy of each captured one is added.
  if (CScene* scene = GetScene()) scene->DeleteAllItems();
  AddClonesToScene();
  FinishRestore();
}

bool CUndoGroupEdit::Unchanged() const {
  CScene* scene = GetScene();
  if (!scene || scene->items.size() != clones.size()) return false;
  // Compares position by position, so a changed order counts as a change too. The ids are tested
  // first, which saves writing out both items when they already differ.
  for (size_t i = 0; i < clones.size(); ++i)
    if (scene->items[i]->GetId() != clones[i]->GetId() || ChunkBytes(scene->items[i]) != ChunkBytes(clones[i]))
      return false;
  return true;
}

void CUndoSelectionDelete::Capture() {
  CaptureSelectedId();
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items) {
      // The order of all items is noted although only the selected ones and those in a selected
      // group are cloned: the restored items have to find their places among those that stayed.
      listOrder.push_back(item->GetId());
      if (item->IsSelected() || item->IsInSelectedGroup()) clones.push_back(UndoCopy(item));
    }
}

void CUndoSelectionDelete::Restore() {
  CScene* scene = GetScene();
  // An item that took the place of the deleted ones is removed before they return.
  if (scene && replacedById >= 0) scene->DeleteItemById(replacedById);
  AddClonesToScene();
  if (scene) {
    std::unordered_map<int32_t, size_t> place;
    for (size_t i = 0; i < listOrder.size(); ++i) place.emplace(listOrder[i], i);
    // Items are ranked by their captured place. With the order 1, 2, 3, 4 and a list of 1, 4, 2, 3
    // after the restore, the sort gives 1, 2, 3, 4. Items not in the captured order rank last and,
    // the sort being stable, keep their order among themselves.
    std::stable_sort(scene->items.begin(), scene->items.end(), [&](CEditItem* a, CEditItem* b) {
      const auto pa = place.find(a->GetId()), pb = place.find(b->GetId());
      return (pa == place.end() ? listOrder.size() : pa->second) < (pb == place.end() ? listOrder.size() : pb->second);
    });
  }
  FinishRestore();
}

void CUndoSceneGraph::Capture() {
  // Stores the parent id of each item and nothing else; items deleted since are skipped on
  // restore.
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items) parents.emplace_back(item->GetId(), item->group.GetParentId());
}

void CUndoSceneGraph::Restore() {
  if (CScene* scene = GetScene())
    for (const auto& [id, parent] : parents)
      if (CEditItem* item = scene->FindItemById(id)) item->group.SetParentId(parent);
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Undo");
}

void CUndoItemFlags::Capture() {
  // Only the bits in kMask are stored and put back; the other flags keep their present value.
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items) flags.emplace_back(item->GetId(), item->flags & kMask);
}

void CUndoItemFlags::Restore() {
  if (CScene* scene = GetScene())
    for (const auto& [id, bits] : flags)
      if (CEditItem* item = scene->FindItemById(id)) item->flags = (item->flags & ~kMask) | bits;
  AppService::RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Undo");
}

CUndoSelectionModify::~CUndoSelectionModify() {
  for (CUndoEditItemModify* r : records) delete r;
}

void CUndoSelectionModify::Capture() {
  // Gathered before cloning: a clone may name itself through the scene's
  // one item cursor, which would end this walk after the first item.
  std::vector<CEditItem*> selected;
  CollectSelectedItemsExcept(selected, nullptr);
  for (CEditItem* item : selected) {
    CUndoEditItemModify* record = new CUndoEditItemModify;
    record->Capture(item);
    records.push_back(record);
  }
  // The selection is stored separately and in order, because restoring each record selects that
  // one item alone.
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->selection.Items()) selectedIds.push_back(item->GetId());
}

void CUndoSelectionModify::Restore() {
  // The items are replaced first and the selection rebuilt from ids afterwards, as pointers taken
  // earlier would refer to replaced items. Adding them in the stored order makes the same item the
  // last, active one.
  for (CUndoEditItemModify* r : records) r->Restore();
  CScene* scene = GetScene();
  if (!scene || selectedIds.empty()) return;
  scene->selection.Clear();
  for (int32_t id : selectedIds)
    if (CEditItem* item = scene->FindItemById(id)) scene->AddToSelection(item);
  AppService::RebuildSceneTree();
}

bool CUndoSelectionModify::Unchanged() const {
  for (const CUndoEditItemModify* r : records)
    if (!r->Unchanged()) return false;
  // With no records there is nothing that differs, so an empty capture counts as unchanged.
  return true;
}

CUndoSceneChange::~CUndoSceneChange() {
  for (CEditItem* c : clones) delete c;
}

void CUndoSceneChange::Capture(const std::vector<CEditItem*>& changed) {
  CScene* scene = GetScene();
  if (!scene) return;
  // Order and parents are taken for the whole scene, but clones only for the items named in
  // `changed`. That has to include the items the command will delete, since they can come back
  // only from a clone.
  for (CEditItem* item : scene->items) order.emplace_back(item->GetId(), item->group.GetParentId());
  for (CEditItem* item : scene->selection.Items()) selectedIds.push_back(item->GetId());
  std::unordered_set<CEditItem*> seen;
  // The set skips null and repeated entries, so an item is cloned and restored once.
  for (CEditItem* item : changed)
    if (item && seen.insert(item).second)
      if (CEditItem* clone = UndoCopy(item)) clones.push_back(clone);
}

// Brings the list back to the captured order. Say it was 1, 2, 3 and the command changed 2,
// deleted 3 and added 4: items 2 and 4 are removed, copies of 2 and 3 are added, and sorting gives
// 1, 2, 3 with item 1 never touched.
void CUndoSceneChange::Restore() {
  CScene* scene = GetScene();
  if (!scene) return;
  std::unordered_map<int32_t, size_t> place;
  for (size_t i = 0; i < order.size(); ++i) place.emplace(order[i].first, i);
  std::unordered_set<int32_t> copied;
  for (CEditItem* c : clones) copied.insert(c->GetId());
  // Out go the items the command added and those it changed.
  scene->selection.Clear();
  for (CEditItem* item : scene->items)
    if (!place.count(item->GetId()) || copied.count(item->GetId())) item->SetFlag(kItemMarkedForDeletion, true);
  // The selection holds plain pointers, which is why it was emptied before this deletes items.
  scene->DeleteMarkedItems();
  std::vector<CEditItem*> restored;
  for (CEditItem* c : clones)
    if (CEditItem* copy = UndoCopy(c)) {
      // The scene receives a copy of the clone, so the record still owns its clones and frees them
      // in its destructor.
      scene->items.push_back(copy);
      restored.push_back(copy);
    }
  std::stable_sort(scene->items.begin(), scene->items.end(), [&](CEditItem* a, CEditItem* b) {
    const auto pa = place.find(a->GetId()), pb = place.find(b->GetId());
    const size_t ra = pa == place.end() ? order.size() : pa->second;
    const size_t rb = pb == place.end() ? order.size() : pb->second;
    return ra < rb;
  });
  // Parents are set on the untouched items as well, since the command may have moved them to
  // another group without their being cloned.
  for (CEditItem* item : scene->items) {
    const auto p = place.find(item->GetId());
    if (p != place.end()) item->group.SetParentId(order[p->second].second);
  }
  AppService::RebuildSceneTree();
  // Rebuilt once all are in: a copy may draw another item (a proxy its target).
  for (CEditItem* copy : restored) {
    copy->needsRebuild = 1;
    copy->Rebuild(copy, true);
  }
  for (int32_t id : selectedIds)
    if (CEditItem* item = scene->FindItemById(id)) scene->AddToSelection(item);
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Undo");
}

bool CUndoSceneChange::Unchanged() const {
  CScene* scene = GetScene();
  if (!scene || scene->items.size() != order.size()) return false;
  std::unordered_map<int32_t, CEditItem*> byId;
  for (size_t i = 0; i < order.size(); ++i) {
    CEditItem* item = scene->items[i];
    // Order and parents are checked for every item, the contents below only for the cloned ones.
    if (item->GetId() != order[i].first || item->group.GetParentId() != order[i].second) return false;
    byId.emplace(item->GetId(), item);
  }
  for (CEditItem* c : clones) {
    const auto found = byId.find(c->GetId());
    if (found == byId.end() || ChunkBytes(found->second) != ChunkBytes(c)) return false;
  }
  return true;
}

CUndoCompound::~CUndoCompound() {
  for (CUndoState* part : parts) delete part;
}

void CUndoCompound::Restore() {
  // Restored newest first. If one part took a value from 1 to 2 and the next from 2 to 3, going
  // backwards gives 2 and then 1; forwards would end at 2.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) (*it)->Restore();
}

bool CUndoCompound::Unchanged() const {
  for (const CUndoState* part : parts)
    if (!part->Unchanged()) return false;
  return true;
}

void CUndoTextureModify::SetData(int slot, const BYTE* data, DWORD count) {
  textureSlot = slot;
  // Null data gives a record with no bytes, whatever count says. Otherwise the bytes are copied,
  // so the caller may reuse its buffer.
  byteCount = data ? count : 0;
  bytes.assign(data, data + byteCount);
}

void CUndoTextureModify::Restore() {
  if (CImagePaintBox* paint = GetPaintBox()) paint->RestoreTextureBytes(textureSlot, bytes.data(), byteCount);
}

// --- manager ---

CUndoManager::CUndoManager() {
  if (!g_undo) g_undo = this;
}

CUndoManager::~CUndoManager() {
  DropHeld();
  for (CUndoState*& s : m_states) {
    delete s;
    s = nullptr;
  }
  if (g_undo == this) g_undo = nullptr;
}

// The argument is the step's label. Apart from SaveItemFlags and the step commands, a save without
// a selected item does nothing; unknown commands are ignored and give 0 as well.
int CUndoManager::OnMessage(const std::string& command, const std::string& argument) {
  CScene* scene = GetScene();
  const bool hasSelection = scene && scene->GetSelectedItem();
  if (command == "SaveEditItem") {
    SaveSelectedItem(argument);
  } else if (command == "SaveSelection") {
    if (hasSelection) SaveSelection(argument);
  } else if (command == "SaveSelectionOnChange") {
    // A drag or a command: the step counts once it changes something.
    if (hasSelection) Hold(Captured<CUndoSelectionModify>(), argument);
  } else if (command == "SaveGroupEditOnChange") {
    if (hasSelection) Hold(Captured<CUndoGroupEdit>(), argument);
  } else if (command == "SettleHeld") {
    SettleHeld();
  } else if (command == "BeginStep") {
    ++m_stepDepth;
  } else if (command == "EndStep") {
    EndStep();
  } else if (command == "SaveItemFlags") {
    Push(Captured<CUndoItemFlags>(), argument);
  } else if (command == "SaveGroupEdit") {
    if (hasSelection) Push(Captured<CUndoGroupEdit>(), argument);
  }
  return 0;
}

void CUndoManager::SaveSelectedItem(const std::string& label) {
  CScene* scene = GetScene();
  if (CEditItem* item = scene ? scene->GetSelectedItem() : nullptr) SaveItemModify(item, label);
}

void CUndoManager::SaveItemCreate(int32_t itemId) {
  CUndoEditItemCreate* record = new CUndoEditItemCreate;
  record->Capture(itemId);
  Push(record, "Create");
}

void CUndoManager::SaveItemDelete(CEditItem* item, const std::string& label, int32_t position) {
  CUndoEditItemDelete* record = new CUndoEditItemDelete;
  // Clones the item, so this has to be called while the item still exists; position is its index
  // in the scene's list.
  record->Capture(item);
  record->position = position;
  Push(record, label);
}

void CUndoManager::SaveItemModify(CEditItem* item, const std::string& label) {
  CUndoEditItemModify* record = new CUndoEditItemModify;
  record->Capture(item);
  Push(record, label);
}

void CUndoManager::SaveSceneGraph(const std::string& label) {
  CUndoSceneGraph* record = new CUndoSceneGraph;
  record->Capture();
  Push(record, label);
}

void CUndoManager::SaveSelectionDelete(const std::string& label, int32_t replacedById) {
  CUndoSelectionDelete* record = new CUndoSelectionDelete;
  record->Capture();
  record->replacedById = replacedById;
  Push(record, label);
}

void CUndoManager::SaveSelection(const std::string& label) { Push(Captured<CUndoSelectionModify>(), label); }

void CUndoManager::SaveTexture(int slot, const BYTE* bytes, DWORD count, const std::string& label) {
  CUndoTextureModify* record = new CUndoTextureModify;
  record->SetData(slot, bytes, count);
  Push(record, label);
}

CUndoManager::Step::Step() {
  CUndoManager* undo = GetUndoManager();
  if (!undo) return;
  CSMessageRouter* router = GetMessageRouter();
  // While a recording runs, the outermost step is opened through the router, so that the recording
  // gets the line too. Inner steps, and steps during a replay, only raise the counter.
  if (undo->m_stepDepth == 0 && router && router->IsRecording() && !GetReplayState().replaying) {
    m_recorded = true;
    router->Execute("!UndoManager:BeginStep:");
  } else {
    ++undo->m_stepDepth;
  }
}

CUndoManager::Step::~Step() {
  CSMessageRouter* router = GetMessageRouter();
  // Closes the step the way it was opened, even if recording was switched on or off in between;
  // otherwise the recorded lines would not pair up.
  if (m_recorded && router) {
    router->Execute("!UndoManager:EndStep:");
    return;
  }
  if (CUndoManager* undo = GetUndoManager()) undo->EndStep();
}

void CUndoManager::EndStep() {
  if (m_stepDepth <= 0) return;
  // Only the outermost end closes the step. The compound stays in the ring; forgetting it here
  // makes the next push start a new entry.
  if (--m_stepDepth == 0) m_openStep = nullptr;
}

void CUndoManager::DropHeld() {
  delete m_held;
  m_held = nullptr;
  m_heldLabel.clear();
  m_pushesSinceHold = 0;
}

void CUndoManager::Hold(CUndoState* record, const std::string& label) {
  // Only one record can be held: a new one discards the last and starts the count of later pushes
  // at zero. The manager owns the record from here on.
  DropHeld();
  m_held = record;
  m_heldLabel = label;
  if (record) record->label = label;
}

// Turns the held record and the steps pushed since into one step. With m_index at 5, six steps
// stored and two pushed since, slots 4 and 5 are moved behind the held record, m_index goes back
// to 3 and the count to 4; the final push puts the compound into slot 4 and makes the count 5.
void CUndoManager::SettleHeld() {
  CUndoState* held = m_held;
  const std::string label = m_heldLabel;
  // Read before DropHeld resets it, and limited to the entries the ring still has.
  const int32_t later = std::min(m_pushesSinceHold, m_count);
  // Cleared first so that DropHeld resets the label and the counter without deleting the record.
  m_held = nullptr;
  DropHeld();
  if (!held) return;
  // What the drag pushed meanwhile stays a step of its own then.
  if (held->Unchanged()) {
    delete held;
    return;
  }
  auto* step = new CUndoCompound;
  held->label = label;
  // The held record goes first because it was captured first; the compound restores in reverse and
  // so ends with it.
  step->parts.push_back(held);
  for (int32_t k = later - 1; k >= 0; --k) {
    // Adding kSlots before the subtraction keeps the index from going negative when the steps
    // reach back past slot 0.
    CUndoState*& slot = m_states[(m_index + kSlots - k) % kSlots];
    if (!slot) continue;
    if (slot == m_openStep) m_openStep = nullptr;
    step->parts.push_back(slot);
    slot = nullptr;
  }
  m_index = (m_index + kSlots - later) % kSlots;
  m_count -= later;
  Push(step, label);
}

void CUndoManager::CommitHeld() {
  CUndoState* record = m_held;
  const std::string label = m_heldLabel;
  // Cleared before the push, which would otherwise count itself as made during the hold.
  m_held = nullptr;
  if (record) Push(record, label);
}

// For a record captured before a command and passed in after it. The manager takes the record over
// in either case and deletes it when nothing changed.
void CUndoManager::PushIfChanged(CUndoState* record, const std::string& label) {
  if (!record) return;
  if (record->Unchanged()) {
    delete record;
    return;
  }
  Push(record, label);
}

void CUndoManager::Push(CUndoState* record, const std::string& label) {
  if (m_held) ++m_pushesSinceHold;
  g_autosavePending = true;
  // What can be undone is an edit the person may want to keep.
  if (CScene* scene = GetScene()) scene->MarkChanged();
  // A null record still marks the scene as changed and an autosave as pending, but adds no step.
  if (!record) return;
  if (m_stepDepth > 0) {
    // Joins the open step only while that is still the newest entry; otherwise a new compound is
    // started.
    if (m_openStep && m_states[m_index] == m_openStep) {
      m_openStep->parts.push_back(record);
      record->label = label;
      return;
    }
    auto* step = new CUndoCompound;
    step->parts.push_back(record);
    record->label = label;
    m_openStep = step;
    // From here on the compound is what goes into the ring, and it takes the same label as its
    // first part.
    record = step;
  }
  // m_index names the newest entry, so it moves on before the write and wraps from the last slot
  // to 0. Once the ring is full, the slot it reaches holds the oldest step, which is deleted.
  m_index = (m_index + 1) % kSlots;
  m_count = std::min(m_count + 1, kSlots);
  delete m_states[m_index];
  m_states[m_index] = record;
  record->label = label;
}

void CUndoManager::Undo() {
  // A held record describes the scene before this undo, so comparing it with the restored scene
  // later would mean nothing.
  DropHeld();
  CUndoState* record = m_states[m_index];
  if (!record) return;
  // Out of the ring first: a restore that clears the history must not free it.
  m_states[m_index] = nullptr;
  // A compound that is undone while its step is still open must not receive further parts, as it
  // is deleted below.
  if (record == m_openStep) m_openStep = nullptr;
  record->Restore();
  delete record;
  m_count = std::max(m_count - 1, 0);
  // Steps back to the entry before, from slot 0 to the last one.
  m_index = (m_index + kSlots - 1) % kSlots;
  // The model differs from the file now, also when it was saved just before.
  if (CScene* scene = GetScene()) scene->MarkChanged();
  GetViewRedrawMask().MarkAllViews();
}

void CUndoManager::Clear() {
  DropHeld();
  m_openStep = nullptr;
  // Emptied slots are what marks the history as gone: Undo, GetUndoText and SettleHeld test the
  // slot itself for null.
  for (CUndoState*& s : m_states) {
    delete s;
    s = nullptr;
  }
}

std::string CUndoManager::GetUndoText() const {
  if (m_count > 0 && m_states[m_index]) return "Undo " + m_states[m_index]->label;
  return "Undo not Available";
}

std::string CUndoManager::DescribeStates() const {
  std::string text;
  // Lists the slots in ring order, which is not the order of age once the ring has wrapped.
  for (const CUndoState* s : m_states) text += (s ? s->label : std::string("NULL")) + "\n";
  return text;
}

std::vector<CUndoManager::StateLine> CUndoManager::StateLines() const {
  std::vector<StateLine> lines;
  for (int slot = 0; slot < kSlots; ++slot) {
    const CUndoState* s = m_states[slot];
    DWORD colour = 0x40FFFFFF;
    // The entry that Undo would take next gets a colour of its own, apart from other filled slots
    // and from empty ones. The lines are 32 apart, so slot 3 is at y = 160.
    if (s) colour = slot == m_index ? 0xFFFFFFFF : 0x80FFFFFF;
    lines.push_back({s ? s->label : std::string("empty"), 100, 64 + 32 * slot, colour});
  }
  return lines;
}

void CUndoManager::DrawStates() const {
  for (const StateLine& line : StateLines())
    DrawGuiText((float)line.x, (float)line.y, line.colour, line.text.c_str());
}
