/*
 * Keeps the editor's view state and draws the scene items from it in numbered passes. BeginFrame
 * empties the shared line and overlay batches and lets the tools and visible items refill them.
 * DrawCameraView then applies a camera, sets the effect constants, runs DrawSceneItems and flushes
 * the batches over the result. OnMessage turns text commands into changes of layers, selection,
 * backdrops, render mode and transform values, and leaves drawing to a later frame. The free
 * functions reach the editor through g_editor, which is null while no editor exists.
 */
#include "render/CEditor.h"

#include <cmath>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "curves/CEditCurve.h"
#include "curves/CurveServices.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"
#include "render/CLineBatch.h"
#include "render/COverlayBatch.h"
#include "render/CSelectionOutline.h"
#include "render/CViewRedrawMask.h"
#include "render/Lighting.h"
#include "render/LocateTargets.h"
#include "render/RenderSwitches.h"
#include "tools/CustomBrush.h"
#include "tools/CTargetLock.h"
#include "tools/CToolManager.h"

bool g_shadowPassActive = false;
bool g_isoCaptureFlag = false;
bool g_depthCaptureFlag = false;
bool g_alphaCaptureFlag = false;
bool g_backDepthCaptureFlag = false;
// A share of the depth range rather than a distance: SetViewEffectConstants multiplies it by far
// minus near.
float g_depthDitherOffset = 0.0f;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kCustomBrushTool = 44;
// The outline shell stands out by this share of the view's world scale,
// which spans 84 pixels.
constexpr float kOutlineShare = 0.06f;
constexpr float kWorldScalePixels = 84.0f;

CEditor* g_editor = nullptr;
bool g_rebuildSelected = false;
// Stays 1 except while DrawSceneItems draws the faces under wires. The effect's gDimWires holds
// the same factor, so the two must be changed together.
float g_wireDimming = 1.0f;
bool g_wirePass = false;

// Does nothing without a device, so the passes can set states without testing for one each time.
void SetState(D3DRENDERSTATETYPE state, DWORD value) {
  if (g_pDevice) g_pDevice->SetRenderState(state, value);
}

void SetEffectFloat(const char* name, float value) {
  if (ID3DXEffect* effect = GetEffect()) effect->SetFloat(name, value);
}

void SetEffectVector(const char* name, const D3DXVECTOR4& value) {
  if (ID3DXEffect* effect = GetEffect()) effect->SetVector(name, &value);
}

// The fractions run x from, x to, y from, y to: 0, 0.5, 0, 0.5 is one quarter of the whole area.
// Update has already run on the camera that comes back.
SCamera MakeCamera(float x0, float x1, float y0, float y1, float distance, float pitch, float yaw, bool orbit,
                   int kind) {
  const float fractions[4] = {x0, x1, y0, y1};
  SCamera camera(fractions, distance, pitch, yaw, orbit, kind, 0);
  camera.Update();
  return camera;
}

int CurrentTool() { return GetCurrentToolId(); }

}  // namespace

// ---- views over a camera ----

CVec3 CCameraView::GetViewDirection() const {
  CVec3 d = m_camera.lookAt - m_camera.eye;
  d.Normalise();
  return d;
}

// Measures the scale by projecting two screen points, so the same code serves perspective and
// parallel views. In a viewport 800 pixels wide the points lie at x 400 and 600. If they are 5
// units apart in the world, the result is 5 * 84 / 200 = 2.1.
float CCameraView::GetWorldScale() const {
  float x0, x1, y0, y1;
  m_camera.GetViewportRect(x0, x1, y0, y1);
  const POINT centre{static_cast<LONG>((x0 + x1) * 0.5f), static_cast<LONG>((y0 + y1) * 0.5f)};
  const POINT quarter{static_cast<LONG>(centre.x + (x1 - x0) * 0.25f), centre.y};
  CVec3 a, b;
  const float pixels = static_cast<float>(quarter.x - centre.x);
  // A viewport under 4 pixels wide puts both points on the same pixel, and the division below
  // would be by zero. That case, and a point that cannot be projected, give the fixed scale 0.2.
  if (pixels <= 0 || !m_camera.ScreenToWorld(a, centre, true, nullptr) ||
      !m_camera.ScreenToWorld(b, quarter, true, nullptr))
    return 0.2f;
  return (b - a).Length() * 84.0f / pixels;
}

