// The 3D view's own commands and the dispatch that turns every drag made in
// it into bus lines by the current tool's flags.
#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "app/CTextureLibrary.h"
#include "curves/CEditPath.h"
#include "curves/CPolyLine.h"
#include "exchange/CMisc.h"
#include "foundation/StringUtil.h"
#include "foundation/VecMath.h"
#include "gui/CGuiManager.h"
#include "gui/CGUIRectManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CViewLayout.h"
#include "meshitems/CEditPure.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/Keys.h"
#include "render/CD3DApplication.h"
#include "render/CRecentPaths.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"
#include "tools/CToolTransform.h"
#include "tools/Cursor3D.h"
#include "tools/Manipulator.h"
#include "tools/ToolAccess.h"
#include "tools/ToolViewAccess.h"

namespace {

CSMessageRouter* Router() { return GetMessageRouter(); }

// Null when there is no scene or nothing is selected, so callers test the result before using it.
CEditItem* Selected() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}

// The 0x8000 bit of GetAsyncKeyState tells whether the key is down at this moment; the other bits
// are masked off.
bool ShiftDown() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

bool KeyHeld(int key) {
  CSWindowsGUI* gui = GetWindowsGUI();
  return gui && gui->IsKeyDown(static_cast<UINT>(key));
}

const char* kImageFilter = "All Files (*.*) |*.*|JPEG (*.jpg) |*.jpg|BMP (*.bmp) |*.bmp|TGA (*.tga) |*.tga|DDS (*.dds) |*.dds||";

// A ray as bus text: origin, then direction.
std::string RayText(const SRay& ray) {
  // Six numbers joined by commas: origin x, y, z, then direction x, y, z. The receiver has to read
  // them in this order.
  return FloatToString(ray.origin.x, 6) + "," + FloatToString(ray.origin.y, 6) + "," +
         FloatToString(ray.origin.z, 6) + "," + FloatToString(ray.dir.x, 6) + "," + FloatToString(ray.dir.y, 6) +
         "," + FloatToString(ray.dir.z, 6);
}

// Null without a scene, without a selected curve, or when that curve is not a CEditPath, because
// the dynamic_cast then fails.
CPolyLine* SelectedPolyLine() {
  CScene* scene = GetScene();
  CEditPath* path = scene ? dynamic_cast<CEditPath*>(scene->GetSelectedCurve()) : nullptr;
  return path ? path->GetPolyLine() : nullptr;
}

// The zoom factor of a drag step: shrinking stops short of zero however far
// the mouse goes.
float DragZoomFactor(POINT step) { return std::max(1.0f - static_cast<float>(step.x + step.y) * 0.005f, 0.05f); }

}  // namespace

void SnapMainCameraToRightAngles() {
  CViewLayout* layout = GetViewLayout();
  SCamera* camera = layout ? layout->GetMainCamera() : nullptr;
  if (!camera) return;
  constexpr float kQuarter = 1.5707964f;
  camera->pitch = std::floor(camera->pitch / kQuarter + 0.5f) * kQuarter;
  camera->yaw = std::floor(camera->yaw / kQuarter + 0.5f) * kQuarter;
  RequestRedraw(1);
  layout->navigatingView = nullptr;
  camera->Update();
}


CS3DView::CS3DView() {
  const float whole[4] = {0, 1, 0, 1};
  camera = SCamera(whole, 20, 0, 0, true, 0, 0);
  for (const char* id : {"VIEW_CENTER", "VIEW_ORBIT", "VIEW_ZOOM"}) headerBottomLeft->AddControl(id);
}

// The camera takes noSnap before planeNormal, the reverse of the order here. A null planeNormal
// means the caller asks for no particular plane. False means that out must not be relied on.
bool CS3DView::WorldPoint(POINT point, CVec3& out, const CVec3* planeNormal, bool noSnap) {
  return camera.ScreenToWorld(out, point, noSnap, planeNormal);
}

// Builds the unit ray from the eye through the point: eye (0,0,10) and point (0,0,4) give
// direction (0,0,-1). A point at the eye has no direction and returns false; the negated test also
// turns away a NaN length. On false the ray is already partly written, so use it only after a true
// result.
bool CS3DView::RayThrough(const CVec3& worldPoint, SRay& ray) const {
  ray.origin = camera.eye;
  ray.dir = worldPoint - camera.eye;
  if (!(ray.dir.Length() > 0)) return false;
  ray.dir.Normalise();
  return true;
}

