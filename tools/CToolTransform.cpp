/*
 * Turns drags into a stream of text increments, and turns those increments back into matrices for
 * the selected items, a curve or a gizmo. A drag start holds an undo record, finds the grabbed
 * handle and sends the axis mask; rotate and scale also send a pivot. A block then stays open for
 * the drag moves until the drag end closes it. The pivot has to arrive before the first increment,
 * because the matrix builders read it back from CMisc each time. The tool constructors install the
 * receiving hooks.
 */
#include "tools/CToolTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "app/MessageArgs.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CEditPath.h"
#include "exchange/CMisc.h"
#include "exchange/CSceneTree.h"
#include "foundation/MatrixUtil.h"
#include "gui/CSWindowsGUI.h"
#include "platform/win32/Keys.h"
#include "platform/win32/InputMessages.h"
#include "render/CEditor.h"
#include "render/CViewRedrawMask.h"
#include "tools/CEditGizmo.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/Manipulator.h"
#include "tools/ToolViewAccess.h"

namespace {

constexpr int kOptionSnapRotation = 28;
constexpr float kSmallestScaleStep = 0.1f;

CSMessageRouter* Router() { return GetMessageRouter(); }

bool HeldNow(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Rounds to the nearest multiple of the step, in radians: 0.3 with a step of 15 degrees (0.2618)
// is 1.15 steps, so it gives 0.2618. The step must not be zero.
float SnapToDegrees(float angle, float stepDegrees) {
  const float step = stepDegrees * 3.14159265358979f / 180.0f;
  return std::round(angle / step) * step;
}

void SendBlockVector(const char* block, const CVec3& v) {
  CSMessageRouter* router = Router();
  router->StartBlock(block);
  router->SendVector3(v.x, v.y, v.z);
  router->EndBlock();
}

// The undo step of a drag starts with its first increment that moves
// anything: a click or a drag that moves nothing leaves no step.
void CommitHeldUndoUnlessStill(const D3DXMATRIX& m) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  if (std::memcmp(&m, &identity, sizeof m) == 0) return;
  if (CUndoManager* undo = GetUndoManager()) undo->CommitHeld();
}

// The tools' increments act on what the editing commands call the selection:
// the selected part of the current item, the pose of the current item while
// posing, or else every selected item with everything grouped or parented
// under it. The current item is rebuilt on the next idle pass.
void ApplySelectionTransform(const D3DXMATRIX& m, const D3DXMATRIX* normals) {
  CommitHeldUndoUnlessStill(m);
  if (CMisc* misc = GetMisc()) {
    misc->ApplyTransform(m, normals);
    misc->MarkCurrentItemDirty();
    // A posed bone carries its skin along at every step of the drag.
    CScene* scene = GetScene();
    if (IsPosingOn() && scene && scene->GetSelectedItem())
      RebuildFlaggedItems(FindBoneSubtree(&misc->GetSceneTree(), scene->GetSelectedItem()));
  }
  RequestSelectedItemRebuild();
  AppService::RequestRedraw(7);
}

// The matrix goes to the whole selection, not just to the item handed in. True consumes the
// command; anything but the three transforms is left to others.
bool ItemHook(CEditItem* item, const std::string& command, const std::string& argument) {
  if (command == "Move") {
    ApplySelectionTransform(MakeMaskedTranslation(argument), nullptr);
    return true;
  }
  if (command == "Rotate") {
    D3DXMATRIX m, n;
    MakeRotationMatrices(argument, m, n);
    ApplySelectionTransform(m, &n);
    return true;
  }
  if (command == "Scale") {
    ApplySelectionTransform(MakeScaleMatrix(argument, nullptr), nullptr);
    // A scale limited to some axes rebuilds this item at once; a scale on all three waits for the
    // rebuild requested above.
    if (TransformMask() != 7) item->Rebuild(item, true);
    return true;
  }
  return false;
}

// Transforms just the curve handed in, unlike ItemHook. The normal matrix is filled by Rotate
// alone, so the other two pass null.
bool CurveHook(CEditPath* curve, const std::string& command, const std::string& argument) {
  D3DXMATRIX m, n;
  if (command == "Move") {
    m = MakeMaskedTranslation(argument);
  } else if (command == "Rotate") {
    MakeRotationMatrices(argument, m, n);
  } else if (command == "Scale") {
    m = MakeScaleMatrix(argument, nullptr);
  } else {
    return false;
  }
  CommitHeldUndoUnlessStill(m);
  curve->Transform(m, command == "Rotate" ? &n : nullptr);
  if (CMisc* misc = GetMisc()) misc->MarkCurrentItemDirty();
  RequestSelectedItemRebuild();
  return true;
}

// A gizmo takes the transform into its matrix parameter; the action item
// rebuilds on the next idle pass.
bool GizmoHook(CEditGizmo* gizmo, const std::string& command, const std::string& argument) {
  D3DXMATRIX m;
  if (command == "Move") {
    m = MakeMaskedTranslation(argument);
  } else if (command == "Rotate") {
    D3DXMATRIX n;
    MakeRotationMatrices(argument, m, n);
  } else if (command == "Scale") {
    m = MakeScaleMatrix(argument, nullptr);
  } else {
    return false;
  }
  CommitHeldUndoUnlessStill(m);
  gizmo->ApplyTransform(m);
  if (CMisc* misc = GetMisc()) misc->MarkCurrentItemDirty();
  RequestSelectedItemRebuild();
  AppService::RequestRedraw(7);
  return true;
}

bool MaskHook(CScene*, const std::string& command, const std::string& argument) {
  if (command != "TransformMask") return false;
  TransformMask() = static_cast<int32_t>(ParseUnsigned(argument));
  return true;
}

void AddTransformHooks(bool withMask) {
  CEditItem::GetMessageHooks().push_back(ItemHook);
  CEditPath::GetHooks().push_back(CurveHook);
  GetEditGizmoHooks().push_back(GizmoHook);
  if (withMask) CScene::GetMessageHooks().push_back(MaskHook);
}

CEditItem* SelectedItem() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}

}  // namespace