void CCameraView::ClearViewDepth(float depth, bool colourToo) {
  if (!g_pDevice) return;
  float x0, x1, y0, y1;
  m_camera.GetViewportRect(x0, x1, y0, y1);
  const D3DRECT r{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1), static_cast<LONG>(y1)};
  // The rectangle limits the clear to this view, so other views on the same target keep their
  // depth and colour.
  g_pDevice->Clear(1, &r, D3DCLEAR_ZBUFFER | (colourToo ? D3DCLEAR_TARGET : 0), 0xFF000000, depth, 0);
}

// ---- the editor ----

CEditor* GetEditor() { return g_editor; }

bool GetMainCamera(float* eye, float* lookAt, float* up) {
  if (!g_editor) return false;
  const SCamera& camera = g_editor->MainCamera();
  // A camera not yet placed looks nowhere; the callers keep their defaults.
  if (camera.eye.x == camera.lookAt.x && camera.eye.y == camera.lookAt.y && camera.eye.z == camera.lookAt.z)
    return false;
  // Each vector is read as three floats in a row starting at its x, so x, y and z must stay
  // adjacent and in that order.
  for (int i = 0; i < 3; ++i) {
    eye[i] = (&camera.eye.x)[i];
    lookAt[i] = (&camera.lookAt.x)[i];
    up[i] = (&camera.up.x)[i];
  }
  return true;
}

bool IsPosingOn() { return AppService::MiscOption(kOptPosing); }

bool IsPoseBonesOnly() { return AppService::MiscOption(kOptPosing) && AppService::MiscOption(kOptPoseBonesOnly); }

void RequestSelectedItemRebuild() { g_rebuildSelected = true; }

// Reads and clears in one step: several requests made before a call count as one, and a second
// call returns false.
bool TakeSelectedItemRebuildRequest() {
  const bool was = g_rebuildSelected;
  g_rebuildSelected = false;
  return was;
}

float GetWireDimming() { return g_wireDimming; }

bool IsWirePass() { return g_wirePass; }
void SetWirePass(bool on) { g_wirePass = on; }

CEditor::CEditor() : m_targetLock(new CTargetLock()) { g_editor = this; }

CEditor::~CEditor() {
  delete m_targetLock;
  // A newer editor may have taken the pointer over; clearing it only when it is still this one
  // keeps the newer one reachable.
  if (g_editor == this) g_editor = nullptr;
}

void CEditor::Initialise() {
  Register();
  ResetCameras();
  for (float& v : translation) v = 0;
  for (float& v : rotation) v = 0;
  translationUnits = rotationUnits = rotationCentre = 0;
}

bool CEditor::IsItemVisible(CEditItem* item) const {
  return item && !item->TestFlag(kItemHidden) && IsLayerVisible(static_cast<unsigned>(item->GetLayer()));
}

// The mask has 32 bits and layers share them modulo 32: layer 33 switches bit 1, together with
// layers 1 and 65. IsLayerVisible folds the number in the same way.
void CEditor::SetLayerVisible(unsigned layer, bool shown) {
  const uint32_t bit = 1u << (layer % 32);
  visibleLayers = shown ? (visibleLayers | bit) : (visibleLayers & ~bit);
  AppService::RequestRedraw(7);
}

void CEditor::ToggleOverlayBackdrop() {
  overlayBackdrop = overlayBackdrop ? 0 : 1;
  AppService::RequestRedraw(2);
  AppService::RequestFrame("OverlayBackdrop");
}

void CEditor::ToggleOpaqueBackdrop() {
  opaqueBackdrop = opaqueBackdrop ? 0 : 1;
  AppService::RequestRedraw(2);
  AppService::RequestFrame("OnlyBackdrop");
}

