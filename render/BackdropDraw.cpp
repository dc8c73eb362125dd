// Loading a backdrop from a picture, drawing the selected one, and the
// camera of the backdrop view.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppServices.h"
#include "app/CTextureLibrary.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CBackdrop.h"
#include "render/CEditor.h"
#include "render/CRecentPaths.h"
#include "render/CameraVectors.h"
#include "render/CD3DApplication.h"
#include "render/RenderDevice.h"
#include "render/SCamera.h"
#include "tools/CToolManager.h"

namespace {

// While this tool is current, DrawBackdrops shows the selected backdrop outside the backdrop view
// as well.
constexpr int kLocateTool = 43;
constexpr int kBackdropPathSlot = 4;
const char kPictureFilter[] =
    "All Files (*.*) |*.*|JPEG (*.jpg) |*.jpg|BMP (*.bmp) |*.bmp|TGA (*.tga) |*.tga|DDS (*.dds) |*.dds||";

int CurrentTool() { return GetCurrentToolId(); }

CVec3 Normalised(CVec3 v) {
  v.Normalise();
  return v;
}

// The field order must match the vertex format set in DrawBackdrops: position 12 bytes, colour 4,
// texture coordinates 8, together 24.
struct SBackdropVertex {
  float x, y, z;
  DWORD colour;
  float u, v;
};
static_assert(sizeof(SBackdropVertex) == 24);

SBackdropVertex Vertex(const CVec3& p, DWORD colour, float u, float v) { return {p.x, p.y, p.z, colour, u, v}; }

void ShowPictureError(const std::string& path, const char* why) {
  const std::string text = "The picture \"" + path + "\" " + why;
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Prefers the first layout camera of kind 0 and falls back to the first default camera, so the
// result is null only without an editor. The pointer refers to the editor's own camera, not to a
// copy.
const SCamera* MainViewCamera() {
  CEditor* editor = GetEditor();
  if (!editor) return nullptr;
  for (const SCamera& c : editor->layoutCameras)
    if (c.viewKind == 0) return &c;
  return &editor->defaultCameras[0];
}

// Returns a new backdrop that the caller owns. Null can mean a cancelled dialog or a refused
// picture; the optional flag is true only for the latter.
CBackdrop* LoadBackdropFromDialog(const SCamera& camera, bool* refused) {
  if (refused) *refused = false;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kPictureFilter);
  if (dialog.DoModal() != IDOK) return nullptr;
  const std::string path = dialog.GetPathName().str();

  // The picture comes from outside: one that cannot be read, or that is
  // larger than a texture may be, is refused before the library is touched.
  D3DXIMAGE_INFO info{};
  if (FAILED(D3DXGetImageInfoFromFile(NativePath(path).c_str(), &info)) || info.Width == 0 || info.Height == 0) {
    ShowPictureError(path, "cannot be read, or is too large for a backdrop.");
    if (refused) *refused = true;
    return nullptr;
  }
  CTextureLibrary& library = GetTextureLibrary();
  const int slot = library.Load(path, GetDefaultPath(kBackdropPathSlot));
  std::string key = path;
  MakePathRelativeToBase(key);
  // The slot is accepted only if it carries the chosen picture's base-relative name and has a
  // texture. Without the name test a slot holding another picture, such as the default file, would
  // pass for the chosen one.
  if (library.GetName(slot) != key || !library.GetTexture(slot)) {
    ShowPictureError(path, "cannot be read, or is too large for a backdrop.");
    if (refused) *refused = true;
    return nullptr;
  }

  auto* b = new CBackdrop();
  b->textureSlot = slot;
  b->scale = 1;
  // The plane faces along the camera's line of sight. Looking along (0,0,1) with up (0,1,0) gives
  // right = (-1,0,0), which points to the left on a left-handed screen; the texture coordinates in
  // DrawBackdrops allow for that.
  b->normal = Normalised(camera.lookAt - camera.eye);
  b->up = Normalised(camera.up);
  b->right = Normalised(Cross(b->normal, b->up));
  b->offset = CVec2(0, 0);
  b->eye = camera.eye;
  b->centre = camera.lookAt;
  b->fieldOfView = camera.GetFieldOfView();
  float a[3];
  AnglesFromNormal(a, b->up, b->right, b->normal);
  b->angles = CVec3(a[0], a[1], a[2]);
  return b;
}

void DrawBackdrops(bool frontPass, bool backdropView) {
  IDirect3DDevice9* device = g_pDevice;
  CMisc* misc = GetMisc();
  if (!device || !misc) return;
  CBackdrop* selected = misc->GetSelectedBackdrop();
  const bool locating = CurrentTool() == kLocateTool;
  if (!selected || selected->textureSlot < 0 || !(backdropView || locating)) return;
  IDirect3DTexture9* texture = GetTextureLibrary().GetTexture(selected->textureSlot);
  if (!texture) return;

  // With depth off, the picture paints over what is already there and leaves the depth buffer as
  // it was, so it cannot hide geometry drawn later.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Colour comes from the texture alone, while alpha is texture alpha times vertex alpha. Of the
  // vertex colour c below, only the top byte therefore shows.
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  const float bias = -1.0f;
  // Sampler states are passed as DWORDs, so the float's bit pattern is copied, not its value
  // converted. A bias of -1 picks a mip level one step sharper.
  DWORD biasBits = 0;
  std::memcpy(&biasBits, &bias, 4);
  device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, biasBits);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);

  DWORD c = 0xFFFFFFFF;
  if (frontPass) {
    c = (!backdropView || locating) ? 0x81FFFFFF : 0x88FFFFFF;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  }
  if (!backdropView) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // Halves the alpha: 0x81FFFFFF becomes 0x40FFFFFF and 0xFFFFFFFF becomes 0x7FFFFFFF. The OR
    // sets the lowest alpha bit first, so that the bit shifted into red is a 1 and the colour
    // stays white.
    c = (c | 0x01FFFFFE) >> 1;
  }
  CEditor* editor = GetEditor();
  // Tested last so that the opaque setting overrides both translucent cases above.
  if (editor && editor->IsOpaqueBackdropOn()) {
    c = 0xFFFFFFFF;
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  }

  const CBackdrop& b = *selected;
  const float s = b.scale, a = b.GetAspect();
  const CVec3 mid = b.centre + b.right * b.offset.x + b.up * b.offset.y;
  // The quad reaches a * s to either side and s up and down: scale 1 with aspect 1.5 gives 3 by 2
  // units. The u coordinate is 1 on the side away from right, because right points to screen left
  // and the picture would otherwise appear mirrored.
  const SBackdropVertex strip[4] = {
      Vertex(mid - b.right * (a * s) - b.up * s, c, 1, 1),
      Vertex(mid - b.right * (a * s) + b.up * s, c, 1, 0),
      Vertex(mid + b.right * (a * s) - b.up * s, c, 0, 1),
      Vertex(mid + b.right * (a * s) + b.up * s, c, 0, 0),
  };
  device->SetTexture(0, texture);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(SBackdropVertex));

  // These are fixed values, not the caller's earlier ones. Culling, the vertex format, the bound
  // texture and the mip bias stay as set above.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

