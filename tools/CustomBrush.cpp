/*
 * Turns the red, green or blue byte stored first in each texel into a float picture and derives a
 * chain of maps from it, each computed from an earlier one. A "SetTexture" message starts the
 * chain; until one is accepted the maps stay empty and only the texture slot is known. Placement
 * is separate from the maps: the matrix is worked out anew from the warp cursor whenever it is
 * asked for, so a moving cursor needs no rebuild. The free functions at the end hand the shared
 * brush's maps, slot and matrix to outside callers.
 */
#include "tools/CustomBrush.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/AppServices.h"
#include "app/CTextureLibrary.h"
#include "foundation/Vec.h"
#include "foundation/VecMath.h"
#include "gui/CGUIRectManager.h"
#include "tools/Cursor3D.h"
#include "render/CRecentPaths.h"

namespace {

CVec3 Unit(CVec3 v) {
  v.Normalise();
  return v;
}

// The 49 x 49 smoothing kernel, normalised to a sum of 1.
const std::vector<float>& SmoothingKernel() {
  static const std::vector<float> kernel = [] {
    std::vector<float> k(49 * 49, 0.0f);
    float sum = 0;
    // Weight is left only where dx*dx + dy*dy is below 24, so at most four texels out. The centre
    // has l = 1 and weight 3; at (4, 0) l is 1/3 and the weight about 0.48, before the division by
    // the sum.
    for (int dy = -24; dy <= 24; ++dy)
      for (int dx = -24; dx <= 24; ++dx) {
        const float g = float(dx * dx + dy * dy) / 24.0f;
        if (g >= 1.0f) continue;
        const float l = 1.0f - g;
        const float w = l * l * l + l * l + l;
        k[(dy + 24) * 49 + dx + 24] = w;
        sum += w;
      }
    for (float& w : k) w /= sum;
    return k;
  }();
  return kernel;
}

// The loops are clipped to the picture and the sum is not rescaled, so near a border the part of
// the kernel outside counts as zero. The two images must be different objects, because the output
// is resized first.
void Convolve(const CImageF& in, CImageF& out) {
  out.Resize(in.width, in.height);
  const std::vector<float>& k = SmoothingKernel();
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      float sum = 0;
      for (int dy = std::max(-24, -y); dy <= std::min(24, in.height - 1 - y); ++dy)
        for (int dx = std::max(-24, -x); dx <= std::min(24, in.width - 1 - x); ++dx)
          sum += k[(dy + 24) * 49 + dx + 24] * *in.At(x + dx, y + dy);
      *out.At(x, y) = sum;
    }
}

// Each texel takes the strongest influence within 32 texels, not a sum. Values up to 0.25 spread
// with a cubic falloff; a stronger core, up to 1, reaches only 8 texels, where 4e - 3 falls to 0.
// A value of 1 gives 1 on the spot, 0.5 at distance 4 and about 0.03 at distance 16.
void MeasureDetail(const CImageF& request, CImageF& out) {
  CImageF t(1);
  BrushMapReduce(request, 256, t);
  out.Resize(t.width, t.height);
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) {
      float best = 0;
      for (int dy = std::max(-32, -y); dy <= std::min(32, t.height - 1 - y); ++dy)
        for (int dx = std::max(-32, -x); dx <= std::min(32, t.width - 1 - x); ++dx) {
          const float e = 1.0f - std::sqrt(float(dx * dx + dy * dy)) / 32.0f;
          if (e <= 0) continue;
          const float v = *t.At(x + dx, y + dy);
          best = std::max(best, e * e * e * std::min(0.25f, v));
          if (4 * e - 3 > 0) best = std::max(best, std::min(1.0f, v) * (4 * e - 3));
        }
      *out.At(x, y) = best;
    }
}

}  // namespace

