/*
 * Bounds-checked read of one lighting setting; an index outside the enum gives 0.
 */
#include "render/Lighting.h"

#include "render/SLighting.h"

float LightingSetting(int index) {
  if (index < 0 || index >= kLightingSettingCount) return 0.0f;
  return GetLighting().settings[index];
}
