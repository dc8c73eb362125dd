/*
 * Keeps a list of brush cursors, sizes them by dragging and draws each as a ring in the 3D views.
 * A size tool sends the start point and then the mouse points as text to CMisc, whose hook hands
 * them to the cursor. Outside sizing, active cursors are placed under the mouse, and a cursor's
 * view pointer tells where it is shown. ResetCursorVisibility has to run before placing and
 * ClearChangedCursors after it, since the latter compares the old view with the new one.
 */
#include "tools/Cursor3D.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/MessageArgs.h"
#include "curves/CurveServices.h"
#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "gui/CGuiManager.h"
#include "gui/CViewLayout.h"
#include "meshitems/CEditPure.h"
#include "meshitems/SculptBrushes.h"
#include "render/CD3DApplication.h"
#include "render/CLineBatch.h"
#include "tools/BrushFalloff.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/ToolViewAccess.h"

namespace {

bool ToolIsSizeTool(int tool) { return tool == TOOL_SIZE || tool == TOOL_PAINT_SIZE || tool == TOOL_SMOOTH_SIZE; }

bool CurveSelected() {
  CScene* scene = GetScene();
  return scene && scene->HasSelectedCurve();
}

// Falloff at |x| in 0..1 from the 65-entry table, linear between entries.
float FalloffAt(float x) {
  x = std::fabs(x);
  // An x of 0.51 lies at 32.64, so the result takes 0.36 of entry 32 and 0.64 of entry 33.
  // Stopping at k = 64 keeps k + 1 inside the table.
  const int k = static_cast<int>(x * 64);
  if (k >= 64) return CurveService::BrushFalloff(64);
  const float f = x * 64 - static_cast<float>(k);
  return CurveService::BrushFalloff(k) * (1 - f) + CurveService::BrushFalloff(k + 1) * f;
}

}  // namespace

// A function static exists before the first cursor registers, even one built during static
// initialisation. The list does not own its cursors.
std::vector<Cursor3D*>& GetCursorList() {
  static std::vector<Cursor3D*> list;
  return list;
}

Cursor3D::Cursor3D() { GetCursorList().push_back(this); }

