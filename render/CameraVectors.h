// The camera basis that a 3D view publishes when it applies its camera, read
// by later drawing (the lit guide lines, the bump stage).
#pragma once
#include "foundation/Vec.h"

struct SCameraVectors {
  CVec3 eye{0, 0, 0};
  CVec3 up{0, 1, 0};
  CVec3 side{-1, 0, 0};     // normalised (view direction x up)
  CVec3 viewDir{0, 0, 1};   // normalised, eye towards the target
};

SCameraVectors& GetCameraVectors();

struct SCamera;
// Applies the camera (device and effect) and stores its eye, up vector,
// side and view direction for the drawing that follows.
void PublishCameraVectors(SCamera& camera);
