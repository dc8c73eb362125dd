// The 2D base (pan and zoom of a map plane) and the texture-map views: one
// texture layer of the selected item flat on screen, painted in directly.
#include <algorithm>
#include <cmath>

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "app/CTextureLibrary.h"
#include "curves/CEditCurve.h"
#include "exchange/CMisc.h"
#include "foundation/StringUtil.h"
#include "gui/CGUIRectManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/GuiSkin.h"
#include "platform/d3dx9/d3dx9.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"
#include "render/CLineBatch.h"
#include "render/SCamera.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"
#include "tools/CToolTransform.h"
#include "tools/ToolAccess.h"

namespace {

// The smallest scale or window span that is still divided by; anything at or below it takes a
// fixed fallback, or skips the mesh drawing in Draw.
constexpr float kTinyEpsilon = 1e-6f;

CEditItem* Selected() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}

// Without a paint box this answers 3. Since that is not 4, ScreenToMapUV and Draw then still apply
// the item's texture window.
int ActiveLayer() {
  CImagePaintBox* paint = GetPaintBox();
  return paint ? paint->activeLayer : 3;
}

// The field order and size must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE, because DrawScreenStrip
// hands the array straight to the device with sizeof(ScreenVertex) as the stride.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD colour;
};

// Joins neighbouring points, so n points give n - 1 lines and a closed shape has to repeat its
// first point at the end. Depth writes and lighting are switched back on afterwards, but alpha
// blending stays on and texture stage 0 stays empty for whatever draws next.
void DrawScreenStrip(const std::vector<ScreenVertex>& v) {
  if (!g_pDevice || v.size() < 2) return;
  g_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  g_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  g_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  g_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  g_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  g_pDevice->SetTexture(0, nullptr);
  g_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  g_pDevice->DrawPrimitiveUP(D3DPT_LINESTRIP, static_cast<UINT>(v.size() - 1), v.data(), sizeof(ScreenVertex));
  g_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  g_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// A map zoom factor that never reaches zero or below.
float PositiveZoom(float f) { return std::max(f, 0.05f); }

}  // namespace

// ---- 2D base ----

void CS2DView::SetViewType(int kind) {
  // CSView::OnMessage calls this again with the current kind for "Reset View", so the values here
  // are also what a reset returns to: the middle of the map in the middle of the view, at zoom 1.
  viewKind = kind;
  centreU = centreV = 0.5f;
  zoom = 1.0f;
}

// At zoom 1 the unit square of the map just fits the shorter side: a view of 800 by 600 gives 600
// pixels per map unit, and zoom 2 gives 1200.
float CS2DView::Scale() {
  const RECT r = GetRect();
  return static_cast<float>(std::min(r.right - r.left, r.bottom - r.top)) * zoom;
}

// The screen position of map point (0, 0). In an 800 by 600 view at (0, 0), with zoom 1 and the
// centre at 0.5, it is 400 - 600 * 0.5 = 100 across and 300 - 300 = 0 down.
void CS2DView::Origin(float& ox, float& oy) {
  const RECT r = GetRect();
  const float s = Scale();
  ox = static_cast<float>((r.left + r.right) / 2) - s * centreU;
  oy = static_cast<float>((r.top + r.bottom) / 2) - s * centreV;
}

// Works in two steps: pixel to map plane, then map plane to the item's texture window. In the 800
// by 600 view at zoom 1, pixel x = 550 gives (550 - 400) / 600 + 0.5 = 0.75; a window from 0.5 to
// 1 turns that into (0.75 - 0.5) / 0.5 = 0.5. Nothing is clamped, so points outside the window
// come out below 0 or above 1.
void CS2DView::ScreenToMapUV(float& u, float& v, POINT p) {
  const RECT r = GetRect();
  const float s = Scale();
  const float cx = static_cast<float>((r.left + r.right) / 2), cy = static_cast<float>((r.top + r.bottom) / 2);
  u = s > kTinyEpsilon ? (static_cast<float>(p.x) - cx) / s + centreU : centreU;
  v = s > kTinyEpsilon ? (static_cast<float>(p.y) - cy) / s + centreV : centreV;
  CEditItem* item = Selected();
  // With layer 4 active or no item selected, the plain map coordinates are the result.
  if (ActiveLayer() == 4 || !item) return;
  const float uA = item->properties.GetParam(8), vA = item->properties.GetParam(9);
  const float uB = item->properties.GetParam(10), vB = item->properties.GetParam(11);
  // An empty or reversed window has no usable span, so the coordinate becomes 0 instead of a
  // division by zero or a mirrored value.
  u = uB - uA > kTinyEpsilon ? (u - uA) / (uB - uA) : 0.0f;
  v = vB - vA > kTinyEpsilon ? (v - vA) / (vB - vA) : 0.0f;
}

