// The backdrop and locate commands: which backdrop is selected, which target
// slot the locate tool is placing, and the order in which they call the
// backdrop operations. Indices come from scripts: a target index outside the
// table leaves every target as it was.
#include <algorithm>
#include <functional>

#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "platform/mfc/CMemFile.h"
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

// The backdrop chunk as a save writes it now.
std::vector<BYTE> BackdropChunkBytes() {
  CMemFile file;
  SaveBackdrops(&file);
  return file.GetBytes();
}

// Runs an edit of the backdrops or the locate targets as one undo step, or
// none when it changed nothing a model file holds.
void EditBackdrops(const std::string& label, const std::function<void()>& edit) {
  auto* record = new CUndoBackdrops;
  edit();
  if (CUndoManager* undo = GetUndoManager()) undo->PushIfChanged(record, label);
  else delete record;
}

}  // namespace

CUndoBackdrops::CUndoBackdrops() : m_chunk(BackdropChunkBytes()) {
  if (CMisc* misc = GetMisc())
    for (CBackdrop* b : misc->GetBackdrops()) {
      if (b == misc->GetSelectedBackdrop()) m_selected = static_cast<int>(m_backdrops.size());
      m_backdrops.push_back(new CBackdrop(*b));
    }
  const CVec3* targets = LocateTargets3D();
  m_targets3D.assign(targets, targets + kLocateTargetCount);
}

CUndoBackdrops::~CUndoBackdrops() {
  for (CBackdrop* b : m_backdrops) delete b;
}

void CUndoBackdrops::Restore() {
  if (CMisc* misc = GetMisc()) {
    misc->DeleteBackdrops();
    for (size_t i = 0; i < m_backdrops.size(); ++i) {
      misc->GetBackdrops().push_back(new CBackdrop(*m_backdrops[i]));
      if (static_cast<int>(i) == m_selected) misc->SelectBackdrop(static_cast<uint32_t>(m_backdrops[i]->GetId()));
    }
  }
  std::copy(m_targets3D.begin(), m_targets3D.end(), LocateTargets3D());
  GetViewRedrawMask().MarkAllViews();
  RedrawAll("Undo");
}

bool CUndoBackdrops::Unchanged() const { return BackdropChunkBytes() == m_chunk; }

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
  if (what == "Deselect") {
    m_selectedBackdrop = nullptr;
    return;
  }
  EditBackdrops("Backdrop " + what, [&] { EditBackdrop(what); });
}

void CMisc::EditBackdrop(const std::string& what) {
  CBackdrop* b = m_selectedBackdrop;
  if (what == "Load") {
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
    if (loaded) {
      m_backdrops.push_back(loaded);
      // The 3D views show the selected backdrop while it is being located.
      if (CToolManager* tools = GetToolManager()) tools->SelectTool(kLocateTool);
    }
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
    // The locate tool shows the backdrop, moves and scales it with the
    // manipulator and places targets; the fit needs targets to work from.
    if (CToolManager* tools = GetToolManager()) tools->SelectTool(kLocateTool);
    if (b->HasPairedTargets()) b->LocateAll();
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
  EditBackdrops("BackdropLocate " + parameter, [&] { m_selectedBackdrop->LocateParameter(parameter); });
  RedrawAll("BackdropLocate");
}

void CMisc::LocatePos(const CVec3& point) {
  if (m_locateSlot < 0 || m_locateSlot >= kLocateTargetCount) return;
  EditBackdrops("LocatePos", [&] {
    if (m_locateIn3D) SetTarget3D(m_locateSource, point, m_locateSlot);
    else if (m_selectedBackdrop) m_selectedBackdrop->SetTarget(m_locateSource, point, m_locateSlot);
  });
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
    EditBackdrops("RemoveTargetBackdrop",
                  [&] { m_selectedBackdrop->targets[slot] = CVec2(kUnsetTarget, kUnsetTarget); });
    RefreshViews();
  }
  m_locateSlot = -1;
}

void CMisc::RemoveTarget3D(uint32_t n) {
  const int32_t slot = TargetSlot(n, m_backdropTargetType);
  if (slot >= 0) {
    EditBackdrops("RemoveTarget3D", [&] { LocateTargets3D()[slot].x = kUnsetTarget; });
    RefreshViews();
  }
  m_locateSlot = -1;
}

void CMisc::RefineTarget3D(uint32_t n) {
  const int32_t slot = TargetSlot(n, m_backdropTargetType);
  if (slot >= 0) {
    EditBackdrops("RefineTarget3D", [&] { ::RefineTarget3D(slot); });
    RefreshViews();
  }
  m_locateSlot = -1;
}
