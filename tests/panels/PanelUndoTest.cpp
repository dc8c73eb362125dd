// The whole program driven through its input router: a change made with a
// panel control is one undo step of its own, which Ctrl+Z takes back and
// nothing else; the keys that redo elsewhere change nothing here; Select All
// keeps the tool.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CMaterial.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "gui/CEditTextDialog.h"
#include "gui/CGuiManager.h"
#include "gui/CSSliderControl.h"
#include "gui/CSWindowsGUI.h"
#include "gui/UIDocking.h"
#include "panels/AppControl.h"
#include "panels/AppPanels.h"
#include "panels/ButtonWidgets.h"
#include "panels/CircleColourSlider.h"
#include "panels/CSDockablePanel.h"
#include "panels/MenuButtons.h"
#include "platform/mfc/CDialog.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/Keys.h"
#include "tests/app/AppTestSupport.h"
#include "tests/gui/FindPanel.h"
#include "tools/CToolManager.h"

namespace {

constexpr int kRadius = 13;  // the sphere's radius among the object parameters

CSPanel* FindById(CSPanel* panel, const std::string& id) {
  if (!panel) return nullptr;
  if (panel->GetControl() && panel->GetControl()->id == id) return panel;
  for (CSPanel* c : panel->children)
    if (CSPanel* found = FindById(c, id)) return found;
  return nullptr;
}

// The slider bound to a control id.
CSSliderControl* FindSlider(CSPanel* panel, const std::string& id) {
  if (!panel) return nullptr;
  if (auto* slider = dynamic_cast<CSSliderControl*>(panel); slider && panel->GetControl() && panel->GetControl()->id == id)
    return slider;
  for (CSPanel* c : panel->children)
    if (CSSliderControl* found = FindSlider(c, id)) return found;
  return nullptr;
}

// The state Ctrl and Shift have for the next key's own event.
void HoldModifiers(bool ctrl, bool shift) {
  for (auto [held, code] : {std::pair{ctrl, SDL_SCANCODE_LCTRL}, std::pair{shift, SDL_SCANCODE_LSHIFT}}) {
    SDL_Event e{};
    e.type = held ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = held ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    TranslateInputEvent(e);
  }
}

class PanelUndo : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    Frame();
  }
  void TearDown() override {
    HoldModifiers(false, false);
    RunningAppTest::TearDown();
  }
  void Frame() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }
  // A left drag through the points, as the mouse gives them.
  void LeftDrag(const std::vector<POINT>& path) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, path.front());
    gui->OnMouseDown(0, path.front());
    for (size_t i = 1; i < path.size(); ++i) gui->OnMouseMove(1, path[i]);
    gui->OnMouseUp(0, path.back());
    Frame();
  }
  void RightClick(POINT p) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, p);
    gui->OnMouseDown(1, p);
    gui->OnMouseMove(2, p);
    gui->OnMouseUp(1, p);
    Frame();
  }
  // A key with Ctrl (and Shift) held, as the window passes it on.
  void Key(UINT key, bool ctrl, bool shift = false) {
    CSWindowsGUI* gui = GetWindowsGUI();
    HoldModifiers(ctrl, shift);
    if (ctrl) gui->OnKeyDown(VK_CONTROL, 1, 0);
    if (shift) gui->OnKeyDown(VK_SHIFT, 1, 0);
    gui->OnKeyDown(key, 1, 0);
    gui->OnKeyUp(key, 1, 0xC000);
    if (shift) gui->OnKeyUp(VK_SHIFT, 1, 0xC000);
    if (ctrl) gui->OnKeyUp(VK_CONTROL, 1, 0xC000);
    HoldModifiers(false, false);
    Frame();
  }
  void Undo() { Key('Z', true); }
  // Typing into the field that has the text entry, ended with Enter.
  void Type(const std::string& text) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnKeyDown(VK_BACK, 1, 0);
    gui->OnKeyUp(VK_BACK, 1, 0);
    for (char c : text) {
      const UINT key = static_cast<UINT>(std::toupper(static_cast<unsigned char>(c)));
      gui->OnKeyDown(key, 1, 0);
      gui->OnKeyUp(key, 1, 0);
    }
    gui->OnKeyDown(VK_RETURN, 1, 0);
    gui->OnKeyUp(VK_RETURN, 1, 0);
    Frame();
  }
  CEditItem* Create(const std::string& kind) {
    GetMessageRouter()->Execute("!Misc:Create:" + kind);
    Frame();
    CScene* scene = GetScene();
    return scene->items.empty() ? nullptr : scene->items.back();
  }
  // A docked panel of the table as the tab shown in its dock.
  CSPanel* ShowTablePanel(int index) {
    GetMessageRouter()->Execute("!GUIManager:HidePanel:" + std::to_string(index) + ",0");
    CSPanel* panel = GetPanelTable()->Get(index);
    CSDockablePanel* dockable = panel->AsDockablePanel();
    if (dockable && dockable->placement.currentDock) dockable->placement.currentDock->activeTab = dockable;
    Frame();
    Frame();
    return panel;
  }
  CSPanel* ObjectPanel() { return ShowTablePanel(2); }
};

