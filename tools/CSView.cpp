/*
 * Gives the viewports their common frame: where a view lies, how it is painted, its header buttons
 * and the smoothing of strokes. GetScreenRect turns the view's fractions into pixels, and Layout,
 * GetRect and Paint build on it. Paint first decides whether the view may draw, then runs the
 * subclass's camera, frustum and drawing steps, and puts the buttons and the stroke overlay on
 * top. The stabiliser is used in the order Reset, Update, Accept, and the overlay reads the same
 * state. CreateViewOfKind picks the class for a kind number.
 */
#include "tools/CSView.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "exchange/CMisc.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CViewLayout.h"
#include "gui/GuiSkin.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/Keys.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CEffectManager.h"
#include "tools/ToolAccess.h"

namespace {

// Must stay in step with kOverlayFvf: transformed position, colour, then one pair of texture
// coordinates.
struct OverlayVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kOverlayFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// The largest overlay, the lazy ring with its rope, takes 32 * 2 + 2 = 66 vertices and so stays
// under this.
constexpr size_t kOverlayLimit = 100;

bool CtrlDown() {
  CSWindowsGUI* gui = GetWindowsGUI();
  return gui && gui->IsKeyDown(VK_CONTROL);
}

CSLazyContainer* MakeCorner(CSView* view, DWORD corner, int axisFlag) {
  auto* c = new CSLazyContainer;
  c->anchor = corner;
  c->axisFlag = axisFlag;
  view->AddChild(c);
  return c;
}

// The header buttons come from the command registry's widgets.
void AddHeaderControl(CSPanel* corner, const char* id) { corner->AddControl(id); }

void ClearRect(const RECT& r, DWORD flags, DWORD colour, float depth) {
  if (!g_pDevice || r.right <= r.left || r.bottom <= r.top) return;
  const D3DRECT d{r.left, r.top, r.right, r.bottom};
  g_pDevice->Clear(1, &d, flags, colour, depth, 0);
}

}  // namespace

// ---- stroke stabiliser ----

void CStrokeStabiliser::Reset(POINT p) {
  // -1 marks that there is no point yet. As both pairs are equal, Accept refuses until Update has
  // stored a stabilised point.
  lastSent[0] = lastSent[1] = -1;
  stabilised[0] = stabilised[1] = -1;
  current[0] = anchor[0] = static_cast<float>(p.x) + 0.5f;
  current[1] = anchor[1] = static_cast<float>(p.y) + 0.5f;
}

void CStrokeStabiliser::Update(POINT p) {
  current[0] = static_cast<float>(p.x) + 0.5f;
  current[1] = static_cast<float>(p.y) + 0.5f;
  // Ctrl holds the anchor: the stroke pauses.
  if (CtrlDown()) return;
  if (!CMisc::Option(OPT_DRAW_LAZY)) {
    anchor[0] = current[0];
    anchor[1] = current[1];
  } else {
    // The anchor stays put while the rope is slack and is otherwise pulled straight towards the
    // mouse until it is one rope length away. With a rope of 32 and the anchor 40 pixels to the
    // left, it lands 32 pixels to the left, having moved 8.
    const float dx = anchor[0] - current[0], dy = anchor[1] - current[1];
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > ropeLength)) return;
    anchor[0] = current[0] + dx * ropeLength / d;
    anchor[1] = current[1] + dy * ropeLength / d;
  }
  stabilised[0] = static_cast<int32_t>(anchor[0]);
  stabilised[1] = static_cast<int32_t>(anchor[1]);
}

bool CStrokeStabiliser::Accept(POINT& sample) {
  // Measured from the last sample taken and not from the previous mouse move, so slow movement
  // adds up until it counts. An offset of (6, 6) is refused, while (7, 0) is taken.
  if (std::abs(stabilised[0] - lastSent[0]) <= 6 && std::abs(stabilised[1] - lastSent[1]) <= 6) return false;
  lastSent[0] = stabilised[0];
  lastSent[1] = stabilised[1];
  sample = POINT{stabilised[0], stabilised[1]};
  return true;
}

// ---- view base ----

CSView::CSView() {
  stabiliser.ropeLength = 32.0f;
  // The anchor is a set of edge bits that Layout reads: 1 left, 2 right, 4 top, 8 bottom. So 5 is
  // top left and 10 is bottom right.
  headerTopLeft = MakeCorner(this, 5, 0);
  headerTopRight = MakeCorner(this, 6, 1);
  headerBottomLeft = MakeCorner(this, 9, 1);
  headerBottomRight = MakeCorner(this, 10, 1);
  AddHeaderControl(headerTopLeft, "MULTI_VIEW_LAYOUT");
  AddHeaderControl(headerTopLeft, "VIEWPORT_MENU");
  AddHeaderControl(headerTopRight, "VIEW_TYPES_3D");
  AddHeaderControl(headerTopRight, "VIEW_TYPES_LIGHT");
  AddHeaderControl(headerTopRight, "VIEW_TYPES_TEXTURE");
  AddHeaderControl(headerBottomRight, "MENU_ACTIVITY");
}