Cursor3D::~Cursor3D() {
  auto& list = GetCursorList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Cursor3D::SetName(const std::string& cursorName) {
  name = cursorName;
  // WarpSz answers to WarpSzStart and WarpSzSize; the end comes as WarpSz itself with the argument
  // SizeStop.
  startCommand = name + "Start";
  sizeCommand = name + "Size";
}

// Start records the point, Size sets the distance from it and SizeStop ends the sizing: start 0,
// 0, 0 and point 3, 4, 0 give size 5. The bare name is consumed with any argument, though only
// SizeStop acts.
bool Cursor3D::HandleSizeMessage(const std::string& command, const std::string& argument) {
  if (name.empty()) return false;
  if (command == name) {
    if (argument == "SizeStop") {
      sizing = false;
      AppService::RequestRedraw(7);
    }
    return true;
  }
  if (command == startCommand) {
    sizing = true;
    size = 1e-9f;
    ParseVector3(argument, startPoint.x, startPoint.y, startPoint.z);
    AppService::RequestRedraw(7);
    return true;
  }
  if (command == sizeCommand) {
    CVec3 p;
    ParseVector3(argument, p.x, p.y, p.z);
    const float d = (p - startPoint).Length();
    // A script may carry anything: a size that is no number stays the smallest.
    size = std::isfinite(d) ? std::max(d, 1e-9f) : 1e-9f;
    SetSize(size);
    AppService::RequestRedraw(7);
    return true;
  }
  return false;
}

CursorWarp::CursorWarp() {
  profileColour = 0xFF8888AAu;
  ringColour = 0xFF444466u;
}

bool CursorWarp::IsActive() {
  const int tool = GetCurrentToolId();
  if ((tool == TOOL_WIDGIT_EDIT || tool == TOOL_WIDGIT_ROTATE) && !CurveSelected()) return true;
  return (GetToolFlags(tool) & TF_3D_WARP) != 0;
}

CursorPaint::CursorPaint(int record) : brushRecord(record) {
  profileColour = 0xFFAA8800u;
  ringColour = 0xFF664400u;
}

void CursorPaint::SetSize(float d) {
  // With a texel scale of 768, a distance of 0.25 gives 192. A NaN passes through both max and
  // min, so the next line replaces it with the upper limit.
  brushSize = std::min(std::max(texelScale * d, 0.1f), 10000.0f);
  if (!std::isfinite(brushSize)) brushSize = 10000.0f;
  CImagePaintBox* box = GetPaintBox();
  if (box && brushRecord >= 0 && brushRecord < static_cast<int>(std::size(box->brushes)))
    box->brushes[brushRecord].size = brushSize;
}

void CursorPaint::SetTexelScale(float textureScale, int width, int height) {
  // A texture scale of 0.5 on 1024 by 512 gives 2 * 0.5 * 1536 / 2 = 768, twice the scale times
  // the mean side.
  texelScale = 2 * textureScale * static_cast<float>(width + height) / 2;
}

// Called at the drag start before the Start message, so SetSize already has the right texel scale
// when the first size arrives.
void CursorPaint::Place(CS3DView* v, POINT mouse) {
  ViewScreenToRay(v, mouse, pickRay);
  // The texture-space scale at the ray (texture units per world unit); 0.5
  // when nothing answers.
  float t = 0.5f;
  CScene* scene = GetScene();
  if (CEditPure* mesh = SurfaceMeshOf(scene ? scene->GetSelectedItem() : nullptr)) {
    CVec3 hit;
    float uv[2] = {0, 0};
    float scale = 0.5f;
    if (mesh->PickRay(pickRay.origin, pickRay.dir, &hit, uv, &scale) && std::isfinite(scale)) t = scale;
  }
  // The size of the texture that would be painted; no texture gives size 0.
  int width = 0, height = 0;
  CImagePaintBox* box = GetPaintBox();
  // Width and height are read only after BeginStroke succeeds. Left at 0 they make the texel scale
  // 0, and SetSize then settles on its lower limit of 0.1.
  if (box && box->BeginStroke(false)) {
    width = box->width;
    height = box->height;
  }
  SetTexelScale(t, width, height);
}

bool CursorPaint::PlaceOnMap() {
  // One map unit spans the texture.
  CImagePaintBox* box = GetPaintBox();
  if (!box || !box->BeginStroke(false)) return false;
  SetTexelScale(1.0f, box->width, box->height);
  return true;
}

// ---- the size tools ----

CToolCursor::CToolCursor(const std::string& cursorName, Cursor3D* c) : cursor(c) {
  cursor->SetName(cursorName);
  // The hook holds the bare cursor pointer, so the cursor must outlive it; the cursors of the
  // getters below are not deleted.
  CMisc::GetMessageHooks().push_back(
      [c](CMisc*, const std::string& command, const std::string& argument) {
        return c->HandleSizeMessage(command, argument);
      });
}

void CToolCursor::OnDragStart3D(CSView* view) {
  CSMessageRouter* router = GetMessageRouter();
  CS3DView* v = As3DView(view);
  if (!router) return;
  router->SetListener("Misc");
  const POINT mouse = ViewMousePoint(view);
  CVec3 p;
  if (ViewScreenToWorld(v, mouse, p)) {
    cursor->position = p;
    cursor->view = view;
    cursor->direction = ViewDirection(v);
    cursor->Place(v, mouse);
    router->StartBlock(cursor->startCommand);
    router->SendVector3(p.x, p.y, p.z);
    router->EndBlock();
  }
  // Opened even when no world point was found, so that the EndBlock of OnDragEnd3D has a block to
  // close.
  router->StartBlock(cursor->sizeCommand);
}

void CToolCursor::OnDrag3D(CSView* view) {
  CSMessageRouter* router = GetMessageRouter();
  CVec3 q;
  if (router && ViewScreenToWorld(As3DView(view), ViewMousePoint(view), q)) router->SendVector3(q.x, q.y, q.z);
}

void CToolCursor::OnDragEnd3D(CSView*) {
  CSMessageRouter* router = GetMessageRouter();
  if (!router) return;
  router->EndBlock();
  // The drag ends the sizing, unless the row's own post-drag line does.
  const std::string stop = cursor->name + ":SizeStop";
  const CToolDesc* row = GetToolRow(GetCurrentToolId());
  if (!row || row->PostDragAction.find(stop) == std::string::npos) router->Execute("!Misc:" + stop);
}

void CToolCursor::OnDragStart2D(CSView* view) {
  CSMessageRouter* router = GetMessageRouter();
  CSMap2DView* map = view ? view->AsMap2DView() : nullptr;
  // Remembered for the whole drag: the move and end events do nothing unless the start opened a
  // block.
  mapDrag = router && map && cursor->PlaceOnMap();
  if (!mapDrag) return;
  float u = 0, v = 0;
  map->GetMouseMapUV(u, v);
  cursor->view = view;
  router->SetListener("Misc");
  router->StartBlock(cursor->startCommand);
  // Map coordinates travel as a point with z = 0, so the size is a distance on the map: for a
  // paint cursor, 0.1 on a 1024 by 1024 texture is 0.1 * 2048 = 204.8.
  router->SendVector3(u, v, 0);
  router->EndBlock();
  router->StartBlock(cursor->sizeCommand);
}

void CToolCursor::OnDrag2D(CSView* view) {
  CSMessageRouter* router = GetMessageRouter();
  CSMap2DView* map = view ? view->AsMap2DView() : nullptr;
  if (!mapDrag || !router || !map) return;
  float u = 0, v = 0;
  map->GetMouseMapUV(u, v);
  router->SendVector3(u, v, 0);
}

void CToolCursor::OnDragEnd2D(CSView*) {
  CSMessageRouter* router = GetMessageRouter();
  if (!mapDrag || !router) return;
  mapDrag = false;
  router->EndBlock();
  router->Execute("!Misc:" + cursor->name + ":SizeStop");
}

CursorWarp* GetWarpCursor() {
  static CursorWarp* cursor = new CursorWarp();
  return cursor;
}

CursorPaint* GetPaintCursor() {
  static CursorPaint* cursor = new CursorPaint(0);
  return cursor;
}

CursorPaint* GetSmoothCursor() {
  static CursorPaint* cursor = new CursorPaint(1);
  return cursor;
}

// Making the tool names the cursor and installs its hook; until then the cursor has no name, and
// HandleSizeMessage refuses every command.
CToolCursor* GetWarpSizeTool() {
  static CToolCursor* tool = new CToolCursor("WarpSz", GetWarpCursor());
  return tool;
}

CToolCursor* GetPaintSizeTool() {
  static CToolCursor* tool = new CToolCursor("PaintSz", GetPaintCursor());
  return tool;
}

CToolCursor* GetSmoothSizeTool() {
  static CToolCursor* tool = new CToolCursor("SmoothSz", GetSmoothCursor());
  return tool;
}

float GetWarpCursorSize() { return GetWarpCursor()->size; }

// ---- placing and visibility ----

void PlaceCursorAtMouse(Cursor3D* cursor, CS3DView* v, POINT mouse) {
  CVec3 p;
  // An inactive cursor, or no world point, leaves the view pointer alone; after
  // ResetCursorVisibility that is null, so the cursor stays hidden unless it is being sized.
  if (!cursor->IsActive() || !ViewScreenToWorld(v, mouse, p)) return;
  cursor->position = p;
  cursor->view = v;
  cursor->direction = ViewDirection(v);
  if (RefreshCurrentTool()) {
    if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = v;
    AppService::RequestRedraw(1);
    AppService::RequestFrame("warp cursor");
  }
}

void UpdateCursorsUnderMouse(CS3DView* v, POINT mouse) {
  for (Cursor3D* cursor : GetCursorList()) PlaceCursorAtMouse(cursor, v, mouse);
}

// The old view is kept for ClearChangedCursors, and a cursor that is not placed again stays
// without a view.
void ResetCursorVisibility() {
  for (Cursor3D* cursor : GetCursorList()) {
    cursor->lastView = cursor->view;
    cursor->view = nullptr;
  }
}

void ClearChangedCursors() {
  for (Cursor3D* cursor : GetCursorList()) {
    // A cursor that stayed in its view needs nothing here. One that left has null now and the old
    // view in lastView, and the redraw removes its picture.
    if (cursor->view == cursor->lastView) continue;
    AppService::RequestRedraw(1);
    AppService::ClearNavigatingView();
    AppService::RequestFrame("clear cursor");
  }
}

bool AnyCursorActive() {
  const int tool = GetCurrentToolId();
  if (tool == TOOL_SELECT_RECT || tool == TOOL_SELECT_LOOP) return false;
  for (Cursor3D* cursor : GetCursorList())
    if (cursor->IsActive()) return true;
  return false;
}

void BuildCursorRing(const CVec3& position, float r, const CVec3& eye, const CVec3& lookAt, const CVec3& up,
                     DWORD profileColour, DWORD ringColour, bool withProfile, std::vector<CursorLine>& out) {
  CVec3 f = lookAt - eye;
  f.Normalise();
  const CVec3 u = up;
  // The vector a points sideways, square to the view and to up, and spans the ring's plane with u.
  // Up is used as given: the ring is round only when up has unit length.
  CVec3 a = Cross(u, f);
  a.Normalise();
  const float kTwoPi = 6.28318530718f;
  for (int k = 0; k < 32; ++k) {
    // Each dash covers half of its 11.25 degrees: the first runs from 0 to 5.625 and the next
    // starts at 11.25, which leaves a gap.
    const float t0 = k * kTwoPi / 32, t1 = (k + 0.5f) * kTwoPi / 32;
    out.push_back({position + (a * std::cos(t0) + u * std::sin(t0)) * r,
                   position + (a * std::cos(t1) + u * std::sin(t1)) * r, ringColour});
  }
  if (!withProfile) return;
  for (int i = 0; i < 32; ++i) {
    // The profile crosses the ring from -1 to 1 in pieces of 0.0625, with the falloff as height
    // along up; FalloffAt drops the sign, so both sides mirror.
    const float x0 = 2.0f * i / 32 - 1, x1 = 2.0f * (i + 1) / 32 - 1;
    out.push_back({position + (u * FalloffAt(x0) + a * x0) * r, position + (u * FalloffAt(x1) + a * x1) * r,
                   profileColour});
  }
}

namespace {
// From where the last sculpt dab hit: the stroke's way along the surface in
// red and the surface normal in blue, each as long as the ring's radius.
void AddLastHitLines(float r, std::vector<CursorLine>& out) {
  const SculptHitFrame& hit = GetSculptHitFrame();
  if (!hit.valid) return;
  out.push_back({hit.point, hit.point + hit.along * r, 0xFFFF0000u});
  out.push_back({hit.point, hit.point + hit.normal * r, 0xFF0000FFu});
}

void DrawCursorIfShown(Cursor3D* cursor, CS3DView* v) {
  // A cursor being sized is drawn in whichever view is passed in; otherwise it must have been
  // placed in this view, with a tool current and the cursor active.
  if (!cursor->sizing && (cursor->view != v || !RefreshCurrentTool())) return;
  if (!cursor->sizing && !cursor->IsActive()) return;
  // The profile shows the falloff of the brush in use.
  if (CImagePaintBox* box = GetPaintBox()) {
    const BrushRecord& brush = box->CurrentBrush();
    SetBrushFalloff(brush.intensity, brush.shape);
  }
  std::vector<CursorLine> lines;
  AddLastHitLines(cursor->size, lines);
  const SCamera& camera = v->camera;
  BuildCursorRing(cursor->position, cursor->size, camera.eye, camera.lookAt, camera.up, cursor->profileColour,
                  cursor->ringColour, !ToolIsSizeTool(GetCurrentToolId()), lines);
  IDirect3DDevice9* device = g_pDevice;
  if (!device || lines.empty()) return;
  struct Vertex {
    float x, y, z;
    DWORD colour;
  };
  std::vector<Vertex> vertices;
  vertices.reserve(lines.size() * 2);
  for (const CursorLine& l : lines) {
    vertices.push_back({l.a.x, l.a.y, l.a.z, l.colour});
    vertices.push_back({l.b.x, l.b.y, l.b.z, l.colour});
  }
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  // Lets the lines pass the depth test over any surface, so the mesh does not hide the cursor.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_DEPTHBIAS, 14);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  device->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(lines.size()), vertices.data(), sizeof(Vertex));
  device->SetRenderState(D3DRS_DEPTHBIAS, 0);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
}
}  // namespace

void DrawBrushCursors(CS3DView* v) {
  if (!v) return;
  for (Cursor3D* cursor : GetCursorList()) DrawCursorIfShown(cursor, v);
}
