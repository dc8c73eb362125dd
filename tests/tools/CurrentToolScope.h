// For tests of other parts that ask for the current or the selected tool:
// a GUI workspace and a tool manager whose chosen rows lead to themselves,
// so that GetCurrentToolId() answers the tool set here.
#pragma once
#include <cstdint>

#include "gui/CGuiFrontEnd.h"
#include "tools/CToolManager.h"
#include "tools/ToolTable.h"

struct CurrentToolScope {
  explicit CurrentToolScope(int tool = 0, uint32_t flags = 0) {
    frontEnd.CreateWorkspace();
    Set(tool, flags);
  }
  // Selects the tool; its row gets the flags and no requirement of its own.
  void Set(int tool, uint32_t flags = 0) {
    if (CToolDesc* r = GetToolRow(tool)) {
      *r = CToolDesc();
      r->LeftID = r->MidID = r->RightID = r->VCtrl = r->VShift = r->VCtrlShift = tool;
      r->Flags = flags;
      r->ToolID = GetToolName(tool);
    }
    manager.selectedTool = tool;
  }
  CGuiFrontEnd frontEnd;
  CToolManager manager;
};
