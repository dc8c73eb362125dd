// The backdrop and locate commands: which backdrop is selected, which target
// slot the locate tool is placing, and the order in which they call the
// backdrop operations. Indices come from scripts: a target index outside the
// table leaves every target as it was.
#include <algorithm>

#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "platform/win32/MessageBox.h"
#include "render/BackdropChunk.h"
#include "render/CBackdrop.h"
#include "render/CViewRedrawMask.h"
#include "render/LocateTargets.h"
#include "tools/CToolManager.h"

namespace {

constexpr int kLocateTool = 43;
constexpr uint32_t kTargetTypes = 4;

void RedrawAll(const char* reason) {
  AppService::RequestRedraw(7);
  AppService::RequestFrame(reason);
}

// After a target changed: one more idle frame, no cursor view, every view.
void RefreshViews() {
  AppService::RequestIdleFrame();
  AppService::ClearNavigatingView();
  AppService::RequestRedraw(1);
  GetViewRedrawMask().MarkAllViews();
}

}  // namespace

void CMisc::DeleteBackdrops() {
  m_selectedBackdrop = nullptr;
  for (CBackdrop* b : m_backdrops) delete b;
  m_backdrops.clear();
}

// n + 10 x type, or -1 when that falls outside the table.
static int32_t TargetSlot(uint32_t n, int32_t type) {
  const int64_t slot = static_cast<int64_t>(n) + 10 * static_cast<int64_t>(type);
  return slot >= 0 && slot < kLocateTargetCount ? static_cast<int32_t>(slot) : -1;
}

void CMisc::SelectBackdrop(uint32_t id) {
  m_selectedBackdrop = nullptr;
  for (CBackdrop* b : m_backdrops) {
    if (static_cast<uint32_t>(b->GetId()) == id) {
      m_selectedBackdrop = b;
      break;
    }
  }
}

void CMisc::SetBackdropTargetType(uint32_t type) {
  if (type >= kTargetTypes) return;
  if (CToolManager* tools = GetToolManager()) tools->SelectTool(kLocateTool);
  m_backdropTargetType = static_cast<int32_t>(type);
  RedrawAll("BackdropTargetType");
}

void CMisc::BackdropCommand(const std::string& what) {
  CBackdrop* b = m_selectedBackdrop;
  if (what == "Deselect") {
    m_selectedBackdrop = nullptr;
  } else if (what == "Load") {
    if (m_backdrops.size() >= kMaxBackdrops) {
      AfxMessageBox("No more backdrops can be loaded.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    const SCamera* camera = MainViewCamera();
    bool refused = false;
    CBackdrop* loaded = camera ? LoadBackdropFromDialog(*camera, &refused) : nullptr;
    // A picture that could not be used leaves everything as it was.
    if (refused) return;
    m_selectedBackdrop = loaded;
    if (loaded) m_backdrops.push_back(loaded);
    RedrawAll("Backdrop");
  } else if (!b) {
    return;
  } else if (what == "Reset") {
    b->eye = CVec3(0, 0, -10);
    b->angles = CVec3(0, 0, 0);
    b->offset = CVec2(0, 0);
    b->scale = 1;
    b->UpdatePlane();
    b->FitPan();
    RedrawAll("Backdrop");
  } else if (what == "ZeroOfs") {
    b->offset = CVec2(0, 0);
    b->FitPan();
    RedrawAll("Backdrop");
  } else if (what == "Locate") {
    b->LocateAll();
    RedrawAll("Backdrop");
  }
}

void CMisc::AdjustSelectedBackdrop(int which, float value) {
  CBackdrop* b = m_selectedBackdrop;
  if (!b || which < 0 || which > 8) return;
  float* fields[9] = {&b->eye.x,    &b->eye.y,    &b->eye.z,    &b->angles.x, &b->angles.y,
                      &b->angles.z, &b->offset.x, &b->offset.y, &b->scale};
  *fields[which] += value;
  b->UpdatePlane();
  b->FitPan();
  AppService::RequestFrame("Backdrop");
  GetViewRedrawMask().MarkAllViews();
  AppService::RequestRedraw(7);
}

void CMisc::BackdropLocate(const std::string& parameter) {
  if (!m_selectedBackdrop) return;
  m_selectedBackdrop->LocateParameter(parameter);
  RedrawAll("BackdropLocate");
}

void CMisc::LocatePos(const CVec3& point) {
  if (m_locateSlot < 0 || m_locateSlot >= kLocateTargetCount) return;
  if (m_locateIn3D) SetTarget3D(m_locateSource, point, m_locateSlot);
  else if (m_selectedBackdrop) m_selectedBackdrop->SetTarget(m_locateSource, point, m_locateSlot);
  RefreshViews();
}

void CMisc::LocateTargetBackdrop(uint32_t n) {
  m_locateIn3D = false;
  m_locateSlot = TargetSlot(n, m_backdropTargetType);
}

void CMisc::LocateTarget3D(uint32_t n) {
  m_locateIn3D = true;
  m_locateSlot = TargetSlot(n, m_backdropTargetType);
}

void CMisc::ClearPendingTarget(bool in3D) {
  m_locateIn3D = in3D;
  m_locateSlot = -1;
}

void CMisc::RemoveTargetBackdrop(uint32_t n) {
  m_locateIn3D = false;
  const int32_t slot = TargetSlot(n, m_backdropTargetType);
  if (m_selectedBackdrop && slot >= 0) {
    m_selectedBackdrop->targets[slot] = CVec2(kUnsetTarget, kUnsetTarget);
    RefreshViews();
  }
  m_locateSlot = -1;
}

void CMisc::RemoveTarget3D(uint32_t n) {
  const int32_t slot = TargetSlot(n, m_backdropTargetType);
  if (slot >= 0) {
    LocateTargets3D()[slot].x = kUnsetTarget;
    RefreshViews();
  }
  m_locateSlot = -1;
}

void CMisc::RefineTarget3D(uint32_t n) {
  const int32_t slot = TargetSlot(n, m_backdropTargetType);
  if (slot >= 0) {
    ::RefineTarget3D(slot);
    RefreshViews();
  }
  m_locateSlot = -1;
}
