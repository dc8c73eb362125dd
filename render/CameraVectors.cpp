#include "render/CameraVectors.h"

SCameraVectors& GetCameraVectors() {
  static SCameraVectors vectors;
  return vectors;
}
