// The whole program (application object, root object, workspace) driven
// through its input router: clicks and typing on widgets of the default
// panels are recorded, and replaying the recording gives the same model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "panels/AppControl.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/GuiDraw.h"
#include "gui/UIDocking.h"
#include "panels/AppPanels.h"
#include "panels/GroupsPanel.h"
#include "panels/MenuButtons.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/Keys.h"
#include "tests/app/AppTestSupport.h"
#include "tests/gui/FindPanel.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they stand, so the saved scenes are compared without line-end
// translation. A file that cannot be opened reads as an empty string, so two absent files would
// compare equal; the test checks that each exists before comparing them.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}


// Depth first, a panel before its children, and the first match wins. Hidden panels are searched
// too, and `panel` must not be null.
CSPanel* FindById(CSPanel* panel, const std::string& id) {
  if (panel->GetControl() && panel->GetControl()->id == id) return panel;
  for (CSPanel* c : panel->children)
    if (CSPanel* found = FindById(c, id)) return found;
  return nullptr;
}

POINT Centre(CSPanel* p) {
  const RECT r = p->GetScreenRect();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class RecordReplay : public RunningAppTest {
 protected:
  // A failed ASSERT in the base set-up returns from that function alone, so the check keeps
  // Frame() from running a program that did not start.
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    Frame();
  }
  void Frame() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }
  // Goes through the same four router calls as a real drag: a move with no button held, the press,
  // a move with flag 1 (MK_LBUTTON, the left button held) and the release. The frame comes last,
  // after the whole gesture.
  void Drag(POINT from, POINT to) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, from);
    gui->OnMouseDown(0, from);
    gui->OnMouseMove(1, to);
    gui->OnMouseUp(0, to);
    Frame();
  }
  void Click(POINT p) { Drag(p, p); }
  // Replaces the text of the field that was just clicked. Letters have the key codes of their
  // capitals, so "pot" goes in as P, O, T and, with no Shift, arrives in lower case. The test
  // expects exactly the typed word, so the one Backspace has to clear the old text.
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
  void Lathe() {
    CreateFromScriptedProfile("Lathe");
    Frame();
  }

};

TEST_F(RecordReplay, WidgetClicksReplayToTheSameModel) {
  CSMessageRouter* router = GetMessageRouter();
  const fs::path script = home.Root() / "session.txt";
  const fs::path first = home.Root() / "first.vrl", replayed = home.Root() / "second.vrl";
  CFileDialog::QueueAnswer(script.string());
  router->StartRecording();
  ASSERT_TRUE(router->IsRecording());
  // Made while recording, so that the script itself creates the lathe when it is replayed into the
  // emptied scene.
  Lathe();
  ASSERT_EQ(GetScene()->items.size(), 1u);
  CEditItem* lathe = GetScene()->items[0];

  // The object name field of the toolbar: click, type, Enter.
  CGuiManager* manager = GetGuiManager();
  CSPanel* name = FindById(manager->toolbarPanel, "OBJECT_NAME");
  ASSERT_NE(name, nullptr);
  Click(Centre(name));
  Type("pot");
  EXPECT_EQ(lathe->properties.name, "pot");

  // The layer menu of the object panel: press on its face, release on layer 5.
  CSPanel* objectPanel = GetPanelTable()->Get(2);
  CSDockablePanel* dockable = objectPanel->AsDockablePanel();
  ASSERT_NE(dockable->placement.currentDock, nullptr);
  dockable->placement.currentDock->activeTab = dockable;
  Frame();
  auto* layers = FindKind<CSMultiLayerButton>(objectPanel);
  ASSERT_NE(layers, nullptr);
  // Layers count from 0: 4 * 24 + 5 is 101 pixels right of the origin, inside the fifth cell of
  // 24, which is layer index 4.
  const POINT origin = layers->GetPopupOrigin();
  Drag(Centre(layers), {origin.x + 4 * 24 + 5, origin.y + 5});
  EXPECT_EQ(lathe->GetLayer(), 4);

  // The groups panel: a second click on the selected row renames it.
  auto* groups = FindKind<CSGroupDisplay>(GetPanelTable()->Get(12));
  ASSERT_NE(groups, nullptr);
  const RECT g = groups->GetScreenRect();
  const POINT row{g.left + 80, g.top + GuiDraw::GetTextHeight() / 2};
  Click(row);
  Click(row);
  Type("vase");
  EXPECT_EQ(lathe->properties.name, "vase");

  // The save happens before the recording stops, so the replay saves as well and asks for a file
  // name again; the answer queued before playback sends that second save to its own file.
  CFileDialog::QueueAnswer(first.string());
  router->Execute("!Scene:File:Save");
  router->StopRecording();
  ASSERT_TRUE(fs::exists(first));

  // Replayed into an empty scene.
  GetScene()->DeleteAllItems();
  CFileDialog::QueueAnswer(replayed.string());
  ASSERT_TRUE(router->StartPlayback(script.string()));
  // PlaybackStep does the work in the condition and answers false at the end; the guard stops a
  // playback that never ends after 10000 steps.
  for (int guard = 0; guard < 10000 && router->PlaybackStep(); ++guard) {
  }
  ASSERT_TRUE(fs::exists(replayed)) << ReadFile(script);
  EXPECT_EQ(WithoutThumbnail(ReadFile(first)), WithoutThumbnail(ReadFile(replayed))) << ReadFile(script);
  const std::string recorded = ReadFile(script);
  EXPECT_NE(recorded.find("SetName:pot"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("SetLayer:4"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("SetName:vase"), std::string::npos) << recorded;
}

}  // namespace