// Edits of the selected sphere with panel controls: the radius slider of the
// object panel pressed once (the value jumps to the mouse) or dragged with
// the samples a mouse gives, a name typed into the tool bar's name field, the
// diffuse colour dragged on a channel slider of the colour panel. One Ctrl+Z
// brings the value back, and only the next takes the sphere away.
TEST_F(PanelUndo, EachPanelEditIsOneUndoStepOfItsOwn) {
  auto slider = [&](const char* panelId, int table, const std::vector<float>& track) {
    return [=, this] {
      CSPanel* widget = FindSlider(ShowTablePanel(table), panelId);
      ASSERT_NE(widget, nullptr) << panelId;
      const RECT r = widget->GetScreenRect();
      std::vector<POINT> path;
      for (float t : track) path.push_back({r.left + static_cast<LONG>(t * (r.right - r.left)), (r.top + r.bottom) / 2});
      LeftDrag(path);
    };
  };
  auto radius = [](CEditItem* item) { return std::to_string(item->properties.GetParam(kRadius)); };
  auto diffuse = [](CEditItem* item) {
    CMaterial material;
    item->CopyEffectiveMaterial(material);
    const D3DXCOLOR& c = material.GetColour(0);
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  struct Case {
    const char* name;
    std::function<void()> edit;
    std::function<std::string(CEditItem*)> read;
  };
  const std::vector<Case> cases = {
      {"a press on the radius slider", slider("OPF_WIDTH", 2, {0.25f}), radius},
      {"a drag of the radius slider",
       slider("OPF_WIDTH", 2, {0.25f, 0.25f, 0.26f, 0.3f, 0.3f, 0.5f, 0.45f, 0.6f, 0.601f, 0.7f, 0.7f}), radius},
      {"a hairpin drag of the radius slider", slider("OPF_WIDTH", 2, {0.25f, 0.4f, 0.6f, 0.4f, 0.25f, 0.2f}), radius},
      {"a value typed after a right click on the radius slider",
       [&] {
         CSPanel* widget = FindSlider(ShowTablePanel(2), "OPF_WIDTH");
         ASSERT_NE(widget, nullptr);
         CDialog::QueueDriver([](CDialog& d) {
           d.UserTypes(CEditTextDialog::kEditId, "2.5");
           d.UserClicks(IDOK);
         });
         const RECT r = widget->GetScreenRect();
         RightClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
       },
       radius},
      {"a typed name",
       [&] {
         CSPanel* field = FindById(GetGuiManager()->toolbarPanel, "OBJECT_NAME");
         ASSERT_NE(field, nullptr);
         const RECT r = field->GetScreenRect();
         LeftDrag({{(r.left + r.right) / 2, (r.top + r.bottom) / 2}});
         Type("pot");
       },
       [](CEditItem* item) { return item->properties.name; }},
      {"a drag of the red channel of the diffuse colour",
       [&] {
         GetMessageRouter()->Execute("!PaintBox:SetActiveColourType:0");
         slider("SLIDER_R", 8, {0.1f, 0.2f, 0.35f, 0.5f})();
       },
       diffuse},
      {"a drag in the colour wheel's triangle",
       [&] {
         GetMessageRouter()->Execute("!PaintBox:SetActiveColourType:0");
         auto* wheel = FindKind<CircleColourSlider>(ShowTablePanel(7));
         ASSERT_NE(wheel, nullptr);
         const RECT r = wheel->GetScreenRect();
         const POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
         LeftDrag({c, c, {c.x + 3, c.y + 2}, {c.x + 8, c.y + 4}, {c.x + 5, c.y + 3}});
       },
       diffuse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetScene()->DeleteAllItems();
    CEditItem* sphere = Create("Sphere");
    ASSERT_NE(sphere, nullptr);
    const int32_t id = sphere->GetId();
    const std::string before = c.read(sphere);
    c.edit();
    if (HasFatalFailure()) return;
    CEditItem* item = GetScene()->FindItemById(id);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(c.read(item), before) << "the edit changed nothing";

    Undo();
    ASSERT_EQ(GetScene()->items.size(), 1u) << "Ctrl+Z took the sphere away";
    item = GetScene()->FindItemById(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(c.read(item), before);
    Undo();
    EXPECT_EQ(GetScene()->FindItemById(id), nullptr) << "the next Ctrl+Z takes back the making of the sphere";
  }
}

// Moving the selected item to another layer from the layers panel's grid
// (right button) or from the object panel's layer menu: Ctrl+Z puts it back
// and leaves the other item alone.
TEST_F(PanelUndo, MovingAnItemToALayerIsOneUndoStep) {
  for (const bool fromGrid : {true, false}) {
    SCOPED_TRACE(fromGrid ? "the layer grid" : "the layer menu");
    GetScene()->DeleteAllItems();
    CEditItem* cube = Create("Cube");
    CEditItem* sphere = Create("Sphere");
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(sphere, cube);
    const int32_t cubeId = cube->GetId(), sphereId = sphere->GetId();
    GetScene()->SelectOnly(cube);
    Frame();
    if (fromGrid) {
      auto* grid = FindKind<CSLayerButton>(ShowTablePanel(11));
      ASSERT_NE(grid, nullptr);
      const RECT r = grid->GetScreenRect();
      const int cw = (r.right - r.left - 8) / 8, ch = (r.bottom - r.top - 8) / 4;
      RightClick({r.left + 4 + cw + cw / 2, r.top + 4 + ch / 2});  // layer 2: the second cell of the first row
    } else {
      auto* menu = FindKind<CSMultiLayerButton>(ObjectPanel());
      ASSERT_NE(menu, nullptr);
      const RECT face = menu->GetScreenRect();
      const POINT origin = menu->GetPopupOrigin();
      LeftDrag({{(face.left + face.right) / 2, (face.top + face.bottom) / 2}, {origin.x + 24 + 5, origin.y + 5}});
    }
    ASSERT_EQ(GetScene()->FindItemById(cubeId)->GetLayer(), 1);

    Undo();
    ASSERT_NE(GetScene()->FindItemById(sphereId), nullptr) << "Ctrl+Z took the sphere away";
    ASSERT_NE(GetScene()->FindItemById(cubeId), nullptr);
    EXPECT_EQ(GetScene()->FindItemById(cubeId)->GetLayer(), 0);
    EXPECT_EQ(GetScene()->items.size(), 2u);
  }
}

// Ctrl+Shift+Z and Ctrl+Y take nothing back and pick no tool: the status
// strip says that there is no redo. Ctrl+Z still undoes.
TEST_F(PanelUndo, TheRedoKeysOfOtherProgramsChangeNothingAndSaySo) {
  CEditItem* cube = Create("Cube");
  ASSERT_NE(cube, nullptr);
  const int32_t id = cube->GetId();
  const int tool = GetCurrentToolId();
  struct Case {
    const char* name;
    UINT key;
    bool shift;
  };
  for (const Case& c : {Case{"Ctrl+Shift+Z", 'Z', true}, Case{"Ctrl+Y", 'Y', false}}) {
    SCOPED_TRACE(c.name);
    AppService::ClearStatusNote();
    Key(c.key, true, c.shift);
    EXPECT_NE(GetScene()->FindItemById(id), nullptr) << "the key undid the cube";
    EXPECT_EQ(GetCurrentToolId(), tool);
    EXPECT_NE(AppService::CurrentStatusNote().find("no redo"), std::string::npos) << AppService::CurrentStatusNote();
  }
  // The next key clears the note; Ctrl+Z undoes as before.
  Undo();
  EXPECT_EQ(AppService::CurrentStatusNote(), "");
  EXPECT_EQ(GetScene()->FindItemById(id), nullptr);
}

// Ctrl+A selects every item and leaves the tool the person chose, whether an
// item was selected or not.
TEST_F(PanelUndo, SelectAllKeepsTheTool) {
  Create("Cube");
  Create("Sphere");
  for (const char* tool : {"SELECT", "MOVE"}) {
    SCOPED_TRACE(tool);
    GetMessageRouter()->Execute(std::string("!ToolManager:SetTool:") + tool);
    Frame();
    GetScene()->SelectOnly(GetScene()->items.front());
    const int before = GetCurrentToolId();
    Key('A', true);
    EXPECT_EQ(GetScene()->GetSelectionCount(), 2);
    EXPECT_EQ(GetCurrentToolId(), before);
  }
}

}  // namespace