// Works as a toggle: asking for the mode already on returns to 0, so mode 2 sent twice gives 2 and
// then 0.
void CEditor::SetRenderMode(int mode) {
  m_renderMode = m_renderMode == mode ? 0 : mode;
  AppService::RequestRedraw(7);
  AppService::RequestFrame("OnViewUseLegacyRendering");
}

// Handled, malformed and unknown commands all return 0, so the result does not tell a sender
// whether anything happened.
int CEditor::OnMessage(const std::string& command, const std::string& argument) {
  if (command == "SelectLayer") {
    // Layers are 0 to 255: a larger number names no layer.
    const uint32_t layer = ParseUnsigned(argument);
    CScene* scene = GetScene();
    if (!scene) return 0;
    // Comes before the range test, so a layer above 255 still replaces the old selection but adds
    // no item.
    scene->SelectOnly(nullptr);
    if (layer <= 0xFF)
      for (CEditItem* item : scene->items)
        if (item->GetLayer() == static_cast<int>(layer)) scene->AddToSelection(item);
    GetViewRedrawMask().MarkAllViews();
    AppService::RequestRedraw(7);
  } else if (command == "ShowLayer") {
    SetLayerVisible(ParseUnsigned(argument), true);
  } else if (command == "HideLayer") {
    SetLayerVisible(ParseUnsigned(argument), false);
  } else if (command == "Background") {
    if (argument == "Overlay") ToggleOverlayBackdrop();
    else if (argument == "Only") ToggleOpaqueBackdrop();
  } else if (command == "RenderMode") {
    SetRenderMode(static_cast<int>(ParseUnsigned(argument) & 0xFF));
  } else if (command == "SetTransformValue") {
    // A value of the transform panel by its index: translation X, Y, Z and
    // rotation X, Y, Z at 0 to 5, the units, rotation units and centre
    // choices at 6 to 8.
    const size_t comma = argument.find(',');
    if (comma == std::string::npos) return 0;
    // The argument "4,90" gives index 4 and value 90, stored in rotation[1]. An index above 8
    // matches no branch and changes nothing.
    const uint32_t index = ParseUnsigned(argument.substr(0, comma));
    const float value = ParseFloat(argument.substr(comma + 1));
    // Infinity or NaN would stay in the panel's values, and converting either to an integer below
    // is undefined.
    if (!std::isfinite(value)) return 0;
    if (index < 3) translation[index] = value;
    else if (index < 6) rotation[index - 3] = value;
    else if (index == 6) translationUnits = static_cast<int32_t>(value);
    else if (index == 7) rotationUnits = static_cast<int32_t>(value);
    else if (index == 8) rotationCentre = static_cast<int32_t>(value);
  }
  return 0;
}

void CEditor::ResetViews() {
  SetViewLayout(1);
  ResetCameras();
}

// Builds five cameras and derives three opposite ones from them, then fills the layout with kinds
// 8, 0, 4 and 6. Slots of defaultCameras for other kinds are left as they were.
void CEditor::ResetCameras() {
  SCamera top = MakeCamera(0, 0.5f, 0, 0.5f, 1000, kPi / 2, 0, false, 8);
  SCamera persp = MakeCamera(0.5f, 1, 0, 0.5f, 20, 0, 0, true, 0);
  SCamera assist = MakeCamera(0.5f, 1, 0, 0.5f, 20, 0, 0, true, 1);
  SCamera front = MakeCamera(0, 0.5f, 0.5f, 1, 1000, 0, 0, false, 4);
  SCamera left = MakeCamera(0.5f, 1, 0.5f, 1, 1000, 0, -kPi / 2, false, 6);
  defaultCameras[8] = top;
  defaultCameras[0] = persp;
  defaultCameras[1] = assist;
  defaultCameras[4] = front;
  defaultCameras[6] = left;
  const int flips[3][2] = {{8, 9}, {4, 5}, {6, 7}};
  for (const auto& f : flips) {
    // The flip is made on a copy, so kind 8 stays as built while its opposite goes to slot 9; 4
    // and 6 give 5 and 7 likewise.
    SCamera c = defaultCameras[f[0]];
    c.FlipToOppositeView();
    c.Update();
    defaultCameras[f[1]] = c;
  }
  layoutCameras.clear();
  for (int kind : {8, 0, 4, 6}) layoutCameras.push_back(defaultCameras[kind]);
}