int CS2DView::OnMessage(const std::string& command, const std::string& argument) {
  // The argument is the new centre itself and not an offset, so the same line gives the same
  // centre wherever the view stood before. If either number is not finite, both halves of the old
  // centre stay.
  if (command == "Pan") {
    RequestRedraw(1);
    MakeNavigatingView();
    float x = 0, y = 0;
    ParsePoint2(argument, x, y);
    if (std::isfinite(x) && std::isfinite(y)) centreU = x, centreV = y;
    return 1;
  }
  if (command == "Zoom") {
    RequestRedraw(1);
    MakeNavigatingView();
    // The argument is the new zoom, then the screen pixel to zoom about. The check below is
    // written as !(f > 0) so that a NaN, which fails every comparison, is turned away as well.
    float f = 0, x = 0, y = 0;
    ParseVector3(argument, f, x, y);
    // A zoom must stay positive: a script's nonsense changes nothing.
    if (!(f > 0) || !std::isfinite(f)) return 1;
    const POINT at{static_cast<LONG>(x), static_cast<LONG>(y)};
    float u0, v0, u1, v1;
    // Reads the map point under the pixel before and after the change and moves the centre by the
    // difference. With a texture window of 0 to 1, scale 600 and centre 0.5, a pixel 150 right of
    // the middle reads 0.75; at zoom 2 it reads 0.625, so the centre moves to 0.625 and the pixel
    // reads 0.75 again.
    ScreenToMapUV(u0, v0, at);
    zoom = f;
    ScreenToMapUV(u1, v1, at);
    centreU -= u1 - u0;
    centreV -= v1 - v0;
    return 1;
  }
  return CSView::OnMessage(command, argument);
}

void CS2DView::OnDragStart() {
  CSMessageRouter* router = GetMessageRouter();
  if (!router) return;
  // The tool is remembered for the whole drag, so OnDrag and OnDragEnd keep to it even if the
  // current tool changes meanwhile. The tool itself is asked first, with 0 for the start, 1 for a
  // step and 2 for the end; if it takes the call, the built-in handling is skipped.
  dragTool = ToolAccess::CurrentTool();
  if (ToolAccess::ToolObjectDrag(dragTool, 0, this)) return;
  // The undo state has to be saved here, before the first step of the drag can change the
  // selection.
  const unsigned flags = ToolAccess::Flags(dragTool);
  if (flags & (kTfNeedObj | kTfNeedSel | kTfNeedCurve | kTfNeedCurveOrMesh))
    SaveSelectionForUndo(ToolAccess::Row(dragTool).toolTip);
  if (dragTool == kToolPan) {
    // The view must be the listener for its own lines to come back to OnMessage, and the block
    // names are the commands it answers there. The map point is read first because the first step
    // in OnDrag measures from it.
    router->SetCurrentListener(this);
    ScreenToMapUV(lastMapPoint[0], lastMapPoint[1], MousePoint());
    router->StartBlock("Pan");
  } else if (dragTool == kToolZoom) {
    router->SetCurrentListener(this);
    router->StartBlock("Zoom");
  }
}

