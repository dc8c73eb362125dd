// The experiment's model tools: round brushes over the colour and height
// images, a height profile grown from a mask, a separable box blur and a
// plain grid mesher.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/RegionDistances.h"
#include "procedural/OstraExperiment.h"

namespace OstraModeller {

void Model::CopyFrom(const Model& other) {
  heights.Free();
  colours.Free();
  heights.CopyFrom(other.heights);
  colours.CopyFrom(other.colours);
}

float FalloffParabolic(float x) { return 1 - x * x; }

float FalloffCosine(float x) {
  if (x < 0) return 1;
  if (x > 1) return 0;
  return 0.5f + 0.5f * std::cos((float)M_PI * x);
}

namespace {

// Calls visit(x, y, weight) for every pixel of the brush's square inside a
// width x height image whose weight is above 1e-9.
template <typename Visit>
void ForBrushPixels(const Brush& brush, int width, int height, Visit visit) {
  // Written as a negation so that a NaN radius is refused along with zero and negative ones,
  // before the division below.
  if (!(brush.radius > 0)) return;
  // The square is rounded outwards and cut to the image: x = 5.5 with radius 2 visits columns 3 to
  // 8, and a brush wholly outside leaves the loops empty.
  const int x0 = std::max(0, (int)std::floor(brush.x - brush.radius));
  const int x1 = std::min(width - 1, (int)std::ceil(brush.x + brush.radius));
  const int y0 = std::max(0, (int)std::floor(brush.y - brush.radius));
  const int y1 = std::min(height - 1, (int)std::ceil(brush.y + brush.radius));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float d = std::hypot(x - brush.x, y - brush.y) / brush.radius;
      const float w = brush.falloff(d) * brush.strength;
      if (w > 1e-9f) visit(x, y, w);
    }
}

void BlendColour(BYTE* p, const float rgb[3], float w) {
  // A weight above 1 would overshoot the target. At 0.25 a byte of 100 heading for 200 becomes
  // 125.
  w = std::min(w, 1.f);
  for (int i = 0; i < 3; ++i) p[i] = (BYTE)std::clamp((int)std::lround(p[i] + (rgb[i] - p[i]) * w), 0, 255);
}

}  // namespace

void PaintColour(Model& model, const Brush& brush, const BYTE rgb[3]) {
  CImageRGB& c = model.colours;
  if (!c.pixels) return;
  const float target[3] = {(float)rgb[0], (float)rgb[1], (float)rgb[2]};
  ForBrushPixels(brush, c.width, c.height, [&](int x, int y, float w) { BlendColour(c.PixelAt(x, y), target, w); });
}

void PaintMeanColour(Model& model, const Brush& sample, const Brush& paint) {
  CImageRGB& c = model.colours;
  if (!c.pixels) return;
  // The mean is complete before any painting starts, so overlapping brushes do not feed painted
  // pixels back into it.
  double sum[3] = {0, 0, 0}, total = 0;
  ForBrushPixels(sample, c.width, c.height, [&](int x, int y, float w) {
    const BYTE* p = c.PixelAt(x, y);
    for (int i = 0; i < 3; ++i) sum[i] += p[i] * (double)w;
    total += w;
  });
  // No pixel carried weight, for instance because the sample brush lies outside the image; the
  // mean would divide by zero.
  if (total <= 0) return;
  const float mean[3] = {(float)(sum[0] / total), (float)(sum[1] / total), (float)(sum[2] / total)};
  ForBrushPixels(paint, c.width, c.height, [&](int x, int y, float w) { BlendColour(c.PixelAt(x, y), mean, w); });
}

void BlendHeights(Model& model, const Brush& brush, float value) {
  CImageF& h = model.heights;
  if (!h.pixels) return;
  ForBrushPixels(brush, h.width, h.height, [&](int x, int y, float w) {
    float& v = h.At(x, y)[0];
    v += (value - v) * std::min(w, 1.f);
  });
}

void AddHeights(Model& model, const Brush& brush, float value) {
  CImageF& h = model.heights;
  if (!h.pixels) return;
  ForBrushPixels(brush, h.width, h.height, [&](int x, int y, float w) { h.At(x, y)[0] += value * w; });
}

void BlendHeightsTowards(Model& model, const Brush& brush, const CImageF& target) {
  CImageF& h = model.heights;
  if (!h.pixels || !target.pixels || !h.SameSize(target) || target.channels != 1) return;
  ForBrushPixels(brush, h.width, h.height, [&](int x, int y, float w) {
    float& v = h.At(x, y)[0];
    v += (target.At(x, y)[0] - v) * std::min(w, 1.f);
  });
}

