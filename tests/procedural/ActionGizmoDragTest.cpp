// The gizmo of an action item dragged in the running program: the select
// tool picks it in the 3D view, the move tool's lines reach it through the
// selected item, the item rebuilds with the moved parameter, undo takes the
// drag back, and the recorded lines replay to the same parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "app/CVorlaApp.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CViewLayout.h"
#include "panels/AppCommands.h"
#include "panels/MenuPanels.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/Keys.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"
#include "tests/app/AppTestSupport.h"
#include "tools/CSView.h"
#include "tools/ToolViewAccess.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class GizmoDrag : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    Frame();
  }
  // A frame, then the idle passes it asks for (the selected item's rebuild
  // comes on the pass after a drawn frame).
  void Frame() {
    AppService::RequestFrame("test");
    for (int i = 0; i < 8 && app.IdleStep(); ++i) {
    }
  }
  void Drag(POINT from, POINT to) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, from);
    gui->OnMouseDown(0, from);
    for (int i = 1; i <= 4; ++i)
      gui->OnMouseMove(MK_LBUTTON, POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    gui->OnMouseUp(0, to);
    Frame();
  }
  // A lathe, then the "Bend" command of the command table on it.
  CEditAction* BendALathe() {
    CreateFromScriptedProfile("Lathe");
    Frame();
    AppControl* bend = GetAppCommands()->Find("BEND");
    if (!bend) return nullptr;
    bend->RunPreExecute();
    bend->Execute();
    Frame();
    return GetSelectedActionItem();
  }
  // A point of the main 3D view whose ray passes over an edge of the gizmo.
  bool FindGizmoPoint(CEditAction* item, POINT& out) {
    CS3DView* view = As3DView(GetViewLayout()->GetActiveView(0));
    if (!view) return false;
    const RECT r = view->GetRect();
    for (LONG y = r.top + 4; y < r.bottom - 4; y += 2)
      for (LONG x = r.left + 4; x < r.right - 4; x += 2) {
        SRay ray;
        if (!view->camera.ScreenToRay(POINT{x, y}, ray)) continue;
        ray.dir.Normalise();
        float d = 1;
        if (item->gizmos.PickNearest(ray, &d) == 0 && d < 0.02f) {
          out = POINT{x, y};
          return true;
        }
      }
    return false;
  }
  static D3DXMATRIX Location(CEditAction* item) { return item->GetMatrixParam("Location"); }

};

TEST_F(GizmoDrag, AMoveDragOnTheGizmoMovesItsParameterRebuildsUndoesAndReplays) {
  CEditAction* item = BendALathe();
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->gizmos.Count(), 1u);
  ASSERT_EQ(item->results.size(), 1u);
  const std::vector<float> shapeBefore(item->results[0]->bounds, item->results[0]->bounds + 6);
  POINT at{};
  ASSERT_TRUE(FindGizmoPoint(item, at));

  const fs::path script = home.Root() / "gizmo.txt";
  CFileDialog::QueueAnswer(script.string());
  CSMessageRouter* router = GetMessageRouter();
  router->StartRecording();
  ASSERT_TRUE(router->IsRecording());
  router->Execute("!ToolManager:SetTool:SELECT");
  Drag(at, at);
  ASSERT_EQ(GetSelectedActionItem(), item) << "the click keeps the item";
  ASSERT_EQ(item->gizmos.selected, 0) << "the click picked the gizmo";
  EXPECT_EQ(GetScene()->ResolveSelectionListener(SelectionKind::Item)->GetName(), "MiscEditGizmo");
  router->Execute("!ToolManager:SetTool:MOVE");
  Drag(at, POINT{at.x + 40, at.y - 10});
  router->StopRecording();

  // The drag went to the gizmo, not to the item: the parameter moved and the
  // bent copy was rebuilt from it on the idle pass.
  item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  const D3DXMATRIX moved = Location(item);
  EXPECT_GT(std::fabs(moved._41) + std::fabs(moved._42) + std::fabs(moved._43), 0.1f);
  EXPECT_FLOAT_EQ(moved._11, 1.0f) << "a move adds a translation only";
  ASSERT_EQ(item->results.size(), 1u);
  const std::vector<float> shapeAfter(item->results[0]->bounds, item->results[0]->bounds + 6);
  EXPECT_NE(shapeAfter, shapeBefore) << "the bend follows its moved location";
  bool sawMove = false;
  for (const std::string& line : Lines(script)) sawMove |= line == "START:Move";
  EXPECT_TRUE(sawMove);

  // Undo brings back the item as it was before the drag.
  router->Execute("!Misc:Edit:Undo");
  Frame();
  item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->params.Find("Location"), nullptr);
  ASSERT_EQ(item->results.size(), 1u);
  EXPECT_EQ(std::vector<float>(item->results[0]->bounds, item->results[0]->bounds + 6), shapeBefore);

  // The recorded click and drag replay to the same parameter.
  ASSERT_TRUE(router->StartPlayback(script.string()));
  for (int i = 0; i < 10000 && router->PlaybackStep(); ++i) {
  }
  Frame();
  item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  const D3DXMATRIX replayed = Location(item);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(replayed.m[i / 4][i % 4], moved.m[i / 4][i % 4], 1e-4f) << i;
}

}  // namespace