void CS2DView::OnDrag() {
  CSMessageRouter* router = GetMessageRouter();
  if (!router) return;
  if (ToolAccess::ToolObjectDrag(dragTool, 1, this)) return;
  if (dragTool == kToolPan) {
    float u, v;
    ScreenToMapUV(u, v, MousePoint());
    // Sends where the centre should go, against the mouse movement, so that the map follows the
    // hand: centre 0.5 with the mouse going from 0.30 to 0.35 sends 0.45.
    router->SendFloatPair(centreU - (u - lastMapPoint[0]), centreV - (v - lastMapPoint[1]));
    MakeNavigatingView();
    // Read again after the send, because a handled "Pan" moves the centre and the same pixel then
    // lies over another map value. Keeping the earlier reading would spoil the next difference.
    ScreenToMapUV(lastMapPoint[0], lastMapPoint[1], MousePoint());
  } else if (dragTool == kToolZoom) {
    // Right and down zoom out, left and up zoom in: steps adding up to 20 pixels multiply the zoom
    // by 0.9. PositiveZoom holds the factor at 0.05 or more, however large a single step is.
    const float f = PositiveZoom(1.0f - static_cast<float>(dragStep.x + dragStep.y) * 0.005f) * zoom;
    // The press point stays the fixed pixel for the whole drag; using the moving mouse would make
    // the map slide as it zooms.
    const POINT start = DragStartPoint();
    router->SendText(FloatToString(f, 3) + "," + std::to_string(start.x) + "," + std::to_string(start.y));
    MakeNavigatingView();
  } else if (ToolAccess::Flags(dragTool) & kTf2DMeshTool) {
    float u, v;
    ScreenToMapUV(u, v, MousePoint());
    router->SendFloatPair(u, v);
  }
}

void CS2DView::OnDragEnd() {
  CSMessageRouter* router = GetMessageRouter();
  if (!router) return;
  // A tool that takes the end of the drag leaves only the undo to settle; the block, post-drag
  // action and listener steps below do not run.
  if (ToolAccess::ToolObjectDrag(dragTool, 2, this)) {
    SettleUndoAfterDrag();
    return;
  }
  if (dragTool == kToolPan || dragTool == kToolZoom) {
    router->EndBlock();
    MakeNavigatingView();
  }
  // The blocks are closed before the post-drag action runs, so that its lines stay outside the
  // drag's block. The undo is settled after the action, and the continuation tool is selected only
  // then.
  router->EndOpenBlock();
  const SToolRow row = ToolAccess::Row(dragTool);
  if (!row.postDragAction.empty()) router->Execute(row.postDragAction);
  SettleUndoAfterDrag();
  if (ToolAccess::Flags(dragTool) & kTfContTool) ToolAccess::SelectTool(row.continuationTool);
  router->ClearListener();
}

void CS2DView::Wheel(float notches, POINT point) {
  CSMessageRouter* router = GetMessageRouter();
  if (!router) return;
  router->SetCurrentListener(this);
  router->StartBlock("Zoom");
  // One notch up multiplies the zoom by 1.25 and one down by 0.75, so up and then down ends at
  // 0.9375 of the start. Four or more notches down in one call would reach zero or less, where
  // PositiveZoom steps in with 0.05.
  router->SendText(FloatToString(zoom * PositiveZoom(1.0f + 0.25f * notches), 3) + "," + std::to_string(point.x) +
                   "," + std::to_string(point.y));
  router->EndBlock();
}

// ---- map views ----

void CSMap2DView::SetViewType(int kind) {
  CS2DView::SetViewType(kind);
  // One layer for each kind from kFirstMapKind up to kKindCount: kind 15 shows layer 7, kind 18
  // layer 3, kind 22 layer 4. A new map kind needs an entry here, or the index runs past the end.
  // Other kinds leave the layer as it was.
  static const int32_t kLayers[] = {7, 1, 2, 3, 6, 0, 5, 4};
  if (kind >= kFirstMapKind && kind < kKindCount) layer = kLayers[kind - kFirstMapKind];
}

// CSView::Paint asks this during a stroke, so that a map of the layer being painted redraws even
// when another view is the navigating one.
bool CSMap2DView::ShowsActiveLayer() { return layer == ActiveLayer(); }

