/*
 * Turns a camera's angles, target and zoom into matrices, and turns mouse points back into rays.
 * Update rebuilds the matrices from the current fields, and Apply then publishes them to the
 * device, the effect and the shared current-camera record. Picking uses the stored matrices, so it
 * needs an Update after a field changes but no Apply. View area and drawing surface size are
 * shared by the cameras, and a capture size overrides the area while it is set. View kind 0 takes
 * its distance, field of view and tilt from the lighting settings.
 */
#include "render/SCamera.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"
#include "render/CViewRedrawMask.h"
#include "render/Lighting.h"
#include "tools/CTargetLock.h"

namespace {

constexpr float kPi = 3.14159265358979f;

bool g_areaSet = false;
RECT g_area{0, 0, 0, 0};
UINT g_surfaceWidth = 0, g_surfaceHeight = 0;

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

SCurrentCameraMatrices& CurrentCameraMatrices() {
  // Starts as identity, so readers that come before the first Apply get usable matrices.
  static SCurrentCameraMatrices m{Identity(), Identity(), Identity(), Identity(), Identity()};
  return m;
}

int32_t& CurrentCameraStamp() {
  static int32_t stamp = 0;
  return stamp;
}

void SetViewArea(const RECT* area) {
  // Null drops the area, and the whole surface is used again.
  g_areaSet = area != nullptr;
  if (area) g_area = *area;
}

void SetDrawingSurfaceSize(UINT width, UINT height) {
  g_surfaceWidth = width;
  g_surfaceHeight = height;
}

void GetDrawingSurfaceSize(UINT& width, UINT& height) {
  // Both sides must be nonzero for the override to count; otherwise the back buffer is asked.
  if (g_surfaceWidth && g_surfaceHeight) {
    width = g_surfaceWidth;
    height = g_surfaceHeight;
    return;
  }
  GetBackBufferSize(width, height);
}

RECT GetViewArea() {
  // While a capture size is set, the GUI's rectangle is ignored, because it is in back-buffer
  // pixels and not in those of the capture target.
  if (g_areaSet && !(g_surfaceWidth && g_surfaceHeight)) return g_area;
  UINT w = 0, h = 0;
  GetDrawingSurfaceSize(w, h);
  return RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
}

SCamera::SCamera(const float fractions[4], float dist, float pitchAngle, float yawAngle, bool orbit, int32_t kind,
                 int32_t flagWord)
    : yaw(yawAngle),
      pitch(pitchAngle),
      homeYaw(yawAngle),
      homePitch(pitchAngle),
      fractionX0(fractions[0]),
      fractionX1(fractions[1]),
      fractionY0(fractions[2]),
      fractionY1(fractions[3]),
      distance(dist),
      freeOrbit(orbit ? 1 : 0),
      viewKind(kind),
      flags(flagWord) {
  view = projection = world = worldViewProjection = Identity();
}

void UpdateCamera(SCamera& camera) { camera.Update(); }

void SCamera::Update() {
  world = Identity();
  BuildProjection();
  BuildView();
}

void SCamera::UpdateForAspect(float width, float height) {
  world = Identity();
  BuildProjectionForAspect(height != 0 ? width / height : 1.0f);
  BuildView();
}

float SCamera::GetDistance() const {
  return viewKind == 0 ? LightingSetting(kCamDistance) : distance;
}

// The angle shrinks as distance grows, so the target keeps roughly the same size on screen. Zoom 1
// at distance 20 with factor 1 gives 5 / 20 * pi / 4, about 0.196 radians.
float SCamera::GetFieldOfView() const {
  const float factor = viewKind == 0 ? LightingSetting(kCamFov) : 1.0f;
  const float d = GetDistance();
  float fov = d != 0 ? zoom * 5.0f / d * kPi * 0.25f * factor : 1e-9f;
  // Written as a negated test so that a NaN is also replaced. The two limits keep the angle above
  // zero and below pi, where the projection would break down.
  if (!(fov >= 1e-9f)) fov = 1e-9f;
  if (fov > 0.9f * kPi) fov = 0.9f * kPi;
  return fov;
}

// Converts the view's fractions of the 3D area into surface pixels, including the area's own
// offset.
void SCamera::GetViewportRect(float& x0, float& x1, float& y0, float& y1) const {
  const RECT a = GetViewArea();
  const float w = static_cast<float>(a.right - a.left), h = static_cast<float>(a.bottom - a.top);
  x0 = fractionX0 * w + a.left;
  x1 = fractionX1 * w + a.left;
  y0 = fractionY0 * h + a.top;
  y1 = fractionY1 * h + a.top;
}

void SCamera::BuildProjection() {
  float x0, x1, y0, y1;
  GetViewportRect(x0, x1, y0, y1);
  UINT bw = 0, bh = 0;
  GetDrawingSurfaceSize(bw, bh);
  // An empty surface counts as one pixel, to avoid dividing by zero.
  const float W = bw ? static_cast<float>(bw) : 1.0f, H = bh ? static_cast<float>(bh) : 1.0f;
  const float d = GetDistance();
  const float aspect = (y1 - y0) != 0 ? (x1 - x0) / (y1 - y0) : 1.0f;
  // The depth range reaches 10 units either side of the orbit centre, but near never drops below
  // 1. Distance 20 gives 10 to 30, and distance 5 gives 1 to 15.
  D3DXMatrixPerspectiveFovLH(&projection, GetFieldOfView(), aspect, std::max(1.0f, d - 10.0f), d + 10.0f);
  // Shrinks the image to the view's share of the surface, then shifts it into place. A view over
  // the right half of a 1000 pixel surface has scale 0.5 and shift 0.5, so -1 to 1 becomes 0 to 1.
  // The y shift has the opposite sense because pixel rows run downwards.
  projection._11 *= (x1 - x0) / W;
  projection._22 *= (y1 - y0) / H;
  D3DXMATRIX shift;
  D3DXMatrixTranslation(&shift, (x0 + x1 - W) / W, (H - (y0 + y1)) / H, 0.0f);
  projection = projection * shift;
}

// Has no sub-rectangle step, so the image fills the whole target. Its depth range is tighter, 5
// units either side.
void SCamera::BuildProjectionForAspect(float aspect) {
  const float d = GetDistance();
  D3DXMatrixPerspectiveFovLH(&projection, GetFieldOfView(), aspect, std::max(1.0f, d - 5.0f), d + 5.0f);
}

void SCamera::BuildView() {
  D3DXMATRIX rx, ry;
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  // Pitch is applied before yaw, so yaw turns about the world's vertical axis whatever the pitch.
  const D3DXMATRIX r = rx * ry;
  D3DXVECTOR3 e, o, u;
  // The eye starts straight behind the origin and is rotated there; adding the target afterwards
  // makes it orbit that point.
  const D3DXVECTOR3 back(0, 0, -GetDistance()), origin(0, 0, 0), upAxis(0, 1, 0);
  D3DXVec3TransformCoord(&e, &back, &r);
  D3DXVec3TransformCoord(&o, &origin, &r);
  D3DXVec3TransformNormal(&u, &upAxis, &r);
  eye = CVec3(e) + target;
  lookAt = CVec3(o) + target;
  up = CVec3(u);
  D3DXMatrixLookAtLH(&view, &eye, &lookAt, &up);
  if (viewKind == 0) {
    D3DXMATRIX tilt;
    // The setting is in half turns: 0.5 rolls the picture by 90 degrees. Multiplying after the
    // view rolls it about the line of sight.
    D3DXMatrixRotationZ(&tilt, LightingSetting(kCamTilt) * kPi);
    view = view * tilt;
  }
}

// Makes this the current camera. Without a device the shared record is still filled, so code that
// reads it keeps working.
void SCamera::Apply() {
  SCurrentCameraMatrices& cur = CurrentCameraMatrices();
  cur.world = world;
  cur.view = view;
  cur.projection = projection;
  IDirect3DDevice9* device = g_pDevice;
  if (device) {
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
  }
  worldViewProjection = world * view * projection;
  cur.worldViewProjection = worldViewProjection;
  D3DXMATRIX mirror;
  D3DXMatrixScaling(&mirror, 1.0f, -1.0f, 1.0f);
  cur.mirroredWorldView = world * view * mirror;
  ID3DXEffect* effect = GetEffect();
  if (effect && AppService::MiscOption(kOptUseShaders)) {
    effect->SetMatrix("g_mWVP", &worldViewProjection);
    effect->SetMatrix("g_mWV", &cur.mirroredWorldView);
  }
  if (device) {
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    D3DMATERIAL9 material{};
    material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    material.Ambient = D3DCOLORVALUE{1, 1, 1, 0};
    material.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    material.Emissive = D3DCOLORVALUE{0, 0, 0, 0};
    material.Power = 20.0f;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_AMBIENT, 0x00040404);
  }
}

