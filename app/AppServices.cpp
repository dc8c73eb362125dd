#include "app/AppServices.h"

#include "app/CVorlaApp.h"
#include "exchange/CMisc.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiManager.h"

SAppServices& GetAppServices() {
  static SAppServices services;
  return services;
}

namespace AppService {

// The application object when there is one; the hooks serve programs without it.
void DrawFrame() {
  if (CVorlaApp* app = GetVorlaApp()) app->DrawFrame();
  else if (auto& f = GetAppServices().drawFrame) f();
}

void RequestFrame(const char* reason) {
  if (CVorlaApp* app = GetVorlaApp()) app->RequestFrame(reason);
  else if (auto& f = GetAppServices().requestFrame) f(reason);
}

void WantMoreIdle() { GetAppLoopState().moreIdleWanted = true; }

void RequestIdleFrame() {
  if (CVorlaApp* app = GetVorlaApp()) app->RequestIdleFrame();
  else WantMoreIdle();
}

void RequestRedraw(DWORD mask) {
  ::RequestRedraw(mask);
  if (auto& f = GetAppServices().requestRedraw) f(mask);
}

void ClearNavigatingView() {
  if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = nullptr;
}

void RebuildSceneTree() {
  if (CMisc* misc = GetMisc()) misc->RebuildSceneTree();
}

bool MiscOption(int option) { return CMisc::Option(option); }

void SetMiscOption(int option, bool on) {
  // The byte alone: no redraw, no extra steps.
  BYTE* options = CMisc::Options();
  if (options && option >= 0 && option < CMisc::kOptionCount) options[option] = on ? 1 : 0;
}

}  // namespace AppService