void CSMap2DView::OnDragStart() {
  // The base runs first because it sets dragTool, which the flags below are read from.
  CS2DView::OnDragStart();
  CSMessageRouter* router = GetMessageRouter();
  if (!router) return;
  const unsigned flags = ToolAccess::Flags(dragTool);
  if (flags & kTfImageTool) {
    if (ToolAccess::SelectedToolActivity() != 3)
      router->Execute("!ToolManager:SetTool:" + ToolAccess::Row(dragTool).toolId);
    // From here the lines go to the paint box and not to this view. The active texture is set
    // before the block opens, so that the stroke goes to the layer shown here.
    router->SetListener("PaintBox");
    router->Execute("SetActiveTexture:" + std::to_string(layer));
    router->StartBlock(dragTool == kToolPaint         ? "Paint"
                       : dragTool == kToolSmoothCol   ? "Smooth"
                       : dragTool == kToolDropperColour ? "DropperColour"
                                                        : "Unknown");
    // Forgets the previous stroke's last point, which OnDrag would otherwise join to this press
    // with filled-in samples. Calling OnDrag at once sends a first sample even if the mouse never
    // moves.
    m_paintSampled = false;
    OnDrag();
  }
}

void CSMap2DView::OnDrag() {
  CS2DView::OnDrag();
  CSMessageRouter* router = GetMessageRouter();
  if (!router) return;
  if (ToolAccess::Flags(dragTool) & kTfImageTool) {
    float u, v;
    ScreenToMapUV(u, v, MousePoint());
    // The paint box leaves out a step longer than a tenth of the texture,
    // which on a model is a jump over a seam. The map is the texture laid
    // flat and has no seams: a fast drag's long steps are filled in with
    // samples along the way, so that the stroke paints what it crossed.
    constexpr float kLongestStep = 0.05f;
    constexpr int kMostSamples = 4096;
    if (m_paintSampled) {
      const float du = u - m_lastPaintUV[0], dv = v - m_lastPaintUV[1];
      // A step of 0.12 gives ceil(2.4) = 3 parts: the loop sends the points at one and two thirds,
      // and the end point follows after it, 0.04 apart. A step of 0.05 or less adds nothing.
      const float steps = std::ceil(std::sqrt(du * du + dv * dv) / kLongestStep);
      // The limit is compared as a float before the cast, since converting a huge or NaN value to
      // int is undefined; both end up at kMostSamples.
      const int n = steps < static_cast<float>(kMostSamples) ? static_cast<int>(steps) : kMostSamples;
      for (int i = 1; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        router->SendFloatPair(m_lastPaintUV[0] + du * t, m_lastPaintUV[1] + dv * t);
      }
    }
    router->SendFloatPair(u, v);
    m_paintSampled = true;
    m_lastPaintUV[0] = u, m_lastPaintUV[1] = v;
    MakeNavigatingView();
  }
}

void CSMap2DView::OnDragEnd() {
  CSMessageRouter* router = GetMessageRouter();
  // The stroke's block is ended before the base runs, because the base goes on to the post-drag
  // action and clears the listener.
  if (router && (ToolAccess::Flags(dragTool) & kTfImageTool)) router->EndBlock();
  CS2DView::OnDragEnd();
}

