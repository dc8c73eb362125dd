// "Edit": the listener's own clipboard, pasting (plain and mirrored),
// duplication, proxies of the selection and their baking back into items.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CEditProxy.h"
#include "app/CEditStub.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "curves/CEditMultiLineBase.h"
#include "exchange/CMisc.h"
#include "exchange/ModelExport.h"
#include "platform/d3dx9/d3dx9math.h"
#include "tools/CToolManager.h"

namespace {

constexpr int kMoveTool = 32;
constexpr int kRotateTool = 33;
constexpr int kScaleTool = 34;

// After a paste the move tool is chosen directly, without the bookkeeping
// of a tool change, so that the pasted items can be dragged at once.
void ChoosePasteTool() {
  if (CToolManager* tools = GetToolManager()) tools->selectedTool = tools->pasteTool;
}

// A reflection turns a surface inside out: meshes turn their faces back,
// curve-built items build the other way round.
void TurnOutward(CEditItem* item) {
  item->FlipFaces();
  item->SetFlag(kItemReverse, !item->TestFlag(kItemReverse));
}

// The box around every vertex the item draws; empty (minimum above
// maximum) when it draws none.
std::array<float, 6> DrawnBox(CEditItem* item) {
  std::array<float, 6> box = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  const MergedMesh drawn = MergeCopies({ExportCopy{item, false, item->GetTriangleCount(), item->GetVertexCount()}});
  for (const MeshRenderVertex& v : drawn.vertices) {
    const float p[3] = {v.pos.x, v.pos.y, v.pos.z};
    for (size_t k = 0; k < 3; ++k) box[k] = std::min(box[k], p[k]), box[k + 3] = std::max(box[k + 3], p[k]);
  }
  return box;
}

bool SameBox(const std::array<float, 6>& a, const std::array<float, 6>& b) {
  const float size = std::max({1.0f, a[3] - a[0], a[4] - a[1], a[5] - a[2]});
  for (size_t k = 0; k < 6; ++k)
    if (!(std::fabs(a[k] - b[k]) <= 1e-4f * size)) return false;
  return true;
}

D3DXMATRIX MirrorX() {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, -1, 1, 1);
  return m;
}

}  // namespace

void CMisc::PushSceneUndo(const std::string& label, const std::vector<CEditItem*>& changed) {
  CUndoManager* undo = GetUndoManager();
  if (!undo) return;
  auto* record = new CUndoSceneChange;
  record->Capture(changed);
  undo->Push(record, label);
}

std::vector<CEditItem*> CMisc::SelectionWithMembers() {
  std::vector<CEditItem*> items;
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items)
      if (item->IsSelected() || item->IsInSelectedGroup()) items.push_back(item);
  return items;
}

void CMisc::PushSelectionUndo(const std::string& label) {
  CUndoManager* undo = GetUndoManager();
  CScene* scene = GetScene();
  if (!undo || !scene || !scene->GetSelectedItem()) return;
  auto* record = new CUndoSelectionModify;
  record->Capture();
  undo->Push(record, label);
}

void CMisc::CopySelectionToClipboard() {
  CScene* scene = GetScene();
  if (!scene) return;
  std::vector<CEditItem*> members;
  for (CEditItem* item : scene->items) {
    const bool selected = item->IsSelected();
    if (!selected && !item->IsInSelectedGroup()) continue;
    CEditItem* clone = item->Clone();
    if (!clone) continue;
    clone->SetFlag(kItemWasSelectedOnCopy, selected);
    (selected ? m_clipboard : members).push_back(clone);
  }
  m_clipboard.insert(m_clipboard.end(), members.begin(), members.end());
}

void CMisc::PasteItems(const std::function<void(CEditItem*)>& step) {
  CScene* scene = GetScene();
  if (!scene || m_clipboard.empty()) return;
  // One undo step takes the whole paste back.
  PushSceneUndo("Paste");
  scene->selection.Clear();
  scene->MarkItemsBeforeMerge();
  scene->mergeBaseId = scene->NextItemId();
  for (CEditItem* entry : m_clipboard) {
    CEditItem* clone = entry->Clone();
    if (!clone) continue;
    if (step) step(clone);
    clone->needsRebuild = 1;
    clone->Rebuild(clone, true);
    const bool select = clone->TestFlag(kItemWasSelectedOnCopy);
    clone->SetFlag(kItemWasSelectedOnCopy, false);
    scene->items.push_back(clone);
    if (select) scene->AddToSelection(clone);
  }
  scene->RenumberMergedItems();
  scene->ClearMergeMarks();
  RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Paste");
}

void CMisc::Paste() { PasteItems(nullptr); }

void MirrorItem(CEditItem* item, const D3DXMATRIX& mirror) {
  if (CEditProxy* proxy = item->AsProxy()) {
    CEditItem* target = proxy->GetTarget();
    if (target != CEditStub::Get() && (target->IsSelected() || target->IsInSelectedGroup())) {
      // The target is mirrored, faces and all, and the proxy draws it through
      // its matrix: the reflection on both sides puts the copy where the
      // mirror puts it, with the same handedness and so the same culling.
      proxy->instanceMatrix = mirror * proxy->instanceMatrix * mirror;
    } else {
      // Only the instance matrix is mirrored: the proxy draws with the
      // other culling.
      proxy->instanceMatrix = proxy->instanceMatrix * mirror;
      item->SetFlag(kItemFlipped, !item->TestFlag(kItemFlipped));
    }
  } else {
    item->TransformGeometry(mirror, &mirror);
    TurnOutward(item);
  }
  item->needsRebuild = 1;
  item->Rebuild(item, true);
}