// Each input channel i yields two output channels, 2i for x and 2i + 1 for y, so the output must
// be made with twice the channels. The outermost texels lack a neighbour on one side and keep the
// 0 from the fill.
void BrushMapDerivative(const CImageF& in, CImageF& out) {
  out.Resize(in.width, in.height);
  if (out.pixelCount) std::fill(out.Data(), out.Data() + out.ValueCount(), 0.0f);
  const int c = in.channels;
  const float w = float(in.width), h = float(in.height);
  for (int y = 1; y < in.height - 1; ++y)
    for (int x = 1; x < in.width - 1; ++x)
      for (int i = 0; i < c; ++i) {
        float* o = out.At(x, y);
        o[2 * i] = (in.At(x + 1, y)[i] - in.At(x - 1, y)[i]) * h;
        o[2 * i + 1] = (in.At(x, y + 1)[i] - in.At(x, y - 1)[i]) * w;
      }
}

// Shrinks by a whole factor taken from the width alone and keeps the largest first-channel value
// of each block, divided by the block's area. With n = 256 a width of 1024 gives 4 x 4 blocks and
// max / 16; widths below 512 keep their size. The maximum starts at 0, so negative values come out
// as 0.
void BrushMapReduce(const CImageF& in, int n, CImageF& out) {
  const int a = std::max(1, in.width / n);
  out.Resize(in.width / a, in.height / a);
  const float area = float(a) * float(a);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      float best = 0;
      for (int j = 0; j < a; ++j)
        for (int i = 0; i < a; ++i) best = std::max(best, in.At(x * a + i, y * a + j)[0]);
      *out.At(x, y) = best / area;
    }
}

CustomBrush& GetCustomBrush() {
  static CustomBrush brush;
  return brush;
}

CustomBrush::CustomBrush() {
  D3DXMatrixIdentity(&texTransform);
  const std::string path = GetDefaultPath(5);
  textureSlot = GetTextureLibrary().GetOrLoad(path, path);
  Register();
}

int CustomBrush::OnMessage(const std::string& command, const std::string& argument) {
  RequestRedraw(2);
  if (command == "SetTexture") {
    int32_t id = 0, slot = 0;
    ParseIntPair(argument, id, slot);
    RebuildMaps(id, slot);
  }
  return 1;
}

void CustomBrush::RebuildMaps(int id, int slot) {
  // Ids and slots arrive from bus lines: only a slot that holds a texture
  // replaces the picture.
  if (id != kImageId) return;
  IDirect3DTexture9* texture = GetTextureLibrary().GetTexture(slot);
  if (!texture) return;
  // Set before the pixels are read: the mask pass uses the texture itself, so it follows the new
  // slot even when the lock fails and the maps end up empty.
  textureSlot = slot;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(texture->GetLevelDesc(0, &desc)) && SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)) &&
      locked.pBits) {
    source.Resize(int(desc.Width), int(desc.Height));
    for (int y = 0; y < source.height; ++y) {
      // Rows are stepped by Pitch, since a locked row may be longer than width * 4 bytes.
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch;
      for (int x = 0; x < source.width; ++x) *source.At(x, y) = row[x * 4] / 255.0f;
    }
    texture->UnlockRect(0);
  } else {
    source.Free();
  }
  BuildMaps();
}

void CustomBrush::BuildMaps() {
  BrushMapDerivative(source, gradient);
  BrushMapDerivative(gradient, derivatives);
  CImageF request(1);
  request.Resize(derivatives.width, derivatives.height);
  for (int y = 0; y < derivatives.height; ++y)
    for (int x = 0; x < derivatives.width; ++x) {
      const float* d = derivatives.At(x, y);
      // A strength of e^5.5 (about 245) maps to 0 and e^7.5 (about 1808) to 1. A flat spot gives
      // log(0), minus infinity, which the reduction below turns into 0; the convolution must
      // therefore read the reduced map, not this one.
      const float m = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2]), std::fabs(d[3])});
      *request.At(x, y) = (std::log(m) - 5.5f) * 0.5f;
    }
  BrushMapReduce(request, 256, detailRequest);
  Convolve(detailRequest, detailContrast);
  MeasureDetail(detailRequest, detailMeasure);
  BrushMapDerivative(detailContrast, gravity);
}

