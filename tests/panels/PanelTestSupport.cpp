/*
 * Builds commands from the generated data folder and sends drags directly to one widget.
 */
#include "PanelTestSupport.h"

#include "render/CRecentPaths.h"

namespace paneltest {

void BuildProgramCommands(AppCommands& commands) {
  SetInstallFolder(VORLA_GENERATED_DATA_DIR);
  commands.BuildCommandTable();
}

// Needs at least one point; a single one presses and releases without a move.
void LeftDrag(CSMouseMessageGenerator& target, std::vector<POINT> points) {
  target.MouseDown(0, points.front());
  for (size_t i = 1; i < points.size(); ++i) target.MouseMove(points[i]);
  target.MouseUp(points.back());
}

}  // namespace paneltest