bool CS3DView::ScreenToWorldOnManipulator(CVec3& out) {
  // The manipulator gets the first say, so that a drag on one of its handles keeps to its
  // constraint; the plain mouse point is used only when it declines or there is none.
  if (Manipulator* manipulator = GetManipulator())
    if (manipulator->ConstrainMouse(out, MousePoint(), this)) return true;
  return WorldPoint(MousePoint(), out, nullptr, false);
}

// Sets the point that TakeWorldDelta measures from, so call it before the first TakeWorldDelta of
// a drag.
void CS3DView::BeginWorldDrag() { ScreenToWorldOnManipulator(lastWorldPoint); }

// Answers the movement since the last successful call and moves the reference on: a reference at x
// = 2 and a mouse now at x = 5 give 3. When the mouse maps to no point, the answer is zero and the
// reference stays, so the next success covers the skipped distance too.
CVec3 CS3DView::TakeWorldDelta() {
  CVec3 p;
  if (!ScreenToWorldOnManipulator(p)) return CVec3(0, 0, 0);
  const CVec3 d = p - lastWorldPoint;
  lastWorldPoint = p;
  return d;
}

// Turns the mouse path from lastStrokePoint to p into texture coordinates on the selected mesh by
// casting a ray through each sample. Samples that miss the surface are left out, so the list can
// be shorter than the path or empty. With single set, only p itself is tried.
std::vector<CVec2> CS3DView::ScreenToSurfaceUV(POINT p, bool single) {
  std::vector<CVec2> list;
  const int dx = p.x - lastStrokePoint[0], dy = p.y - lastStrokePoint[1];
  int n = 1;
  if (!single) {
    const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // The division is cut to a whole number, so samples lie 6 to just under 12 pixels apart: a 20
    // pixel move gives n = 3, an 11 pixel move stays at 1.
    if (length > 6.0f) n = std::max(1, static_cast<int>(length / 6.0f));
  }
  CEditPure* mesh = SurfaceMeshOf(Selected());
  for (int i = 1; i <= n; ++i) {
    // Multiplying before dividing keeps the integer steps even: for dx = 20 and n = 3 the offsets
    // are 6, 13 and 20.
    const POINT s = i == n ? p : POINT{lastStrokePoint[0] + i * dx / n, lastStrokePoint[1] + i * dy / n};
    CVec3 world;
    SRay ray;
    if (!mesh || !WorldPoint(s, world) || !RayThrough(world, ray)) continue;
    CVec3 hit;
    float uv[2] = {0, 0};
    if (mesh->PickRay(ray.origin, ray.dir, &hit, uv, nullptr)) list.emplace_back(uv[0], uv[1]);
  }
  // Moved on even when nothing was hit, so the next call starts from here and not from the last
  // hit.
  lastStrokePoint[0] = p.x;
  lastStrokePoint[1] = p.y;
  return list;
}

// Sends absolute angles, not steps, into an "Orbit" block that the caller must already have
// opened. The optional third value is what the Orbit branch of OnMessage detects by counting
// commas.
void CS3DView::SendOrbit(float pitch, float yaw) {
  // The Shift state goes with the line, so that a replay snaps where the
  // recording did.
  if (ShiftDown()) Router()->SendText(FloatToString(pitch, 6) + "," + FloatToString(yaw, 6) + ",1");
  else Router()->SendFloatPair(pitch, yaw);
}

// ---- bus ----

