/*
 * Checks four groups of image operations: smoothing of float images, normals taken from heights,
 * the relaxation that turns normals back into heights, and the shading of normals into byte
 * pictures. Tests fill small images, run an operation and compare the pixels with values worked
 * out by hand, or bit for bit with a second run. A relaxation step reads the current and the
 * previous heights and writes a third image; its residual is fetched by a separate call, so it has
 * to be read before the next step. Normals lean towards rising height here: a positive slope along
 * x gives a positive x component.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "foundation/CImageFN.h"
#include "foundation/CImageRGB.h"
#include "foundation/HeightRelaxation.h"

namespace {

// Writes the same N channel values into each pixel. The list is indexed by channel without a
// length check, so it needs at least N entries, as {0, 0, 1} for N = 3.
template <int N>
void FillConstant(CImageFN<N>& img, int w, int h, std::vector<float> value) {
  img.Resize(w, h);
  for (int i = 0; i < img.pixelCount; ++i)
    for (int c = 0; c < N; ++c) img.Data()[i * N + c] = value[c];
}

// --- smoothing ---------------------------------------------------------------

TEST(RelaxSmoothing, ZeroRadiusKeepsTheSourceAndAConstantStaysConstant) {
  CImageFN<1> src, radius, out;
  src.Resize(9, 7);
  // 7919 leaves 2 when divided by 13, so the values run 0, 2, 4 up to 12 and then 1, 3 and so on.
  // Neighbours differ, which makes a stray average visible.
  for (int i = 0; i < src.pixelCount; ++i) src.Data()[i] = (float)((i * 7919) % 13);
  FillConstant(radius, 9, 7, {0});
  out.SolveHeights(src, radius, nullptr);
  // Radius 0 has to give the source bit for bit, hence memcmp over 63 floats of 4 bytes. The
  // constant image below does pass through the weights, so it is allowed a rounding error.
  EXPECT_EQ(memcmp(out.pixels, src.pixels, 9 * 7 * 4), 0);

  FillConstant(src, 9, 7, {2.5f});
  FillConstant(radius, 9, 7, {1});
  out.SolveHeights(src, radius, nullptr);
  for (int i = 0; i < out.pixelCount; ++i) EXPECT_NEAR(out.Data()[i], 2.5f, 1e-6);
}

TEST(RelaxSmoothing, SpikeSpreadsWithTheBlackmanKernel) {
  // Radius 2: weights 1, 0.63, 0.13 divided by 2 x 1.76 - 1 = 2.52.
  const float k0 = 1.0f / 2.52f, k1 = 0.63f / 2.52f, k2 = 0.13f / 2.52f;
  // The weights are the Blackman window 0.42 + 0.5 cos(pi t) + 0.08 cos(2 pi t) at t = i / (r +
  // 1). For i = 1 and r = 2 that is 0.42 + 0.25 - 0.04 = 0.63. The divisor counts the centre once
  // and the other weights twice.
  CImageFN<3> src, out;
  FillConstant(src, 11, 11, {0, 0, 0});
  src.At(5, 5)[1] = 1;
  CImageFN<1> radius;
  FillConstant(radius, 11, 11, {2.9f});  // the integer part counts
  out.SolveHeights(src, radius, nullptr);
  // The row and the column pass multiply: a pixel dx, dy from the spike gets the weight for dx
  // times the weight for dy. The centre is 0.397 x 0.397 = 0.157, the diagonal neighbour 0.25 x
  // 0.25 = 0.0625.
  EXPECT_NEAR(out.At(5, 5)[1], k0 * k0, 1e-5);
  EXPECT_NEAR(out.At(6, 5)[1], k1 * k0, 1e-5);
  EXPECT_NEAR(out.At(5, 3)[1], k2 * k0, 1e-5);
  EXPECT_NEAR(out.At(4, 6)[1], k1 * k1, 1e-5);
  EXPECT_EQ(out.At(5, 5)[0], 0.0f);
  // The normalised weights keep the sum of the channel. This holds because the spread covers 3 to
  // 7 on both axes, where the border is at least 3 pixels away and does not shorten the radius of
  // 2.
  double total = 0;
  for (int i = 0; i < out.pixelCount; ++i) total += out.Data()[i * 3 + 1];
  EXPECT_NEAR(total, 1.0, 1e-5);
}

TEST(RelaxSmoothing, RadiusIsLimitedByTheBorderAndTheMask) {
  CImageFN<1> src, radius, mask, out;
  src.Resize(7, 3);
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 3; ++y) src.At(x, y)[0] = (float)(x * x);
  // A radius far larger than the image, so that the limits alone decide how far each pixel
  // reaches.
  FillConstant(radius, 7, 3, {50});
  FillConstant(mask, 7, 3, {1});
  mask.At(3, 1)[0] = 0;
  out.SolveHeights(src, radius, &mask);
  // Row 0 and 2 lie on the border: r is 0 there.
  for (int x = 0; x < 7; ++x) EXPECT_EQ(out.At(x, 0)[0], src.At(x, 0)[0]);
  // Outside the mask the pixel keeps its value.
  EXPECT_EQ(out.At(3, 1)[0], 9.0f);
  // (1, 1) is one pixel from the border: radius 1 along the row, and the
  // column pass sees the border rows unchanged.
  const float w0 = 1.0f / (2 * 1.34f - 1), w1 = 0.34f / (2 * 1.34f - 1);  // weights 1 and 0.34
  // The row around (1, 1) holds 0, 1, 4, which gives 0.595 x 1 + 0.202 x 4 = 1.405. The column
  // pass then adds the unsmoothed 1 above and below: 0.595 x 1.405 + 0.202 x 2 = 1.241.
  const float rowPass = w0 * 1 + w1 * (0 + 4);
  EXPECT_NEAR(out.At(1, 1)[0], w0 * rowPass + w1 * (1 + 1), 1e-5);
}

TEST(RelaxSmoothing, KernelCacheMayBeFreedWhileTheWorkerSmooths) {
  CImageFN<1> src, radius, expected;
  src.Resize(64, 64);
  radius.Resize(64, 64);
  for (int i = 0; i < src.pixelCount; ++i) {
    src.Data()[i] = (float)(i % 17);
    // Radii from 0 to 8 make one call need kernels of several sizes while the other thread frees
    // and rebuilds the buffers.
    radius.Data()[i] = (float)(i % 9);
  }
  // The reference is computed before the second thread starts, so nothing can disturb it.
  expected.SolveHeights(src, radius, nullptr);
  std::atomic<bool> done{false};
  std::thread freer([&] {
    while (!done) {
      FreeImageScratchBuffers();
      EnsureImageScratchBuffers(3);
    }
  });
  for (int round = 0; round < 50; ++round) {
    CImageFN<1> out;
    out.SolveHeights(src, radius, nullptr);
    ASSERT_EQ(memcmp(out.pixels, expected.pixels, 64 * 64 * 4), 0);
  }
  // The flag has to be set before join, since the other thread loops until it sees it.
  done = true;
  freer.join();
  FreeImageScratchBuffers();
}

TEST(RelaxSmoothing, MaskedBlurAveragesNineSamples) {
  CImageFN<1> mask, src, out;
  FillConstant(mask, 6, 5, {1});
  mask.At(0, 0)[0] = 0;
  src.Resize(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) src.At(x, y)[0] = 3 + x + 2 * y;
  MaskedBlur9(out, mask, src);
  EXPECT_EQ(out.At(0, 0)[0], 0.0f);
  EXPECT_NEAR(out.At(2, 2)[0], 3 + 2 + 4, 1e-5);  // symmetric samples on a plane
  // The last argument acts as an upper limit: the plane is 9 at (2, 2) and comes out as exactly 8,
  // while around (1, 1) it is about 6 and stays below.
  MaskedBlur9(out, mask, src, true, 8.0f);
  EXPECT_EQ(out.At(2, 2)[0], 8.0f);
  EXPECT_LT(out.At(1, 1)[0], 8.0f);
}

TEST(RelaxSmoothing, BlurInsideLabelsKeepsRegionEdges) {
  CImageFN<1> labels;
  FillConstant(labels, 5, 4, {1});
  for (int y = 0; y < 4; ++y) labels.At(4, y)[0] = 2;
  CImageFN<2> src, out;
  src.Resize(5, 4);
  // Channel 0 is far from linear, so a mean differs clearly from the pixel itself: at (2, 1) the
  // nine squares add up to 597, a mean of 66.3 against its own 49. Channel 1 is constant and must
  // stay 1, which shows that channels do not mix.
  for (int i = 0; i < 20; ++i) {
    src.Data()[i * 2] = (float)(i * i);
    src.Data()[i * 2 + 1] = 1;
  }
  out.BlurInsideLabels(src, labels);
  float mean = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) mean += src.At(2 + dx, 1 + dy)[0] / 9;
  EXPECT_NEAR(out.At(2, 1)[0], mean, 1e-4);
  EXPECT_NEAR(out.At(2, 1)[1], 1.0f, 1e-6);
  EXPECT_EQ(out.At(3, 1)[0], src.At(3, 1)[0]);  // touches label 2
  EXPECT_EQ(out.At(0, 1)[0], src.At(0, 1)[0]);  // border
}

TEST(RelaxSmoothing, WritingOverTheInputGivesWhatASeparateDestinationGets) {
  const int w = 9, h = 8;
  CImageFN<1> radius, mask, labels;
  FillConstant(radius, w, h, {2});
  FillConstant(mask, w, h, {1});
  mask.At(3, 3)[0] = 0;
  labels.Resize(w, h);
  // Columns 0 to 4 get label 1 and columns 5 to 8 label 0, so a region edge runs down the image.
  for (int i = 0; i < w * h; ++i) labels.Data()[i] = (float)(i % w < 5);
  CImageFN<3> source;
  source.Resize(w, h);
  for (int i = 0; i < source.ValueCount(); ++i) source.Data()[i] = (float)((i * 37) % 11) / 11 - 0.3f;
  // The size is compared first, because memcmp reads as many bytes from b as a has.
  auto same = [](const CImage& a, const CImage& b) {
    return a.SameSize(b) && memcmp(a.pixels, b.pixels, (size_t)a.stride * a.height) == 0;
  };
  CImageFN<3> separate, inPlace;
  separate.SolveHeights(source, radius, &mask);
  inPlace.CopyFrom(source);
  inPlace.SolveHeights(inPlace, radius, &mask);
  EXPECT_TRUE(same(separate, inPlace));
  // The destination still holds the smoothed heights, whereas inPlace is refilled from the source.
  // A pixel that the call left unwritten would therefore differ between the two.
  separate.BlurInsideLabels(source, labels);
  inPlace.CopyFrom(source);
  inPlace.BlurInsideLabels(inPlace, labels);
  EXPECT_TRUE(same(separate, inPlace));
  SmoothNormalsMasked(separate, source, mask);
  inPlace.CopyFrom(source);
  SmoothNormalsMasked(inPlace, inPlace, mask);
  EXPECT_TRUE(same(separate, inPlace));
  CImageFN<1> heights, blurred, blurredInPlace;
  FillConstant(heights, w, h, {0});
  heights.At(4, 4)[0] = 9;
  MaskedBlur9(blurred, mask, heights);
  blurredInPlace.CopyFrom(heights);
  MaskedBlur9(blurredInPlace, mask, blurredInPlace);
  EXPECT_TRUE(same(blurred, blurredInPlace));
}

// --- normals -----------------------------------------------------------------

TEST(RelaxNormals, NormalsFromHeightOfConstantAndRamp) {
  CImageFN<1> h;
  FillConstant(h, 4, 3, {7});
  CImageFN<3> n;
  n.NormalsFromHeight(h);
  for (int i = 0; i < n.pixelCount; ++i) {
    EXPECT_EQ(n.Data()[i * 3 + 0], 0.0f);
    EXPECT_EQ(n.Data()[i * 3 + 2], 1.0f);
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) h.At(x, y)[0] = (float)x;
  n.NormalsFromHeight(h);
  // The step to the next pixel is 2 - 1 = 1 along the row and 0 down the column. (1, 0, 1) has
  // length 1.414, so x and z are both 0.7071.
  EXPECT_NEAR(n.At(1, 0)[0], 0.70710677f, 1e-6);
  EXPECT_NEAR(n.At(1, 0)[1], 0.0f, 1e-6);
  EXPECT_NEAR(n.At(1, 0)[2], 0.70710677f, 1e-6);
  // A last-column cell wraps to the next row's start.
  EXPECT_LT(n.At(3, 0)[0], 0.0f);
  // The last W + 1 pixels face straight up.
  EXPECT_EQ(n.At(3, 1)[2], 1.0f);
  EXPECT_EQ(n.At(0, 2)[2], 1.0f);
}

TEST(RelaxNormals, SmoothNormalsSubstitutesNeighboursOutsideTheMask) {
  CImageFN<3> normals, out;
  FillConstant(normals, 3, 3, {0, 0, 1});
  CImageFN<1> mask;
  FillConstant(mask, 3, 3, {1});
  for (int y = 0; y < 3; ++y) mask.At(0, y)[0] = 0;
  SmoothNormalsMasked(out, normals, mask);
  // Left, up-left and down-left stand in as (1,0,1), (1,1,1) and (1,-1,1),
  // each normalised; the six others give (0, 0, 1).
  EXPECT_NEAR(out.At(1, 1)[0], 0.23043f, 1e-4);
  EXPECT_NEAR(out.At(1, 1)[1], 0.0f, 1e-6);
  EXPECT_NEAR(out.At(1, 1)[2], 0.97309f, 1e-4);
  EXPECT_EQ(out.At(0, 1)[2], 1.0f);
}

TEST(RelaxNormals, CrossPassMeasuresTheHeightField) {
  CImageFN<3> normals, out;
  FillConstant(normals, 5, 5, {0, 0, 1});
  CImageFN<1> level;
  FillConstant(level, 5, 5, {3});
  InflateCrossPass(out, normals, level);
  for (int i = 0; i < out.pixelCount; ++i) EXPECT_NEAR(out.Data()[i * 3 + 2], 1.0f, 1e-6);

  // A ramp of 0.1 per pixel, scaled by 8, tilts the normal to (0.8, 0, 1).
  CImageFN<1> ramp;
  ramp.Resize(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) ramp.At(x, y)[0] = 0.1f * x;
  InflateCrossPass(out, normals, ramp);
  // The vector (0.8, 0, 1) has length 1.2806, so the expected normal is about (0.625, 0, 0.781).
  EXPECT_NEAR(out.At(2, 2)[0], 0.8f / std::sqrt(1.64f), 1e-5);
  EXPECT_NEAR(out.At(2, 2)[1], 0.0f, 1e-6);
  EXPECT_NEAR(out.At(2, 2)[2], 1.0f / std::sqrt(1.64f), 1e-5);
  EXPECT_EQ(out.At(0, 2)[0], 0.0f);  // border keeps the input normal
}

// --- height relaxation -------------------------------------------------------

// A level field of `level`, all inside the mask, normals facing up.
class RelaxHeights : public ::testing::Test {
 protected:
  // Resets the four inputs of a step but not out. Call it first and change single pixels
  // afterwards, as a later call would wipe them.
  void Level(int w, int hgt, float level) {
    FillConstant(h, w, hgt, {level});
    FillConstant(prev, w, hgt, {level});
    FillConstant(mask, w, hgt, {1});
    FillConstant(n, w, hgt, {0, 0, 1});
  }
  CImageFN<1> h, prev, mask, out;
  CImageFN<3> n;
};

TEST_F(RelaxHeights, LevelFieldIsAFixedPoint) {
  Level(6, 5, 2);
  mask.At(2, 2)[0] = 0;
  InflateHeightIteration(out, h, prev, n, mask);
  // The residual belongs to the latest iteration and is not part of the output image.
  EXPECT_EQ(InflateHeightResidual(), 0.0f);
  EXPECT_EQ(out.At(1, 1)[0], 2.0f);
  EXPECT_EQ(out.At(2, 2)[0], 0.0f);  // outside the mask
  EXPECT_EQ(out.At(0, 0)[0], 0.0f);  // border rows are not written
}

TEST_F(RelaxHeights, StepMixesResidualAndMomentum) {
  // In a 3 x 3 field (1, 1) is the one pixel that is not on the border, so the residual comes from
  // it alone.
  Level(3, 3, 0);
  h.At(1, 1)[0] = 1;
  prev.At(1, 1)[0] = 0.5f;
  prev.At(2, 1)[0] = -1;
  n.At(2, 1)[0] = 0.6f;  // right neighbour tilted: e = -(0.6 + 0) / (0.8 + 0.5)
  n.At(2, 1)[2] = 0.8f;
  InflateHeightIteration(out, h, prev, n, mask);
  // The four neighbours are 0 and the centre is 1, so their difference is 0 - 4 x 1 = -4. The
  // tilted normal adds -0.4615, which makes r = -4.4615.
  const float r = -4 + -(0.6f) / (0.8f + 0.5f);
  EXPECT_NEAR(InflateHeightResidual(), std::fabs(r), 1e-5);
  // The centre moved by 1 - 0.5 = 0.5 since the previous step and its right neighbour by 0 - (-1)
  // = 1; these movements weigh 0.8 and 0.025. The result is 1 - 0.4462 + 0.4 + 0.025 = 0.9788.
  EXPECT_NEAR(out.At(1, 1)[0], 1 + 0.1f * r + 0.8f * 0.5f + 0.025f * 1, 1e-5);
}

TEST_F(RelaxHeights, RelaxationConvergesOnADome) {
  // Normals of the dome h = A (1 - r^2 / R^2) in the scale the step solves
  // for (slope terms weigh four thirds of a neighbour difference).
  const int size = 48, c = 24;
  const float A = 4, R = 18;
  // Three images take turns, because a step reads two earlier states and writes a new one.
  CImageFN<1> buf[3];
  CImageFN<3> normals;
  FillConstant(mask, size, size, {0});
  FillConstant(normals, size, size, {0, 0, 1});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = (float)(x - c), dy = (float)(y - c);
      if (dx * dx + dy * dy >= R * R) continue;
      mask.At(x, y)[0] = 1;
      // The factor 0.75 undoes the four thirds. At dx = 12 and dy = 0 the slope is -2 x 4 x 12 /
      // 324 = -0.296, and nx becomes -0.222 before normalising.
      double nx = 0.75 * (-2 * A * dx / (R * R)), ny = 0.75 * (-2 * A * dy / (R * R));
      double len = std::sqrt(nx * nx + ny * ny + 1);
      float* n = normals.At(x, y);
      n[0] = (float)(nx / len);
      n[1] = (float)(ny / len);
      n[2] = (float)(1 / len);
    }
  }
  for (auto& b : buf) FillConstant(b, size, size, {0});
  int prev = 0, cur = 1, next = 2;
  float first = -1, last = 0;
  for (int it = 0; it < 6000; ++it) {
    InflateHeightIteration(buf[next], buf[cur], buf[prev], normals, mask);
    last = InflateHeightResidual();
    // The start value -1 marks that no residual has been stored yet.
    if (first < 0) first = last;
    // The oldest image becomes the next target. The rotation comes before the break below, so
    // buf[cur] is the newest result whichever way the loop ends.
    int t = prev;
    prev = cur;
    cur = next;
    next = t;
    if (last < 1e-5f) break;
  }
  EXPECT_LT(last, 1e-3f * first);
  const CImageFN<1>& h = buf[cur];
  // The expected heights are 4, 3.556 and 2.222, each with a tolerance of 0.2. Sampling along +x
  // and along -y also shows up a swapped axis or sign.
  for (int r : {0, 6, 12}) {
    const float expected = A * (1 - (float)(r * r) / (R * R));
    EXPECT_NEAR(h.At(c + r, c)[0], expected, 0.05f * A) << r;
    EXPECT_NEAR(h.At(c, c - r)[0], expected, 0.05f * A) << r;
  }
  EXPECT_EQ(h.At(2, 2)[0], 0.0f);
}

// --- previews ----------------------------------------------------------------

TEST(RelaxPreviews, GreyShadingByNormal) {
  struct Case {
    float n[3];
    BYTE grey;
  };
  // The normal along +x gives the brightest grey and the one along -x a darker one, so a flipped x
  // would be noticed.
  const Case cases[] = {{{0, 0, 1}, 102}, {{1, 0, 0}, 230}, {{-1, 0, 0}, 153}, {{0.6f, 0, 0.8f}, 209}};
  CImageFN<3> normals;
  normals.Resize(4, 1);
  for (int i = 0; i < 4; ++i) memcpy(normals.At(i, 0), cases[i].n, sizeof(cases[i].n));
  CImageRGB out;
  out.ShadeGrey(normals);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out.PixelAt(i, 0)[0], cases[i].grey) << i;
    EXPECT_EQ(out.PixelAt(i, 0)[2], cases[i].grey) << i;
  }
  out.ShadeGlossy(normals);
  EXPECT_EQ(out.PixelAt(0, 0)[0], 0);  // no reflection towards the viewer
}

// Glossy shading with the light along +x: r = 2 n.x n.z; the four highlight
// powers of max(0, r) weigh 0.15, 0.25, 0.15 and 0.02, the back light
// max(0, -r) squared weighs 0.04. Greys worked out by hand.
TEST(RelaxPreviews, GlossyShadingByNormal) {
  struct Case {
    float n[3];
    BYTE grey;
  };
  const Case cases[] = {
      {{0.7071068f, 0, 0.7071068f}, 145},   // r = 1: (0.15 + 0.25 + 0.15 + 0.02) * 256 = 145.9
      {{-0.7071068f, 0, 0.7071068f}, 10},   // r = -1: 0.04 * 256 = 10.24
      {{0.6f, 0, 0.8f}, 11},                // r = 0.96: 0.15 * 0.96^40 + 0.02 * 0.96^4, times 256 = 11.85
      {{0.8f, 0, -0.6f}, 9},                // r = -0.96: 0.04 * 0.9216 * 256 = 9.44
      {{0, 0.6f, 0.8f}, 0},                 // no x: no reflection
  };
  const int count = static_cast<int>(std::size(cases));
  CImageFN<3> normals;
  normals.Resize(count, 1);
  for (int i = 0; i < count; ++i) memcpy(normals.At(i, 0), cases[i].n, sizeof(cases[i].n));
  CImageRGB out;
  out.ShadeGlossy(normals);
  for (int i = 0; i < count; ++i) {
    // The fraction is cut off, not rounded: 145.9 gives 145 and 11.85 gives 11.
    EXPECT_EQ(out.PixelAt(i, 0)[0], cases[i].grey) << i;
    EXPECT_EQ(out.PixelAt(i, 0)[1], cases[i].grey) << i;
    EXPECT_EQ(out.PixelAt(i, 0)[2], cases[i].grey) << i;
  }
}

TEST(RelaxPreviews, SphereMapShadingOfAFlatSphereScalesBy255Squared) {
  CImageRGB sphere;
  sphere.Resize(4, 4);
  // 4 rows of 4 pixels with 3 bytes each make 48 bytes. Pixel (0, 0) then gets a different first
  // channel, so that a lookup landing there can be told from the rest.
  memset(sphere.pixels, 200, 48);
  sphere.PixelAt(0, 0)[0] = 100;
  CImageFN<3> normals;
  normals.Resize(2, 1);
  const float centre[3] = {0, 0, 1}, corner[3] = {1, 1, 0};
  memcpy(normals.At(0, 0), centre, sizeof(centre));
  memcpy(normals.At(1, 0), corner, sizeof(corner));
  CImageRGB out;
  out.ShadeNormals(normals, sphere);
  EXPECT_EQ(out.PixelAt(0, 0)[1], 198);  // 200 x 255 x 255 / 65536
  EXPECT_EQ(out.PixelAt(1, 0)[0], 99);   // exactly on sphere pixel (0, 0)
}

TEST(RelaxPreviews, RangeColouringAndGradients) {
  CImageFN<1> values;
  values.Resize(3, 1);
  values.Data()[0] = 2;
  values.Data()[1] = 0;
  values.Data()[2] = -2;
  CImageRGB out;
  // The ends of the range get two different colours, and 0 in the middle gets the same bytes as
  // the image of zeros below.
  values.VisualiseRange(out);
  EXPECT_EQ(std::vector<BYTE>(out.pixels, out.pixels + 9),
            (std::vector<BYTE>{211, 121, 121, 12, 38, 38, 121, 211, 210}));
  CImageFN<1> zeros;
  FillConstant(zeros, 2, 1, {0});
  zeros.VisualiseRange(out);  // no range: shown as zeros
  EXPECT_EQ(std::vector<BYTE>(out.pixels, out.pixels + 3), (std::vector<BYTE>{12, 38, 38}));

  CImageRGB img;
  img.Resize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) img.PixelAt(x, y)[0] = (BYTE)(x * 50 + y * 10);
  float g[3];
  img.GradientAt(0, 3, g);  // clamped to (1, 2)
  // Two columns apart the values differ by 2 x 50 = 100, and two rows apart by 2 x 10 = 20; the y
  // part comes out negative although the values grow with y. The divisor 510 is 2 x 255.
  EXPECT_NEAR(g[0], 100 / 510.0f, 1e-6);
  EXPECT_NEAR(g[1], -20 / 510.0f, 1e-6);
  EXPECT_EQ(g[2], 0.0f);

  CImageFN<3> n;
  // One pixel covers the ends and the middle of the mapping: 1 becomes 255, 0 becomes 128 and -1
  // becomes 0.
  FillConstant(n, 1, 1, {1, 0, -1});
  n.ShadePreview(out);
  EXPECT_EQ(std::vector<BYTE>(out.pixels, out.pixels + 3), (std::vector<BYTE>{255, 128, 0}));
}

}  // namespace