void HeightProfileFromMask(Sampler& mask, CImageF& heights, int width, int height) {
  heights.Resize(width, height);
  if (!heights.pixels) return;
  BinarySampler binary(&mask);
  CImageF labels(1), distance(1);
  labels.Resize(width, height);
  if (!labels.pixels) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      labels.At(x, y)[0] = binary.Sample((x + 0.5f) / width, (y + 0.5f) / height);
  DistanceFromValueEdges(distance, labels);
  if (!distance.SameSize(labels)) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float& out = heights.At(x, y)[0];
      out = 0;
      if (labels.At(x, y)[0] == 0) continue;
      // The averaging window reaches at most 3 pixels each way and shrinks near the image's edge,
      // so that it stays inside and centred; on the border itself it is the pixel alone.
      const int r = std::min({3, x, y, width - 1 - x, height - 1 - y});
      double sum = 0;
      int count = 0;
      for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
          if (labels.At(x + i, y + j)[0] == 0) continue;
          sum += distance.At(x + i, y + j)[0];
          ++count;
        }
      // count is at least 1, since the pixel itself has a non-zero label.
      const float d = (float)(sum / count) / width;
      // With d = 0.05 this gives 0.05 + sqrt(0.01 - 0.0025), about 0.137; from d = 0.1 on it stays
      // at 0.15. The max keeps rounding from handing sqrt a negative number.
      out = 0.05f + (d > 0.1f ? 0.1f : std::sqrt(std::max(0.f, 0.01f - (0.1f - d) * (0.1f - d))));
    }
}

void BoxBlurRows(CImageF& image, int r) {
  if (!image.pixels || r <= 0) return;
  const int w = image.width, c = image.channels;
  // The row is read from a copy because the results overwrite it while later windows still need
  // the old values.
  std::vector<float> row((size_t)w * c);
  for (int y = 0; y < image.height; ++y) {
    float* p = image.At(0, y);
    std::memcpy(row.data(), p, row.size() * sizeof(float));
    auto at = [&](int x, int k) { return row[(size_t)std::clamp(x, 0, w - 1) * c + k]; };
    for (int k = 0; k < c; ++k) {
      // The sum slides along the row, gaining the pixel that enters and losing the one that
      // leaves. For 3, 6, 9 with r = 1 it starts at 3 + 3 + 6 = 12 and goes on to 18 and 24,
      // giving 4, 6 and 8.
      double sum = 0;
      for (int x = -r; x <= r; ++x) sum += at(x, k);
      for (int x = 0; x < w; ++x) {
        p[(size_t)x * c + k] = (float)(sum / (2 * r + 1));
        sum += at(x + r + 1, k) - at(x - r, k);
      }
    }
  }
}

void TransposeSquare(CImageF& image) {
  if (!image.pixels || image.width != image.height || image.channels != 1) return;
  // Only the half above the diagonal is walked; visiting both halves would swap every pair back.
  for (int y = 0; y < image.height; ++y)
    for (int x = y + 1; x < image.width; ++x) std::swap(image.At(x, y)[0], image.At(y, x)[0]);
}

void BoxBlur(CImageF& image, int r) {
  // TransposeSquare leaves other images untouched, so without this test their rows would be
  // blurred twice and their columns not at all.
  if (!image.pixels || image.width != image.height || image.channels != 1) return;
  BoxBlurRows(image, r);
  TransposeSquare(image);
  BoxBlurRows(image, r);
  TransposeSquare(image);
}

}  // namespace OstraModeller

void OstraGridMesh(OstraMesh& mesh, const CImageF& heights, int n, int m) {
  mesh = OstraMesh();
  if (!heights.pixels || n <= 0 || m <= 0) return;
  for (int r = 0; r <= m; ++r)
    for (int c = 0; c <= n; ++c) {
      float h = 0;
      heights.SampleBilinear((float)heights.width * c / n, (float)heights.height * r / m, &h);
      mesh.vertices.insert(mesh.vertices.end(), {(float)c / n, (float)r / m, h});
    }
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < n; ++c) {
      // Vertices run n + 1 to a row. With n = 2 the cell at r = 1, c = 0 has a = 3 and the corners
      // 3, 4, 7, 6, going round the quad.
      const int a = r * (n + 1) + c;
      mesh.faces.insert(mesh.faces.end(), {a, a + 1, a + n + 2, a + n + 1});
      mesh.triangleCount += 2;
    }
}