int CS3DView::OnMessage(const std::string& command, const std::string& argument) {
  // Camera fields set below take effect only after this rebuild, so the branches that change them
  // call it before returning.
  auto rebuild = [this] { UpdateCamera(); };
  // The argument is the complete new target, not an offset, so running the same line twice leaves
  // the camera in the same place.
  if (command == "Pan") {
    RequestRedraw(1);
    MakeNavigatingView();
    float x = 0, y = 0, z = 0;
    ParseVector3(argument, x, y, z);
    camera.target = CVec3(x, y, z);
    rebuild();
    return 1;
  }
  if (command == "Orbit") {
    RequestRedraw(1);
    MakeNavigatingView();
    float a = 0, b = 0, snap = 0;
    ParseVector3(argument, a, b, snap);
    // Lines without the third value come from older scripts or other
    // senders: only a live Shift key can ask for the snap then.
    const bool hasSnapField = std::count(argument.begin(), argument.end(), ',') >= 2;
    // "1.2,0.4,1" has two commas and its own third value decides; "1.2,0.4" has one, so the
    // keyboard decides, except during a replay, where a key held by chance must not alter the
    // result.
    const bool snapNow = hasSnapField ? snap != 0 : (!GetReplayState().replaying && ShiftDown());
    if (snapNow) {
      // The angles from the line are not used in this case; the main camera's current ones are
      // rounded instead.
      SnapMainCameraToRightAngles();
    } else {
      camera.pitch = a;
      camera.yaw = b;
      rebuild();
    }
    return 1;
  }
  if (command == "END" && argument == "Orbit") {
    RequestRedraw(1);
    MakeNavigatingView();
    return 1;
  }
  // A relative factor, unlike "Zoom": a zoom of 20 and an argument of 0.5 give 10. Zero, negative
  // and non-finite factors leave the zoom alone.
  if (command == "MulZoom") {
    const float f = ParseFloat(argument);
    if (f > 0 && std::isfinite(f)) camera.zoom *= f;
    rebuild();
    return 1;
  }
  // The argument is the new zoom followed by a pixel x and y, and the world point under that pixel
  // is held in place while the zoom changes.
  if (command == "Zoom") {
    RequestRedraw(1);
    MakeNavigatingView();
    float f = 0, x = 0, y = 0;
    ParseVector3(argument, f, x, y);
    // A zoom must stay positive: nonsense from a script changes nothing.
    if (!(f > 0) || !std::isfinite(f)) return 1;
    const POINT at{static_cast<LONG>(x), static_cast<LONG>(y)};
    CVec3 p0, p1;
    // Must be taken before the zoom changes, since it records what the pixel showed with the old
    // camera.
    const bool had = WorldPoint(at, p0);
    camera.zoom = f;
    rebuild();
    if (had && WorldPoint(at, p1)) {
      // Shifts the target by the drift of the point under the pixel: if it showed x = 4 before and
      // shows x = 3 now, the target moves by +1 and the pixel shows 4 again.
      camera.target = camera.target - (p1 - p0);
      camera.zoom = f;
      rebuild();
    }
    return 1;
  }
  if (command == "Background") {
    if (argument == "Clear") {
      backgroundTexture = -1;
    } else if (argument == "Load") {
      CImagePaintBox* paint = GetPaintBox();
      // Only a suggested name for the dialog, taken from the active paint texture; without a paint
      // box it is empty. Cancelling the dialog keeps the present background.
      const std::string name = paint ? paint->GetActiveTextureFileName() : std::string();
      CFileDialog dialog(TRUE, nullptr, name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kImageFilter);
      if (dialog.DoModal() == IDOK)
        backgroundTexture = GetTextureLibrary().Load(dialog.GetPathName().str(), GetDefaultPath(4));
    }
    return 1;
  }
  return CSView::OnMessage(command, argument);
}

// ---- drags ----

