/*
 * Builds normal maps from height textures and sets up the fixed-function bump stage.
 * CreateNormalMapTexture copies the heights into a float array, then sums the normals of the eight
 * triangles round each pixel and stores the unit result as colour. SetupBumpEnvMapStage works
 * apart from that: it reads the published camera vectors, so these must be current before it is
 * called.
 */
#include "render/BumpStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/VecMath.h"
#include "platform/d3d9/d3d9.h"
#include "render/CameraVectors.h"
#include "render/RenderDevice.h"

namespace {

// Heights are measured against a texture width of 1, so a full byte of 255 rises 0.05 of the
// width.
constexpr float kHeightScale = 0.05f / 255.0f;

// Maps -1..1 onto 0..255 and cuts the fraction: -1 gives 0, 0 gives 127 and 1 gives 255. The clamp
// catches rounding just outside the range.
BYTE ToByte(float n) {
  const float v = std::trunc((n * 0.5f + 0.5f) * 255.0f);
  return static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

IDirect3DTexture9* CreateNormalMapTexture(IDirect3DTexture9* height) {
  if (!height) return nullptr;
  D3DSURFACE_DESC desc{};
  if (FAILED(height->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return nullptr;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(height->GetDevice(&device)) || !device) return nullptr;
  const int w = static_cast<int>(desc.Width), h = static_cast<int>(desc.Height);
  IDirect3DTexture9* normals = nullptr;
  const HRESULT made = device->CreateTexture(desc.Width, desc.Height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &normals,
                                             nullptr);
  // GetDevice added a reference. It is given back here, before the result is tested, so that no
  // return path below has to do it.
  device->Release();
  if (FAILED(made) || !normals) return nullptr;

  D3DLOCKED_RECT src{}, dst{};
  if (FAILED(height->LockRect(0, &src, nullptr, D3DLOCK_READONLY))) {
    normals->Release();
    return nullptr;
  }
  if (FAILED(normals->LockRect(0, &dst, nullptr, 0))) {
    height->UnlockRect(0);
    normals->Release();
    return nullptr;
  }
  // The pixel size is derived from the row pitch, not the format: a pitch of 1024 at width 256
  // gives 4 bytes.
  const int bytesPerPixel = std::max(1, src.Pitch / w);
  std::vector<float> heights(static_cast<size_t>(w) * h);
  for (int r = 0; r < h; ++r) {
    const BYTE* row = static_cast<const BYTE*>(src.pBits) + static_cast<size_t>(r) * src.Pitch;
    for (int c = 0; c < w; ++c) heights[static_cast<size_t>(r) * w + c] = row[c * bytesPerPixel] * kHeightScale;
  }
  auto at = [&](int c, int r) {
    // Textures narrower or lower than three pixels clamp their neighbours.
    c = std::clamp(c, 0, w - 1);
    r = std::clamp(r, 0, h - 1);
    return heights[static_cast<size_t>(r) * w + c];
  };
  // The eight neighbours in turn around the centre (x right, y down), so
  // that every fan triangle's normal points up.
  static const int kRing[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  const float step = 1.0f / static_cast<float>(w);  // also between rows
  for (int r = 0; r < h; ++r) {
    BYTE* out = static_cast<BYTE*>(dst.pBits) + static_cast<size_t>(r) * dst.Pitch;
    // Border pixels borrow the normal of the nearest inner pixel, so that all eight neighbours
    // exist. At width 256, column 0 uses column 1 and column 255 uses 254.
    const int cr = h >= 3 ? std::clamp(r, 1, h - 2) : r;
    for (int c = 0; c < w; ++c) {
      const int cc = w >= 3 ? std::clamp(c, 1, w - 2) : c;
      const float centre = at(cc, cr);
      CVec3 sum(0, 0, 0);
      for (int i = 0; i < 8; ++i) {
        const int* a = kRing[i];
        const int* b = kRing[(i + 1) % 8];
        const CVec3 ea(a[0] * step, a[1] * step, at(cc + a[0], cr + a[1]) - centre);
        const CVec3 eb(b[0] * step, b[1] * step, at(cc + b[0], cr + b[1]) - centre);
        // A cross product is as long as twice the triangle's area, so larger, steeper triangles
        // weigh more. On flat ground the x and y parts cancel, the normal is (0,0,1), and the
        // pixel gets red 127, green 127, blue 255.
        sum += Cross(ea, eb);
      }
      if (sum.Length() > 0) sum.Normalise();
      // Memory order of A8R8G8B8: blue, green, red, alpha.
      out[c * 4 + 0] = ToByte(sum.z);
      out[c * 4 + 1] = ToByte(sum.y);
      out[c * 4 + 2] = ToByte(sum.x);
      out[c * 4 + 3] = 255;
    }
  }
  normals->UnlockRect(0);
  height->UnlockRect(0);
  return normals;
}

void BumpStageState::SetupBumpEnvMapStage(DWORD stage, IDirect3DBaseTexture9* texture, const CVec3& lightDirection,
                                          bool flip, float strength) {
  IDirect3DDevice9* device = RenderDevice();
  if (!device) return;
  const SCameraVectors& camera = GetCameraVectors();
  const CVec3& A = camera.viewDir;
  const CVec3& B = camera.up;
  const CVec3& C = camera.side;
  CVec3 p = lightDirection - A * Dot(lightDirection, A);
  // Light straight along the view direction leaves nothing across the screen to normalise, so the
  // camera's up vector stands in.
  if (Dot(p, p) > 1e-9f)
    p.Normalise();
  else
    p = B;
  CVec3 u = Cross(p, A);
  if (flip) u = -u;
  const float s = strength;
  device->SetTexture(stage, texture);
  // This operation shifts the texture coordinates of the following stage, which has to hold the
  // environment map. The bump texture itself is read with the second coordinate set, so the
  // vertices must carry two.
  device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 1);
  device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // The matrix entries are floats passed as raw bits. With perpendicular unit axes, side = viewDir
  // x up, light along up and no flip, p is B and u is -C, which gives the rows (s, 0) and (0, -s).
  device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT00, FloatBits(-s * Dot(u, C)));
  device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT01, FloatBits(-s * Dot(u, B)));
  device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT10, FloatBits(-s * Dot(p, C)));
  device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT11, FloatBits(-s * Dot(p, B)));
}

// One instance shared by all callers, built on the first call. Its value starts at 0, since
// construction does not run Init.
BumpStageState& GetBumpStageState() {
  static BumpStageState state;
  return state;
}
