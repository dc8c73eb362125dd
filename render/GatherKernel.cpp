/*
 * Estimates from a depth image how strongly the surroundings of each pixel rise above it, and
 * turns that into grey. The constructor prepares the sample offsets; the caller then fills the
 * depth image, ComputeOcclusion writes the grey into an image of four bytes per pixel, and
 * SmoothOcclusion blurs that grey, so the calls must keep this order. Depths below 1e-9 count as
 * background and come out white.
 */
#include "render/GatherKernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/win32/CRand.h"

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kBackground = 1e-9f;

// Maps a slope to a rising value between 0 and 1: slope -1 gives 0.5 and slope 0 gives about 0.65.
float Horizon(float t) { return std::atan(0.5f * t + 0.5f) / 3.14159265f + 0.5f; }

BYTE ToByte(float v) {
  const float scaled = v * 255.0f;
  // The negated test also catches NaN, which must not reach the integer cast.
  if (!(scaled > 0)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<BYTE>(static_cast<int>(scaled));
}
}  // namespace

GatherKernel::GatherKernel(int width, int height, float radiusScale, float depthScale)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_count(m_width * m_height),
      m_radiusScale(radiusScale),
      m_depthScale(depthScale),
      m_normalStep(m_width > 0 ? radiusScale / static_cast<float>(m_width) : 0.0f) {
  m_depth.Resize(m_width, m_height);
  for (auto& set : m_sets) {
    set.resize(kDirections);
    for (int k = 0; k < kDirections; ++k) {
      Direction& d = set[k];
      const float a = kTwoPi * (k + 0.45f) / kDirections;
      d.sinA = std::sin(a);
      d.cosA = std::cos(a);
      const float c = 0.5f + 0.5f * d.cosA;
      d.weight = 1.0f - 0.75f * c * c;
      bool kept = false;
      int previous = 0;
      for (int n = 1; n < 16; ++n) {
        const float u1 = WinRand() * 2.7466658e-05f, u2 = WinRand() * 2.7466658e-05f;
        const float b = kTwoPi * (k + u1) / kDirections;
        const float r = (n + u2) * kRadius / 16.0f;
        const int offset = static_cast<int>(std::cos(b) * r) * m_width + static_cast<int>(std::sin(b) * r);
        // Offset 0 is the pixel itself, and a repeat of the last kept offset would read the same
        // depth again.
        if (offset == 0 || (kept && offset == previous)) continue;
        const float fr = r / kRadius;
        d.samples.push_back(Sample{offset, 1.0f / (m_normalStep * r), 1.0f - fr * fr});
        previous = offset;
        kept = true;
      }
    }
  }
}

float GatherKernel::Occlusion(int x, int y) const {
  const float* D = m_depth.Data();
  const int p = y * m_width + x;
  if (D[p] < kBackground) return 1.0f;
  const int cx = std::clamp(x, 1, std::max(1, m_width - 2)), cy = std::clamp(y, 1, std::max(1, m_height - 2));
  auto at = [&](int px, int py) {
    px = std::clamp(px, 0, m_width - 1);
    py = std::clamp(py, 0, m_height - 1);
    return D[py * m_width + px];
  };
  const float dX = at(cx + 1, cy) - at(cx - 1, cy), dY = at(cx, cy + 1) - at(cx, cy - 1);
  const float e = 2.0f * m_normalStep;
  float g[3] = {-e * dX, -e * dY, e * e};
  const float len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  if (len != 0)
    for (float& c : g) c /= len;
  const float d0 = D[p] + 3.9215686274509805e-05f;
  float total = 0, weightSum = 0;
  // Neighbouring pixels in a 4 x 4 tile use different sets: pixel (5, 2) takes set 1 + 4 * 2 = 9.
  for (const Direction& dir : m_sets[(x & 3) + 4 * (y & 3)]) {
    float h = -1e14f, occlusion = 0, previous = 0, start = 0;
    if (g[2] != 0) {
      // The surface normal g gives the starting horizon, so that samples add occlusion where they
      // rise above the surface's own slope.
      const float t0 = (0.1f - dir.sinA * g[0] + dir.cosA * g[1]) / g[2];
      if (t0 > h) {
        previous = start = occlusion = Horizon(t0);
        h = t0;
      }
    }
    for (const Sample& s : dir.samples) {
      const int q = p + s.offset;
      if (q < 0 || q >= m_count) continue;
      const float v = (D[q] - d0) * s.slopeScale;
      // A sample counts if it rises above the horizon so far, and adds just the increase, scaled
      // by its falloff, which is 0.75 at half the radius.
      if (v > h) {
        const float c = Horizon(v);
        if (c - previous > 0) {
          occlusion += s.falloff * (c - previous);
          previous = c;
        }
        h = v;
      }
    }
    // A start at the horizon's top leaves nothing to gather.
    if (1 - start != 0) total += (1 - occlusion) * dir.weight / (1 - start);
    weightSum += dir.weight;
  }
  return weightSum > 0 ? total / weightSum : 1.0f;
}