void CS3DView::OnDragStart() {
  // Sets up the whole drag: undo step first, then the listener, then any preparing lines, and last
  // the block that DragStep fills and OnDragEnd closes. Preparing blocks are closed before the
  // main one opens.
  CSMessageRouter* router = Router();
  if (!router) return;
  // Input may come before the view was ever drawn: its camera must be current.
  UpdateCamera();
  const POINT mouse = MousePoint();
  // The stroke and the stabiliser both start at the press point; otherwise the first segment would
  // reach back to the end of the previous stroke.
  lastStrokePoint[0] = mouse.x;
  lastStrokePoint[1] = mouse.y;
  stabiliser.Reset(mouse);
  // Kept for the whole drag: DragStep and OnDragEnd go by this value, so a tool change halfway
  // cannot mix two tools' lines.
  dragTool = ToolAccess::CurrentTool();
  const unsigned flags = ToolAccess::Flags(dragTool);
  const SToolRow row = ToolAccess::Row(dragTool);
  CScene* scene = GetScene();
  CEditItem* selected = Selected();
  if ((flags & kTfDyna) && selected && !selected->AsDyna()) router->Execute("!Misc:Dyna:Convert");
  // The second argument is the phase: 0 here, 1 in DragStep, 2 in OnDragEnd. A tool that answers
  // true handles the phase itself, and at the start that skips the undo record below.
  if (ToolAccess::ToolObjectDrag(dragTool, 0, this)) return;
  // A surface tool on an item that is not a mesh makes it one before the
  // stroke's undo record is taken, so that the record holds the mesh the
  // stroke changes; the conversion keeps a step of its own.
  if ((flags & (kTf3DWarp | kTf3DWarpAtVert)) && scene && !scene->SelectedItemIsMesh() && Selected())
    router->Execute("!Misc:Dyna:Convert");
  // Read again because the conversions above may have changed what is selected.
  selected = Selected();
  // A surface stroke keeps its step also when it changes only what the model
  // file does not hold (a mask); other drags make a step once they change
  // the selected items.
  if ((flags & (kTfNeedObj | kTfNeedSel | kTfNeedCurve | kTfNeedCurveOrMesh)) && selected &&
      (flags & (kTfDyna | kTf3DWarp | kTf3DWarpAtVert)))
    router->Execute("!UndoManager:SaveSelection:" + row.toolTip);
  else if (flags & (kTfNeedObj | kTfNeedSel | kTfNeedCurve | kTfNeedCurveOrMesh))
    SaveSelectionForUndo(row.toolTip);
  if ((flags & kTfDrawCurve) && (flags & kTfDeselObj)) {
    router->SetListener("Scene");
    router->Send("Select:None");
  }
  if (dragTool == kToolDropperColour) {
    router->SetListener("PaintBox");
    router->StartBlock("DropperColour");
    // Sends a sample at once, so that a click without movement already picks a colour.
    DragStep();
    return;
  }
  if (flags & kTfImageTool) {
    router->SetListener("PaintBox");
    router->StartBlock(dragTool == kToolPaint ? "Paint" : dragTool == kToolSmoothCol ? "Smooth" : "Unknown");
    DragStep();
    return;
  }
  if (flags & (kTf3DWarp | kTf3DWarpAtVert)) {
    // A mesh is told where the eye is before the stroke's block opens. It needs a block of its
    // own, closed first, so that this vector is not taken for a stroke point.
    if (scene && scene->SelectedItemIsMesh()) {
      router->SetListener("?SelectedMulti");
      router->StartBlock("SetRayOrigin");
      router->SendVector3(camera.eye.x, camera.eye.y, camera.eye.z);
      router->EndBlock();
    }
    router->StartBlock(row.toolId);
    // Tools with the at-vertex flag send the raw press point directly; the others go through
    // DragStep and its stabiliser.
    if (!(flags & kTf3DWarpAtVert)) {
      DragStep();
    } else {
      CVec3 p;
      if (WorldPoint(mouse, p, nullptr, false)) router->SendVector3(p.x, p.y, p.z);
    }
    return;
  }
  if (!(flags & kTfDrawCurve)) {
    // lastWorldPoint becomes the reference that later pan, bezier and widgit steps measure from.
    const bool hasPoint = WorldPoint(mouse, lastWorldPoint);
    SRay ray;
    // The ray is filled in only when hasRay is true, so the branches below test it before using
    // the ray.
    const bool hasRay = hasPoint && RayThrough(lastWorldPoint, ray);
    if (dragTool == kToolPan) {
      router->SetCurrentListener(this);
      router->StartBlock("Pan");
    } else if (dragTool == kToolOrbit) {
      // Kept so that OnDragEnd can return to the starting angles when RestoresOrbitAtEnd asks for
      // it.
      orbitStartPitch = camera.pitch;
      orbitStartYaw = camera.yaw;
      router->SetCurrentListener(this);
      router->StartBlock("Orbit");
    } else if (dragTool == kToolZoom) {
      router->SetCurrentListener(this);
      router->StartBlock("Zoom");
    } else if (dragTool >= kToolRulerFirst && dragTool <= kToolRulerLast) {
      if (!hasRay) return;
      if (CMisc* misc = GetMisc()) misc->SetToolParameter(row.rulerKind);
      CPolyLine* line = SelectedPolyLine();
      if (!line) return;
      const int index = line->PickSegment(ray);
      router->SetListener("?SelectedCurve");
      router->StartBlock("RuleStart");
      router->SendText(std::to_string(index));
      router->EndBlock();
    } else if (dragTool == kToolSplitPath || dragTool == kToolRemoveNode) {
      // The edit goes on the bus, so that it is recorded and replayed.
      if (!hasRay || !SelectedPolyLine()) return;
      router->SetListener("?SelectedCurve");
      // The edit is complete in this one line; no block is opened and dragging on adds nothing to
      // it.
      router->Send(std::string(dragTool == kToolSplitPath ? "BezierSplit:" : "BezierDelete:") + RayText(ray));
    } else if (flags & kTfBezier) {
      router->SetListener("Misc");
      // The node is picked, added or changed before "EditBezier" opens, since the block's offsets
      // act after that choice. The listener returns to Misc in between because the transform mask
      // is sent while Misc is listening.
      if (hasRay && SelectedPolyLine()) {
        router->SetListener("?SelectedCurve");
        if (dragTool == kToolEditBezier) router->Send("BezierPick:" + RayText(ray));
        else if (dragTool == kToolAddNode) router->Send("BezierAdd:" + RayText(ray));
        else if (dragTool == kToolNodeType) router->Send("BezierNodeType:" + RayText(ray));
        else router->Send("BezierPick:none");
        router->SetListener("Misc");
      }
      SendTransformMask();
      router->SetListener("?SelectedCurve");
      router->StartBlock("EditBezier");
    } else if (flags & kTfWidgit) {
      router->SetListener("Misc");
      std::string target;
      if (CPolyLine* line = SelectedPolyLine()) {
        target = "?SelectedCurve";
        router->StartBlock("SetWidgitParams");
        // A point index of -1 stands in when there is no ray to pick with.
        router->SendIntPair(hasRay ? line->PickPoint(ray) : -1, 1000);
      } else {
        target = "?SelectedItem";
        const CVec3 eye = camera.eye, P = lastWorldPoint;
        CVec3 centre = P;
        float distance = 0, t = 0;
        // On a mesh the brush takes hold where the ray meets the surface:
        // the item's middle may lie farther inside than the brush reaches.
        CEditPure* surface = hasRay ? SurfaceMeshOf(selected) : nullptr;
        CVec3 hit;
        if (surface && surface->PickRay(ray.origin, ray.dir, &hit, nullptr, nullptr)) {
          t = (hit - eye).Length();
        } else if (selected && hasRay) {
          selected->PickDistance(ray, distance, t);
        }
        // Guards against a distance that is missing, behind the eye or absurdly large; any of
        // these goes to the fallback below.
        if (selected && hasRay && std::isfinite(t) && t > 0 && t < 1e30f) {
          // Goes the found distance along the mouse ray: eye (0,0,10), P (0,0,5) and t = 4 give
          // centre (0,0,6).
          CVec3 d = P - eye;
          d.Normalise();
          centre = eye + d * t;
        } else {
          const CVec3 T(0, 0, 0);
          // Without a usable hit, the centre is where the mouse ray crosses the plane through the
          // world origin that faces the eye. Eye (0,0,10) and P (3,0,5) give a dot product of 50,
          // so the factor is 100 / 50 = 2 and the centre is (6,0,0). Near zero the ray runs along
          // that plane and the centre stays at P.
          const float denom = Dot(P - eye, T - eye);
          if (std::fabs(denom) > 1e-12f) centre = eye + (P - eye) * (Dot(T - eye, T - eye) / denom);
        }
        router->StartBlock("SetWidgitCentre");
        router->SendVector3(centre.x, centre.y, centre.z);
      }
      router->EndBlock();
      // Follows the centre or point parameters, which must be in place first; OnDragEnd sends the
      // matching "Widgit:CleanUp".
      router->Send("Widgit:Prepare");
      if (dragTool == kToolWidgitEdit) {
        SendTransformMask();
        router->SetListener(target);
        router->StartBlock("WidgitMove");
      } else if (dragTool == kToolWidgitRotate) {
        router->StartBlock("SetTransformCentre");
        router->SendVector3(lastWorldPoint.x, lastWorldPoint.y, lastWorldPoint.z);
        router->EndBlock();
        // The axis is the line of sight, so the rotation turns in the plane of the screen.
        CVec3 axis = camera.lookAt - camera.eye;
        if (axis.Length() > 0) axis.Normalise();
        router->StartBlock("SetRotationAxis");
        router->SendVector3(axis.x, axis.y, axis.z);
        router->EndBlock();
        router->SetListener(target);
        router->StartBlock("WidgitRotate");
      }
    }
    return;
  }
  if (scene && scene->SelectedItemIsMesh()) {
    router->SetListener("?SelectedObject");
    router->StartBlock("SetRayOrigin");
    router->SendVector3(camera.eye.x, camera.eye.y, camera.eye.z);
    router->EndBlock();
  }
  router->SetListener("?ScratchCurve");
  // Paired with "Drawing:CleanUp" in OnDragEnd.
  router->Send("Drawing:Prepare");
  CVec3 dir = GetViewDirection();
  // With the grid on, the direction snaps to the same axis that DragStep uses as its plane normal,
  // so direction and points agree.
  if (CMisc::Option(OPT_GRID)) dir = NearestAxisDirection();
  router->StartBlock("SetFreeDir");
  router->SendVector3(dir.x, dir.y, dir.z);
  router->EndBlock();
  router->StartBlock("AddPoint");
  DragStep();
}