namespace {

// A session that applies an action from its command and edits it in the
// panel's controls records both; replaying it into an empty scene gives the
// same model.
TEST_F(GizmoDrag, ApplyingAnActionAndEditingItsValuesReplay) {
  const fs::path script = home.Root() / "actions.txt";
  CFileDialog::QueueAnswer(script.string());
  CSMessageRouter* router = GetMessageRouter();
  router->StartRecording();
  ASSERT_TRUE(router->IsRecording());
  CreateFromScriptedProfile("Lathe");
  Frame();
  AppCommands* commands = GetAppCommands();
  AppControl* twist = commands->Find("TWIST");
  ASSERT_NE(twist, nullptr);
  twist->RunPreExecute();
  twist->Execute();
  Frame();
  // The slider's value, the checkbox and the chooser of the panel.
  float amount = 0.4f;
  commands->Find("PARAM_Twist")->FloatValue(amount, false);
  commands->Find("PARAM_Twist")->Execute();
  commands->Find("PARAM_Soft")->Execute();
  int32_t taper = 3;  // "Taper" in the plain chooser
  commands->Find("ACTION_CHOICE")->IntValue(taper, false);
  float taperBy = 0.3f;
  commands->Find("PARAM_Taper")->FloatValue(taperBy, false);
  Frame();
  router->StopRecording();

  CEditAction* item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->GetAction()->typeName, "Taper");
  ASSERT_EQ(item->results.size(), 1u);
  const std::vector<float> shape(item->results[0]->bounds, item->results[0]->bounds + 6);
  const float twistValue = item->GetFloatParam("Twist");
  EXPECT_FLOAT_EQ(twistValue, 0.4f);
  EXPECT_FALSE(item->GetBoolParam("Soft"));
  bool sawApply = false, sawParam = false;
  for (const std::string& line : Lines(script)) {
    sawApply |= line.find("ApplyAction:Twist") != std::string::npos;
    sawParam |= line.find("SetParam:Twist,3,") != std::string::npos;
  }
  EXPECT_TRUE(sawApply);
  EXPECT_TRUE(sawParam);

  GetScene()->DeleteAllItems();
  Frame();
  ASSERT_TRUE(router->StartPlayback(script.string()));
  for (int i = 0; i < 10000 && router->PlaybackStep(); ++i) {
  }
  Frame();
  item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetAction()->typeName, "Taper");
  EXPECT_FLOAT_EQ(item->GetFloatParam("Twist"), twistValue);
  EXPECT_FLOAT_EQ(item->GetFloatParam("Taper"), 0.3f);
  EXPECT_FALSE(item->GetBoolParam("Soft"));
  ASSERT_EQ(item->results.size(), 1u);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(item->results[0]->bounds[i], shape[i], 1e-5f) << i;
}

}  // namespace

