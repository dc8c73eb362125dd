/*
 * Drives selection by dragging through the message bus: the drag methods send scene messages, and
 * HandleSceneMessage, hooked into the scene, receives them and changes the state of the one shared
 * CToolSelect. Select:Prepare comes first so that the first point starts a new region; origin,
 * matrix, type and mode follow, then a block of points, whose end applies the region before
 * Select:CleanUp returns selectMode to 0. Type 0 picks by ray at each point, 1 gathers a rectangle
 * and 2 a lasso, both tested in projected coordinates. OnFrame draws the region while selectMode
 * is not 0.
 */
#include "tools/CToolSelect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/MessageArgs.h"
#include "foundation/VecMath.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "platform/win32/Keys.h"
#include "gui/CViewLayout.h"
#include "meshitems/CEditPure.h"
#include "render/CEditor.h"
#include "render/CLineBatch.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/ToolViewAccess.h"

namespace {

CSMessageRouter* Router() { return GetMessageRouter(); }

bool KeyDown(int vk) {
  CSWindowsGUI* router = GetWindowsGUI();
  return router && router->IsKeyDown(static_cast<UINT>(vk));
}

// Leaves w undivided, so corners can be swapped or mixed and still be taken back through the
// inverse matrix.
D3DXVECTOR4 Homogeneous(const D3DXMATRIX& m, const CVec3& p) {
  D3DXVECTOR4 out;
  D3DXVec3Transform(&out, &p, &m);
  return out;
}

CVec3 FromHomogeneous(const D3DXMATRIX& inverse, const D3DXVECTOR4& h) {
  D3DXVECTOR4 out;
  D3DXVec4Transform(&out, &h, &inverse);
  if (std::fabs(out.w) > 1e-30f) return CVec3(out.x / out.w, out.y / out.w, out.z / out.w);
  return CVec3(out.x, out.y, out.z);
}

}  // namespace

// ---- the lasso's span table ----

void LassoSpanTable::Build() {
  if (rows.empty()) rows.resize(kRows);
  for (auto& row : rows) row.clear();
  // Set even for two points or fewer; the empty row range then makes Contains answer false.
  built = true;
  if (points.size() <= 2) {
    firstRow = endRow = 0;
    return;
  }
  int32_t minY = points[0].y, maxY = points[0].y;
  for (const GridPoint& p : points) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  firstRow = std::max(minY, 0);
  endRow = std::min(maxY + 1, kRows);
  // Close the polygon; the closing points come off again at the end.
  const size_t given = points.size();
  if (points.front().y != points.back().y) points.push_back(points.front());
  // The second point follows, so that the closing edge is walked too and
  // has a next edge for its turn test.
  points.push_back(points[1]);
  // Each edge a-b writes one x per row it passes, and c tells whether the outline turns at b. Rows
  // end up with pairs of crossings: for (0,0), (8,8), (0,4), row 6 gets 6 from the first edge and
  // 4 from the second.
  for (size_t k = 0; k + 2 < points.size(); ++k) {
    const GridPoint a = points[k], b = points[k + 1], c = points[k + 2];
    const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
    const int64_t h = dy < 0 ? -dy : dy;
    // A level edge adds no crossing of its own.
    if (h == 0) continue;
    const bool up = dy <= 0, nextUp = (static_cast<int64_t>(c.y) - b.y) <= 0;
    // The end row is normally left to the next edge. At a turn both edges write it, so a tip keeps
    // a pair: in that triangle row 8 gets 8 from each edge, where a single crossing would upset
    // the pairing.
    const int64_t count = h + (up != nextUp ? 1 : 0);
    const double step = static_cast<double>(dx) * (1.0 / static_cast<double>(h));
    for (int64_t j = 0; j < count; ++j) {
      const int64_t row = up ? a.y - j : a.y + j;
      if (row < firstRow || row >= endRow) continue;
      rows[static_cast<size_t>(row)].push_back(static_cast<int32_t>(a.x + j * step));
    }
  }
  // Back to the points as given, or a second Build would take the closing points as part of the
  // outline.
  points.resize(given);
  for (auto& row : rows) std::sort(row.begin(), row.end());
}

// Crossings pair up as entry and exit, both ends included. With a row of 2, 5, 9, 12, x = 7 fails
// the first pair and stops at the second, since it is below 12.
bool LassoSpanTable::Contains(int32_t x, int32_t y) const {
  if (!built || y < firstRow || y >= endRow) return false;
  const std::vector<int32_t>& row = rows[static_cast<size_t>(y)];
  for (size_t i = 0; i + 1 < row.size(); i += 2) {
    if (row[i] <= x && x <= row[i + 1]) return true;
    if (x < row[i + 1]) return false;
  }
  return false;
}