void CS3DView::OnDrag() { DragStep(); }

void CS3DView::DragStep() {
  CSMessageRouter* router = Router();
  if (!router) return;
  UpdateCamera();
  const POINT mouse = MousePoint();
  // Fed on each step, before any branch asks Accept for a sample; a step that Accept refuses sends
  // nothing.
  stabiliser.Update(mouse);
  if (ToolAccess::ToolObjectDrag(dragTool, 1, this)) return;
  const unsigned flags = ToolAccess::Flags(dragTool);
  if (dragTool == kToolDropperColour) {
    // The texel under the mouse; nothing where the surface is missed.
    const std::vector<CVec2> list = ScreenToSurfaceUV(mouse, true);
    if (!list.empty()) router->SendFloatPair(list[0].x, list[0].y);
    return;
  }
  POINT sample;
  if (flags & kTfImageTool) {
    if (stabiliser.Accept(sample)) {
      // Because lastStrokePoint moves only inside this call, an accepted sample also fills the gap
      // left by the refused steps before it.
      const std::vector<CVec2> list = ScreenToSurfaceUV(sample, false);
      if (!list.empty()) {
        router->SendPointList(list);
        MakeNavigatingView();
      }
    }
  } else if (flags & kTf3DWarp) {
    CVec3 p;
    if (stabiliser.Accept(sample) && WorldPoint(sample, p, nullptr, false)) router->SendVector3(p.x, p.y, p.z);
  } else if (flags & kTfDrawCurve) {
    // Declared outside the grid test because plane points to it and is used after that test.
    CVec3 axis;
    const CVec3* plane = nullptr;
    if (CMisc::Option(OPT_GRID)) {
      axis = NearestAxisDirection();
      plane = &axis;
    }
    CVec3 p;
    if (stabiliser.Accept(sample) && WorldPoint(sample, p, plane, false)) {
      router->SendVector3(p.x, p.y, p.z);
      MakeNavigatingView();
    }
  } else if (flags & kTf2DMeshTool) {
    const std::vector<CVec2> list = ScreenToSurfaceUV(mouse, true);
    if (!list.empty()) router->SendFloatPair(list[0].x, list[0].y);
  } else if (dragTool == kToolPan) {
    CVec3 p;
    if (WorldPoint(mouse, p)) {
      // Moves the target against the mouse so that the grabbed point stays under it: target x = 10
      // with the mouse going from 2 to 5 gives 7.
      const CVec3 target = camera.target - (p - lastWorldPoint);
      router->SendVector3(target.x, target.y, target.z);
    }
    // Measured again because the line just sent moves the camera. In the example above the mouse
    // is now over 2, not 5; keeping 5 would spoil the next step's difference.
    WorldPoint(mouse, lastWorldPoint);
    MakeNavigatingView();
  } else if (dragTool == kToolOrbit) {
    // One pixel turns the camera by 0.01 radians, so a step of 10 pixels adds 0.1.
    SendOrbit(camera.pitch + 0.01f * static_cast<float>(dragStep.y), camera.yaw + 0.01f * static_cast<float>(dragStep.x));
    MakeNavigatingView();
  } else if (dragTool == kToolZoom) {
    // The pixel sent is where the drag began, so the zoom holds that spot and not the moving
    // mouse. A step of (10,10) gives a factor of 0.9, taking a zoom of 20 to 18.
    const POINT start = DragStartPoint();
    router->SendText(FloatToString(DragZoomFactor(dragStep) * camera.zoom, 3) + "," + std::to_string(start.x) + "," +
                     std::to_string(start.y));
    MakeNavigatingView();
  } else if (flags & kTfBezier) {
    CVec3 p;
    if (WorldPoint(mouse, p)) {
      // Sends an offset, not a position. The reference moves only when a point was found, so a
      // missed step is made up by the next one.
      const CVec3 d = p - lastWorldPoint;
      router->SendVector3(d.x, d.y, d.z);
      lastWorldPoint = p;
    }
  } else if (flags & kTfWidgit) {
    if (dragTool == kToolWidgitEdit) {
      CVec3 p;
      if (WorldPoint(mouse, p)) {
        const CVec3 d = p - lastWorldPoint;
        router->SendVector3(d.x, d.y, d.z);
        lastWorldPoint = p;
      }
    } else if (dragTool == kToolWidgitRotate) {
      const float dx = static_cast<float>(dragOffset.x), dy = static_cast<float>(dragOffset.y);
      // The speed factor grows from 0.1 near the start to 2 at 100 pixels, which allows fine turns
      // close in. An offset of (50,0) gives v = 0.5, a factor of 1.05 and a sent value of 1.05 *
      // 50 * 0.02 = 1.05. Equal dx and dy cancel to zero.
      const float v = std::clamp(std::sqrt(dx * dx + dy * dy) / 100.0f, 0.0f, 1.0f);
      router->SendFloat((2 * v + 0.1f * (1 - v)) * (dx - dy) * 0.02f);
    }
  }
}