int32_t& TransformMask() {
  static int32_t mask = 7;
  return mask;
}

void SendTransformMask() {
  // X and Z held give 1 + 4 = 5. No key held means no restriction, so 0 becomes 7; a mask of 0
  // would cancel every move.
  int mask = (HeldNow('X') ? 1 : 0) + (HeldNow('Y') ? 2 : 0) + (HeldNow('Z') ? 4 : 0);
  if (mask == 0) mask = 7;
  if (CSMessageRouter* router = Router()) router->Execute("!Scene:TransformMask:" + std::to_string(mask));
}

void SaveSelectionForUndo(const std::string& label) {
  CSMessageRouter* router = Router();
  if (router && SelectedItem()) router->Execute("!UndoManager:SaveSelectionOnChange:" + label);
}

void SettleUndoAfterDrag() {
  CUndoManager* undo = GetUndoManager();
  if (CSMessageRouter* router = Router(); router && undo && undo->HasHeld())
    router->Execute("!UndoManager:SettleHeld:");
}

// Locked axes get 0: the vector 1, 2, 3 under mask 5 becomes 1, 0, 3. The mask is read when the
// text arrives, not when it was sent.
CVec3 ReadMaskedVector3(const std::string& text) {
  CVec3 v;
  ParseVector3(text, v.x, v.y, v.z);
  const int32_t mask = TransformMask();
  if (!(mask & 1)) v.x = 0;
  if (!(mask & 2)) v.y = 0;
  if (!(mask & 4)) v.z = 0;
  return v;
}

D3DXMATRIX MakeMaskedTranslation(const std::string& text) {
  D3DXMATRIX m;
  MatrixTranslation(&m, ReadMaskedVector3(text));
  return m;
}