// ---- regions ----

CVec3 CSelectContext::Project(const CVec3& world) const {
  CVec3 out;
  D3DXVec3TransformCoord(&out, &world, &worldToProjection);
  return out;
}

// Orders the corners by x and y, then stores projected coordinates over the world points. It
// therefore runs once per drag, after the last point; OnFrame reads the corners as world points,
// and the CleanUp that follows stops its drawing.
void CSelectRect::Finish() {
  D3DXVECTOR4 a = Homogeneous(worldToProjection, first), b = Homogeneous(worldToProjection, second);
  if (a.x > b.x) std::swap(a.x, b.x);
  if (a.y > b.y) std::swap(a.y, b.y);
  first = Project(FromHomogeneous(projectionToWorld, a));
  second = Project(FromHomogeneous(projectionToWorld, b));
}

bool CSelectRect::Contains(const CVec3& world) const {
  const CVec3 p = Project(world);
  return first.x <= p.x && p.x <= second.x && first.y <= p.y && p.y <= second.y;
}

LassoSpanTable::GridPoint CSelectLoop::GridPointOf(const CVec3& world) const {
  const CVec3 p = Project(world);
  // Far outside the square the grid point only has to stay outside the rows.
  auto cell = [](float v) {
    // Maps -1..1 to 0..1024: -1 gives 0, 0 gives 512 and 0.5 gives 768. The negated test below
    // also catches a NaN, and the limits keep the cast within int32_t.
    const double g = (static_cast<double>(v) + 1.0) * 512.0;
    if (!(g > -1e6)) return -1000000;
    if (g > 1e6) return 1000000;
    return static_cast<int32_t>(g);
  };
  return {cell(p.x), cell(p.y)};
}

void CSelectLoop::Finish() {
  table.Clear();
  for (const CVec3& point : lasso.GetPoints()) {
    const LassoSpanTable::GridPoint g = GridPointOf(point);
    // Successive points in one grid row collapse to the last, (10,5) and (14,5) to (14,5), so
    // neighbours never form a level edge, which would mislead the turn test in Build.
    if (!table.points.empty() && table.points.back().y == g.y) table.points.back() = g;
    else table.AddPoint(g.x, g.y);
  }
  table.Build();
}

bool CSelectLoop::Contains(const CVec3& world) const {
  const LassoSpanTable::GridPoint g = GridPointOf(world);
  return table.Contains(g.x, g.y);
}

// ---- the tool ----

int& SelectDragMoveCount() {
  static int count = 0;
  return count;
}

CToolSelect::CToolSelect() {
  D3DXMatrixIdentity(&worldToProjection);
  D3DXMatrixIdentity(&projectionToWorld);
  rect.SetMatrices(worldToProjection, projectionToWorld);
  loop.SetMatrices(worldToProjection, projectionToWorld);
}

CToolSelect* GetSelectTool() {
  // Made and hooked in at the first call and never deleted here, so the pointer held by the hook
  // stays valid. Before that call this handler sees no scene messages.
  static CToolSelect* tool = [] {
    auto* t = new CToolSelect();
    CScene::GetMessageHooks().push_back(
        [t](CScene* scene, const std::string& c, const std::string& a) { return t->HandleSceneMessage(scene, c, a); });
    return t;
  }();
  return tool;
}

uint32_t GetSelectMode() { return GetSelectTool()->selectMode; }

// The drag start itself counts as one move, so at least two more are needed and a plain click does
// not count.
bool IsLassoDragging() { return SelectDragMoveCount() > 2 && GetSelectTool()->selectMode != 0; }

int GetPickModifier() {
  switch (GetSelectTool()->selectMode) {
    case 3: return 1;
    case 2: return -1;
    default: return 0;
  }
}

void CToolSelect::OnDragStart3D(CSView* view) {
  SelectDragMoveCount() = 0;
  CSMessageRouter* router = Router();
  CS3DView* v = As3DView(view);
  if (!router || !v) return;
  CScene* scene = GetScene();
  const bool itemSelected = scene && scene->HasSelection();
  router->SetListener("Scene");
  router->Send("Select:Prepare");
  router->StartBlock("SetSelectOrigin");
  router->SendVector3(v->camera.eye.x, v->camera.eye.y, v->camera.eye.z);
  router->EndBlock();
  float m[16];
  ViewWorldToProjection(v, m);
  router->StartBlock("SetWorldToProj");
  router->SendMatrix(m);
  router->EndBlock();
  // Without a selection the type is 0, a ray pick; otherwise it is the current tool's id, which
  // OnPoint compares with 0, 1 and 2.
  router->Execute("!Scene:SelectType:" + std::to_string(itemSelected ? GetCurrentToolId() : 0));
  const int mode = KeyDown(VK_CONTROL) ? 3 : KeyDown(VK_SHIFT) ? 2 : 1;
  router->Execute("!Scene:SelectMode:" + std::to_string(mode));
  // The block stays open until OnDragEnd3D, and the moves in between add points to it. The first
  // point goes out at once, so a click without a move still picks.
  router->StartBlock(itemSelected ? "SelectSubItem" : "SelectEditItem");
  OnDrag3D(view);
}

