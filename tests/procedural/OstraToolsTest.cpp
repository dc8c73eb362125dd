// The experiment's model tools on 8 x 8 pictures: brushes, the height
// profile from a mask, the box blur and the grid mesher.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "procedural/OstraExperiment.h"

using namespace OstraModeller;

namespace {

class FunctionSampler : public Sampler {
 public:
  explicit FunctionSampler(std::function<float(float, float)> f) : f(std::move(f)) {}
  float Sample(float u, float v) override { return f(u, v); }
  std::function<float(float, float)> f;
};

class OstraBrushes : public ::testing::Test {
 protected:
  void SetUp() override {
    model.ResizeHeights(8, 8);
    model.ResizeColours(8, 8);
  }
  float H(int x, int y) { return model.heights.At(x, y)[0]; }
  Brush At(float x, float y, float radius, float strength = 1, float (*falloff)(float) = FalloffParabolic) {
    Brush b;
    b.x = x, b.y = y, b.radius = radius, b.strength = strength, b.falloff = falloff;
    return b;
  }
  Model model;
};

TEST(OstraFalloffs, ParabolaAndHalfCosine) {
  EXPECT_FLOAT_EQ(FalloffParabolic(0), 1);
  EXPECT_FLOAT_EQ(FalloffParabolic(0.5f), 0.75f);
  EXPECT_FLOAT_EQ(FalloffParabolic(2), -3);  // skipped by the brushes
  EXPECT_FLOAT_EQ(FalloffCosine(-0.5f), 1);
  EXPECT_FLOAT_EQ(FalloffCosine(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(FalloffCosine(1), 0);
  EXPECT_FLOAT_EQ(FalloffCosine(1.5f), 0);
}

TEST_F(OstraBrushes, BlendAddAndBlendTowardsFollowTheFalloff) {
  BlendHeights(model, At(3, 3, 2), 1);
  EXPECT_FLOAT_EQ(H(3, 3), 1);
  EXPECT_FLOAT_EQ(H(4, 3), 0.75f);  // distance 1 of radius 2
  EXPECT_FLOAT_EQ(H(4, 4), 0.5f);   // 1 - (sqrt 2 / 2)^2
  EXPECT_FLOAT_EQ(H(5, 3), 0);      // on the rim: weight 0
  EXPECT_FLOAT_EQ(H(1, 1), 0);

  AddHeights(model, At(3, 3, 2, 2), 0.5f);  // strength 2: not capped
  EXPECT_FLOAT_EQ(H(3, 3), 2);
  EXPECT_FLOAT_EQ(H(4, 3), 0.75f + 0.75f);

  CImageF target(1);
  target.Resize(8, 8);
  target.Fill(0);
  for (int i = 0; i < target.ValueCount(); ++i) target.Data()[i] = 4;
  BlendHeightsTowards(model, At(6, 6, 2), target);
  EXPECT_FLOAT_EQ(H(6, 6), 4);
  EXPECT_FLOAT_EQ(H(7, 6), 3);  // 0 + (4 - 0) x 0.75
  // A target of another size is left alone.
  CImageF small(1);
  small.Resize(4, 4);
  BlendHeightsTowards(model, At(0, 0, 2), small);
  EXPECT_FLOAT_EQ(H(0, 0), 0);
}

TEST_F(OstraBrushes, TheSquareIsClippedToThePicture) {
  BlendHeights(model, At(0, 7, 3), 1);
  EXPECT_FLOAT_EQ(H(0, 7), 1);
  EXPECT_NEAR(H(1, 6), 1 - 2.f / 9.f, 1e-6);
}

TEST_F(OstraBrushes, PaintAndPaintTheMeanColour) {
  const BYTE black[3] = {0, 0, 0};
  PaintColour(model, At(3, 3, 2), black);
  EXPECT_EQ(model.colours.PixelAt(3, 3)[0], 0);
  EXPECT_EQ(model.colours.PixelAt(4, 3)[1], 64);  // 255 - 255 x 0.75, rounded
  EXPECT_EQ(model.colours.PixelAt(5, 3)[2], 255);

  model.ResizeColours(8, 8);  // white again
  BYTE* dark = model.colours.PixelAt(2, 2);
  dark[0] = dark[1] = dark[2] = 0;
  // Radius 2 with the half cosine: the centre weighs 1, its four direct
  // neighbours 0.5, the four diagonal ones a = 0.5 + 0.5 cos(pi / sqrt 2);
  // the rest lie on or past the rim.
  const double a = 0.5 + 0.5 * std::cos(M_PI / std::sqrt(2.0));
  const double mean = 255 * (2 + 4 * a) / (3 + 4 * a);
  PaintMeanColour(model, At(2, 2, 2, 1, FalloffCosine), At(6, 6, 1, 1, FalloffCosine));
  EXPECT_EQ(model.colours.PixelAt(6, 6)[0], (int)std::lround(mean));
  EXPECT_EQ(model.colours.PixelAt(7, 6)[0], 255);  // weight 0 on the rim
  EXPECT_EQ(model.colours.PixelAt(2, 2)[0], 0);
}

TEST(OstraProfile, HeightsGrowFromTheMasksOutline) {
  CImageF heights(1);
  // All inside: no outline, no distance: the rim's foot, 0.05.
  FunctionSampler all([](float, float) { return 1.f; });
  HeightProfileFromMask(all, heights, 8, 8);
  ASSERT_EQ(heights.width, 8);
  for (int i = 0; i < heights.ValueCount(); ++i) EXPECT_FLOAT_EQ(heights.Data()[i], 0.05f) << i;

  // A square of 48 x 48 inside 64 x 64: far inside, the mean distance over
  // the 7 x 7 window is well above 0.1 x 64, so the top is flat at 0.15.
  FunctionSampler square([](float u, float v) {
    return u > 8 / 64.f && u < 56 / 64.f && v > 8 / 64.f && v < 56 / 64.f ? 0.9f : 0.2f;
  });
  HeightProfileFromMask(square, heights, 64, 64);
  EXPECT_FLOAT_EQ(heights.At(32, 32)[0], 0.15f);
  EXPECT_FLOAT_EQ(heights.At(2, 32)[0], 0);
  EXPECT_FLOAT_EQ(heights.At(60, 60)[0], 0);
  // Towards the outline the rim falls, never below its foot.
  const float edge = heights.At(8, 32)[0];
  EXPECT_GE(edge, 0.05f);
  EXPECT_LT(edge, 0.15f);
  EXPECT_LE(heights.At(8, 32)[0], heights.At(12, 32)[0]);
}

TEST(OstraBlur, RunningMeansWithClampedEnds) {
  CImageF row(1);
  row.Resize(5, 1);
  const float values[5] = {0, 0, 3, 0, 0};
  for (int x = 0; x < 5; ++x) row.At(x, 0)[0] = values[x];
  BoxBlurRows(row, 1);
  const float blurred[5] = {0, 1, 1, 1, 0};
  for (int x = 0; x < 5; ++x) EXPECT_FLOAT_EQ(row.At(x, 0)[0], blurred[x]) << x;
  // Clamped ends repeat the edge value: (6 + 6 + 0) / 3 at x = 0.
  row.At(0, 0)[0] = 6;
  for (int x = 1; x < 5; ++x) row.At(x, 0)[0] = 0;
  BoxBlurRows(row, 1);
  EXPECT_FLOAT_EQ(row.At(0, 0)[0], 4);
  EXPECT_FLOAT_EQ(row.At(1, 0)[0], 2);

  CImageF square(1);
  square.Resize(2, 2);
  for (int i = 0; i < 4; ++i) square.Data()[i] = (float)(i + 1);
  TransposeSquare(square);
  EXPECT_FLOAT_EQ(square.At(1, 0)[0], 3);
  EXPECT_FLOAT_EQ(square.At(0, 1)[0], 2);

  // A single 9 in a 3 x 3 picture spreads to 1 everywhere.
  CImageF spot(1);
  spot.Resize(3, 3);
  for (int i = 0; i < 9; ++i) spot.Data()[i] = 0;
  spot.At(1, 1)[0] = 9;
  BoxBlur(spot, 1);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(spot.Data()[i], 1) << i;
  // Only square pictures are blurred both ways.
  CImageF wide(1);
  wide.Resize(3, 2);
  for (int i = 0; i < 6; ++i) wide.Data()[i] = (float)i;
  BoxBlur(wide, 1);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(wide.Data()[i], (float)i);
}

TEST(OstraGrid, VerticesOverTheGridAndOneQuadPerCell) {
  CImageF heights(1);
  heights.Resize(4, 4);
  for (int i = 0; i < 16; ++i) heights.Data()[i] = 0.5f;
  OstraMesh mesh;
  OstraGridMesh(mesh, heights, 2, 1);
  ASSERT_EQ(mesh.VertexCount(), 6);
  ASSERT_EQ(mesh.FaceCount(), 2);
  EXPECT_EQ(mesh.triangleCount, 4);
  EXPECT_EQ(std::vector<int32_t>(mesh.faces.begin(), mesh.faces.begin() + 4), (std::vector<int32_t>{0, 1, 4, 3}));
  EXPECT_FLOAT_EQ(mesh.vertices[4 * 3 + 0], 0.5f);
  EXPECT_FLOAT_EQ(mesh.vertices[4 * 3 + 1], 1);
  EXPECT_FLOAT_EQ(mesh.vertices[4 * 3 + 2], 0.5f);
}

TEST(OstraModel, ACopyHoldsItsOwnImages) {
  Model a, b;
  a.ResizeHeights(4, 2);
  a.ResizeColours(2, 2);
  a.heights.At(3, 1)[0] = 7;
  b.CopyFrom(a);
  a.heights.At(3, 1)[0] = 1;
  EXPECT_EQ(b.heights.width, 4);
  EXPECT_EQ(b.colours.width, 2);
  EXPECT_FLOAT_EQ(b.heights.At(3, 1)[0], 7);
  EXPECT_EQ(b.colours.PixelAt(1, 1)[0], 255);
}

}  // namespace