void CSMap2DView::Draw() {
  const RECT r = GetRect();
  const float cx = static_cast<float>((r.left + r.right) / 2), cy = static_cast<float>((r.top + r.bottom) / 2);
  const float s = Scale();
  float ox, oy;
  Origin(ox, oy);
  CEditItem* item = Selected();
  IDirect3DTexture9* texture = nullptr;
  const char* missing = nullptr;
  if (!item) {
    missing = "No Object Selected";
  } else if (layer < 0 || layer >= CImagePaintBox::kLayerCount) {
    missing = "Null Material";
  } else {
    texture = GetTextureLibrary().GetTexture(item->GetEffectiveMaterial()->textureSlots[layer]);
    if (!texture) missing = "Null Map";
  }
  if (missing) {
    DrawCaptionBar(missing, cx - 30, cy + 8);
    DrawCaptionBar("Texture Unavailable", cx - 30, cy - 8);
  } else {
    D3DSURFACE_DESC desc{};
    // The width is kept when no texture can be shown, so the brush circle then goes on using the
    // last one known.
    if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) textureWidth = static_cast<int32_t>(desc.Width);
    DrawTexturedRect(texture, ox, oy, s, s, 0, 0, 1, 1);
    // The texture window is outlined under the same condition by which ScreenToMapUV applies it.
    // The fifth corner repeats the first to close the strip.
    if (ActiveLayer() != 4) {
      const float uA = item->properties.GetParam(8), vA = item->properties.GetParam(9);
      const float uB = item->properties.GetParam(10), vB = item->properties.GetParam(11);
      const float us[5] = {uA, uB, uB, uA, uA}, vs[5] = {vA, vA, vB, vB, vA};
      std::vector<ScreenVertex> outline;
      for (int i = 0; i < 5; ++i) outline.push_back({ox + s * us[i], oy + s * vs[i], 0.25f, 0.25f, 0xFFFF8000u});
      DrawScreenStrip(outline);
    }
  }
  // The brush circle at the mouse, sized in texels of the texture shown.
  POINT centre{static_cast<LONG>(cx), static_cast<LONG>(cy)};
  if (HitTestIfActive(GuiMousePos)) centre = GuiMousePos;
  CImagePaintBox* paint = GetPaintBox();
  if (paint && textureWidth > 0) {
    // The brush size is a diameter in texels: size 64 on a texture 1024 wide, drawn 512 pixels
    // wide, gives a radius of 16 pixels.
    const float radius = paint->CurrentBrush().size * 0.5f * s / static_cast<float>(textureWidth);
    std::vector<ScreenVertex> circle;
    for (int i = 0; i < 32; ++i) {
      // Dividing by 31 and not 32 brings the last of the 32 points round to the first, which
      // closes the circle.
      const float a = static_cast<float>(i) * 6.2831855f / 31.0f;
      circle.push_back({static_cast<float>(centre.x) + radius * std::cos(a), static_cast<float>(centre.y) + radius * std::sin(a),
                        0.25f, 0.25f, 0xFF0080FFu});
    }
    DrawScreenStrip(circle);
  }
  // The item's 2D mesh in map space.
  UINT bw = 0, bh = 0;
  GetDrawingSurfaceSize(bw, bh);
  if (bw && bh && s > kTinyEpsilon) {
    SCurrentCameraMatrices& m = CurrentCameraMatrices();
    D3DXMatrixIdentity(&m.world);
    const D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&m.view, &eye, &at, &up);
    // One map unit becomes s pixels, since the projection spans bw / s by bh / s units. The eye at
    // z = -1 puts the map plane at depth 1, between the near plane 0.1 and the far plane 2.0.
    D3DXMatrixOrthoLH(&m.projection, static_cast<float>(bw) / s, static_cast<float>(bh) / s, 0.1f, 2.0f);
    // Map v grows downwards while clip space y grows upwards.
    m.projection._22 = -m.projection._22;
    D3DXMATRIX shift;
    // Moves map point (0, 0) to the pixel Origin gave: ox = 100 on a surface 1000 wide becomes 0.2
    // - 1 = -0.8. It is multiplied in after the projection because it is measured in clip space.
    D3DXMatrixTranslation(&shift, 2 * ox / static_cast<float>(bw) - 1, 1 - 2 * oy / static_cast<float>(bh), 0);
    m.projection = m.projection * shift;
    m.worldViewProjection = m.world * m.view * m.projection;
    if (g_pDevice) {
      g_pDevice->SetTransform(D3DTS_WORLD, &m.world);
      g_pDevice->SetTransform(D3DTS_VIEW, &m.view);
      g_pDevice->SetTransform(D3DTS_PROJECTION, &m.projection);
    }
    if (CMisc::Option(OPT_USE_SHADERS))
      if (ID3DXEffect* effect = GetEffect()) effect->SetMatrix("g_mWVP", &m.worldViewProjection);
    if (item) item->BuildTriMesh2D();
    CLineBatch::DrawPlain();
  }
  // Takes the origin and scale directly, so it lines up with the texture without using the
  // matrices above.
  if (CEditCurve::IsDrawing2D())
    if (CEditCurve* scratch = GetScratchCurve()) scratch->DrawOverlayTransformed(CVec2(ox, oy), s, 0xFFFF00FFu);
}
