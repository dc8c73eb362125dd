// Indices of the lighting and camera settings the renderer reads every frame
// from the environment lighting record (SLighting).
#pragma once

enum LightingSettingIndex {
  kLightAmbient = 0,
  kLightDiffuse = 1,
  kLightSpecular = 2,
  kLightBack = 3,
  kLightExposure = 4,
  kLightContrast = 5,
  kLightKnee = 6,
  kLightSourceX = 7,
  kLightSourceY = 8,
  kLightSourceZ = 9,
  kCamDistance = 10,
  kCamFov = 11,
  kCamTilt = 12,
  kCamDepthNear = 13,
  kCamDepthFar = 14,
  kLightingSettingCount = 15
};

float LightingSetting(int index);