void CToolSelect::OnDrag3D(CSView* view) {
  ++SelectDragMoveCount();
  CS3DView* v = As3DView(view);
  CVec3 p;
  if (CSMessageRouter* router = Router(); router && v && ScreenToWorldOnManipulator(v, p))
    router->SendVector3(p.x, p.y, p.z);
  if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = view;
}

void CToolSelect::OnDragEnd3D(CSView*) {
  if (CSMessageRouter* router = Router()) {
    // The block's end applies the region using selectMode, which CleanUp then clears, so the two
    // cannot trade places.
    router->EndBlock();
    router->Send("Select:CleanUp");
  }
}

void CToolSelect::OnDragStart2D(CSView* view) {
  CSMessageRouter* router = Router();
  if (!router) return;
  router->SetListener("Scene");
  router->Send("Select:Prepare");
  router->StartBlock("SetSelectOrigin");
  router->SendVector3(0, 0, -100);
  router->EndBlock();
  router->StartBlock("SelectMeshCurve");
  OnDrag2D(view);
}

void CToolSelect::OnDrag2D(CSView* view) {
  CSMessageRouter* router = Router();
  if (!router || !view) return;
  // The map point: the mouse over the view's square of the texture.
  const RECT r = view->GetRect();
  const POINT m = ViewMousePoint(view);
  // At least 1, so an empty view cannot divide by zero. In a view 200 wide starting at x = 100, a
  // mouse at 150 sends 0.25.
  const float w = static_cast<float>(std::max<LONG>(1, r.right - r.left));
  const float h = static_cast<float>(std::max<LONG>(1, r.bottom - r.top));
  router->SendVector3((m.x - r.left) / w, (m.y - r.top) / h, 0);
  if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = view;
}

void CToolSelect::OnDragEnd2D(CSView*) {
  if (CSMessageRouter* router = Router()) {
    router->EndBlock();
    router->Send("Select:CleanUp2D");
  }
}

void CToolSelect::OnFrame() {
  if (selectMode == 0) return;
  const CVec3 n(1, 0, 0);
  const DWORD edge = 0x88224488u, tip = 0xAA44FFFFu;
  if (selectType == 1) {
    const D3DXVECTOR4 a = Homogeneous(worldToProjection, rect.first), b = Homogeneous(worldToProjection, rect.second);
    // The two missing corners mix x and y of the given ones with the mean z and w, so the
    // rectangle lines up with the screen rather than the world axes.
    const float z = (a.z + b.z) * 0.5f, w = (a.w + b.w) * 0.5f;
    const CVec3 c1 = FromHomogeneous(projectionToWorld, D3DXVECTOR4{a.x, b.y, z, w});
    const CVec3 c2 = FromHomogeneous(projectionToWorld, D3DXVECTOR4{b.x, a.y, z, w});
    CLineBatch::AddLitLine(rect.first, c1, n, n, edge, edge);
    CLineBatch::AddLitLine(rect.first, c2, n, n, edge, edge);
    CLineBatch::AddLitLine(c1, rect.second, n, n, edge, tip);
    CLineBatch::AddLitLine(c2, rect.second, n, n, edge, tip);
  } else if (selectType == 2) {
    loop.lasso.DrawOverlay(edge);
    const auto& points = loop.lasso.GetPoints();
    if (points.size() > 2) CLineBatch::AddLitLine(points.front(), points.back(), n, n, tip, tip);
  }
}