// Points turn about the transform centre, normals about the origin, so that normals change
// direction without being shifted. Without CMisc the turn is about the Y axis through the origin.
void MakeRotationMatrices(const std::string& text, D3DXMATRIX& points, D3DXMATRIX& normals) {
  const float angle = ParseFloat(text);
  CMisc* misc = GetMisc();
  const CVec3 axis = misc ? misc->GetRotationAxis() : CVec3(0, 1, 0);
  const CVec3 centre = misc ? misc->GetTransformCentre() : CVec3(0, 0, 0);
  MatrixRotateAboutPivot(&points, centre, axis, angle);
  MatrixRotateAboutPivot(&normals, CVec3(0, 0, 0), axis, angle);
}

// A locked axis gets factor 1, since 0 would flatten the shape: 1.5 under mask 1 becomes 1.5, 1, 1
// if the manipulator adds no constraint. The mask is applied last, so it wins. The optional factor
// receives the parsed number before both.
D3DXMATRIX MakeScaleMatrix(const std::string& text, float* factor) {
  const float s = ParseFloat(text);
  CVec3 v(s, s, s);
  if (Manipulator* manipulator = GetManipulator()) manipulator->ConstrainScale(v);
  const int32_t mask = TransformMask();
  if (!(mask & 1)) v.x = 1;
  if (!(mask & 2)) v.y = 1;
  if (!(mask & 4)) v.z = 1;
  CMisc* misc = GetMisc();
  D3DXMATRIX m;
  MatrixScaleAboutPivot(&m, misc ? misc->GetTransformCentre() : CVec3(0, 0, 0), v);
  if (factor) *factor = s;
  return m;
}

// Blends linearly from 0.1 at the start to 2 at a distance of 100 and beyond. An offset of 30, 40
// has length 50, so v is 0.5 and the speed 2 * 0.5 + 0.1 * 0.5 = 1.05.
float DragSpeed(POINT offset) {
  const float length = std::sqrt(static_cast<float>(offset.x) * offset.x + static_cast<float>(offset.y) * offset.y);
  const float v = std::clamp(length / 100.0f, 0.0f, 1.0f);
  return 2 * v + 0.1f * (1 - v);
}

// ---- bones ----

namespace {
// The path of nodes from this node down to the item's node; false when the
// item is not in this subtree.
bool PathTo(CSceneTree* node, const CEditItem* item, std::vector<CSceneTree*>& path) {
  // The path serves as the stack of the search: a node is pushed on entry and popped when its
  // subtree fails, so a failed search leaves the path as it was.
  path.push_back(node);
  if (node->item == item && item) return true;
  for (CSceneTree& child : node->children)
    if (PathTo(&child, item, path)) return true;
  path.pop_back();
  return false;
}

// Items that follow a hierarchy transform: the skinned ones, and those
// flagged to be built again after one.
void RebuildFlaggedSubtree(CSceneTree* node) {
  if (CEditItem* item = node->item;
      item && (item->TestFlag(0x10) || (item->properties.flags & OPF_SKINNED)))
    item->Rebuild(item, true);
  for (CSceneTree& child : node->children) RebuildFlaggedSubtree(&child);
}
}  // namespace

CSceneTree* FindBoneSubtree(CSceneTree* root, const CEditItem* item) {
  std::vector<CSceneTree*> path;
  if (!root || !item || !PathTo(root, item, path)) return nullptr;
  // The path runs from the root down, so the first bone met is the top-most: root, bone A, bone B,
  // item gives bone A, and with it the whole chain.
  for (CSceneTree* node : path)
    if (node->item && node->item->IsBone()) return node;
  return nullptr;
}

void RebuildFlaggedItems(CSceneTree* node) {
  if (!node) return;
  // The skin follows the bones' posed matrices: bring them up to date first.
  if (CScene* scene = GetScene()) scene->UpdateHierarchyTransforms();
  RebuildFlaggedSubtree(node);
}

void RebuildTreeFlaggedItems() {
  if (CMisc* misc = GetMisc()) RebuildFlaggedItems(&misc->GetSceneTree());
}

// ---- the tools ----

