#include "tools/ToolAccess.h"

#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "mesh/MeshItemHooks.h"

namespace ToolAccess {

int CurrentTool() {
  auto& f = GetSceneServices().currentTool;
  return f ? f() : -1;
}

unsigned Flags(int tool) {
  auto& f = GetMeshItemHooks().toolFlags;
  return f && tool >= 0 ? f(tool) : 0u;
}

SToolRow Row(int tool) {
  SToolRow row;
  auto& f = GetAppServices().toolRow;
  if (!f || tool < 0 || !f(tool, row)) row = SToolRow();
  return row;
}

int SelectedToolActivity() {
  auto& f = GetAppServices().selectedToolActivity;
  return f ? f() : -1;
}

bool ToolObjectDrag(int tool, int phase, CSView* view) {
  auto& f = GetAppServices().toolObjectDrag;
  return f && tool >= 0 && f(tool, phase, view);
}

void SelectTool(int tool) {
  if (auto& f = GetSceneServices().selectTool) f(tool);
}

void SetFallbackTool(int tool) {
  if (auto& f = GetAppServices().setFallbackTool) f(tool);
}

}  // namespace ToolAccess
