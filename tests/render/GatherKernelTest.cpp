// The occlusion grey of the layered screenshot, on depth images made by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/CImageFN.h"
#include "platform/win32/CRand.h"
#include "render/GatherKernel.h"

namespace {

constexpr int kW = 48, kH = 40;

std::vector<BYTE> Grey(const GatherKernel& kernel, bool smooth) {
  std::vector<BYTE> image(kW * kH * 4, 7);
  kernel.ComputeOcclusion(image.data());
  if (smooth) kernel.SmoothOcclusion(image.data());
  return image;
}

BYTE At(const std::vector<BYTE>& image, int x, int y) { return image[(y * kW + x) * 4]; }

}  // namespace

TEST(GatherKernel, DirectionsHoldDistinctJitteredSamples) {
  WinSRand(1);
  GatherKernel kernel(kW, kH, 4, 4);
  for (int s = 0; s < GatherKernel::kPatternSets; ++s) {
    const auto& set = kernel.Set(s);
    ASSERT_EQ(set.size(), 16u);
    for (int k = 0; k < 16; ++k) {
      const auto& d = set[k];
      const float a = 6.2831855f * (k + 0.45f) / 16;
      const float c = 0.5f + 0.5f * std::cos(a);
      EXPECT_NEAR(d.weight, 1 - 0.75f * c * c, 1e-6);
      EXPECT_NEAR(d.sinA, std::sin(a), 1e-6);
      EXPECT_LE(d.samples.size(), 15u);
      for (size_t i = 0; i < d.samples.size(); ++i) {
        EXPECT_NE(d.samples[i].offset, 0);
        if (i) EXPECT_NE(d.samples[i].offset, d.samples[i - 1].offset) << "a repeat is not stored";
        EXPECT_GT(d.samples[i].falloff, 0);
        EXPECT_LE(d.samples[i].falloff, 1);
        // slope scale = 1 / (normal step x r) with normal step 4 / width and r up to 64.
        EXPECT_GE(d.samples[i].slopeScale, kW / (4.0f * 64.0f) - 1e-4f);
      }
    }
  }
}

// A flat depth surface rises nowhere above its own tangent plane: open, white
// (254 or 255: the weighted mean of ones is truncated).
TEST(GatherKernel, AFlatSurfaceIsOpen) {
  GatherKernel kernel(kW, kH, 4, 4);
  for (int i = 0; i < kW * kH; ++i) kernel.DepthImage().Data()[i] = 2.0f;
  for (bool smooth : {false, true}) {
    const auto image = Grey(kernel, smooth);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_GE(At(image, x, y), 254) << x << " " << y << " smooth " << smooth;
    EXPECT_EQ(image[3], 7) << "alpha untouched";
  }
}

// A pixel at the bottom of a well is shut in; background stays white also
// beside occluded pixels and after the smoothing.
TEST(GatherKernel, AWellIsDarkAndTheBackgroundWhite) {
  GatherKernel kernel(kW, kH, 4, 4);
  float* d = kernel.DepthImage().Data();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool well = std::abs(x - 24) <= 2 && std::abs(y - 20) <= 2;
      d[y * kW + x] = x < 4 ? 0.0f : (well ? 1.0f : 2.0f);
    }
  for (bool smooth : {false, true}) {
    const auto image = Grey(kernel, smooth);
    EXPECT_LT(At(image, 24, 20), 200) << "inside the well, smooth " << smooth;
    EXPECT_EQ(At(image, 2, 20), 255) << "background, smooth " << smooth;
    EXPECT_GE(At(image, 40, 32), 254) << "open plateau, smooth " << smooth;
    const BYTE* px = &image[(20 * kW + 24) * 4];
    EXPECT_TRUE(px[0] == px[1] && px[1] == px[2]) << "grey";
  }
}

TEST(GatherKernel, GridEstimatorSeesRisingNeighbours) {
  CImageFN<1> depth;
  depth.Resize(kW, kH);
  for (int i = 0; i < kW * kH; ++i) depth.Data()[i] = 1.0f;
  EXPECT_FLOAT_EQ(EstimateOcclusionGrid(10, 10, depth), 0.5f);  // clamp(0.5 - 0, 0, 1)
  *depth.At(3, 3) = 0;
  EXPECT_FLOAT_EQ(EstimateOcclusionGrid(3, 3, depth), 1.0f);
  EXPECT_FLOAT_EQ(EstimateOcclusionGrid(-1, 3, depth), 1.0f);
}
