// The running program's workspace, reached as a person reaches it: bus
// lines, and mouse messages through the main frame.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CSMessageRouter.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/UIDocking.h"
#include "panels/AppControl.h"
#include "platform/win32/InputMessages.h"
#include "tests/app/AppTestSupport.h"

inline POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class WorkspaceFixture : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    Frame();
    manager = GetGuiManager();
    ASSERT_NE(manager, nullptr);
    table = &manager->panelTable;
  }
  void Frame() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }
  // A frame that redraws the views and the whole GUI.
  void FullFrame() {
    AppService::RequestRedraw(7);
    Frame();
  }
  void Send(const std::string& line) { GetMessageRouter()->Execute(line); }
  void Mouse(UINT message, WPARAM keys, POINT p) {
    CMainFrame* frame = app.GetMainFrame();
    frame->OnInputMessage(MSG{frame->GetWindow(), message, keys, static_cast<LPARAM>((p.y << 16) | (p.x & 0xFFFF))});
  }
  // A left click as the window delivers it: a move there, press, release.
  void Click(POINT p) {
    Mouse(WM_MOUSEMOVE, 0, p);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, p);
    Mouse(WM_LBUTTONUP, 0, p);
  }
  // A left-button drag in steps of at most 20 pixels, with a frame after
  // each step as the running program draws them.
  void Drag(POINT from, POINT to) {
    Mouse(WM_MOUSEMOVE, 0, from);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, from);
    const int steps = std::max(1, std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 20);
    for (int i = 1; i <= steps; ++i) {
      Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
      Frame();
    }
    Mouse(WM_LBUTTONUP, 0, to);
    Frame();
    Frame();
  }
  // A key pressed and let go, as the window hands it to the input router.
  void Key(UINT key) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnKeyDown(key, 1, 0);
    gui->OnKeyUp(key, 1, 0);
    FullFrame();
  }
  CSPanel* Named(const char* id) { return manager->FindTablePanel(id); }
  // The shown widget bound to `id` below `root`, or none.
  static CSPanel* FindBound(CSPanel* root, const std::string& id) {
    if (!root || root->HasHiddenStyle()) return nullptr;
    if (root->GetControl() && root->GetControl()->id == id) return root;
    for (CSPanel* child : root->children)
      if (CSPanel* found = FindBound(child, id)) return found;
    return nullptr;
  }
  UI::Sidebar* Left() { return manager->sidebars[0].empty() ? nullptr : manager->sidebars[0][0]; }
  UI::Sidebar* Right() { return manager->sidebars[1].empty() ? nullptr : manager->sidebars[1][0]; }

  TempFolder folder;
  CGuiManager* manager = nullptr;
  CPanelTable* table = nullptr;
};