RECT CSView::GetScreenRect() {
  RECT area{0, 0, 0, 0};
  if (CGuiManager* manager = GetGuiManager()) area = manager->viewArea;
  const float w = static_cast<float>(area.right - area.left);
  const float h = static_cast<float>(area.bottom - area.top);
  // Views that share a fraction get the same pixel edge, because both compute and truncate it
  // alike. An area 800 wide starting at 100 puts the fraction 0.5 at pixel 500.
  return RECT{static_cast<LONG>(x0 * w + area.left), static_cast<LONG>(y0 * h + area.top),
              static_cast<LONG>(x1 * w + area.left), static_cast<LONG>(y1 * h + area.top)};
}

RECT CSView::GetRect() {
  RECT r = GetScreenRect();
  CViewLayout* layout = GetViewLayout();
  if (layout && layout->layout != 0) {
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
  }
  return r;
}

bool CSView::HitTest(POINT point) { return RectContains(GetRect(), point); }

CSPanel* CSView::FindPanelAt(POINT point) {
  for (CSLazyContainer* corner : {headerTopLeft, headerTopRight, headerBottomLeft, headerBottomRight})
    if (CSPanel* found = corner->FindPanelAt(point)) return found;
  return nullptr;
}

bool CSView::GetToolTip(POINT point, std::string& text) {
  if (IsHidden()) return false;
  std::string tip;
  for (CSLazyContainer* corner : {headerTopLeft, headerTopRight, headerBottomLeft, headerBottomRight})
    if (corner->GetToolTip(point, tip) && !tip.empty()) {
      text = tip;
      return true;
    }
  return false;
}

void CSView::Layout(CSSize available) {
  const RECT screen = GetScreenRect();
  const int width = screen.right - screen.left, height = screen.bottom - screen.top;
  // The corners are placed relative to the view's own top left, so the rectangle starts at zero.
  // The available size plays no part.
  rect = RECT{0, 0, width, height};
  for (CSLazyContainer* corner : {headerTopLeft, headerTopRight, headerBottomLeft, headerBottomRight}) {
    // Axis flag 0 stands the buttons in a column, 1 in a row.
    const int cross = corner->axisFlag == 0 ? 0 : 1;
    // Stacking comes first because it gives the corner its size. The anchor bits then move it: 120
    // wide at the right of a view 800 wide spans 680 to 800.
    StackChildren(corner, cross, corner->GetNaturalExtent(cross));
    const int w = corner->rect.right - corner->rect.left, h = corner->rect.bottom - corner->rect.top;
    RECT r = corner->rect;
    if (corner->anchor & 1) r.left = 0, r.right = w;
    if (corner->anchor & 2) r.right = width, r.left = width - w;
    if (corner->anchor & 4) r.top = 0, r.bottom = h;
    if (corner->anchor & 8) r.bottom = height, r.top = height - h;
    corner->rect = r;
    corner->OnRectChanged();
  }
}

void CSView::MakeNavigatingView() {
  if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = this;
}