const D3DXMATRIX& CustomBrush::GetTextureTransform() {
  CursorWarp* cursor = GetWarpCursor();
  if (!cursor) return texTransform;
  CVec3 c = cursor->position, n = cursor->direction;
  const float r = GetWarpCursorSize();
  // Written as a negated test so that NaN fails too. Each early return hands back the last matrix,
  // the identity at first.
  if (!(r > 0.0f) || !std::isfinite(r)) return texTransform;
  n = Unit(n);
  CVec3 t = Cross(n, CVec3(0, 1, 0));
  // A normal along y has no cross product with it: take x as the first axis.
  if (t.Length() < 1e-6f) t = Cross(n, CVec3(0, 0, 1));
  if (t.Length() < 1e-6f) return texTransform;
  t = Unit(t);
  const CVec3 b = Unit(Cross(n, t));
  // World point P maps to (0.5 - (P-c).t / r, 0.5 + (P-c).b / r, 0.5 + (P-c).n / r).
  D3DXMATRIX& m = texTransform;
  // The picture's side is r, so it reaches r / 2 each way from the cursor. With r = 2 and the
  // cursor at the origin facing +z, t is -x, and the point (1, 0, 0) gets u = 0.5 + 1 / 2 = 1, the
  // edge.
  const float s[3] = {-1.0f / r, 1.0f / r, 1.0f / r};
  const CVec3 axes[3] = {t, b, n};
  for (int col = 0; col < 3; ++col) {
    m.m[0][col] = axes[col].x * s[col];
    m.m[1][col] = axes[col].y * s[col];
    m.m[2][col] = axes[col].z * s[col];
    m.m[3][col] = 0.5f - Dot(c, axes[col]) * s[col];
  }
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  m.m[3][3] = 1.0f;
  return texTransform;
}

// Uses only the first two columns, so depth along the normal does not matter. The result runs from
// 0.5 for black to -0.5 for white, which makes black equal to no picture at all.
float CustomBrush::SampleMask(const float* p) {
  const D3DXMATRIX& m = GetTextureTransform();
  const float u = p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0];
  const float v = p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1];
  if (source.pixelCount == 0 || !(u > 0 && u < 1 && v > 0 && v < 1)) return 0.5f;
  float value = 0;
  source.SampleBilinear(std::floor(source.width * u), std::floor(source.height * v), &value);
  return 0.5f - value;
}

namespace {
// The sample pointer leads into the brush's own map and holds only until the next rebuild. On
// false the outputs are left untouched.
bool MapOf(const CImageF& map, float* transform, const float** samples, int32_t* width, int32_t* height) {
  if (map.pixelCount == 0) return false;
  const D3DXMATRIX& m = GetCustomBrush().GetTextureTransform();
  for (int i = 0; i < 16; ++i) transform[i] = m.m[i / 4][i % 4];
  *samples = map.Data();
  *width = map.width;
  *height = map.height;
  return true;
}
}  // namespace

bool CustomBrushImage(float* transform, const float** samples, int32_t* width, int32_t* height) {
  return MapOf(GetCustomBrush().source, transform, samples, width, height);
}

// The detail map may be smaller than the picture, but the same matrix serves both because it
// yields coordinates from 0 to 1.
bool CustomBrushDetail(float* transform, const float** samples, int32_t* width, int32_t* height) {
  return MapOf(GetCustomBrush().detailMeasure, transform, samples, width, height);
}

int32_t CustomBrushMaskSlot() { return GetCustomBrush().textureSlot; }

D3DXMATRIX CustomBrushTextureTransform() { return GetCustomBrush().GetTextureTransform(); }