void CToolSelect::OnPoint(CScene* scene, const std::string& block, const CVec3& p) {
  if (selectType == 1) {
    if (preparing) rect.first = p;
    rect.second = p;
    AppService::RequestRedraw(2);
  } else if (selectType == 2) {
    if (preparing) loop.lasso.Clear();
    loop.lasso.AddPoint(p);
    AppService::RequestRedraw(2);
  } else if (selectType == 0) {
    const SRay ray(selectOrigin, p - selectOrigin);
    CEditItem* item = scene->GetSelectedItem();
    bool done = false;
    if (block == "SelectSubItem") {
      // While posing the element pick is skipped, but a sub-selection already there still holds
      // back the whole-item pick below. Without a sub-selection that pick runs and may change the
      // selected item.
      if (!IsPosingOn() && item) {
        item->PickElement(TransformRayToLocal(ray, item->worldMatrix));
        AppService::RequestRedraw(2);
      }
      done = item && item->HasSubSelection();
    }
    if (!done) {
      scene->PickItem(ray);
      AppService::RequestRedraw(7);
    }
  }
  preparing = false;
}

bool CToolSelect::HandleSceneMessage(CScene* scene, const std::string& command, const std::string& argument) {
  if (command == "SelectEditItem" || command == "SelectSubItem") {
    CVec3 p;
    ParseVector3(argument, p.x, p.y, p.z);
    OnPoint(scene, command, p);
    return true;
  }
  if (command == "SetSelectOrigin") {
    ParseVector3(argument, selectOrigin.x, selectOrigin.y, selectOrigin.z);
    return true;
  }
  if (command == "SetWorldToProj") {
    float m[16];
    ParseMatrix(argument, m);
    worldToProjection = D3DXMATRIX(m);
    if (!D3DXMatrixInverse(&projectionToWorld, nullptr, &worldToProjection)) D3DXMatrixIdentity(&projectionToWorld);
    rect.SetMatrices(worldToProjection, projectionToWorld);
    loop.SetMatrices(worldToProjection, projectionToWorld);
    return true;
  }
  if (command == "SelectMode") {
    selectMode = ParseUnsigned(argument);
    return true;
  }
  if (command == "SelectType") {
    selectType = ParseUnsigned(argument);
    return true;
  }
  if (command == "Select") {
    if (argument == "Prepare") {
      preparing = true;
      AppService::RequestRedraw(7);
    } else if (argument == "CleanUp2D") {
      AppService::RequestRedraw(7);
      selectMode = 0;
    } else if (argument == "CleanUp") {
      AppService::RequestRedraw(7);
      selectMode = 0;
      CEditItem* item = scene->GetSelectedItem();
      CToolManager* manager = GetToolManager();
      // After a pick made with a TF_DESEL_OBJ tool, the choice moves on to drawing a curve, unless
      // the item is full: ResolveTool would turn the new-curve tool into Select under the same
      // limit.
      if (item && manager && (GetToolFlags(manager->selectedTool) & TF_DESEL_OBJ)) {
        const int max = item->GetMaxCurveCount();
        if (!(max >= 0 && item->GetCurveCount() >= max)) manager->SelectTool(TOOL_DRAW_CURVE_NEW);
      }
    } else if (argument == "None") {
      scene->SelectOnly(nullptr);
      AppService::RequestRedraw(7);
    }
    return true;
  }
  if (command == "END" && (argument == "SelectEditItem" || argument == "SelectSubItem")) {
    // Type 0 has already picked at each point, so nothing is left to apply.
    if (selectType != 1 && selectType != 2) return false;
    CSelectContext& region = selectType == 1 ? static_cast<CSelectContext&>(rect) : loop;
    region.Finish();
    auto contains = [&region](const CVec3& p) { return region.Contains(p); };
    if (argument == "SelectEditItem") {
      scene->SelectInRegion(contains);
    } else if (CEditItem* item = scene->GetSelectedItem()) {
      CEditItem* meshItem = item->GetMeshItem() ? item->GetMeshItem() : item;
      if (auto* pure = dynamic_cast<CEditPure*>(meshItem)) {
        // The callback receives local points, so each is taken to world space with the selected
        // item's matrix, even when the mesh item is a different object.
        const D3DXMATRIX world = item->worldMatrix;
        pure->SelectSubElements(
            [&](const CVec3& local) {
              CVec3 w;
              D3DXVec3TransformCoord(&w, &local, &world);
              return contains(w);
            },
            static_cast<int>(selectMode));
      }
    }
    return true;
  }
  return false;
}

// ---- the select-type command ----

void CCmdSelectType::Execute() {
  // The choice lasts until the next 3D drag starts, which sends a type of its own.
  if (CSMessageRouter* router = Router()) router->Execute("!Scene:SelectType:" + std::to_string(selectType));
}

bool CCmdSelectType::IsChecked() { return GetSelectTool()->selectType == selectType; }

void CCmdSelectType::UpdateCommandUI(CCmdUI* ui) {
  if (ui) ui->SetCheck(IsChecked() ? 1 : 0);
}