// Gives a ray in world space from the eye through a surface pixel. Returns false outside the view,
// with one pixel of tolerance, or when a matrix cannot be undone.
bool SCamera::ScreenToRay(const POINT& point, SRay& ray) const {
  float x0, x1, y0, y1;
  GetViewportRect(x0, x1, y0, y1);
  const float px = static_cast<float>(point.x), py = static_cast<float>(point.y);
  if (px < std::trunc(x0) - 1 || px > std::trunc(x1) + 1 || py < std::trunc(y0) - 1 || py > std::trunc(y1) + 1)
    return false;
  UINT bw = 0, bh = 0;
  GetDrawingSurfaceSize(bw, bh);
  const float W = bw ? static_cast<float>(bw) : 1.0f, H = bh ? static_cast<float>(bh) : 1.0f;
  if (x1 == x0 || y1 == y0 || projection._11 == 0 || projection._22 == 0) return false;
  // Maps the pixel to -1 to 1 inside the view, then to a sideways step at depth 1. The width ratio
  // cancels the one BuildProjection multiplied into _11.
  const float vx = ((px - x0) * 2.0f / (x1 - x0) - 1.0f) * ((x1 - x0) / W) / projection._11;
  const float vy = -((py - y0) * 2.0f / (y1 - y0) - 1.0f) * ((y1 - y0) / H) / projection._22;
  D3DXMATRIX m;
  if (!D3DXMatrixInverse(&m, nullptr, &view)) return false;
  // The last row of the inverted view matrix is the eye position. The direction below is not
  // normalised; it advances one unit of view depth per unit of length.
  ray.origin = CVec3(m._41, m._42, m._43);
  ray.dir = CVec3(vx * m._11 + vy * m._21 + m._31, vx * m._12 + vy * m._22 + m._32, vx * m._13 + vy * m._23 + m._33);
  return true;
}

