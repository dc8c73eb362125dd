/*
 * Clamps slider values, runs command lines through the message router when there is one, and maps
 * values along a cubic curve and back.
 */
#include "gui/SliderValues.h"

#include <algorithm>
#include <cmath>

#include "app/CSMessageRouter.h"
#include "app/CScene.h"

float ClampSliderValue(float v, float lo, float hi) {
  // hi is applied last, so it wins when lo is larger.
  const float raised = std::max(lo, v);
  return raised > hi ? hi : raised;
}

void SendSliderLine(const std::string& line) {
  if (CSMessageRouter* router = GetMessageRouter()) router->Execute(line);
}

CEditItem* SliderSelectedItem() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}

float CubeTrack(float t) {
  const float c = std::max(t, 0.0f);
  return c * c * c;
}

float CubeRootTrack(float f) { return std::cbrt(std::max(f, 0.0f)); }