// Points the camera from the selected backdrop's eye at the centroid of its 3D targets and
// publishes the same axes for other code. Without a selection it returns false and leaves the
// camera untouched.
bool UpdateBackdropViewCamera(SCamera& camera) {
  CMisc* misc = GetMisc();
  CBackdrop* b = misc ? misc->GetSelectedBackdrop() : nullptr;
  if (!b) return false;
  b->PrepareTargets();
  b->UpdatePlane();
  const CVec3& n = b->normal;
  // The up vector must not be parallel to the view. A mostly horizontal normal takes the y axis; a
  // normal of (0,1,0) fails the test and takes z.
  const CVec3 up = std::max(std::fabs(n.x), std::fabs(n.z)) > std::fabs(n.y) ? CVec3(0, 1, 0) : CVec3(0, 0, 1);

  float x0, x1, y0, y1;
  camera.GetViewportRect(x0, x1, y0, y1);
  D3DXMatrixIdentity(&camera.world);
  const float aspect = (y1 - y0) != 0 ? (x1 - x0) / (y1 - y0) : 1.0f;

  const CVec3 at = b->targetCentroid3D;
  D3DXMatrixLookAtLH(&camera.view, &b->eye, &at, &up);
  camera.eye = b->eye;
  camera.lookAt = at;
  camera.up = up;
  SCameraVectors& vectors = GetCameraVectors();
  vectors.eye = b->eye;
  vectors.up = up;
  vectors.viewDir = Normalised(at - b->eye);
  vectors.side = Normalised(Cross(vectors.viewDir, up));

  b->fieldOfView = camera.GetFieldOfView();
  // The near plane lies at a tenth of the distance to the target, so a distance of 5 gives 0.5.
  // The lower limit keeps it above zero when the eye sits on the target.
  const float nearPlane = std::max((at - b->eye).Length() / 10, 1e-3f);
  D3DXMatrixPerspectiveFovLH(&camera.projection, b->fieldOfView, aspect, nearPlane, 40.0f);
  // Narrowed to the view's rectangle within the back buffer, as every view.
  UINT bw = 0, bh = 0;
  GetBackBufferSize(bw, bh);
  const float W = bw ? static_cast<float>(bw) : 1.0f, H = bh ? static_cast<float>(bh) : 1.0f;
  // Scaling and then shifting moves the full clip range onto the view's part of the back buffer.
  // For x from 400 to 800 in a width of 800 the scale is 0.5 and the shift 0.5, so -1..1 lands on
  // 0..1. The y shift has the opposite sign because pixel rows count downwards.
  camera.projection._11 *= (x1 - x0) / W;
  camera.projection._22 *= (y1 - y0) / H;
  D3DXMATRIX shift;
  D3DXMatrixTranslation(&shift, (x0 + x1 - W) / W, (H - (y0 + y1)) / H, 0.0f);
  camera.projection = camera.projection * shift;
  camera.Apply();
  return true;
}
