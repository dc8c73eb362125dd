/*
 * Relaxes a height field until its slopes agree with a normal field, smooths it, and measures
 * normals back from it. InflateHeightIteration makes one step from the two latest height fields,
 * and InflateHeightResidual tells how far that step was from agreement. The blurs and normal
 * passes work pixel by pixel and leave, copy or zero what lies outside their mask or at the image
 * edge. Two things are shared between calls: the locked kernel cache behind SolveHeights and the
 * atomic residual. Throughout, a positive normal x or y means that heights rise along that axis.
 */
#include "foundation/HeightRelaxation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The vector is const because threads read the same kernel without a lock once it is in the cache.
typedef std::shared_ptr<const std::vector<float>> Kernel;

// The inflation worker smooths while the user-interface thread may free the
// cache (the dialog's destruction): kernels are shared, so a pass in flight
// keeps the ones it took.
struct KernelCache {
  std::mutex lock;
  std::vector<Kernel> kernels;
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
KernelCache& Cache() {
  static KernelCache cache;
  return cache;
}

// Stored once per step, after the loops, so a reader gets a finished step's maximum and not a
// running one.
std::atomic<float> g_largestResidual{0.0f};

// Half of a Blackman window, centre first. Dividing by r + 1 puts the window's zero just past the
// last entry, so entry r still counts. For r = 1 the raw values are 1 and 0.34, the norm is 2 *
// 1.34 - 1 = 1.68, and the weights 0.595 and 0.202 give 0.595 + 2 * 0.202 = 1.
Kernel BuildKernel(int r) {
  auto k = std::make_shared<std::vector<float>>(r + 1);
  double sum = 0;
  for (int i = 0; i <= r; ++i) {
    double t = (double)i / (r + 1);
    (*k)[i] = (float)(0.42 + 0.5 * cos(M_PI * t) + 0.08 * cos(2 * M_PI * t));
    sum += (*k)[i];
  }
  // The kernel is used on both sides of the centre, the centre once.
  double norm = 2 * sum - (*k)[0];
  for (float& v : *k) v = (float)(v / norm);
  return k;
}

// Builds a missing kernel under the lock, so two threads cannot build the same one at once. The
// returned pointer shares ownership and outlives a clearing of the cache.
Kernel GetKernel(int r) {
  KernelCache& c = Cache();
  std::lock_guard<std::mutex> g(c.lock);
  if ((size_t)r >= c.kernels.size()) c.kernels.resize((size_t)r + 1);
  if (!c.kernels[r]) c.kernels[r] = BuildKernel(r);
  return c.kernels[r];
}

bool IsOneChannelLike(const CImageF& image, const CImage& like) {
  return image.pixels && image.channels == 1 && image.SameSize(like);
}

// A copy for operations asked to write over their own input.
std::unique_ptr<CImageF> CopyOf(const CImageF& image) {
  auto copy = std::make_unique<CImageF>(image.channels);
  copy->CopyFrom(image);
  return copy;
}

// A zero vector stays zero instead of being divided by its length.
inline void NormaliseInPlace(double* v) {
  double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0)
    for (int i = 0; i < 3; ++i) v[i] /= len;
}

}  // namespace

// Makes room for radii 0 to count - 1. Growing drops the kernels built so far, and GetKernel
// builds them again on demand; a smaller count changes nothing.
void EnsureImageScratchBuffers(int count) {
  KernelCache& c = Cache();
  std::lock_guard<std::mutex> g(c.lock);
  if (count < 0) count = 0;
  if (c.kernels.size() >= (size_t)count) return;
  c.kernels.clear();
  c.kernels.resize((size_t)count);
}

void FreeImageScratchBuffers() {
  KernelCache& c = Cache();
  std::lock_guard<std::mutex> g(c.lock);
  c.kernels.clear();
  c.kernels.shrink_to_fit();
}

float InflateHeightResidual() { return g_largestResidual.load(); }