void CToolTransform::BeginTransform(CSView* view) {
  // The callers have checked the router. CToolRotate reads the active handle and the mask right
  // after this returns, so the pick and the mask message must both have taken effect by then.
  SaveSelectionForUndo(GetToolTable()[TOOL_SELECT].ToolTip);
  CS3DView* v = As3DView(view);
  if (Manipulator* manipulator = GetManipulator(); manipulator && v) manipulator->PickHandle(v);
  BeginWorldDrag(v);
  SendTransformMask();
}

// Shared by move, rotate and scale. The skins are rebuilt here whether or not posing is on, and
// then the block of the drag start is closed.
void CToolTransform::OnDragEnd3D(CSView*) {
  if (CEditItem* item = SelectedItem()) {
    if (CMisc* misc = GetMisc()) RebuildFlaggedItems(FindBoneSubtree(&misc->GetSceneTree(), item));
  }
  if (CSMessageRouter* router = Router()) router->EndBlock();
}

CToolMove::CToolMove() { AddTransformHooks(true); }
CToolRotate::CToolRotate() { AddTransformHooks(false); }
CToolScale::CToolScale() { AddTransformHooks(false); }

void CToolMove::OnDragStart3D(CSView* view) {
  if (!Router()) return;
  BeginTransform(view);
  Router()->SetListener("?SelectedItem");
  Router()->StartBlock("Move");
}

// Sends the unmasked delta; ReadMaskedVector3 drops the locked axes on arrival.
void CToolMove::OnDrag3D(CSView* view) {
  const CVec3 d = TakeWorldDelta(As3DView(view));
  if (CSMessageRouter* router = Router()) router->SendVector3(d.x, d.y, d.z);
}

void CToolRotate::OnDragStart3D(CSView* view) {
  if (!Router()) return;
  // Totals left over from the last drag would leak into the first increment of this one.
  total = lastSent = 0;
  BeginTransform(view);
  CS3DView* v = As3DView(view);
  // The pivot is, by rank, the manipulator's centre when a handle is grabbed, the middle of the
  // item's bounds when axis keys limit the mask, the point ScreenToWorldOnManipulator finds, or
  // the origin.
  CVec3 pivot(0, 0, 0), axis(0, 0, 0);
  if (!ScreenToWorldOnManipulator(v, pivot)) pivot = CVec3(0, 0, 0);
  Manipulator* manipulator = GetManipulator();
  bool fixed = false;
  if (manipulator && manipulator->activeHandle >= 0) {
    pivot = manipulator->centre;
    CVec3 c;
    fixed = manipulator->GetRotationFrame(c, &axis);
  }
  if (!fixed) {
    const int32_t mask = TransformMask();
    if (mask != 7 && !(manipulator && manipulator->activeHandle >= 0)) {
      if (CEditItem* item = SelectedItem()) {
        const float* b = item->bounds;
        pivot = CVec3((b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f);
      }
    }
    // One key picks its axis. Two keys, such as mask 3, name no single axis, so the view direction
    // is used as with no key.
    if (mask == 1) axis = CVec3(1, 0, 0);
    else if (mask == 2) axis = CVec3(0, 1, 0);
    else if (mask == 4) axis = CVec3(0, 0, 1);
    else axis = ViewDirection(v);
  }
  Router()->SetListener("Misc");
  SendBlockVector("SetTransformCentre", pivot);
  SendBlockVector("SetRotationAxis", axis);
  Router()->SetListener("?SelectedItem");
  Router()->StartBlock("Rotate");
}

bool CToolRotate::Step(POINT step, POINT offset, bool snap, float& increment) {
  // A step of 10 across at speed 1.05 adds 1.05 * 10 * 0.02 = 0.21 radians.
  total += DragSpeed(offset) * static_cast<float>(step.x - step.y) * 0.02f;
  // Only the angle sent is snapped, not the running total, so small steps add up until they reach
  // the next stop: 0.21 sends 0.2618, and 0.30 then rounds to the same stop and sends nothing.
  const float g = snap ? SnapToDegrees(total, 15) : total;
  const bool send = std::fabs(g - lastSent) > 1e-9f;
  increment = g - lastSent;
  lastSent = g;
  return send;
}

void CToolRotate::OnDrag3D(CSView* view) {
  const bool shift = HeldNow(VK_SHIFT);
  const bool snapOption = AppService::MiscOption(kOptionSnapRotation);
  float increment;
  // Shift reverses the snap option: it snaps when the option is off and frees the drag when it is
  // on.
  if (Step(ViewDragStep(view), ViewDragOffset(view), snapOption != shift, increment))
    if (CSMessageRouter* router = Router()) router->SendFloat(increment);
}

void CToolScale::OnDragStart3D(CSView* view) {
  if (!Router()) return;
  BeginTransform(view);
  CS3DView* v = As3DView(view);
  CVec3 pivot(0, 0, 0);
  if (!ScreenToWorldOnManipulator(v, pivot)) pivot = CVec3(0, 0, 0);
  if (Manipulator* manipulator = GetManipulator(); manipulator && manipulator->activeHandle >= 0)
    pivot = manipulator->centre;
  // A mirrored item is built about the plane x = 0: scaled about a point off
  // that plane, its halves would part or overlap instead of growing evenly.
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->selection.Items())
      if (item->TestFlag(kItemLocalMirror) || item->TestFlag(kItemSymmetrical)) pivot.x = 0;
  Router()->SetListener("Misc");
  SendBlockVector("SetTransformCentre", pivot);
  Router()->SetListener("?SelectedItem");
  Router()->StartBlock("Scale");
}

