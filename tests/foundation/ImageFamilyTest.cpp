/*
 * Checks the byte RGB image and the float images with N channels: their buffers, conversions,
 * sampling, arithmetic and byte encoders. Most tests fill small images with known values through
 * SetRgb or FillValues, run one operation and compare the whole buffer. Two rules recur: an
 * operation whose inputs do not fit in size or pixel format leaves its destination alone, and
 * channel values lie interleaved pixel by pixel with no row padding.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/CImageFN.h"
#include "foundation/CImageRGB.h"
#include "platform/win32/CRand.h"

namespace {

// The image has to be sized first, since this writes straight into its buffer.
void SetRgb(CImageRGB& img, int x, int y, BYTE r, BYTE g, BYTE b) {
  BYTE* p = img.PixelAt(x, y);
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

template <int N>
void FillValues(CImageFN<N>& img, int w, int h, const std::vector<float>& values) {
  img.Resize(w, h);
  // The assertion guards the copy below but only leaves this helper; the calling test goes on.
  ASSERT_EQ((size_t)img.ValueCount(), values.size());
  memcpy(img.Data(), values.data(), values.size() * sizeof(float));
}

TEST(ImageLifeCycle, ResizeToTheSameSizeKeepsPixelsAnyOtherSizeStartsAfresh) {
  CImageRGB img;
  EXPECT_EQ(img.pixels, nullptr);
  img.Resize(0, 0);
  EXPECT_EQ(img.pixels, nullptr);
  img.Resize(4, 3);
  // Rows are packed at 3 bytes a pixel without padding: 12 for a width of 4, and 9 for a width of
  // 3.
  EXPECT_EQ(img.stride, 12);
  EXPECT_EQ(img.pixelCount, 12);
  memset(img.pixels, 7, 36);
  BYTE* before = img.pixels;
  img.Resize(4, 3);
  EXPECT_EQ(img.pixels, before);
  EXPECT_EQ(img.pixels[35], 7);
  // 3 by 4 has the same 12 pixels and 36 bytes as 4 by 3, so a comparison of counts alone would
  // wrongly keep the old contents.
  img.Resize(3, 4);
  EXPECT_EQ(img.stride, 9);
  for (int i = 0; i < 36; ++i) ASSERT_EQ(img.pixels[i], 0);
  img.Free();
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.width, 0);
  EXPECT_EQ(img.height, 0);
}

TEST(ImageLifeCycle, ImpossibleSizesGiveNoBuffer) {
  CImageFN<8> img;
  img.Resize(-5, 10);
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.pixelCount, 0);
  // That is 10^10 pixels, more than an int can count, at 32 bytes each.
  EXPECT_THROW(img.Resize(100000, 100000), std::bad_alloc);
  EXPECT_EQ(img.pixels, nullptr);
  // Counts whose byte size passes 64 bits, and rows too wide for a stride.
  EXPECT_THROW(img.Resize(INT_MAX, INT_MAX), std::bad_alloc);
  // The pixel count is zero here, so only a check of the row width itself can refuse this size.
  EXPECT_THROW(img.Resize(INT_MAX, 0), std::bad_alloc);
  EXPECT_EQ(img.pixels, nullptr);
  EXPECT_EQ(img.stride, 0);
}

TEST(ImageLifeCycle, CopyFromAnEmptyOrForeignImageLeavesTheDestination) {
  CImageRGB dst, empty;
  dst.Resize(2, 2);
  memset(dst.pixels, 9, 12);
  dst.CopyFrom(empty);
  EXPECT_EQ(dst.width, 2);
  EXPECT_EQ(dst.pixels[11], 9);
  CImageFN<1> floats;
  floats.Resize(5, 5);
  dst.CopyFrom(floats);  // another pixel size
  EXPECT_EQ(dst.width, 2);
  CImageRGB src;
  src.Resize(3, 1);
  for (int i = 0; i < 9; ++i) src.pixels[i] = (BYTE)(i * 10);
  dst.CopyFrom(src);
  ASSERT_EQ(dst.width, 3);
  EXPECT_EQ(memcmp(dst.pixels, src.pixels, 9), 0);
}

TEST(ImageConversions, ByteImagesToFloats) {
  CImageRGB rgb;
  rgb.Resize(3, 1);
  SetRgb(rgb, 0, 0, 255, 128, 0);
  SetRgb(rgb, 1, 0, 128, 1, 2);
  SetRgb(rgb, 2, 0, 129, 0, 255);

  CImageFN<3> normals;
  normals.FromRgb(rgb);
  // A byte b becomes b / 255 * 2 - 1. No byte maps to exactly 0: 128 gives 0.00392.
  EXPECT_NEAR(normals.At(0, 0)[0], 1.0f, 1e-6);
  EXPECT_NEAR(normals.At(0, 0)[1], 0.00392f, 1e-5);
  EXPECT_NEAR(normals.At(0, 0)[2], -1.0f, 1e-6);

  CImageFN<1> mask, bytes, packed;
  mask.ThresholdMask(rgb);
  EXPECT_EQ(mask.Data()[0], 1.0f);
  EXPECT_EQ(mask.Data()[1], 0.0f);  // 128 is not above 128
  EXPECT_EQ(mask.Data()[2], 1.0f);
  bytes.FromByteChannel(rgb);
  EXPECT_FLOAT_EQ(bytes.Data()[1], 128 / 255.0f);
  packed.FromPackedRgb(rgb);
  // Exact comparison works because the largest packed value, 2^24 - 1, still fits a float without
  // rounding.
  EXPECT_EQ(packed.Data()[1], 128 * 65536 + 1 * 256 + 2);
  EXPECT_EQ(packed.Data()[2], 129 * 65536 + 255);

  // A destination with the wrong channel count is left alone.
  CImageFN<1> wrong;
  wrong.FromRgb(rgb);
  EXPECT_EQ(wrong.pixels, nullptr);
  // An empty source leaves the destination untouched.
  CImageRGB empty;
  mask.ThresholdMask(empty);
  EXPECT_EQ(mask.width, 3);
}

TEST(ImageConversions, NormalsFromXYCompleteTheUnitVector) {
  CImageFN<2> xy;
  // z is the root of 1 - x*x - y*y: 0.6 gives the root of 0.64, which is 0.8. For (1, 1) the
  // difference is -1, and z must be 0 instead of NaN.
  FillValues(xy, 3, 1, {0.6f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f});
  CImageFN<3> n;
  n.NormalsFromXY(xy);
  EXPECT_NEAR(n.At(0, 0)[2], 0.8f, 1e-6);
  EXPECT_NEAR(n.At(1, 0)[2], 1.0f, 1e-6);
  EXPECT_EQ(n.At(2, 0)[2], 0.0f);  // never the root of a negative
}

TEST(ImageEncoders, TruncateThenClamp) {
  // The scale is 256, not 255, and the fraction is cut off: 0.5 gives 128, while 1 gives 256 and
  // is clamped to 255. Normals are first moved from -1..1 to 0..1, so -0.0039 becomes 127.5 and is
  // stored as 127.
  struct Case {
    float v[3];
    BYTE vectorBytes[3];
    BYTE normalBytes[3];
  };
  const Case cases[] = {
      {{1, 0, -1}, {255, 0, 0}, {255, 128, 0}},
      {{-1.5f, 0.5f, 0.999f}, {0, 128, 255}, {0, 192, 255}},
      {{0.0039f, -0.0039f, 0.25f}, {0, 0, 64}, {128, 127, 160}},
  };
  for (const Case& c : cases) {
    BYTE out[3];
    EncodeVectorBytes(c.v, out);
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), std::vector<BYTE>(c.vectorBytes, c.vectorBytes + 3));
    EncodeNormalBytes(c.v, out);
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), std::vector<BYTE>(c.normalBytes, c.normalBytes + 3));
  }
}

TEST(ImageEncoders, ToneMapSpillsOverBrightLight) {
  // For (1, 0, 0) the excess over 0.75 is 0.25; half of it is 0.125, or 32 of 256, and a third is
  // 0.083, or 21. Red itself stays at 255. The exponent is applied as a power, so 0.25 with 0.5
  // gives 0.5. A negative channel has to end as 0, although its root would be NaN.
  struct Case {
    float r, g, b, exponent;
    BYTE expected[3];
  };
  const Case cases[] = {
      {1, 1, 1, 1, {255, 255, 255}},
      {0.5f, 0.5f, 0.5f, 1, {128, 128, 128}},
      {1, 0, 0, 1, {255, 32, 21}},  // red above 0.75 spills half into green, a third into blue
      {0.25f, 0.25f, 0.25f, 0.5f, {128, 128, 128}},
      {-1, 0, 0, 0.5f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    BYTE out[3];
    ToneMapPixel(c.r, c.g, c.b, c.exponent, out);
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), std::vector<BYTE>(c.expected, c.expected + 3)) << c.r << " " << c.g;
  }
  CImageFN<3> hdr;
  FillValues(hdr, 2, 1, {0.5f, 0.5f, 0.5f, 1, 0, 0});
  CImageRGB out;
  FloatImageToRgb8(out, hdr, 1);
  ASSERT_EQ(out.width, 2);
  EXPECT_EQ(out.pixels[3], 255);
  EXPECT_EQ(out.pixels[4], 32);
}

TEST(ImageSampling, BilinearClampsToTheImage) {
  CImageFN<2> img;
  FillValues(img, 3, 2, {0, 100, 1, 101, 2, 102, 10, 110, 11, 111, 12, 112});
  // Whole coordinates fall on the stored values, with no half-pixel shift. (1.5, 0.5) averages 1,
  // 2, 11 and 12 to 6.5; (9, 0.25) is held at column 2 and gives 2 * 0.75 + 12 * 0.25 = 4.5.
  struct Case {
    float x, y, expected0;
  };
  const Case cases[] = {
      {-3, -3, 0}, {2, 1, 12}, {0.5f, 0, 0.5f}, {1.5f, 0.5f, 6.5f}, {9, 0.25f, 4.5f}, {0, 7, 10},
  };
  for (const Case& c : cases) {
    float out[2];
    img.SampleBilinear(c.x, c.y, out);
    EXPECT_NEAR(out[0], c.expected0, 1e-5) << c.x << "," << c.y;
    EXPECT_NEAR(out[1], c.expected0 + 100, 1e-4);
  }
}

TEST(ImageSampling, WrapBlendsTheLastAndFirstColumns) {
  CImageFN<1> img;
  FillValues(img, 4, 2, {0, 1, 2, 8, 0, 1, 2, 8});
  float out;
  // Column 3.5 lies between the last column (8) and the first (0), and -0.5 is the same place one
  // width of 4 earlier. 100 is a multiple of 4 and lands on column 0.
  img.SampleBilinearWrap(3.5f, 0, &out);
  EXPECT_NEAR(out, 4.0f, 1e-5);
  img.SampleBilinearWrap(-0.5f, 1, &out);
  EXPECT_NEAR(out, 4.0f, 1e-5);
  img.SampleBilinearWrap(1.25f, 0.5f, &out);
  EXPECT_NEAR(out, 1.25f, 1e-5);
  img.SampleBilinearWrap(100, 0, &out);
  EXPECT_NEAR(out, 0.0f, 1e-5);
}

TEST(ImageArithmetic, ValueOperationsAndSizeChecks) {
  CImageFN<1> a, b, d;
  FillValues(a, 2, 2, {1, -2, 3, 40});
  FillValues(b, 2, 2, {0, 5, 3, 1});
  d.Max(a, b);
  EXPECT_EQ(std::vector<float>(d.Data(), d.Data() + 4), (std::vector<float>{1, 5, 3, 40}));
  d.Subtract(a, b);
  EXPECT_EQ(std::vector<float>(d.Data(), d.Data() + 4), (std::vector<float>{1, -7, 0, 39}));
  // Fill multiplies the stored values instead of replacing them: {1, -7, 0, 39} becomes {2, -14,
  // 0, 78}, and ClampMax then lowers only the 78.
  d.Fill(2);
  d.ClampMax(10);
  EXPECT_EQ(std::vector<float>(d.Data(), d.Data() + 4), (std::vector<float>{2, -14, 0, 10}));

  CImageFN<1> other;
  FillValues(other, 4, 1, {9, 9, 9, 9});
  // Both images hold four values, but 4 by 1 is not 2 by 2, so equal counts are not enough.
  d.Max(a, other);  // sizes differ: untouched
  EXPECT_EQ(d.Data()[0], 2);

  CImageFN<1> mask;
  FillValues(mask, 2, 2, {1, 0, 0, 0.5f});
  CImageFN<1> big;
  FillValues(big, 2, 2, {100, 100, 100, 100});
  // Any non-zero mask value counts as inside, so the pixel with 0.5 keeps its 100.
  big.ClampOutsideMask(mask);
  EXPECT_EQ(std::vector<float>(big.Data(), big.Data() + 4), (std::vector<float>{100, 32, 32, 100}));
  // The third argument supplies the values where the mask is non-zero, and the rest becomes 0: b
  // gives 0 and 1 at the two ends.
  d.CopyMasked(a, mask, b);
  EXPECT_EQ(std::vector<float>(d.Data(), d.Data() + 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST(ImageArithmetic, MaskedNormalOperations) {
  CImageFN<3> n;
  FillValues(n, 2, 1, {0.6f, 0.8f, 0, 0.6f, -0.8f, 0});
  CImageFN<1> mask;
  FillValues(mask, 2, 1, {0, 1});
  // Both masked operations act where the mask is 0, so the second pixel stays as it was
  // throughout.
  n.FlipMaskedNormalsXY(mask);
  EXPECT_EQ(std::vector<float>(n.Data(), n.Data() + 6), (std::vector<float>{-0.6f, -0.8f, 0, 0.6f, -0.8f, 0}));
  n.ResetMaskedNormals(mask);
  EXPECT_EQ(std::vector<float>(n.Data(), n.Data() + 6), (std::vector<float>{0, 0, 1, 0.6f, -0.8f, 0}));
  CImageFN<1> wrongSize;
  FillValues(wrongSize, 1, 1, {0});
  n.ResetMaskedNormals(wrongSize);
  EXPECT_EQ(n.Data()[3], 0.6f);
}

TEST(ImageArithmetic, RampRowsInterpolatesBetweenValueChangesWithinALabel) {
  // A run of equal values climbs towards the value that follows it: three zeros before a 4 become
  // 0, 4/3 and 8/3. A label change ends the ramp, so in the second row the 3 at index 2 stays
  // flat, and the last run has nothing to climb to.
  struct Case {
    std::vector<float> values, labels, expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 4, 4, 4}, {1, 1, 1, 1, 1, 1}, {0, 4 / 3.0f, 8 / 3.0f, 4, 4, 4}},
      {{0, 0, 3, 3, 6, 6}, {1, 1, 1, 2, 2, 2}, {0, 1.5f, 3, 3, 6, 6}},
      {{5, 5, 5, 5, 5, 5}, {1, 2, 1, 2, 1, 2}, {5, 5, 5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    CImageFN<1> v, l, d;
    FillValues(v, 6, 1, c.values);
    FillValues(l, 6, 1, c.labels);
    d.RampRows(v, l);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.Data()[i], c.expected[i], 1e-5) << i;
    v.RampRows(v, l);  // in place
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(v.Data()[i], c.expected[i], 1e-5) << i;
  }
  // Rows never mix.
  CImageFN<1> v, l, d;
  FillValues(v, 2, 2, {0, 0, 8, 8});
  FillValues(l, 2, 2, {1, 1, 1, 1});
  d.RampRows(v, l);
  // If the rows ran together, the first one would ramp towards the 8 below it and hold 0, 4.
  EXPECT_EQ(std::vector<float>(d.Data(), d.Data() + 4), (std::vector<float>{0, 0, 8, 8}));
}

TEST(ImageBytes, SaturatingAddMultiplyAndLightness) {
  CImageRGB a, b, d;
  a.Resize(2, 1);
  b.Resize(2, 1);
  SetRgb(a, 0, 0, 200, 255, 10);
  SetRgb(a, 1, 0, 10, 20, 30);
  SetRgb(b, 0, 0, 100, 255, 2);
  SetRgb(b, 1, 0, 255, 0, 255);
  d.AddSaturate(a, b);
  EXPECT_EQ(std::vector<BYTE>(d.pixels, d.pixels + 6), (std::vector<BYTE>{255, 255, 12, 255, 20, 255}));
  d.Multiply(a, b);
  // Products are divided by 256 and cut off, so 255 is not neutral: 10 * 255 = 2550 gives 9, and
  // 255 * 255 gives 254.
  EXPECT_EQ(std::vector<BYTE>(d.pixels, d.pixels + 6), (std::vector<BYTE>{78, 254, 0, 9, 0, 29}));
  d.Lightness(a);
  EXPECT_EQ(std::vector<BYTE>(d.pixels, d.pixels + 6), (std::vector<BYTE>{125, 125, 125, 19, 19, 19}));
  CImageRGB small;
  small.Resize(1, 1);
  d.AddSaturate(a, small);  // sizes differ
  EXPECT_EQ(d.pixels[0], 125);
}

TEST(ImageBytes, FromMaskColoursInsideAndOutside) {
  CImageFN<1> mask;
  // A negative value is non-zero and so takes the inside colour.
  FillValues(mask, 2, 1, {0, -1});
  CImageRGB d;
  d.FromMask(mask);
  EXPECT_EQ(std::vector<BYTE>(d.pixels, d.pixels + 6), (std::vector<BYTE>{0, 0, 100, 255, 128, 0}));
}

TEST(ImageBytes, FillRandomDrawsThreeTimesPerPixel) {
  CImageRGB img;
  img.Resize(2, 1);
  WinSRand(1);
  img.FillRandom();
  // The runtime's sequence from seed 1: 41, 18467, 6334, 26500, 19169, 15724.
  EXPECT_EQ(std::vector<BYTE>(img.pixels, img.pixels + 6), (std::vector<BYTE>{41, 3, 0, 132, 1, 0}));
}

TEST(ImageBytes, PatchSaturatedTakesTheFirstUnsaturatedNeighbour) {
  CImageRGB src, d;
  src.Resize(4, 4);
  for (int i = 0; i < 16; ++i) SetRgb(src, i % 4, i / 4, (BYTE)i, 0, 100);
  SetRgb(src, 1, 1, 1, 1, 255);  // right neighbour (2,1) is fine
  SetRgb(src, 2, 2, 2, 2, 251);
  SetRgb(src, 3, 2, 3, 3, 255);  // so (2,2) takes its left neighbour (1,2)
  d.PatchSaturated(src);
  // Red holds the pixel index, which tells where a patch came from: 6 is (2, 1) and 9 is (1, 2).
  // The right neighbour is tried before the left one.
  EXPECT_EQ(d.PixelAt(1, 1)[0], 6);
  EXPECT_EQ(d.PixelAt(1, 1)[2], 100);
  EXPECT_EQ(d.PixelAt(2, 2)[0], 9);
  // (3,2) lies outside the written span and keeps the fresh buffer's zeros.
  EXPECT_EQ(d.PixelAt(3, 2)[2], 0);
  // Unsaturated interior pixels keep their own bytes.
  EXPECT_EQ(d.PixelAt(2, 1)[0], 6);
  // In place, the neighbours are read as they were.
  SetRgb(src, 2, 1, 2, 2, 255);
  SetRgb(src, 3, 1, 3, 3, 255);
  // Pixels outside the written span keep what the destination held, so d needs the source's border
  // before all 48 bytes can be compared.
  d.CopyFrom(src);
  d.PatchSaturated(src);
  CImageRGB inPlace;
  inPlace.CopyFrom(src);
  // (1, 1) and (2, 1) are now both saturated side by side. A pass from left to right that read its
  // own output would see (1, 1) already patched and copy it into (2, 1).
  inPlace.PatchSaturated(inPlace);
  EXPECT_EQ(memcmp(inPlace.pixels, d.pixels, 48), 0);
}

}  // namespace
