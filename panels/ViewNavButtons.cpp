/*
 * Turns presses and drags on the buttons of a 3D view's header into option changes or message
 * blocks. A view button first finds the view it sits in by climbing its parents, makes that view
 * the router's current listener, and then opens a named block. Orbit and zoom send a value per
 * drag step and close the block when the drag ends, while centring does it all on the press. The
 * surface buttons bypass the router and write the shared options directly.
 */
#include "panels/ViewNavButtons.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/Keys.h"
#include "app//CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "foundation/StringUtil.h"
#include "gui/CGUIRectManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CViewLayout.h"
#include "gui/CGuiManager.h"
#include "render/SCamera.h"
#include "tools/CSView.h"

// Climbs from the panel itself through its parents and takes the first mouse handler that yields a
// 3D view; handlers without one are passed over. Null when the chain runs out.
CS3DView* FindOwning3DView(CSPanel* panel) {
  for (CSPanel* p = panel; p; p = p->GetParent()) {
    CSMessageGenerator* receiver = nullptr;
    if (p->GetMouseHandler(receiver) && receiver)
      if (CS3DView* view = receiver->Get3DView()) return view;
  }
  return nullptr;
}

bool RestoresOrbitAtEnd(const CS3DView& view) { return view.viewKind != 0 && view.viewKind != 1 && view.viewKind != 3; }

// Dragging down enlarges the factor and dragging right shrinks it. A step of dx 10, dy 30 gives 20
// * 0.005 + 1 = 1.1; dx 200, dy 0 would give 0 and is raised to 0.05.
float ZoomStepFactor(int dx, int dy) {
  return std::max((dy - dx) * 0.005f + 1.0f, CSZoomButton::kMinStepFactor);
}

namespace {
void MakeCurrentListener(CS3DView* view) {
  if (CSMessageRouter* router = GetMessageRouter()) router->SetCurrentListener(view);
}
void NavigateOnly(CS3DView* view) {
  if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = view;
}
// True while the router's current block bears this name, whichever button or view opened it; the
// icon colours rest on this.
bool BlockOpen(const char* name) {
  CSMessageRouter* router = GetMessageRouter();
  return router && router->GetBlockName() == name;
}
}  // namespace

void CSViewSurfButton::OnLeftDragStart() {
  BYTE* options = CMisc::Options();
  if (!options) return;
  if (mode == 0) {
    options[OPT_WIREFRAME] = 1;
    options[OPT_WIRE_FACES] = 0;
  } else if (mode == 1) {
    options[OPT_WIREFRAME] = 1;
    options[OPT_WIRE_FACES] = 1;
  } else {
    // OPT_WIRE_FACES keeps its last value here; the other two modes set it themselves.
    options[OPT_WIREFRAME] = 0;
  }
}

void CSCenterButton::OnLeftDragStart() {
  CS3DView* view = FindOwning3DView(this);
  float c[3] = {0, 0, 0};
  CScene* scene = GetScene();
  if (CEditItem* item = scene ? scene->GetSelectedItem() : nullptr) {
    const float* b = item->GetBounds();
    // The bounds hold three low values followed by three high ones, so 2 and 6 on an axis give the
    // centre 4. With nothing selected the origin is sent.
    for (int i = 0; i < 3; ++i) c[i] = (b[i] + b[i + 3]) * 0.5f;
  }
  CSMessageRouter* router = GetMessageRouter();
  if (!router) return;
  router->SetCurrentListener(view);
  router->StartBlock("Pan");
  router->SendVector3(c[0], c[1], c[2]);
  router->EndBlock();
}

int CSOrbitButton::GetIconColour() { return BlockOpen("Orbit") ? 25 : 26; }

void CSOrbitButton::OnLeftDragStart() {
  CS3DView* view = FindOwning3DView(this);
  MakeCurrentListener(view);
  if (CSMessageRouter* router = GetMessageRouter()) router->StartBlock("Orbit");
  if (view) {
    orbitStartPitch = view->camera.pitch;
    orbitStartYaw = view->camera.yaw;
  }
}

void CSOrbitButton::OnLeftDrag() {
  CS3DView* view = FindOwning3DView(this);
  CSMessageRouter* router = GetMessageRouter();
  if (!view || !router) return;
  // The view snaps to right angles from the Shift state the line carries.
  view->SendOrbit(view->camera.pitch + 0.01f * dragStep.y, view->camera.yaw + 0.01f * dragStep.x);
  NavigateOnly(view);
}

void CSOrbitButton::OnLeftDragEnd() {
  CS3DView* view = FindOwning3DView(this);
  CSMessageRouter* router = GetMessageRouter();
  if (!view || !router) return;
  // The start angles must go out before EndBlock so that they still belong to the "Orbit" block.
  if (RestoresOrbitAtEnd(*view)) router->SendFloatPair(orbitStartPitch, orbitStartYaw);
  router->EndBlock();
  NavigateOnly(view);
}

int CSZoomButton::GetIconColour() { return BlockOpen("Zoom") ? 25 : 26; }

void CSZoomButton::OnLeftDragStart() {
  MakeCurrentListener(FindOwning3DView(this));
  if (CSMessageRouter* router = GetMessageRouter()) router->StartBlock("Zoom");
}

void CSZoomButton::OnLeftDrag() {
  CS3DView* view = FindOwning3DView(this);
  CSMessageRouter* router = GetMessageRouter();
  if (!view || !router) return;
  const RECT c = view->GetRect();
  // The factor multiplies the view's present zoom, so steps compound: two steps of 1.1 give 1.21
  // times the zoom at the start.
  const float z = ZoomStepFactor(dragStep.x, dragStep.y) * view->camera.zoom;
  // The message is the new zoom, then the middle of the view's rectangle: left 100 and right 500
  // send x as 300.
  router->SendText(FloatToString(z, 3) + "," + std::to_string((c.left + c.right) / 2) + "," +
                   std::to_string((c.top + c.bottom) / 2));
  NavigateOnly(view);
}

void CSZoomButton::OnLeftDragEnd() {
  CS3DView* view = FindOwning3DView(this);
  CSMessageRouter* router = GetMessageRouter();
  if (!view || !router) return;
  router->EndBlock();
  NavigateOnly(view);
}
