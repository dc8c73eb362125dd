/*
 * Turns a one-channel image into closed walks around its regions of equal value and uses those
 * walks to spread normals from a few key pixels. TraceContours has to run first, because the other
 * functions work on its result: points that carry a pixel index and the arc length from the start
 * of the walk. PaintContourNormals interpolates by that arc length and asks ContourNormalAt for
 * the normal where a key is red. ContoursToImage draws the walks as colour ramps.
 */
#include "procedural/InflationContours.h"

#include <algorithm>
#include <cmath>

#include "foundation/CImageF.h"
#include "foundation/CImageRGB.h"

namespace {

// Left, up, right, down: adding 1 turns clockwise as seen on the picture, where y runs down, and
// adding 3 turns the other way.
const int kStep[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// Outside the picture reads as -1, so a region touching the picture's edge is outlined there too,
// provided its own value is not -1.
float ValueAt(const CImageF& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return -1.0f;
  return *image.At(x, y);
}

CVec3 Normalised(CVec3 v) {
  v.Normalise();
  return v;
}

}  // namespace

// The state of a walk is a pixel plus the side s on which the value differs. Each state has one
// bit in visited, so a walk ends when its first state comes round again and no outline is traced
// twice. A 2 x 2 block gives five points with arc lengths 0, 1, 2, 3 and 4, the last being the
// first pixel again; a lone pixel gives one point.
void TraceContours(std::vector<Contour>& contours, const CImageF& image) {
  contours.clear();
  if (!image.pixels || image.width <= 0 || image.height <= 0) return;
  const int w = image.width, h = image.height;
  std::vector<uint8_t> visited((size_t)w * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int d = 0; d < 4; ++d) {
        const float v = ValueAt(image, x, y);
        if (visited[(size_t)y * w + x] & (1 << d)) continue;
        if (ValueAt(image, x + kStep[d][0], y + kStep[d][1]) == v) continue;
        Contour contour;
        int cx = x, cy = y, s = d;
        float length = 0;
        contour.push_back({cx, cy, cy * w + cx, 0.0f});
        for (;;) {
          visited[(size_t)cy * w + cx] |= uint8_t(1 << s);
          // The walk keeps the differing side on its left hand, so a is the way ahead. If the
          // pixel ahead differs as well, the walk only turns on the spot and adds no point.
          const int a = (s + 1) % 4;
          const int ax = cx + kStep[a][0], ay = cy + kStep[a][1];
          if (ValueAt(image, ax, ay) != v) {
            s = a;
          } else {
            const int dx = ax + kStep[s][0], dy = ay + kStep[s][1];
            if (ValueAt(image, dx, dy) != v) {
              cx = ax, cy = ay;
              length += 1.0f;
              contour.push_back({cx, cy, cy * w + cx, length});
            } else {
              // The diagonal pixel belongs to the region too, so the walk rounds the corner by way
              // of the pixel ahead. The two halves of 0.7071 add up to the diagonal's 1.4142, and
              // the pixel that was outside now lies on side s + 3 of the new one.
              length += 0.70710677f;
              contour.push_back({ax, ay, ay * w + ax, length});
              cx = dx, cy = dy;
              s = (s + 3) % 4;
              length += 0.70710677f;
              contour.push_back({cx, cy, cy * w + cx, length});
            }
          }
          if (visited[(size_t)cy * w + cx] & (1 << s)) break;
        }
        contours.push_back(std::move(contour));
      }
}

// Sums the directions to up to eight points on either side, all turned to face back along the
// walk, then rotated a quarter turn and weighted by their distance in steps. On a walk going up, d
// = (0, 1) gives (1, 0), which points into the region. Walks of fewer than three points give (0,
// 0, 1).
CVec3 ContourNormalAt(const Contour& contour, int k) {
  const int n = (int)contour.size();
  const int b = std::min((n - 1) / 2, 8);
  if (b <= 0) return CVec3(0, 0, 1);
  CVec3 sum(0, 0, 0);
  const ContourPoint& p = contour[(size_t)k];
  for (int i = -b; i <= b; ++i) {
    const ContourPoint& q = contour[(size_t)(((k + i) % n + n) % n)];
    // The first pixel is stored again at the end of a walk, so a neighbour can coincide with p;
    // its length of 0 must not reach the division below.
    if (q.x == p.x && q.y == p.y) continue;
    CVec3 d = i <= 0 ? CVec3(float(q.x - p.x), float(q.y - p.y), 0) : CVec3(float(p.x - q.x), float(p.y - q.y), 0);
    const float length = d.Length();
    sum += CVec3(d.y, -d.x, 0) * (std::abs(i) / length);
  }
  sum.Normalise();
  return sum;
}

void PaintContourNormals(CImageF& out, const CImageF& key, const std::vector<Contour>& contours) {
  if (!key.pixels || key.channels < 3) return;
  out.CopyFrom(key);
  const CVec3 none(-1, -1, -1);
  // A key image of another size than the traced one reads as black where
  // the walk leaves it.
  auto valueAt = [&](const ContourPoint& p) {
    if (p.x < 0 || p.y < 0 || p.x >= key.width || p.y >= key.height) return none;
    const float* v = key.Data() + ((size_t)p.y * key.width + p.x) * key.channels;
    return CVec3(v[0], v[1], v[2]);
  };
  auto isBlack = [](const CVec3& v) { return v.x < -0.9f && v.y < -0.9f && v.z < -0.9f; };
  auto isRed = [](const CVec3& v) { return v.x > 0.9f && v.z < -0.9f; };
  auto write = [&](const ContourPoint& p, const CVec3& v) {
    if (p.x < 0 || p.y < 0 || p.x >= out.width || p.y >= out.height) return;
    float* o = out.Data() + ((size_t)p.y * out.width + p.x) * out.channels;
    o[0] = v.x, o[1] = v.y, o[2] = v.z;
  };
  for (const Contour& contour : contours) {
    const int n = (int)contour.size();
    std::vector<int> keys;
    for (int i = 0; i < n; ++i)
      if (!isBlack(valueAt(contour[(size_t)i]))) keys.push_back(i);
    if (keys.empty()) {
      for (const ContourPoint& p : contour) write(p, none);
      continue;
    }
    // A red key stands for the walk's own normal at that point; another colour is used as the
    // normal itself.
    auto keyValue = [&](int index) {
      const CVec3 v = valueAt(contour[(size_t)index]);
      return isRed(v) ? ContourNormalAt(contour, index) : v;
    };
    auto bothRed = [&](int a, int b) {
      return isRed(valueAt(contour[(size_t)a])) && isRed(valueAt(contour[(size_t)b]));
    };
    for (size_t k = 1; k < keys.size(); ++k) {
      const int a = keys[k - 1], b = keys[k];
      const float la = contour[(size_t)a].arcLength, lb = contour[(size_t)b].arcLength;
      if (bothRed(a, b)) {
        for (int j = a; j <= b; ++j) write(contour[(size_t)j], none);
        continue;
      }
      const CVec3 S = keyValue(a), E = keyValue(b);
      for (int j = a; j <= b; ++j) {
        const float t = lb != la ? (contour[(size_t)j].arcLength - la) / (lb - la) : 0.f;
        write(contour[(size_t)j], Normalised(S * (1 - t) + E * t));
      }
    }
    const int a = keys.back(), f = keys.front();
    const float la = contour[(size_t)a].arcLength, lf = contour[(size_t)f].arcLength;
    const float L = contour.back().arcLength;
    // The last stretch runs over the start of the walk. With L = 40, la = 30 and lf = 10 the span
    // is 20, so arc length 35 gives t = 0.25 and arc length 5 gives 0.75. If the start pixel is a
    // key, it is both the first and the last key and the span would be 0 without the floor.
    const float span = std::max(1e-9f, L + lf - la);
    const bool red = bothRed(a, f);
    const CVec3 S = keyValue(a), E = keyValue(f);
    for (int j = a; j < n; ++j) {
      const float t = (contour[(size_t)j].arcLength - la) / span;
      write(contour[(size_t)j], red ? none : Normalised(S * (1 - t) + E * t));
    }
    for (int j = 0; j <= f; ++j) {
      const float t = (contour[(size_t)j].arcLength + L - la) / span;
      write(contour[(size_t)j], red ? none : Normalised(S * (1 - t) + E * t));
    }
  }
}

void ContoursToImage(CImageRGB& image, const std::vector<Contour>& contours) {
  if (!image.pixels) return;
  std::fill(image.pixels, image.pixels + (size_t)image.stride * image.height, 0);
  for (const Contour& contour : contours) {
    if (contour.empty()) continue;
    // The floor of 1 keeps a one-point walk from dividing by 0. Halfway along a walk v is 128,
    // which gives the bytes 128, 127, 32.
    const float L = std::max(1.0f, contour.back().arcLength);
    for (const ContourPoint& p : contour) {
      if (p.pixel < 0 || p.pixel >= image.pixelCount) continue;
      const int v = std::clamp(int(p.arcLength / L * 256.0f), 0, 255);
      BYTE* o = image.pixels + (size_t)p.pixel * 3;
      o[0] = (BYTE)v, o[1] = (BYTE)(255 - v), o[2] = 32;
    }
  }
}
