#include "app/AppServices.h"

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

void MarkAllViews() {
  if (auto& f = GetAppServices().markAllViews) f();
}

void RebuildSceneTree() {
  if (auto& f = GetAppServices().rebuildSceneTree) f();
}

bool MiscOption(int option) {
  auto& f = GetAppServices().miscOption;
  return f ? f(option) : false;
}

}  // namespace AppService
