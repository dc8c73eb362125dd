// The camera of one 3D view: angles, target, zoom and distance as navigation
// leaves them, the view's place inside the 3D area, and the matrices built
// from them. Every view draws into the one back buffer with the full-window
// viewport, so the projection maps the frustum onto the view's sub-rectangle.
#pragma once
#include <cstdint>

#include "foundation/Geometry.h"
#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"

struct SCamera {
  SCamera() = default;
  // fractions: x0, x1, y0, y1 of the 3D area.
  SCamera(const float fractions[4], float distance, float pitch, float yaw, bool freeOrbit, int32_t kind,
          int32_t flags);

  void Update();
  void UpdateForAspect(float width, float height);
  void Apply();
  void GetViewportRect(float& x0, float& x1, float& y0, float& y1) const;
  float GetFieldOfView() const;
  float GetDistance() const;
  bool ScreenToRay(const POINT& point, SRay& ray) const;
  bool ScreenToWorld(CVec3& out, const POINT& point, bool noSnap, const CVec3* planeNormal) const;
  void SetViewportFractions(float x0, float x1, float y0, float y1);
  void FlipToOppositeView();

  void BuildProjection();
  void BuildProjectionForAspect(float aspect);
  void BuildView();

  D3DXMATRIX view;
  D3DXMATRIX projection;
  D3DXMATRIX world;
  D3DXMATRIX worldViewProjection;
  float yaw = 0;
  float pitch = 0;
  CVec3 target{0, 0, 0};
  float zoom = 1;
  float homeYaw = 0, homePitch = 0;
  CVec3 homeTarget{0, 0, 0};
  float homeZoom = 1;
  CVec3 eye{0, 0, 0};
  CVec3 lookAt{0, 0, 0};
  CVec3 up{0, 1, 0};
  float fractionX0 = 0, fractionX1 = 1, fractionY0 = 0, fractionY1 = 1;
  float distance = 20;
  int32_t lastMouseX = 0, lastMouseY = 0;
  uint8_t dragActive = 0;
  uint8_t freeOrbit = 0;
  uint8_t spare = 0;
  int32_t navigationRepeat = 0;
  int32_t dragButton = 0;
  int32_t viewKind = 0;
  int32_t selectionStamp = 0;
  int32_t flags = 0;  // bit 0: the view fills the whole 3D area
};

void UpdateCamera(SCamera& camera);

// The matrices of the camera applied last, read by item drawing, the line
// batch, the shadow pass and the map view.
struct SCurrentCameraMatrices {
  D3DXMATRIX view;
  D3DXMATRIX projection;
  D3DXMATRIX world;
  D3DXMATRIX worldViewProjection;
  D3DXMATRIX mirroredWorldView;  // world x view x scaling(1, -1, 1): "g_mWV"
};
SCurrentCameraMatrices& CurrentCameraMatrices();
int32_t& CurrentCameraStamp();

// The rectangle of the 3D area in back-buffer pixels. Until the GUI sets it,
// the area is the whole back buffer.
void SetViewArea(const RECT* area);
RECT GetViewArea();
// The surface the views draw into: the back buffer, or while a capture draws
// into its own target, that target (which is then also the whole view area).
// A size of 0 x 0 returns to the back buffer.
void SetDrawingSurfaceSize(UINT width, UINT height);
void GetDrawingSurfaceSize(UINT& width, UINT& height);
