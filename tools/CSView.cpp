#include "tools/CSView.h"

#include "gui/CGuiManager.h"
#include "gui/CViewLayout.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"

RECT CSView::GetScreenRect() {
  RECT area{0, 0, 0, 0};
  if (CGuiManager* manager = GetGuiManager()) area = manager->viewArea;
  const float w = static_cast<float>(area.right - area.left);
  const float h = static_cast<float>(area.bottom - area.top);
  return RECT{static_cast<LONG>(x0 * w + area.left), static_cast<LONG>(y0 * h + area.top),
              static_cast<LONG>(x1 * w + area.left), static_cast<LONG>(y1 * h + area.top)};
}

RECT CSView::GetRect() {
  RECT r = GetScreenRect();
  CViewLayout* layout = GetViewLayout();
  if (layout && layout->layout != 0) {
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
  }
  return r;
}

bool CSView::HitTest(POINT point) { return RectContains(GetRect(), point); }

int CSView::OnMessage(const std::string& command, const std::string& argument) {
  if (command == "Reset" && argument == "View") {
    SetViewType(viewKind);
    return 1;
  }
  return 0;
}

CS3DView::CS3DView() {
  const float whole[4] = {0, 1, 0, 1};
  camera = SCamera(whole, 20, 0, 0, true, 0, 0);
}

void CS3DView::Paint() {
  CEditor* editor = GetEditor();
  CViewLayout* layout = GetViewLayout();
  // While a view is navigated only that one repaints.
  if (!editor || !g_pDevice || (layout && layout->navigatingView && layout->navigatingView != this)) return;
  const RECT r = GetRect();
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The camera maps its fractions of the view area onto the back buffer.
  camera.SetViewportFractions(x0, x1, y0, y1);
  camera.Update();
  camera.Apply();
  const D3DRECT clear{r.left, r.top, r.right, r.bottom};
  g_pDevice->Clear(1, &clear, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF444444u, 1.0f, 0);
  CCameraView view(camera);
  editor->DrawSceneItems(view);
  editor->FlushOverlays();
}

void CS3DView::SetViewType(int kind) {
  viewKind = kind;
  if (CEditor* editor = GetEditor(); editor && kind >= 0 && kind < CEditor::kViewKinds) {
    camera = editor->defaultCameras[kind];
    camera.viewKind = kind;
  }
}

void CSMap2DView::SetViewType(int kind) {
  viewKind = kind;
  static const int32_t kLayers[] = {7, 1, 2, 3, 6, 0, 5, 4};
  if (kind >= kFirstMapKind && kind < kKindCount) textureLayer = kLayers[kind - kFirstMapKind];
}
