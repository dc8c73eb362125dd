// The 3D view kinds: how each sets up, resets and names its camera.
#include <algorithm>
#include <cmath>
#include <strings.h>

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "render/CBackdrop.h"
#include "render/CD3DApplication.h"
#include "render/CameraVectors.h"
#include "render/SCamera.h"
#include "tools/CSView.h"

namespace {

constexpr float kPi = 3.14159265f;

CVec3 Unit(CVec3 v) {
  if (v.Length() > 0) v.Normalise();
  return v;
}

CVec3 CrossOf(const CVec3& a, const CVec3& b) {
  CVec3 out;
  D3DXVec3Cross(&out, &a, &b);
  return out;
}

}  // namespace

// Starts with the whole surface as viewport; UpdateCamera later puts in the view's own fractions.
void CS3DView::SetViewType(int kind) {
  viewKind = kind;
  const float whole[4] = {0, 1, 0, 1};
  camera = SCamera(whole, 20, 0, 0, true, 0, 0);
}

void CSPerspective3DView::SetViewType(int kind) { CS3DView::SetViewType(kind); }

// Also refreshes the shared nearest axis, since the name comes from UpdateNearestAxisView.
std::string CSPerspective3DView::GetTitle() {
  static std::string title;
  title = GetCaption() + " [" + UpdateNearestAxisView(GetViewDirection(), 1.0f).name + "]";
  return title;
}

// Kinds come in pairs: the even one sets the angles and the odd one is its opposite. Kind 7 has
// base 6, so it takes a yaw of -90 degrees and is then flipped. Kinds outside 4 to 9 are stored
// but leave the camera alone.
void CSOrthogonal3DView::SetViewType(int kind) {
  viewKind = kind;
  if (kind < 4 || kind > 9) return;
  const float fractions[4] = {x0, x1, y0, y1};
  const int base = kind - (kind % 2);  // 4, 6 or 8
  const float pitch = base == 8 ? kPi / 2 : 0.0f;
  const float yaw = base == 6 ? -kPi / 2 : 0.0f;
  camera = SCamera(fractions, 1000, pitch, yaw, false, base, 0);
  if (kind != base) camera.FlipToOppositeView();
}

void CSIsometric3DView::SetViewType(int kind) {
  viewKind = kind;
  if (kind < 10 || kind > 14) return;
  const float fractions[4] = {x0, x1, y0, y1};
  // Kind 10 looks straight along; 11 to 14 stand at the diagonals, a quarter turn apart. Kind 13
  // gives -(2 * 90 + 45) = -225 degrees. The pitch below is about 35.26 degrees, the isometric
  // angle.
  const float yaw = kind == 10 ? 0.0f : -(static_cast<float>(kind - 11) * kPi / 2 + kPi / 4);
  camera = SCamera(fractions, 1000, 0.6154729f, yaw, false, kind, 0);
}

// Takes the camera from scene items named LOOKAT, CAMERA and FOV, ignoring case. If several share
// a name the last one wins, and a missing one leaves its default. The matrices are built here,
// without camera.Update.
void CSCamera3DView::UpdateCamera() {
  CVec3 up(0, 1, 0), eye(0, 0, -20), lookAt(0, 0, 1), fovPoint;
  bool hasFov = false;
  if (CScene* scene = GetScene()) {
    scene->BeginIteration();
    while (CEditItem* item = scene->NextVisibleItem()) {
      const char* name = item->properties.name.c_str();
      if (strcasecmp(name, "LOOKAT") == 0) lookAt = item->GetCentre();
      else if (strcasecmp(name, "CAMERA") == 0) eye = item->GetCentre();
      else if (strcasecmp(name, "FOV") == 0) fovPoint = item->GetCentre(), hasFov = true;
    }
  }
  if (hasFov) up = Unit(fovPoint - eye);
  camera.SetViewportFractions(x0, x1, y0, y1);
  D3DXMatrixIdentity(&camera.world);
  camera.eye = eye;
  camera.lookAt = lookAt;
  camera.up = up;
  D3DXMatrixLookAtLH(&camera.view, &eye, &lookAt, &up);
  const CVec3 ahead = Unit(lookAt - eye);
  // In this order the cross product points to the viewer's left, which is harmless because only
  // absolute values are used below.
  const CVec3 right = Unit(CrossOf(ahead, up));
  float fov;
  if (hasFov) {
    const CVec3 d = Unit(fovPoint - eye);
    const CVec3 upright = Unit(CrossOf(right, ahead));
    // The FOV item marks the edge of the view, so its angle from the line of sight is half the
    // field. Placed 10 up and 17.32 ahead of the eye, it gives s = 0.5, so 30 degrees doubled to
    // 60.
    const float s = std::min(1.0f, std::max(std::fabs(D3DXVec3Dot(&d, &right)), std::fabs(D3DXVec3Dot(&d, &upright))));
    fov = 2.0f * std::asin(s);
  } else {
    const float distance = camera.GetDistance();
    // Without an FOV item, zoom 4 at distance 20 gives 45 degrees; the next line caps the result
    // at 80.
    fov = distance != 0 ? camera.zoom * 5.0f / distance * kPi / 4 : 1e-6f;
    fov = std::min(std::max(fov, 1e-6f), 1.3962635f);
  }
  // An FOV item straight ahead gives an angle of 0, which the projection can't use. The negated
  // test catches NaN too.
  if (!(fov > 1e-6f)) fov = 1e-6f;
  float vx0, vx1, vy0, vy1;
  camera.GetViewportRect(vx0, vx1, vy0, vy1);
  const float aspect = (vy1 - vy0) != 0 ? (vx1 - vx0) / (vy1 - vy0) : 1.0f;
  D3DXMatrixPerspectiveFovLH(&camera.projection, fov, aspect, 0.1f, 20.0f);
  UINT bw = 0, bh = 0;
  GetDrawingSurfaceSize(bw, bh);
  const float W = bw ? static_cast<float>(bw) : 1.0f, H = bh ? static_cast<float>(bh) : 1.0f;
  // The projection covers the whole surface, so it is shrunk to the view's share and shifted into
  // place. For a view from 500 to 1000 on a surface 1000 wide, the scale is 0.5 and the shift 0.5,
  // so x runs from 0 to 1. The y shift is reversed because screen y grows downwards.
  camera.projection._11 *= (vx1 - vx0) / W;
  camera.projection._22 *= (vy1 - vy0) / H;
  D3DXMATRIX shift;
  D3DXMatrixTranslation(&shift, (vx0 + vx1 - W) / W, (H - (vy0 + vy1)) / H, 0.0f);
  camera.projection = camera.projection * shift;
  PublishCameraVectors(camera);
}

void CSBackdrop3DView::UpdateCamera() {
  camera.SetViewportFractions(x0, x1, y0, y1);
  // The ordinary update runs only when the backdrop supplies no camera; otherwise it would work
  // over the one just set.
  if (!UpdateBackdropViewCamera(camera)) CS3DView::UpdateCamera();
}
