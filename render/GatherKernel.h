// Screen-space occlusion of the layered screenshot: for every pixel of an
// averaged depth image, how far the depth surface around it rises above the
// pixel's tangent plane along 16 jittered directions (1 = open, white),
// then a depth-aware 3 x 3 smoothing of that grey.
#pragma once
#include <vector>

#include "foundation/CImageF.h"
#include "platform/win32/win32.h"

class GatherKernel {
 public:
  static constexpr int kDirections = 16;
  static constexpr int kPatternSets = 16;  // one per place in a 4 x 4 pixel block
  static constexpr float kRadius = 64.0f;

  struct Sample {
    int offset;       // linear pixel index difference
    float slopeScale;
    float falloff;
  };
  struct Direction {
    float sinA, cosA, weight;
    std::vector<Sample> samples;
  };

  GatherKernel(int width, int height, float radiusScale, float depthScale);

  // One float per pixel: the mean depth of the passes; below 1e-9 is background.
  CImageF& DepthImage() { return m_depth; }
  // Writes the occlusion grey into blue, green and red of a BGRA image of the kernel's size.
  void ComputeOcclusion(BYTE* image) const;
  void SmoothOcclusion(BYTE* image) const;
  const std::vector<Direction>& Set(int index) const { return m_sets[index]; }

 private:
  float Occlusion(int x, int y) const;

  int m_width, m_height, m_count;
  float m_radiusScale, m_depthScale, m_normalStep;
  CImageF m_depth{1};
  std::vector<Direction> m_sets[kPatternSets];
};

// A second estimator reached by no command: the share of a 33 x 33 grid of
// samples around (x, y) that lies not far above the pixel.
float EstimateOcclusionGrid(int x, int y, const CImageF& depth);