void CS3DView::OnDragEnd() {
  CSMessageRouter* router = Router();
  if (!router) return;
  UpdateCamera();
  const unsigned flags = ToolAccess::Flags(dragTool);
  const SToolRow row = ToolAccess::Row(dragTool);
  // Left empty on purpose of the chain: the tool has done its own ending, but the shared steps
  // after the chain still run.
  if (ToolAccess::ToolObjectDrag(dragTool, 2, this)) {
  } else if (flags & kTfImageTool) {
    router->EndBlock();
  } else if (flags & kTfDrawCurve) {
    router->EndBlock();
    router->SetListener("?ScratchCurve");
    router->Send("Drawing:CleanUp");
    if (dragTool >= kToolCreateFirst && dragTool <= kToolCreateLast) ToolAccess::SetFallbackTool(dragTool);
  } else if (dragTool == kToolOrbit) {
    // Sent while the block is still open, so that the return to the start belongs to the same
    // Orbit block.
    if (RestoresOrbitAtEnd()) SendOrbit(orbitStartPitch, orbitStartYaw);
    router->EndBlock();
    MakeNavigatingView();
  } else if (dragTool == kToolPan || dragTool == kToolZoom) {
    router->EndBlock();
    MakeNavigatingView();
  } else if (flags & kTfWidgit) {
    // The move or rotate block has to close before Misc is given the clean-up line.
    router->EndBlock();
    router->SetListener("Misc");
    router->Send("Widgit:CleanUp");
  } else if (dragTool == kToolTrimCurve) {
    SRay ray;
    CPolyLine* line = SelectedPolyLine();
    // Trimming happens only here, at the release point; a release that gives no ray, or no
    // selected path, sends nothing.
    if (WorldPoint(MousePoint(), lastWorldPoint) && line && RayThrough(lastWorldPoint, ray)) {
      const int index = line->PickSegment(ray);
      router->SetListener("?SelectedCurve");
      router->StartBlock("Trim");
      router->SendText(std::to_string(index));
      router->EndBlock();
    }
  } else if (dragTool >= kToolRulerFirst && dragTool <= kToolRulerLast) {
    SRay ray;
    CPolyLine* line = SelectedPolyLine();
    if (WorldPoint(MousePoint(), lastWorldPoint) && line && RayThrough(lastWorldPoint, ray)) {
      int held = -1;
      const int index = line->PickSegment(ray, &held);
      router->SetListener("?SelectedCurve");
      router->StartBlock("RuleEnd");
      router->SendText(std::to_string(index));
      router->EndBlock();
    }
  } else {
    // Ends the blocks of tools without a branch of their own, such as the warp and bezier tools.
    router->EndOpenBlock();
  }
  // Runs once the block is closed and before the undo step is settled. The continuation tool comes
  // after both, and the listener is cleared last.
  if (!row.postDragAction.empty()) router->Execute(row.postDragAction);
  SettleUndoAfterDrag();
  if (flags & kTfContTool) ToolAccess::SelectTool(row.continuationTool);
  router->ClearListener();
}