void CSView::Paint() {
  CEditor* editor = GetEditor();
  CViewLayout* layout = GetViewLayout();
  // Without an editor all three low bits are set and everything repaints. The scene needs bit 1 or
  // 2, while a mask of 4 alone repaints just the buttons and overlay.
  const DWORD mask = editor ? static_cast<DWORD>(editor->frameRepaintMask) : 7u;
  bool mayDraw = !layout || !layout->navigatingView || layout->navigatingView == this;
  if (!GetReplayState().replaying)
    if (CGUIRectManager* gui = GetGUIRectManager()) {
      // Once the stroke is marked as in progress, perspective views and maps of the active layer
      // draw too, although another view is the navigating one.
      if (gui->strokeStarted) gui->strokeInProgress = true;
      else if (gui->strokeInProgress && (IsPerspectiveView() || ShowsActiveLayer())) mayDraw = true;
    }
  if (mask == 0 || !mayDraw) return;
  const RECT r = GetRect();
  if ((mask & 3) && g_pDevice && r.right > r.left && r.bottom > r.top) {
    if (ID3DXEffect* effect = CMisc::Option(OPT_USE_SHADERS) ? GetEffect() : nullptr) {
      D3DXMATRIX identity;
      D3DXMatrixIdentity(&identity);
      // A world matrix left over from earlier drawing would otherwise carry into this view.
      effect->SetMatrix("g_mWorld", &identity);
    } else {
      g_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    }
    if (layout && layout->layout != 0) {
      const RECT s = GetScreenRect();
      // The skin's colour roles: 0 draws the views' borders (and turns with
      // posing), 1 is the views' background, the paint box's "Background".
      const DWORD border = GetSkinColour(0);
      const DWORD both = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
      // These four lines fill the one-pixel frame that GetRect leaves out under the same layout
      // condition.
      ClearRect(RECT{s.left, s.top, s.right, s.top + 1}, both, border, 1.0f);
      ClearRect(RECT{s.left, s.bottom - 1, s.right, s.bottom}, both, border, 1.0f);
      ClearRect(RECT{s.left, s.top, s.left + 1, s.bottom}, both, border, 1.0f);
      ClearRect(RECT{s.right - 1, s.top, s.right, s.bottom}, both, border, 1.0f);
    }
    UpdateCamera();
    ClearRect(r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, GetSkinColour(1), 1.0f);
    UpdateFrustum();
    Draw();
    // Sets the view's depth to the nearest value, so that under a less-or-equal test later drawing
    // that strays into this rectangle is rejected.
    ClearRect(r, D3DCLEAR_ZBUFFER, 0, 0.0f);
    g_pDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  }
  if (ViewGuiShown && (!CMisc::Option(OPT_EXPERT_GUI) || HitTestIfActive(GuiMousePos))) PaintChildren();
  CSWindowsGUI* gui = GetWindowsGUI();
  if (gui && gui->capture == static_cast<CSMessageGenerator*>(this) &&
      (ToolAccess::Flags(dragTool) & (kTfImageTool | kTfDrawCurve | kTf3DWarp)))
    DrawStabiliserOverlay();
}

void CSView::DrawStabiliserOverlay() {
  std::vector<OverlayVertex> v;
  auto add = [&](float x, float y, DWORD colour) {
    if (v.size() < kOverlayLimit) v.push_back(OverlayVertex{x, y, 0.5f, 0.5f, colour, 0, 0});
  };
  const CStrokeStabiliser& s = stabiliser;
  if (CtrlDown()) {
    // Before the first stabilised point there is nothing to join, and the empty list ends the
    // method below.
    if (s.stabilised[0] >= 0) {
      add(static_cast<float>(s.stabilised[0]) + 0.5f, static_cast<float>(s.stabilised[1]) + 0.5f, 0xFFFFFF00u);
      add(s.current[0], s.current[1], 0xFFFFFF00u);
    }
  } else if (CMisc::Option(OPT_DRAW_LAZY)) {
    const float r = s.ropeLength * 0.5f;
    for (int i = 0; i < 32; ++i) {
      // A line list needs both ends of each segment. The last one ends at a full turn, which
      // closes the ring.
      const float a = static_cast<float>(i) * 6.2831855f / 32.0f, b = static_cast<float>(i + 1) * 6.2831855f / 32.0f;
      add(s.current[0] + r * std::cos(a), s.current[1] + r * std::sin(a), 0xFF876543u);
      add(s.current[0] + r * std::cos(b), s.current[1] + r * std::sin(b), 0xFF876543u);
    }
    add(s.anchor[0], s.anchor[1], 0xFF876543u);
    add(s.current[0], s.current[1], 0xFF876543u);
  }
  if (v.size() < 2 || !g_pDevice) return;
  g_pDevice->SetFVF(kOverlayFvf);
  // With stage 0 disabled no texture takes part and the vertex colours show as they are.
  g_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  g_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  g_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  g_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Needed because Paint has just filled the depth with 0, and the overlay's 0.5 would fail the
  // test against it.
  g_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
  g_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  g_pDevice->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(v.size() / 2), v.data(), sizeof(OverlayVertex));
  g_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

int CSView::OnMessage(const std::string& command, const std::string& argument) {
  if (command == "Reset" && argument == "View") {
    // The call is virtual, so each kind of view restores its own defaults. Returning 0 tells the
    // caller that the command was not handled here.
    SetViewType(viewKind);
    return 1;
  }
  return 0;
}

CSView* CreateViewOfKind(int kind) {
  CSView* view;
  // The tests run upwards, so each branch covers what the earlier ones left: 4 to 9 orthogonal, 10
  // to 14 isometric, 15 and above a map. Any number below 2 gives the perspective view.
  if (kind <= 1) view = new CSPerspective3DView;
  else if (kind == 2) view = new CSCamera3DView;
  else if (kind == 3) view = new CSBackdrop3DView;
  else if (kind <= 9) view = new CSOrthogonal3DView;
  else if (kind <= 14) view = new CSIsometric3DView;
  else view = new CSMap2DView;
  // Replaces the kind set by the constructor and, for a map, picks its layer. The caller receives
  // the newly allocated view.
  view->SetViewType(kind);
  return view;
}