// Explicit relaxation with momentum. The result must be a different image from heights and
// previous, because neighbours are still read after earlier pixels have been written. An input
// that does not fit leaves the last residual as it was.
void InflateHeightIteration(CImageF& result, const CImageF& heights, const CImageF& previous, const CImageF& normals,
                            const CImageF& mask) {
  if (!normals.pixels || normals.channels != 3 || result.channels != 1 || !IsOneChannelLike(heights, normals) ||
      !IsOneChannelLike(previous, normals) || !IsOneChannelLike(mask, normals))
    return;
  result.Resize(normals.width, normals.height);
  const int W = normals.width, H = normals.height;
  const float *h = heights.Data(), *p = previous.Data(), *n = normals.Data(), *m = mask.Data();
  float* o = result.Data();
  float largest = 0;
  // The outermost ring is skipped so that the four neighbour reads stay inside the image.
  for (int y = 1; y < H - 1; ++y) {
    for (int x = 1; x < W - 1; ++x) {
      const int i = y * W + x;
      // Pixels outside the mask are held at 0, which anchors the rim when the next step reads them
      // as neighbours.
      if (m[i] <= 0) {
        o[i] = 0;
        continue;
      }
      const float* nc = n + (size_t)i * 3;
      const float* nr = nc + 3;
      const float* nl = nc - 3;
      const float* nu = nc - (size_t)W * 3;
      const float* nd = nc + (size_t)W * 3;
      const float hc = h[i];
      // Each term is the height difference the normals ask for, negated, from the neighbour's
      // normal plus half the pixel's own. With (0.6, 0, 0.8) everywhere, er = -0.9 / 1.2 = -0.75
      // and el = 0.75, so the plane rising 0.75 per pixel along x has residual 0. The floor of
      // 0.01 keeps the slope finite where normals lie flat or point down.
      float er = -(nr[0] + 0.5f * nc[0]) / std::max(nr[2] + 0.5f * nc[2], 0.01f);
      float el = (nl[0] + 0.5f * nc[0]) / std::max(nl[2] + 0.5f * nc[2], 0.01f);
      float eu = (nu[1] + 0.5f * nc[1]) / std::max(nu[2] + 0.5f * nc[2], 0.01f);
      float ed = -(nd[1] + 0.5f * nc[1]) / std::max(nd[2] + 0.5f * nc[2], 0.01f);
      float r = (h[i + 1] - hc + er) + (h[i - 1] - hc + el) + (h[i - W] - hc + eu) + (h[i + W] - hc + ed);
      float momentum = (h[i + 1] - p[i + 1]) + (h[i - 1] - p[i - 1]) + (h[i - W] - p[i - W]) + (h[i + W] - p[i + W]);
      // A tenth of the residual, plus momentum from the pixel's own last move and its neighbours'
      // moves. If all five last rose by 1 and r is 0, the pixel goes on rising by 0.8 + 4 * 0.025
      // = 0.9, so motion dies out.
      o[i] = hc + 0.1f * r + 0.8f * (hc - p[i]) + 0.025f * momentum;
      largest = std::max(largest, fabsf(r));
    }
  }
  // With no pixel inside the mask this stores 0.
  g_largestResidual.store(largest);
}

// Blurs with a radius that varies per pixel, as a row pass followed by a column pass. Pixels that
// a pass skips keep the value copied in before it. A mask that does not fit the source is ignored,
// and the whole image is filtered.
void CImageF::SolveHeights(const CImageF& source, const CImageF& radius, const CImageF* mask) {
  if (!source.pixels || !radius.pixels || radius.channels != 1 || !radius.SameSize(source) ||
      channels != source.channels)
    return;
  const int W = source.width, H = source.height, C = channels;
  const bool useMask = mask && IsOneChannelLike(*mask, source);
  CImageF work(C);
  work.CopyFrom(source);
  const int rmax = std::max(W, H) / 2;
  EnsureImageScratchBuffers(rmax + 1);
  // Local references save taking the cache lock for each pixel and keep the kernels alive if the
  // cache is freed during the passes.
  std::vector<Kernel> kernels((size_t)rmax + 1);
  const float* rad = radius.Data();
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 filters along rows, pass 1 along columns; each reads the
    // working copy and writes this image.
    if (pass == 0)
      CopyFrom(work);
    else
      work.CopyFrom(*this);
    // Distance in floats to the next sample along the pass: one pixel in a row, or one whole row
    // in a column.
    const int step = pass == 0 ? C : W * C;
    const float* t = work.Data();
    float* d = Data();
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const int i = y * W + x;
        if (useMask && !(mask->Data()[i] > 0)) continue;
        // Written as a negation so that a NaN radius is skipped too.
        if (!(rad[i] >= 1)) continue;
        // Limited before the conversion, because turning a float too large for int into an int is
        // undefined.
        int r = rad[i] >= (float)rmax ? rmax : (int)rad[i];
        // The nearest of the four edges limits the radius in both passes, so the kernel stays
        // inside the image. A radius of 8 at x = 3, far from the other edges, becomes 3, and edge
        // pixels get 0 and pass through.
        r = std::min({r, x, y, W - x - 1, H - y - 1});
        if (r < 1) continue;
        if (!kernels[r]) kernels[r] = GetKernel(r);
        const float* k = kernels[r]->data();
        const float* c = t + (size_t)i * C;
        for (int ch = 0; ch < C; ++ch) {
          float sum = k[0] * c[ch];
          for (int j = 1; j <= r; ++j) sum += k[j] * (c[ch + j * step] + c[ch - j * step]);
          d[(size_t)i * C + ch] = sum;
        }
      }
    }
  }
}

