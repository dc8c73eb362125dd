// The sculpt-map image of a polygon mesh item: a square picture whose
// pixels hold surface positions, laid out by the mesh's UV points.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/AppServices.h"
#include "foundation/Bmp24Image.h"
#include "meshitems/CEditQuad.h"
#include "platform/win32/MessageBox.h"

namespace {

// Width and height in pixels; UV coordinates are multiplied by it to get pixel positions.
constexpr int kMapSize = 128;
// Index of the option that lets each axis fill the colour range on its own; see SculptMapScale.
constexpr int kOptUniformSizedClaylings = 17;

// Pixel coordinates, then the scaled position.
struct RasterVertex {
  float px, py, X, Y, Z;
};

// Averages pixel and surface position together, so subdividing a face interpolates the surface
// linearly across the image.
RasterVertex Mid(const RasterVertex& a, const RasterVertex& b) {
  return {(a.px + b.px) * 0.5f, (a.py + b.py) * 0.5f, (a.X + b.X) * 0.5f, (a.Y + b.Y) * 0.5f, (a.Z + b.Z) * 0.5f};
}

// Fills faces by recursive subdivision. Pixels are 4 bytes, of which the fourth stays 0, and
// pixels no face or UV point reaches stay black. Later writes replace earlier ones.
class MapRaster {
 public:
  explicit MapRaster(int n) : size(n), pixels(static_cast<size_t>(n) * static_cast<size_t>(n) * 4, 0) {}

  void Put(int column, int row, float X, float Y, float Z) {
    // A UV of exactly 1 gives column 128, one past the edge, and is pulled back to 127.
    column = std::clamp(column, 0, size - 1);
    row = std::clamp(row, 0, size - 1);
    BYTE* p = &pixels[(static_cast<size_t>(row) * static_cast<size_t>(size) + static_cast<size_t>(column)) * 4];
    SculptMapPixel(CVec3(X, Y, Z), p);
  }

  // Splits into four until the pieces are under half a pixel or all corners share one pixel. s is
  // the footprint and halves at each level: 10 pixels takes at most five splits, 10 to 0.3125, so
  // up to 1024 pieces.
  void Quad(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterVertex& d, float s) {
    if (s >= 0.5f && !SamePixel({&a, &b, &c, &d})) {
      const RasterVertex ab = Mid(a, b), bc = Mid(b, c), cd = Mid(c, d), da = Mid(d, a);
      const RasterVertex centre = Mid(Mid(a, c), Mid(b, d));
      s *= 0.5f;
      Quad(a, ab, centre, da, s);
      Quad(b, bc, centre, ab, s);
      Quad(c, cd, centre, bc, s);
      Quad(d, da, centre, cd, s);
      return;
    }
    // The piece colours the pixel of its first corner with the mean of its corner positions.
    Put(static_cast<int>(a.px), static_cast<int>(a.py), (a.X + b.X + c.X + d.X) * 0.25f,
        (a.Y + b.Y + c.Y + d.Y) * 0.25f, (a.Z + b.Z + c.Z + d.Z) * 0.25f);
  }

  // Works like Quad: three corner triangles and the middle one, each with half the footprint.
  void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, float s) {
    if (s >= 0.5f && !SamePixel({&a, &b, &c})) {
      const RasterVertex ab = Mid(a, b), bc = Mid(b, c), ca = Mid(c, a);
      s *= 0.5f;
      Triangle(a, ab, ca, s);
      Triangle(b, bc, ab, s);
      Triangle(c, ca, bc, s);
      Triangle(ab, bc, ca, s);
      return;
    }
    Put(static_cast<int>(a.px), static_cast<int>(a.py), (a.X + b.X + c.X) * 0.33333334f,
        (a.Y + b.Y + c.Y) * 0.33333334f, (a.Z + b.Z + c.Z) * 0.33333334f);
  }

  // The longer side of the bounding box in pixels, used as the starting s.
  static float Footprint(std::initializer_list<const RasterVertex*> vs) {
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (const RasterVertex* v : vs) {
      x0 = std::min(x0, v->px), x1 = std::max(x1, v->px);
      y0 = std::min(y0, v->py), y1 = std::max(y1, v->py);
    }
    return std::max(x1 - x0, y1 - y0);
  }

  int size;
  std::vector<BYTE> pixels;

 private:
  // Truncates as the final Put calls do, so corners counted as one pixel really land on the same
  // one.
  static bool SamePixel(std::initializer_list<const RasterVertex*> vs) {
    const RasterVertex* first = *vs.begin();
    for (const RasterVertex* v : vs)
      if (static_cast<int>(v->px) != static_cast<int>(first->px) ||
          static_cast<int>(v->py) != static_cast<int>(first->py))
        return false;
    return true;
  }
};

}  // namespace

