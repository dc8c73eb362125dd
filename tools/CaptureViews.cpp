// The captures draw the layout's own views: each view is handed over as a
// capture view that moves its rectangle and draws with its camera.
#include <memory>

#include "gui/CGuiManager.h"
#include "gui/CViewLayout.h"
#include "gui/GuiSkin.h"
#include "render/CaptureView.h"
#include "tools/CSView.h"

namespace {

class CViewCapture : public ICaptureView {
 public:
  explicit CViewCapture(CSView* view) : m_view(view) {}
  void GetLayoutRect(float rect[4]) const override {
    rect[0] = m_view->x0, rect[1] = m_view->y0, rect[2] = m_view->x1, rect[3] = m_view->y1;
  }
  void SetLayoutRect(const float rect[4]) override { m_view->SetFractions(rect[0], rect[1], rect[2], rect[3]); }
  void UpdateCamera() override { m_view->UpdateCamera(); }
  void Draw() override {
    m_view->UpdateFrustum();
    m_view->Draw();
  }
  SCamera& Camera() override {
    static SCamera none;
    CS3DView* view = m_view->Get3DView();
    return view ? view->camera : none;
  }
  bool Is3DView() const override { return m_view->Is3DView(); }
  CSView* View() const { return m_view; }

 private:
  CSView* m_view;
};

// One adapter per view, made again when the layout's view changed.
ICaptureView* CaptureOf(CSView* view) {
  static std::unique_ptr<CViewCapture> adapters[CViewLayout::kViewCount];
  if (!view) return nullptr;
  CViewLayout* layout = GetViewLayout();
  const int kind = layout ? layout->IndexOfView(view) : -1;
  if (kind < 0) return nullptr;
  if (!adapters[kind] || adapters[kind]->View() != view) adapters[kind] = std::make_unique<CViewCapture>(view);
  return adapters[kind].get();
}

}  // namespace

void InstallCaptureViews() {
  SCaptureViews& views = GetCaptureViews();
  views.viewOfSlot = [](int slot) -> ICaptureView* {
    CViewLayout* layout = GetViewLayout();
    return layout ? CaptureOf(layout->GetView(slot)) : nullptr;
  };
  views.mainView = []() -> ICaptureView* {
    CViewLayout* layout = GetViewLayout();
    return layout ? CaptureOf(layout->GetActiveView(0)) : nullptr;
  };
  views.viewBackground = [] { return GetSkinColour(1); };
}
