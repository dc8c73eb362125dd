#include "render/Lighting.h"

#include "app/SceneServices.h"

namespace {
const float kDefaults[kLightingSettingCount] = {
    1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f,      // intensities, exposure, contrast, knee
    -11.688787f, 1.1200653f, 5.704948f,            // light source
    20.0f, 1.0f, 0.0f, 10.0f, 30.0f};              // camera distance, fov, tilt, depth near and far
}

float LightingSetting(int index) {
  if (index < 0 || index >= kLightingSettingCount) return 0.0f;
  if (auto& f = GetSceneServices().lightingRecord)
    if (const float* record = f()) return record[index];
  return kDefaults[index];
}
