#include "app/AppServices.h"

#include "exchange/CMisc.h"

SAppServices& GetAppServices() {
  static SAppServices services;
  return services;
}

namespace AppService {

void DrawFrame() {
  if (auto& f = GetAppServices().drawFrame) f();
}

void RequestFrame(const char* reason) {
  if (auto& f = GetAppServices().requestFrame) f(reason);
}

void RequestRedraw(DWORD mask) {
  if (auto& f = GetAppServices().requestRedraw) f(mask);
}

void ClearHoverState() {
  if (auto& f = GetAppServices().clearHoverState) f();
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