// Sends one complete Zoom block around the given pixel. One notch multiplies the zoom by 0.75, so
// 20 becomes 15; one notch the other way divides by 0.75.
void CS3DView::Wheel(float notches, POINT point) {
  CSMessageRouter* router = Router();
  if (!router) return;
  UpdateCamera();
  router->SetCurrentListener(this);
  router->StartBlock("Zoom");
  router->SendText(FloatToString(camera.zoom * std::pow(0.75f, notches), 3) + "," + std::to_string(point.x) + "," +
                   std::to_string(point.y));
  router->EndBlock();
}

// ---- arrow keys and hover ----

void CS3DView::KeyDown(int key, POINT point) {
  // Goes by the keys held now, not by the key passed in. The active flag keeps key repeats from
  // opening a second block; the one opened here stays open until KeyUp.
  const bool arrow = KeyHeld(VK_LEFT) || KeyHeld(VK_UP) || KeyHeld(VK_RIGHT) || KeyHeld(VK_DOWN);
  if (!arrow || arrowOrbitActive) return;
  CSMessageRouter* router = Router();
  if (!router) return;
  arrowOrbitActive = 1;
  orbitStartPitch = camera.pitch;
  orbitStartYaw = camera.yaw;
  router->SetListener("?View:" + GetCaption());
  router->StartBlock("Orbit");
}