bool SCamera::ScreenToWorld(CVec3& out, const POINT& point, bool noSnap, const CVec3* planeNormal) const {
  // A locked point wins over the mouse position unless the caller asks for no snapping.
  if (!noSnap)
    if (CTargetLock* lock = GetTargetLock(); lock && lock->GetLockedPoint(out)) return true;
  SRay ray;
  if (!ScreenToRay(point, ray)) return false;
  // The plane passes through the world origin, not the camera's target, and faces the viewer when
  // no normal is given.
  const CVec3 normal = planeNormal ? *planeNormal : lookAt - eye;
  return IntersectRayPlane(ray, CVec3(0, 0, 0), normal, &out);
}

void SCamera::SetViewportFractions(float x0, float x1, float y0, float y1) {
  fractionX0 = x0;
  fractionX1 = x1;
  fractionY0 = y0;
  fractionY1 = y1;
}

// Swaps the view kind with its partner and negates the angles; other kinds are merely negated. The
// matrices stay as they were until the next Update.
void SCamera::FlipToOppositeView() {
  switch (viewKind) {
    case 4: viewKind = 5; break;
    case 5: viewKind = 4; break;
    case 6: viewKind = 7; break;
    case 7: viewKind = 6; break;
    case 8: viewKind = 9; break;
    case 9: viewKind = 8; break;
    default: break;
  }
  yaw = -yaw;
  pitch = -pitch;
  homeYaw = -homeYaw;
  homePitch = -homePitch;
  // Negating an angle of 0 changes nothing, so kinds 4 and 5 get their yaw set outright, half a
  // turn apart.
  if (viewKind == 4) yaw = homeYaw = 0.0f;
  else if (viewKind == 5) yaw = homeYaw = kPi;
  GetViewRedrawMask().MarkView(viewKind);
}
