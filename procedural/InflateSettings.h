// The settings of the image inflation and of the height meshing, as the
// "Inflate Image" dialog keeps them for the whole run.
#pragma once
#include <string>

struct InflateSettings {
  float quadSize = 4.0f;
  float meshScaleXY = 1.0f;
  float meshScaleZ = 1.0f;
  float quality = 100.0f;
  int smooth = 1;
  int mirror = 1;
  int pureQuad = 0;
  int clamp = 0;
  float clampHeight = 1.0f;
  int inflationMode = 0;  // 0 relief, 1 auto
  std::string imagePath;
};

// The live settings: the dialog's while it exists, else the defaults.
InflateSettings& GetInflateSettings();
void PublishInflateSettings(InflateSettings* settings);
