/*
 * Answers questions about tools by turning an id into a row of the shared tool table or by asking
 * the tool manager. Each function tests for a missing row or manager itself, so callers may pass
 * an unchecked id, -1 included. Row hands out copies of the columns, while a drag step goes
 * straight to the row's tool object.
 */
#include "tools/ToolAccess.h"

#include "tools/CTool.h"
#include "tools/CToolManager.h"
#include "tools/CSView.h"
#include "tools/ToolTable.h"

namespace {
const CToolDesc* RowOf(int tool) { return tool >= 0 && tool < kToolCount ? &GetToolTable()[tool] : nullptr; }
}  // namespace

namespace ToolAccess {

int CurrentTool() {
  CToolManager* manager = GetToolManager();
  return manager ? manager->GetCurrentTool() : -1;
}

unsigned Flags(int tool) {
  const CToolDesc* row = RowOf(tool);
  return row ? row->Flags : 0u;
}

SToolRow Row(int tool) {
  SToolRow out;
  if (const CToolDesc* row = RowOf(tool)) {
    out.activity = row->Activity;
    out.toolId = row->ToolID;
    out.toolTip = row->ToolTip;
    out.postDragAction = row->PostDragAction;
    out.continuationTool = row->ContinuationTool;
    out.rulerKind = row->RulerKind;
  }
  return out;
}

int SelectedToolActivity() {
  CToolManager* manager = GetToolManager();
  const CToolDesc* row = manager ? RowOf(manager->GetSelectedTool()) : nullptr;
  return row ? row->Activity : -1;
}

// Phases other than 0 and 1 run the end step. A null view counts as 2D and is handed on as null.
// True says that a tool object took the step, not that it succeeded.
bool ToolObjectDrag(int tool, int phase, CSView* view) {
  const CToolDesc* row = RowOf(tool);
  CTool* object = row ? row->ToolObject : nullptr;
  if (!object) return false;
  const bool in3D = view && view->Is3DView();
  if (phase == 0) in3D ? object->OnDragStart3D(view) : object->OnDragStart2D(view);
  else if (phase == 1) in3D ? object->OnDrag3D(view) : object->OnDrag2D(view);
  else in3D ? object->OnDragEnd3D(view) : object->OnDragEnd2D(view);
  return true;
}

void SelectTool(int tool) {
  if (CToolManager* manager = GetToolManager()) manager->SelectTool(tool);
}

void SetFallbackTool(int tool) {
  if (CToolManager* manager = GetToolManager()) manager->fallbackCreationTool = tool;
}

}  // namespace ToolAccess