void GatherKernel::ComputeOcclusion(BYTE* image) const {
  if (!image || m_count == 0) return;
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) {
      const BYTE grey = ToByte(Occlusion(x, y));
      BYTE* px = image + (static_cast<size_t>(y) * m_width + x) * 4;
      px[0] = px[1] = px[2] = grey;
    }
}

void GatherKernel::SmoothOcclusion(BYTE* image) const {
  if (!image || m_count == 0) return;
  std::vector<BYTE> grey(static_cast<size_t>(m_count));
  // Neighbours are read from this copy; otherwise pixels already smoothed would feed into later
  // ones.
  for (int i = 0; i < m_count; ++i) grey[i] = image[static_cast<size_t>(i) * 4];
  const float* D = m_depth.Data();
  for (int p = 0; p < m_count; ++p) {
    const float d = D[p];
    float result = 255.0f;
    if (d >= kBackground) {
      float sum = 0, total = 0;
      for (int r = -1; r <= 1; ++r)
        for (int c = -1; c <= 1; ++c) {
          const int n = p + r * m_width + c;
          if (n < 0 || n >= m_count) continue;
          const float diff = std::fabs(D[n] - d);
          if (diff >= 0.05f) continue;
          // The centre weighs 3, direct neighbours 2 and corners 1, each times how far the depth
          // difference stays below 0.05, so the blur does not cross depth edges.
          const float w = static_cast<float>(c == 0 ? 3 - std::abs(r) : 2 - std::abs(r)) * (0.05f - diff);
          sum += w * grey[n];
          total += w;
        }
      result = total > 0 ? sum / total : sum;
    }
    BYTE* px = image + static_cast<size_t>(p) * 4;
    px[0] = px[1] = px[2] = static_cast<BYTE>(std::clamp(static_cast<int>(result), 0, 255));
  }
}

float EstimateOcclusionGrid(int x, int y, const CImageF& depth) {
  if (x < 0 || y < 0 || x >= depth.width || y >= depth.height) return 1.0f;
  const float d = *depth.At(x, y);
  if (d < kBackground) return 1.0f;
  float sum = 0;
  int count = 0;
  for (int j = -32; j <= 32; j += 2)
    for (int i = -32; i <= 32; i += 2) {
      const int sx = x + i, sy = y + j;
      if (sx < 0 || sy < 0 || sx >= depth.width || sy >= depth.height) continue;
      // Equal depth gives 0.5, a point 0.05 higher gives -0.5, clamped to 0, and one 0.05 lower
      // gives 1.5, clamped to 1. Points outside the image are not counted, so they do not pull the
      // average down.
      const float t = (*depth.At(sx, sy) - d) / 0.05f;
      sum += std::clamp(0.5f - t * t * t, 0.0f, 1.0f);
      ++count;
    }
  return count ? sum / count : 1.0f;
}
