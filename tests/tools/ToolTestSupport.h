// What the tool tests share: the real tool table read from the source
// tree's data folder, and a program around the tool manager (router, scene,
// "Misc", a GUI workspace) wired as the root object wires it.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "exchange/CMisc.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "panels/AppCommands.h"
#include "render/SCamera.h"
#include "tools/CToolManager.h"
#include "tools/Manipulator.h"
#include "tools/ToolTable.h"

namespace tooltest {

inline std::string DataPath(const std::string& name) { return std::string(VORLA_DATA_DIR) + "/" + name; }

// Reads the installation's "Tools.csv" into the program-wide table.
inline void LoadRealToolTable() {
  CToolDesc* table = GetToolTable();
  for (int i = 0; i < kToolCount; ++i) table[i] = CToolDesc();
  FILE* file = std::fopen(DataPath("Tools.csv").c_str(), "rb");
  ReadToolTable(table, file, nullptr);
  if (file) std::fclose(file);
  ResolveToolTableNames(table, kToolCount, true);
  SetRulerKinds(table);
}

// The views alone take the mouse: every panel of the workspace, the strips
// included, steps aside, and the views share a square area of `side` pixels.
inline void LeaveTheViewsAlone(int side) {
  CGuiManager* manager = GetGuiManager();
  std::vector<CSPanel*> panels;
  manager->CollectPanels(panels, kCollectPanels);
  for (CSPanel* p : {manager->topMenuPanel, manager->toolbarPanel, manager->statusPanel})
    if (p) panels.push_back(p);
  for (CSPanel* p : panels) p->SetHidden(true);
  manager->viewArea = RECT{0, 0, side, side};
  const RECT area{0, 0, side, side};
  SetViewArea(&area);
}

// The listeners and singletons a drag reaches, in the root object's order.
struct ToolWorld {
  ToolWorld() {
    LoadRealToolTable();
    frontEnd.CreateWorkspace();
    tools.Register();
    manipulator.Register();
    scene.Register();
    undo.Register();
  }
  CGUIRectManager rects;
  CSWindowsGUI gui;
  CSMessageRouter router;
  CToolManager tools;
  CUndoManager undo;
  Manipulator manipulator;
  CScene scene;
  CMisc misc;
  CGuiFrontEnd frontEnd;
};

}  // namespace tooltest
