// What a capture asks of the views it draws. The view layout hands its views
// to the captures through GetCaptureViews(); until it does, a slot is drawn
// over the editor's default camera of the same view kind.
#pragma once
#include <functional>

#include "platform/win32/win32.h"
#include "render/SCamera.h"

class ICaptureView {
 public:
  virtual ~ICaptureView() = default;
  // The view's rectangle in fractions of the view area: left, top, right, bottom.
  virtual void GetLayoutRect(float rect[4]) const = 0;
  virtual void SetLayoutRect(const float rect[4]) = 0;
  // Recomputes the camera for the rectangle, and draws the view's content
  // (scene passes, overlays) into the current render target.
  virtual void UpdateCamera() = 0;
  virtual void Draw() = 0;
  virtual SCamera& Camera() = 0;
  virtual bool Is3DView() const = 0;
};

// A 3D view over one camera, drawn with the editor's passes.
class CCameraCaptureView : public ICaptureView {
 public:
  explicit CCameraCaptureView(SCamera& camera) : m_camera(camera) {}
  void GetLayoutRect(float rect[4]) const override;
  void SetLayoutRect(const float rect[4]) override;
  void UpdateCamera() override { m_camera.Update(); }
  void Draw() override;
  SCamera& Camera() override { return m_camera; }
  bool Is3DView() const override { return m_camera.viewKind >= 0 && m_camera.viewKind <= 14; }

 private:
  SCamera& m_camera;
};

struct SCaptureViews {
  std::function<ICaptureView*(int slot)> viewOfSlot;  // the view in a layout slot (0 .. 22)
  std::function<ICaptureView*()> mainView;            // the first active view of the arrangement
  std::function<DWORD()> viewBackground;              // the skin's view background colour
};
SCaptureViews& GetCaptureViews();

// The view of a layout slot; none for a slot without a view.
ICaptureView* CaptureViewOfSlot(int slot);
ICaptureView* CaptureMainView();
DWORD CaptureViewBackground();