void CMisc::MirrorPaste() {
  const D3DXMATRIX mirror = MirrorX();
  PasteItems([&mirror](CEditItem* clone) { MirrorItem(clone, mirror); });
}

void CMisc::ProxyDuplicate(bool mirror) {
  CScene* scene = GetScene();
  if (!scene || !scene->HasSelection()) return;
  std::vector<CEditItem*> proxies;
  const D3DXMATRIX flip = MirrorX();
  for (CEditItem* item : scene->selection.Items()) {
    CEditItem* proxy = item->CreateProxy();
    if (!proxy) continue;
    if (mirror) {
      proxy->SetFlag(kItemFlipped, !item->TestFlag(kItemFlipped));
      if (CEditProxy* p = proxy->AsProxy()) p->instanceMatrix = p->instanceMatrix * flip;
      else proxy->localMatrix = proxy->localMatrix * flip;
    }
    proxies.push_back(proxy);
  }
  if (proxies.empty()) return;
  // One undo step removes every proxy of the command.
  PushSceneUndo("ProxyDuplicate");
  scene->selection.Clear();
  for (CEditItem* proxy : proxies) {
    proxy->group.SetId(scene->NextItemId());
    scene->items.push_back(proxy);
    scene->AddToSelection(proxy);
  }
  RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("ProxyDuplicate");
  if (CToolManager* tools = GetToolManager()) {
    const int tool = tools->GetSelectedTool();
    if (tool != kRotateTool && tool != kScaleTool) tools->SelectTool(kMoveTool);
  }
}

void CMisc::Unproxy() {
  CScene* scene = GetScene();
  if (!scene || !scene->HasSelection()) return;
  const std::list<CEditItem*> selection = scene->selection.Items();
  bool anyProxy = false;
  for (CEditItem* item : selection) {
    CEditProxy* proxy = item->AsProxy();
    if (proxy && proxy->GetTarget() != CEditStub::Get()) anyProxy = true;
  }
  if (!anyProxy) return;
  PushSceneUndo("Unproxy", std::vector<CEditItem*>(selection.begin(), selection.end()));
  std::vector<CEditItem*> keep;
  for (CEditItem* item : selection) {
    CEditProxy* proxy = item->AsProxy();
    CEditItem* target = proxy ? proxy->GetTarget() : nullptr;
    if (!proxy || target == CEditStub::Get()) {
      keep.push_back(item);
      continue;
    }
    CEditItem* clone = target->Clone();
    if (!clone) {
      keep.push_back(item);
      continue;
    }
    clone->TransformGeometry(proxy->instanceMatrix, nullptr);
    if (!SameBox(DrawnBox(clone), DrawnBox(proxy))) {
      // The item cannot hold the proxy's matrix (a sphere stretched along
      // one axis stays round about its own): the shape the proxy showed,
      // as a mesh, takes its place.
      if (CEditItem* baked = proxy->CreateExportMesh()) {
        delete clone;
        clone = baked;
      }
    } else if (proxy->TestFlag(kItemFlipped)) {
      TurnOutward(clone);
    }
    // The proxy showed the target's shape under its matrix in its own look:
    // the sizes the transform gave the clone and the switches a curve-built
    // item is built with stay; the rest of the flag word is the proxy's.
    constexpr DWORD kBuildSwitches = kItemLocalMirror | kItemReverse;
    const DWORD buildSwitches = clone->flags & kBuildSwitches;
    proxy->TransferTo(clone, false, true);
    scene->SelectOnly(proxy);
    if (!ReplaceCurrentItem(clone)) {
      delete clone;
      keep.push_back(item);
      continue;
    }
    clone->SetFlag(kItemFlipped, false);
    clone->flags = (clone->flags & ~kBuildSwitches) | buildSwitches;
    keep.push_back(clone);
  }
  scene->selection.Clear();
  for (CEditItem* item : keep) scene->AddToSelection(item);
  RebuildSceneTree();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Unproxy");
}

void CMisc::EditCommand(const std::string& what) {
  CScene* scene = GetScene();
  if (!scene) return;
  CEditItem* current = scene->GetSelectedItem();
  if (what == "Copy" || what == "Cut" || what == "Duplicate") {
    if (!current) return;
    ClearClipboard();
    CopySelectionToClipboard();
    if (what == "Cut") {
      // The whole scene, so that undo puts the items back in their places.
      PushSceneUndo("Cut", SelectionWithMembers());
      scene->DeleteSelection(false);
    } else if (what == "Duplicate") {
      Paste();
      ChoosePasteTool();
    }
  } else if (what == "Paste" || what == "MirrorPaste") {
    if (m_clipboard.empty()) return;
    if (what == "Paste") Paste();
    else MirrorPaste();
    ChoosePasteTool();
  } else if (what == "ProxyDuplicate" || what == "ProxyDuplicateMirror") {
    ProxyDuplicate(what == "ProxyDuplicateMirror");
  } else if (what == "Unproxy") {
    Unproxy();
  }
}