// Stores the present cameras by kind, then rebuilds the list: four quarters for layout 0, one full
// view for 1, and for other values one view in the middle third of the upper half. Call it outside
// another BeginScene and EndScene pair, since Direct3D 9 does not nest them.
void CEditor::SetViewLayout(int layout) {
  if (g_pDevice) {
    g_pDevice->BeginScene();
    g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    g_pDevice->EndScene();
  }
  viewLayout = layout;
  int matches = 0;
  const SCamera* matched = nullptr;
  for (const SCamera& c : layoutCameras) {
    // Saving each camera under its kind lets a view come back where the user left it after a
    // change of layout.
    if (c.viewKind >= 0 && c.viewKind < kViewKinds) defaultCameras[c.viewKind] = c;
    if (c.selectionStamp == CurrentCameraStamp()) {
      ++matches;
      matched = &c;
    }
  }
  // A copy, because the clear below destroys the camera that matched points to. With no camera
  // carrying the current stamp, or several, kind 0 is taken, which the loop may just have
  // refreshed.
  const SCamera chosen = matches == 1 ? *matched : defaultCameras[0];
  layoutCameras.clear();
  if (layout == 0) {
    const float fractions[4][4] = {{0, 0.5f, 0, 0.5f}, {0.5f, 1, 0, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 1}};
    const int kinds[4] = {8, 0, 4, 6};
    for (int i = 0; i < 4; ++i) {
      SCamera c = defaultCameras[kinds[i]];
      c.SetViewportFractions(fractions[i][0], fractions[i][1], fractions[i][2], fractions[i][3]);
      c.flags &= ~1;
      layoutCameras.push_back(c);
    }
  } else if (layout == 1) {
    SCamera c = chosen;
    c.SetViewportFractions(0, 1, 0, 1);
    c.flags |= 1;
    layoutCameras.push_back(c);
  } else {
    SCamera c = chosen;
    c.SetViewportFractions(1.0f / 3, 2.0f / 3, 0, 0.5f);
    c.flags &= ~1;
    layoutCameras.push_back(c);
  }
  GetViewRedrawMask().MarkAllViews();
}

// Prepares what the views of this frame share; it has to run before they draw, because the batches
// are filled here.
void CEditor::BeginFrame() {
  for (const SCamera& c : layoutCameras) {
    CVec3 p;
    // The first camera that accepts the mouse position wins. When none does, hoveredViewKind keeps
    // its value from an earlier frame.
    if (c.ScreenToWorld(p, mouse, true, nullptr)) {
      hoveredViewKind = c.viewKind;
      break;
    }
  }
  if (CD3DApplication* host = GetD3DHost()) host->frameMoving = TRUE;
  // Without this the guides of earlier frames would pile up until the batches were full.
  COverlayBatch::Clear();
  CLineBatch::Clear();
  // The current tool draws its guides (the selection region) into the batches.
  if (CToolManager* tools = GetToolManager())
    if (CToolDesc* row = tools->GetCurrentToolDesc(); row && row->ToolObject) row->ToolObject->OnFrame();
  if (m_targetLock) m_targetLock->Update();
  CurrentOverlayMatrix = nullptr;
  if (CScene* scene = GetScene()) {
    const bool posing = IsPosingOn();
    for (CEditItem* item : scene->items) {
      if (!IsItemVisible(item)) continue;
      // While posing, overlays are drawn relative to the item's own matrix. The pointer leads into
      // the item, so it is set to null again after the loop, before dead items are purged.
      if (posing) CurrentOverlayMatrix = &item->worldMatrix;
      item->DrawOverlay(item);
      item->DrawHighlight(item);
    }
  }
  CurrentOverlayMatrix = nullptr;
  if (CEditCurve* scratch = CurveService::ScratchCurve()) scratch->DrawOverlay();
  DrawBackdropTargets();
  // Last on purpose: removing items during the loop above would upset its iteration over
  // scene->items.
  if (CScene* scene = GetScene()) scene->PurgeDeadItems();
}

