// The option bytes: defaults, toggles and the extra steps of five options.
#include <cstring>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "render/CViewRedrawMask.h"

namespace {

// Defaults by index; 7 to 12 are reserved bytes that keep the others in place.
constexpr BYTE kDefaults[CMisc::kOptionCount] = {
    1, 0, 0, 0, 1, 0, 0, 0, 0, 0,  // 0-9
    0, 1, 0, 0, 0, 0, 0, 1, 0, 0,  // 10-19
    0, 0, 0, 0, 1, 1, 1, 1, 1, 0,  // 20-29
    0, 0, 0, 0, 0, 1, 1, 1, 1, 1,  // 30-39
    0, 0, 0, 1,                    // 40-43
};

void RequestIdleFrame() {
  AppService::RequestIdleFrame();
}

// Members of a selected group need not be selected themselves, hence the second test.
void RebuildSelectedAndGrouped() {
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->items)
    if (item->IsSelected() || item->IsInSelectedGroup()) item->Rebuild(item, true);
}

}  // namespace

// Null while there is no CMisc object, so callers must check before indexing.
BYTE* CMisc::Options() {
  CMisc* misc = GetMisc();
  return misc ? misc->m_options : nullptr;
}

// Reads as off when there is no CMisc object or the index is out of range; any nonzero byte counts
// as on.
bool CMisc::Option(int index) {
  const BYTE* options = Options();
  return options && index >= 0 && index < kOptionCount && options[index] != 0;
}

void CMisc::WriteOptionDefaults(BYTE options[kOptionCount]) { std::memcpy(options, kDefaults, kOptionCount); }

// Writes the listed options as script lines of index and value: one whose default is 0 and which
// now holds 1 gives "SetOption:<index>,1". An option outside the list is left out even when it has
// changed.
std::vector<std::string> CMisc::OptionSettingLines() {
  static constexpr int kReplayed[] = {
      OPT_DRAW_SMOOTH_LINES, OPT_DRAW_BEZIER_PATH, OPT_DRAW_LAZY,      OPT_POSING,
      OPT_POSE_BONES_ONLY,   OPT_CLAYLING_MODE,    OPT_UNIFORM_SIZED_CLAYLINGS,
      OPT_MIRROR_SCULPT_BRUSHES, OPT_AUTO_POLISH,  OPT_AUTO_DIVIDE,    OPT_SNAP_ROTATION,
      OPT_BRUSH_INVERT_DEPTH, OPT_BRUSH_SLICE};
  std::vector<std::string> lines;
  const BYTE* options = Options();
  if (!options) return lines;
  // Only those away from their defaults, which a fresh program replaying
  // the script starts from: a recording made as the program starts reads
  // as it always did.
  for (int index : kReplayed)
    if (options[index] != kDefaults[index])
      lines.push_back("SetOption:" + std::to_string(index) + "," + std::to_string(static_cast<int>(options[index])));
  return lines;
}

void CMisc::ToggleOption(int index) {
  if (index < 0 || index >= kOptionCount) return;
  // Flipped before the switch because the steps below work with the new value. Any nonzero byte
  // goes to 0, so a 2 stored by SetOption toggles to 0 and then to 1.
  m_options[index] = m_options[index] ? 0 : 1;
  switch (index) {
    case OPT_POSING: {
      CScene* scene = GetScene();
      CEditItem* current = scene ? scene->GetSelectedItem() : nullptr;
      // Posing and sub-selection editing do not mix: end the edit first.
      if (current && current->HasSubSelection()) scene->CloseObject();
      RebuildSkinnedItems();
      RequestIdleFrame();
      break;
    }
    case OPT_USE_SHADERS:
      RebuildSelectedAndGrouped();
      RequestIdleFrame();
      break;
    case OPT_GRID:
    case OPT_OUTLINE_SELECTED:
      RequestIdleFrame();
      AppService::ClearNavigatingView();
      AppService::RequestRedraw(1);
      GetViewRedrawMask().MarkAllViews();
      break;
    case OPT_WINE_COMPATIBILITY_MODE:
      if (m_options[index]) {
        m_optionTimer = AppService::SetViewTimer(kOptionTimerId, kOptionTimerPeriodMs);
      } else {
        // m_optionTimer holds the id returned when the timer was set and is 0 while none is kept,
        // so only that timer is stopped.
        if (m_optionTimer) AppService::KillViewTimer(m_optionTimer);
        m_optionTimer = 0;
      }
      break;
    default:
      break;
  }
  AppService::RequestRedraw(7);
  AppService::RequestFrame("option");
}

// Stores the byte as given, not reduced to 0 or 1, and asks for a redraw without the extra steps
// that ToggleOption runs for some options.
void CMisc::SetOption(int index, BYTE value) {
  if (index < 0 || index >= kOptionCount) return;
  m_options[index] = value;
  AppService::RequestRedraw(7);
  AppService::RequestFrame("option");
}

// Each tick of the option timer runs one idle step; ticks of other timers are ignored.
void CMisc::OptionTimerProc(UINT_PTR id) {
  if (id != kOptionTimerId) return;
  AppService::IdleStep();
}

// Mask 0x10 is bit 4 of the property flags, the same bit that GetPropertyState reads for command
// 33013.
void RebuildSkinnedItems() {
  VisitSceneTree([](CEditItem* item) {
    if (item->properties.flags & 0x10) item->Rebuild(item, true);
  });
}
