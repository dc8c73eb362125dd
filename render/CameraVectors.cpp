/*
 * Applies a camera and keeps its eye, up vector and unit directions in one shared record; a
 * direction of zero length stays zero instead of being divided.
 */
#include "render/CameraVectors.h"

#include "render/SCamera.h"

SCameraVectors& GetCameraVectors() {
  static SCameraVectors vectors;
  return vectors;
}

void PublishCameraVectors(SCamera& camera) {
  camera.Apply();
  SCameraVectors& v = GetCameraVectors();
  v.eye = camera.eye;
  v.up = camera.up;
  CVec3 ahead = camera.lookAt - camera.eye;
  if (ahead.Length() > 0) ahead.Normalise();
  CVec3 side;
  D3DXVec3Cross(&side, &ahead, &camera.up);
  if (side.Length() > 0) side.Normalise();
  v.side = side;
  v.viewDir = ahead;
}