bool& CEditor::OutlineByItemPasses() {
  static bool itemPasses = false;
  return itemPasses;
}

bool CEditor::CanOutlineFromMarks(CScene* scene, bool wireframe, bool wireFaces) const {
  // Wires alone mark too little; hidden, translucent and glowing items draw
  // no marks that stand for them; the marks carry two colours only.
  if (OutlineByItemPasses() || (wireframe && !wireFaces) || !CSelectionOutline::CanDraw()) return false;
  const SItemColour* other = nullptr;
  SItemColour first{};
  for (CEditItem* item : scene->items) {
    if (!scene->IsInSelection(item)) continue;
    if (!IsItemVisible(item) || item->properties.GetBlendMode() != 0) return false;
    if (item == scene->GetSelectedItem()) continue;
    const SItemColour c = item->GetColours(false);
    // Compares each selected item with the one before it; the current item was skipped and may
    // differ. Two red items and a blue current one pass, while a red and a green one beside the
    // current item do not.
    if (other && (c.r != first.r || c.g != first.g || c.b != first.b || c.a != first.a)) return false;
    first = c;
    other = &first;
  }
  return true;
}

// Needs a current item and a true result from CanOutlineFromMarks. That check guarantees one
// colour for the other selected items, so the loop can stop at the first it finds.
void CEditor::DrawOutlineFromMarks(CScene* scene) {
  CEditItem* current = scene->GetSelectedItem();
  bool others = false;
  SItemColour other{};
  for (CEditItem* item : scene->items)
    if (item != current && scene->IsInSelection(item)) {
      other = item->GetColours(false);
      others = true;
      break;
    }
  SetState(D3DRS_COLORWRITEENABLE, 15);
  // The width is given in pixels here, 0.06 * 84 = 5.04, where the item passes use the same share
  // of a world length.
  GetSelectionOutline()->Draw(kOutlineShare * kWorldScalePixels, current->GetColours(true), others ? &other : nullptr);
  if (CurrentTool() == kCustomBrushTool) DrawBrushMaskPass(current);
}