// The destination takes the mask's size, and the source is sampled at the mask's pixel
// coordinates. Samples lie 1.25 pixels apart, so the off-centre ones blend neighbouring pixels.
void MaskedBlur9(CImageF& destination, const CImageF& mask, const CImageF& source, bool clampHeight,
                 float maxHeight) {
  if (!mask.pixels || mask.channels != 1 || !source.pixels || destination.channels != 1) return;
  // In place, later samples would read means already written, so the source is copied first.
  if (&destination == &source) {
    MaskedBlur9(destination, mask, *CopyOf(source), clampHeight, maxHeight);
    return;
  }
  destination.Resize(mask.width, mask.height);
  std::vector<float> sample(source.channels);
  const float* m = mask.Data();
  float* d = destination.Data();
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const int i = y * mask.width + x;
      if (m[i] == 0) {
        d[i] = 0;
        continue;
      }
      double sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          source.SampleBilinear(x + dx * 1.25f, y + dy * 1.25f, sample.data());
          sum += sample[0];
        }
      float mean = (float)(sum / 9);
      // The limit applies to the mean, so a single high sample is averaged in before it is cut.
      if (clampHeight && mean > maxHeight) mean = maxHeight;
      d[i] = mean;
    }
  }
}

// Replaces each normal inside the mask by the normalised mean of its 3x3 block. The image edge and
// pixels outside the mask keep their normals.
void SmoothNormalsMasked(CImageF& destination, const CImageF& normals, const CImageF& mask) {
  if (!normals.pixels || normals.channels != 3 || destination.channels != 3 || !IsOneChannelLike(mask, normals)) return;
  if (&destination == &normals) {
    SmoothNormalsMasked(destination, *CopyOf(normals), mask);
    return;
  }
  destination.CopyFrom(normals);
  const int W = normals.width, H = normals.height;
  const float *n = normals.Data(), *m = mask.Data();
  float* d = destination.Data();
  // Neighbour offsets with the direction that stands in for a neighbour
  // outside the mask.
  struct Neighbour {
    int dx, dy;
    float sx, sy;
  };
  const Neighbour around[8] = {{-1, 0, 1, 0},  {1, 0, -1, 0},  {0, -1, 0, 1},  {0, 1, 0, -1},
                               {-1, -1, 1, 1}, {1, -1, -1, 1}, {-1, 1, 1, -1}, {1, 1, -1, -1}};
  for (int y = 1; y < H - 1; ++y) {
    for (int x = 1; x < W - 1; ++x) {
      const int i = y * W + x;
      if (!(m[i] > 0)) continue;
      const float* own = n + (size_t)i * 3;
      double sum[3] = {own[0], own[1], own[2]};
      for (const Neighbour& nb : around) {
        const int q = i + nb.dy * W + nb.dx;
        if (m[q] != 0) {
          for (int c = 0; c < 3; ++c) sum[c] += n[(size_t)q * 3 + c];
        } else {
          double v[3] = {2.0 * own[0] + nb.sx, 2.0 * own[1] + nb.sy, (double)own[2]};
          NormaliseInPlace(v);
          for (int c = 0; c < 3; ++c) sum[c] += v[c];
        }
      }
      for (double& v : sum) v /= 9;
      NormaliseInPlace(sum);
      for (int c = 0; c < 3; ++c) d[(size_t)i * 3 + c] = (float)sum[c];
    }
  }
}