void CToolScale::OnDrag3D(CSView* view) {
  float factor = 1;
  Manipulator* manipulator = GetManipulator();
  // The manipulator's factor is taken when it gives one. Otherwise the step decides: 10 across at
  // speed 1.05 gives 1.0525, and -100 at speed 2 gives 0, which the limit below raises to 0.1.
  if (!(manipulator && manipulator->GetScaleFactor(As3DView(view), factor))) {
    const POINT step = ViewDragStep(view);
    factor = DragSpeed(ViewDragOffset(view)) * static_cast<float>(step.x - step.y) * 0.005f + 1;
  }
  // A fast step to the left, or a handle dragged across the centre, would
  // flatten or mirror the selection: one step shrinks it to a tenth at most.
  factor = std::max(factor, kSmallestScaleStep);
  if (CSMessageRouter* router = Router()) router->SendFloat(factor);
}

namespace {
void RefreshAfterLocate() {
  AppService::RequestIdleFrame();
  AppService::ClearNavigatingView();
  AppService::RequestRedraw(1);
  GetViewRedrawMask().MarkAllViews();
}
}  // namespace

void CToolLocate::OnDragStart3D(CSView* view) {
  inUse = nullptr;
  if (Manipulator* manipulator = GetManipulator()) {
    if (CS3DView* v = As3DView(view)) manipulator->PickHandle(v);
    const int h = manipulator->activeHandle;
    // Handles 0 to 5 move, 6 to 8 rotate and 9 to 12 scale. Any other value, or no manipulator,
    // leaves inUse null, and the drag transforms nothing.
    if (h >= 0 && h <= 5) inUse = &move;
    else if (h >= 6 && h <= 8) inUse = &rotate;
    else if (h >= 9 && h <= 12) inUse = &scale;
  }
  if (inUse) inUse->OnDragStart3D(view);
  RefreshAfterLocate();
}

void CToolLocate::OnDrag3D(CSView* view) {
  if (inUse) inUse->OnDrag3D(view);
  RefreshAfterLocate();
}

void CToolLocate::OnDragEnd3D(CSView* view) {
  if (inUse) inUse->OnDragEnd3D(view);
  RefreshAfterLocate();
}

// Its move, rotate and scale members are separate from the objects of the three getters below, so
// they share no rotation total.
CToolLocate* GetTransformTools() {
  static CToolLocate* tools = new CToolLocate();
  return tools;
}

CToolMove* GetMoveTool() {
  static CToolMove* tool = new CToolMove();
  return tool;
}

CToolRotate* GetRotateTool() {
  static CToolRotate* tool = new CToolRotate();
  return tool;
}

CToolScale* GetScaleTool() {
  static CToolScale* tool = new CToolScale();
  return tool;
}