namespace {

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


CSPanel* FindControlPanel(CSPanel* panel, const std::string& id) {
  if (!panel) return nullptr;
  if (panel->GetControl() && panel->GetControl()->id == id && !panel->IsHidden()) return panel;
  for (CSPanel* c : panel->children)
    if (CSPanel* found = FindControlPanel(c, id)) return found;
  return nullptr;
}

CVec3 Translation(const D3DXMATRIX& m) { return CVec3(m._41, m._42, m._43); }

// A proxy made an "Array Rails" in the action panel, its "End" button
// pressed with the mouse and the gizmo dragged with the move tool: only
// "End" moves, and the recorded session replays to the same model file with
// as many undo entries as the session made.
TEST_F(GizmoDrag, AGizmoChosenInTheActionPanelIsChosenAgainOnReplay) {
  const fs::path script = home.Root() / "rails.txt";
  const fs::path first = home.Root() / "first.vrl", replayed = home.Root() / "replayed.vrl";
  CSMessageRouter* router = GetMessageRouter();
  CUndoManager* undo = GetUndoManager();
  ASSERT_NE(undo, nullptr);
  CFileDialog::QueueAnswer(script.string());
  router->StartRecording();
  ASSERT_TRUE(router->IsRecording());
  const int undoBefore = undo->GetCount();
  CreateFromScriptedProfile("Lathe");
  Frame();
  AppControl* proxy = GetAppCommands()->Find("DUPLICATE_PROXY");
  ASSERT_NE(proxy, nullptr);
  proxy->RunPreExecute();
  proxy->Execute();
  Frame();
  int32_t rails = 2;  // "Array Rails" in the proxy chooser
  GetAppCommands()->Find("ACTION_PROXY_CHOICE")->IntValue(rails, false);
  Frame();
  CEditAction* item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->GetAction()->typeName, "Array Rails");

  CSPanel* end = FindControlPanel(FindMenuPanel("dialog"), "PARAM_End");
  ASSERT_NE(end, nullptr) << "the action panel shows the End button";
  const RECT r = end->GetScreenRect();
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  CSWindowsGUI* gui = GetWindowsGUI();
  gui->OnMouseMove(0, centre);
  gui->OnMouseDown(0, centre);
  gui->OnMouseUp(0, centre);
  Frame();
  item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->gizmos.Selected(), nullptr);
  ASSERT_EQ(item->gizmos.Selected()->name, "End");

  router->Execute("!ToolManager:SetTool:MOVE");
  CS3DView* view = As3DView(GetViewLayout()->GetActiveView(0));
  ASSERT_NE(view, nullptr);
  const RECT v = view->GetRect();
  const POINT from{(v.left + v.right) / 2, (v.top + v.bottom) / 2};
  Drag(from, POINT{from.x + 60, from.y - 20});
  item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  const CVec3 endMoved = Translation(item->GetMatrixParam("End"));
  EXPECT_GT(endMoved.Length(), 0.1f) << "the drag moved End";
  EXPECT_EQ(Translation(item->GetMatrixParam("Start")).Length(), 0.0f) << "Start stays";
  CFileDialog::QueueAnswer(first.string());
  router->Execute("!Scene:File:Save");
  router->StopRecording();
  const int undoSession = undo->GetCount() - undoBefore;
  ASSERT_TRUE(fs::exists(first));

  GetScene()->DeleteAllItems();
  Frame();
  const int undoReplayBefore = undo->GetCount();
  CFileDialog::QueueAnswer(replayed.string());
  ASSERT_TRUE(router->StartPlayback(script.string()));
  for (int i = 0; i < 10000 && router->PlaybackStep(); ++i) {
  }
  Frame();
  ASSERT_TRUE(fs::exists(replayed)) << ReadBytes(script);
  item = GetSelectedActionItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Translation(item->GetMatrixParam("Start")).Length(), 0.0f) << ReadBytes(script);
  EXPECT_NEAR((Translation(item->GetMatrixParam("End")) - endMoved).Length(), 0.0f, 1e-5f);
  EXPECT_TRUE(WithoutThumbnail(ReadBytes(replayed)) == WithoutThumbnail(ReadBytes(first))) << ReadBytes(script);
  EXPECT_EQ(undo->GetCount() - undoReplayBefore, undoSession) << undo->DescribeStates();
}

}  // namespace