// Around each pixel it places four points in the plane of the current normal, shifts them along
// that normal by the sampled heights, and takes the direction of the surface they span.
void InflateCrossPass(CImageF& destination, const CImageF& normals, const CImageF& heights) {
  if (!normals.pixels || normals.channels != 3 || destination.channels != 3 || !heights.pixels) return;
  if (&destination == &normals || &destination == &heights) {
    InflateCrossPass(destination, *CopyOf(normals), *CopyOf(heights));
    return;
  }
  const double scale = 8.0;
  destination.CopyFrom(normals);
  const int W = normals.width, H = normals.height;
  std::vector<float> sample(heights.channels);
  auto heightAt = [&](double x, double y) {
    heights.SampleBilinear((float)x, (float)y, sample.data());
    return (double)sample[0];
  };
  for (int y = 1; y < H - 1; ++y) {
    for (int x = 1; x < W - 1; ++x) {
      const float* nf = normals.At(x, y);
      const double n[3] = {nf[0], nf[1], nf[2]};
      // Both tangents are perpendicular to n, and their x and y parts shrink with n's z, so steep
      // normals sample closer to the pixel.
      const double t1[3] = {-n[2], 0, n[0]};
      const double t2[3] = {0, n[2], -n[1]};
      const double s0 = heightAt(x, y);
      // Corners in turning order; each with its image offset sign (a for
      // t1, b for t2: offset = a t1 + b t2).
      const int signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
      double p0[3], corner[4][3];
      for (int c = 0; c < 3; ++c) p0[c] = -scale * s0 * n[c];
      for (int k = 0; k < 4; ++k) {
        const double a = signs[k][0], b = signs[k][1];
        const double off[3] = {a * t1[0] + b * t2[0], a * t1[1] + b * t2[1], a * t1[2] + b * t2[2]};
        const double s = heightAt(x + off[0], y + off[1]);
        // Corners are relative to the displaced centre, so a constant height cancels out. For n =
        // (0, 0, 1) and heights rising 1/8 per pixel along x, the corner z values are -1 and 1 and
        // the new normal is (0.707, 0, 0.707).
        for (int c = 0; c < 3; ++c) corner[k][c] = off[c] - scale * s * n[c] - p0[c];
      }
      double sum[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const double* u = corner[k];
        const double* v = corner[(k + 1) % 4];
        sum[0] += u[1] * v[2] - u[2] * v[1];
        sum[1] += u[2] * v[0] - u[0] * v[2];
        sum[2] += u[0] * v[1] - u[1] * v[0];
      }
      // A degenerate or backward-facing result leaves the normal copied at the start.
      if (sum[2] < 1e-9) continue;
      NormaliseInPlace(sum);
      float* d = destination.At(x, y);
      for (int c = 0; c < 3; ++c) d[c] = (float)sum[c];
    }
  }
}

void CImageF::NormalsFromHeight(const CImageF& heights) {
  if (!heights.pixels || heights.channels != 1 || channels != 3 || &heights == this) return;
  Resize(heights.width, heights.height);
  const int W = width, n = pixelCount;
  const float* h = heights.Data();
  float* d = Data();
  for (int i = 0; i < n; ++i, d += 3) {
    // From here on h[i + W + 1] would lie past the end; in a 3x3 image that begins at i = 5. These
    // pixels get a flat normal.
    if (i >= n - W - 1) {
      d[0] = 0;
      d[1] = 0;
      d[2] = 1;
      continue;
    }
    // The cell of a last-column pixel wraps to the next row's first pixel.
    const double h00 = h[i], h10 = h[i + 1], h01 = h[i + W], h11 = h[i + W + 1];
    // Each sum is twice the mean slope across the cell, which is why z is 2 and the length adds 4.
    // A slope of 0.75 along x gives sx = 1.5, length 2.5 and the normal (0.6, 0, 0.8).
    const double sx = h10 + h11 - h00 - h01, sy = h01 + h11 - h00 - h10;
    const double len = sqrt(sx * sx + sy * sy + 4);
    d[0] = (float)(sx / len);
    d[1] = (float)(sy / len);
    d[2] = (float)(2 / len);
  }
}

// Takes the 3x3 mean where all nine labels are equal, so values do not mix across a label border.
// Other pixels, and the image edge, keep the source value.
void CImageF::BlurInsideLabels(const CImageF& source, const CImageF& labels) {
  if (!source.pixels || source.channels != channels || !IsOneChannelLike(labels, source)) return;
  if (&source == this) {
    BlurInsideLabels(*CopyOf(source), labels);
    return;
  }
  CopyFrom(source);
  const int W = width, H = height, C = channels;
  const float *s = source.Data(), *l = labels.Data();
  float* d = Data();
  for (int y = 1; y < H - 1; ++y) {
    for (int x = 1; x < W - 1; ++x) {
      const int i = y * W + x;
      bool inside = true;
      for (int dy = -1; dy <= 1 && inside; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (l[i + dy * W + dx] != l[i]) {
            inside = false;
            break;
          }
      if (!inside) continue;
      for (int c = 0; c < C; ++c) {
        float sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) sum += s[(size_t)(i + dy * W + dx) * C + c];
        d[(size_t)i * C + c] = sum / 9;
      }
    }
  }
}