// The pass loop is the outer one, so an item's pass 1 comes after pass 0 of all visible items.
// Passes 0 to 2 draw the scene; 3 and 4 run only for an outline that cannot come from marks.
void CEditor::DrawSceneItems(IEditorView& view) {
  CScene* scene = GetScene();
  if (!scene) return;
  const bool shaders = AppService::MiscOption(kOptUseShaders);
  const bool wireframe = AppService::MiscOption(kOptWireframe);
  const bool wireFaces = AppService::MiscOption(kOptWireFaces);
  const bool outline = scene->GetSelectedItem() && AppService::MiscOption(kOptOutlineSelected) && shaders;
  // The outline comes from marks that the lit passes leave in the stencil, or
  // else from two more draws of the selected items: their depth, then the shell.
  const bool marks = outline && CanOutlineFromMarks(scene, wireframe, wireFaces);
  int passes = 3;
  float s = 0.1f;
  if (outline && !marks) {
    passes = 5;
    s = view.GetWorldScale();
  }
  if (marks) CSelectionOutline::ClearMarks();
  for (int pass = 0; pass < passes; ++pass) {
    if (pass == 3) {
      if (wireframe) SetState(D3DRS_FILLMODE, D3DFILL_SOLID);
      // The outline has to show through items in front of it, so the scene's depth is dropped.
      // With colour writes off, this pass lays down only the depth of the selected items.
      view.ClearViewDepth(1.0f, false);
      SetEffectFloat("gOffset", s * 0.0f);
      SetEffectVector("gFreeDir", D3DXVECTOR4(0, 0, 0, 0));
      SetState(D3DRS_COLORWRITEENABLE, 0);
    } else if (pass == 4) {
      const CVec3 d = view.GetViewDirection();
      // With s = 2 the shell offset is 0.12. A parallel view also gets a vector of length 1.2
      // along its view direction, while a perspective view gets a fixed 0.2 in w instead.
      SetEffectVector("gFreeDir", view.IsPerspective() ? D3DXVECTOR4(0, 0, 0, 0.2f)
                                                       : D3DXVECTOR4(d.x * s * 0.6f, d.y * s * 0.6f, d.z * s * 0.6f, 0));
      SetEffectFloat("gOffset", s * kOutlineShare);
      SetState(D3DRS_COLORWRITEENABLE, 15);
    }
    if (pass < 3) {
      for (CEditItem* item : scene->items) {
        if (!IsItemVisible(item)) continue;
        const bool marked = marks && scene->IsInSelection(item);
        if (marked)
          CSelectionOutline::BeginMarking(item == scene->GetSelectedItem() ? CSelectionOutline::kCurrentMark
                                                                           : CSelectionOutline::kOtherMark);
        if (wireframe) {
          if (wireFaces) {
            // Faces are drawn solid at half brightness and the wires over them. Both copies of the
            // factor return to 1 before the wires, or those would be dimmed too.
            g_wireDimming = 0.5f;
            SetEffectFloat("gDimWires", 0.5f);
            SetState(D3DRS_FILLMODE, D3DFILL_SOLID);
            item->Draw(pass);
            g_wireDimming = 1.0f;
            SetEffectFloat("gDimWires", 1.0f);
          }
          g_wirePass = true;
          SetState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
          item->Draw(pass);
          g_wirePass = false;
        } else {
          item->Draw(pass);
        }
        if (marked) CSelectionOutline::EndMarking();
      }
    } else {
      for (CEditItem* item : scene->items) {
        if (!scene->IsInSelection(item)) continue;
        item->Draw(pass);
        if (pass == 4 && item == scene->GetSelectedItem() && CurrentTool() == kCustomBrushTool)
          DrawBrushMaskPass(item);
      }
    }
    // The grid is drawn while the scene's depth is still present; pass 3 would clear it.
    if (pass == 2 && AppService::MiscOption(kOptGrid)) view.DrawGrid();
  }
  // Wireframe items leave the fill mode on wires, and when the outline comes from marks pass 3
  // does not run to reset it.
  if (wireframe) SetState(D3DRS_FILLMODE, D3DFILL_SOLID);
  if (marks) DrawOutlineFromMarks(scene);
  SetState(D3DRS_COLORWRITEENABLE, 15);
}

// Drawing does not empty the line batch, so several views can show the same guides in one frame.
void CEditor::FlushOverlays() {
  CLineBatch::DrawLit();
  COverlayBatch::Draw();
}

void CEditor::DrawBrushMaskPass(CEditItem* item) {
  if (!item || item->GetConvertTypeName()) return;
  const D3DXMATRIX transform = CustomBrushTextureTransform();
  // The transform must be in the effect before the item draws its mask, which it does under a pass
  // number outside the 0 to 4 of DrawSceneItems.
  if (ID3DXEffect* effect = GetEffect()) effect->SetMatrix("gTexTransform", &transform);
  item->Draw(1000);
}

void SetViewEffectConstants(const SCamera& camera) {
  ID3DXEffect* effect = AppService::MiscOption(kOptUseShaders) ? GetEffect() : nullptr;
  if (!effect) return;
  const D3DXVECTOR4 eye(camera.eye.x, camera.eye.y, camera.eye.z, 1.0f);
  effect->SetVector("g_vEye", &eye);
  if (AppService::MiscOption(kOptShowDepth)) {
    const float nearEnd = LightingSetting(kCamDepthNear), farEnd = LightingSetting(kCamDepthFar);
    // With near 10 and far 110 the divisor is 100. The bias is -110 at a dither offset of 0 and
    // -60 at 0.5.
    effect->SetFloat("gZBias", g_depthDitherOffset * (farEnd - nearEnd) - farEnd);
    effect->SetFloat("gZDiv", farEnd - nearEnd);
  }
}

// Without an editor the camera and the effect constants are still applied, but no items or guides
// are drawn.
void DrawCameraView(SCamera& camera) {
  camera.Apply();
  SetViewEffectConstants(camera);
  CEditor* editor = GetEditor();
  if (!editor) return;
  CCameraView view(camera);
  editor->DrawSceneItems(view);
  editor->FlushOverlays();
}
