#include "render/CaptureView.h"

#include <memory>

#include "render/CEditor.h"

namespace {
constexpr int kSlots = 23;
constexpr DWORD kDefaultViewBackground = 0xFF404040;
}  // namespace

void CCameraCaptureView::GetLayoutRect(float rect[4]) const {
  rect[0] = m_camera.fractionX0;
  rect[1] = m_camera.fractionY0;
  rect[2] = m_camera.fractionX1;
  rect[3] = m_camera.fractionY1;
}

void CCameraCaptureView::SetLayoutRect(const float rect[4]) {
  m_camera.SetViewportFractions(rect[0], rect[2], rect[1], rect[3]);
}

void CCameraCaptureView::Draw() { DrawCameraView(m_camera); }

SCaptureViews& GetCaptureViews() {
  static SCaptureViews views;
  return views;
}

ICaptureView* CaptureViewOfSlot(int slot) {
  if (slot < 0 || slot >= kSlots) return nullptr;
  if (auto& f = GetCaptureViews().viewOfSlot) return f(slot);
  // Without a view layout the 3D slots show the editor's cameras: the one of
  // the current arrangement with that view kind, else the kind's default
  // (slot and view kind agree for slots 0 to 14).
  static std::unique_ptr<CCameraCaptureView> fallback[15];
  CEditor* editor = GetEditor();
  if (!editor || slot > 14) return nullptr;
  SCamera* camera = &editor->defaultCameras[slot];
  for (SCamera& c : editor->layoutCameras)
    if (c.viewKind == slot) {
      camera = &c;
      break;
    }
  if (!fallback[slot] || &fallback[slot]->Camera() != camera)
    fallback[slot] = std::make_unique<CCameraCaptureView>(*camera);
  return fallback[slot].get();
}

ICaptureView* CaptureMainView() {
  if (auto& f = GetCaptureViews().mainView) return f();
  return CaptureViewOfSlot(0);
}

DWORD CaptureViewBackground() {
  if (auto& f = GetCaptureViews().viewBackground) return f();
  return kDefaultViewBackground;
}