// Finds the bounding box and derives a scale and offset that map it into 0 to 255. For x from -2
// to 2 the scale is 255 / 4 = 63.75 and the offset 2, so -2 gives 0 and 2 gives 255.
SculptMapScale::SculptMapScale(const QuadMesh& mesh) {
  const int32_t P = mesh.m_Points.GetSize();
  float lo[3] = {1e14f, 1e14f, 1e14f}, hi[3] = {-1e14f, -1e14f, -1e14f};
  for (int32_t i = 0; i < P; ++i) {
    const CVec3& p = mesh.m_Points[i].pos;
    const float c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
  }
  if (P == 0)
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = 0;
  float extent[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  if (AppService::MiscOption(kOptUniformSizedClaylings)) {
    for (int a = 0; a < 3; ++a) scale[a] = extent[a] > 0 ? 255 / extent[a] : 0;
  } else {
    // One scale from the longest axis keeps the proportions. Storing e as the extent centres the
    // shorter axes: with e = 4, y from -1 to 1 maps to 63.75 to 191.25.
    const float e = std::max({extent[0], extent[1], extent[2]});
    for (int a = 0; a < 3; ++a) {
      scale[a] = e > 0 ? 255 / e : 0;
      extent[a] = e;
    }
  }
  for (int a = 0; a < 3; ++a) offset[a] = extent[a] / 2 - (lo[a] + hi[a]) / 2;
}

// A flat axis has no range to spread over: it sits in the middle.
CVec3 SculptMapScale::operator()(const CVec3& p) const {
  const float c[3] = {p.x, p.y, p.z};
  float out[3];
  for (int a = 0; a < 3; ++a) out[a] = scale[a] > 0 ? (c[a] + offset[a]) * scale[a] : 127.5f;
  return CVec3(out[0], out[1], out[2]);
}

// Stores y in blue, 255 - x in green and z in red, dropping fractions. Inputs are expected within
// 0 to 255, since the byte casts do not clamp.
void SculptMapPixel(const CVec3& scaled, BYTE* bgr) {
  bgr[0] = static_cast<BYTE>(static_cast<int>(scaled.y));
  bgr[1] = static_cast<BYTE>(static_cast<int>(255 - scaled.x));
  bgr[2] = static_cast<BYTE>(static_cast<int>(scaled.z));
}

bool CEditQuad::WriteSculptMap(const std::string& fileName) {
  const int32_t P = m_Mesh.m_Points.GetSize();
  if (P == 0) return false;
  const SculptMapScale scaled(m_Mesh);
  MapRaster raster(kMapSize);
  const float n = static_cast<float>(kMapSize);
  const int32_t U = m_Mesh.m_UVPoints.count;
  // UV points are drawn first, rounded to the nearest pixel; the faces are drawn afterwards and
  // overwrite them where they overlap.
  for (int32_t k = 0; k < U; ++k) {
    const QUVPoint& uv = m_Mesh.m_UVPoints[k];
    if (uv.vertex < 0 || uv.vertex >= P) continue;
    const CVec3 s = scaled(m_Mesh.m_Points[uv.vertex].pos);
    raster.Put(static_cast<int>(n * uv.u + 0.5f), static_cast<int>(n * uv.v + 0.5f), s.x, s.y, s.z);
  }
  for (int32_t f = 0; f < m_Mesh.m_Faces.GetSize(); ++f) {
    const QFace& q = m_Mesh.m_Faces[f];
    RasterVertex r[4];
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) {
      // Both indices are checked before use, and one bad corner drops the whole face.
      ok = q.uv[k] >= 0 && q.uv[k] < U && q.v[k] >= 0 && q.v[k] < P;
      if (!ok) break;
      const QUVPoint& uv = m_Mesh.m_UVPoints[q.uv[k]];
      const CVec3 s = scaled(m_Mesh.m_Points[q.v[k]].pos);
      r[k] = {n * uv.u, n * uv.v, s.x, s.y, s.z};
    }
    if (!ok) continue;
    // A triangle is a face whose last two UV indices are equal.
    if (q.uv[2] == q.uv[3])
      raster.Triangle(r[2], r[1], r[0], MapRaster::Footprint({&r[2], &r[1], &r[0]}));
    else
      raster.Quad(r[3], r[2], r[1], r[0], MapRaster::Footprint({&r[3], &r[2], &r[1], &r[0]}));
  }
  // Starts at the last row with a negative stride, so rows are handed over from 127 up to 0. The
  // first begins at byte 127 x 512 = 65024.
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(kMapSize) * 4;
  return WriteBmp24(fileName.c_str(), raster.pixels.data() + rowBytes * (kMapSize - 1), -rowBytes, kMapSize,
                    kMapSize);
}

// An empty mesh returns quietly here; otherwise WriteSculptMap's false would show a message about
// a failed write.
void CEditQuad::WriteClaylingMap(const std::string& fileName) {
  if (m_Mesh.m_Points.GetSize() == 0) return;
  if (!WriteSculptMap(fileName))
    AfxMessageBox(("Could not write the sculpt map \"" + fileName + "\".").c_str(), MB_OK | MB_ICONEXCLAMATION);
}
