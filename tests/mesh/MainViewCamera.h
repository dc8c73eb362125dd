// An editor whose main view looks from an eye point at a look-at point: the
// camera that strokes, projections, extrusion and slicing read.
#pragma once
#include "foundation/Vec.h"
#include "render/CEditor.h"

struct MainViewCamera {
  MainViewCamera(const CVec3& eye, const CVec3& lookAt, const CVec3& up = CVec3(0, 1, 0)) {
    SCamera camera;
    camera.eye = eye;
    camera.lookAt = lookAt;
    camera.up = up;
    editor.layoutCameras.assign(1, camera);
  }
  CEditor editor;
};