void CS3DView::Idle() {
  if (!arrowOrbitActive) return;
  const bool up = KeyHeld(VK_UP), down = KeyHeld(VK_DOWN), left = KeyHeld(VK_LEFT), right = KeyHeld(VK_RIGHT);
  if (!(up || down || left || right)) {
    // Ends the turn from here too, so the block is closed even when no key release reaches this
    // view.
    KeyUp(0, MousePoint());
    return;
  }
  CD3DApplication* host = GetD3DHost();
  // Capped at a tenth of a second, so that a long pause between frames turns the view by at most
  // 0.25 radians at 2.5 radians per second.
  const float dt = std::min(host ? host->elapsedTime : 0.0f, 0.1f);
  // Opposite keys held together cancel out.
  const float pitchStep = (up && down) ? 0.0f : up ? -1.0f : down ? 1.0f : 0.0f;
  const float yawStep = (left && right) ? 0.0f : left ? -1.0f : right ? 1.0f : 0.0f;
  SendOrbit(camera.pitch + 2.5f * dt * pitchStep, camera.yaw + 2.5f * dt * yawStep);
  MakeNavigatingView();
  // Asks for another idle pass, which keeps the turn going while a key is held.
  AppService::WantMoreIdle();
  AppService::RequestFrame("ArrowOrbit");
}

// Ends the arrow orbit whichever key is passed in. A second call does nothing, because the flag is
// already cleared.
void CS3DView::KeyUp(int key, POINT point) {
  if (!arrowOrbitActive) return;
  CSMessageRouter* router = Router();
  if (router) {
    if (RestoresOrbitAtEnd()) SendOrbit(orbitStartPitch, orbitStartYaw);
    router->EndBlock();
  }
  MakeNavigatingView();
  arrowOrbitActive = 0;
}

void CS3DView::Hover(POINT point) {
  dragCurrent = point;
  UpdateCursorsUnderMouse(this, point);
  bool changed = false;
  if (CMisc::Option(OPT_MANIPULATOR))
    if (Manipulator* manipulator = GetManipulator()) {
      // PickHandle changes the shared handle, so the old value is read first; a repaint is
      // requested only when the two differ or a change is already flagged.
      const int before = GetManipulatorHandle();
      manipulator->PickHandle(this);
      changed = GetManipulatorHandle() != before;
    }
  // A pick that found no gizmo to show also asks for the repaint.
  if (changed || ManipulatorChanged()) {
    // Cleared through the returned reference; left set, it would ask for a repaint at every later
    // hover.
    ManipulatorChanged() = false;
    RequestRedraw(1);
    AppService::ClearNavigatingView();
    AppService::RequestFrame("Hover");
  }
}
