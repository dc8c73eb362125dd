#include "foundation/GradientNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace {

class GradientNoiseTest : public ::testing::Test {
 protected:
  GradientNoise noise;
};

TEST_F(GradientNoiseTest, PermutationIsTheReferenceTable) {
  const int32_t head[] = {151, 160, 137, 91, 90, 15};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GradientNoise::kPermutation[i], head[i]);
  EXPECT_EQ(GradientNoise::kPermutation[255], 180);
  std::set<int32_t> values(std::begin(GradientNoise::kPermutation), std::end(GradientNoise::kPermutation));
  EXPECT_EQ(values.size(), 256u);
  EXPECT_EQ(*values.begin(), 0);
  EXPECT_EQ(*values.rbegin(), 255);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(noise.p[i], GradientNoise::kPermutation[i]);
    EXPECT_EQ(noise.p[i + 256], GradientNoise::kPermutation[i]);
  }
}

TEST_F(GradientNoiseTest, ReferenceValue) {
  // The value the published reference implementation gives at this point.
  EXPECT_NEAR(noise.Noise(3.14, 42, 7), 0.13691995878400012, 1e-12);
}

TEST_F(GradientNoiseTest, ZeroAtLatticePoints) {
  const double points[][3] = {{0, 0, 0}, {1, 2, 3}, {-5, 7, -11}, {255, 256, 257}, {-1000, 3, 12345}};
  for (const auto& pt : points) EXPECT_EQ(noise.Noise(pt[0], pt[1], pt[2]), 0.0);
}

TEST_F(GradientNoiseTest, BoundedContinuousAndPeriodic) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> coord(-300, 300);
  double lowest = 0, highest = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = coord(gen), y = coord(gen), z = coord(gen);
    const double n = noise.Noise(x, y, z);
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
    EXPECT_NEAR(noise.Noise(x + 1e-6, y, z), n, 1e-4);
    EXPECT_NEAR(noise.Noise(x + 256, y - 512, z), n, 1e-9);
  }
  EXPECT_GE(lowest, -1.1);
  EXPECT_LE(highest, 1.1);
  // It does vary: both signs show up well away from zero.
  EXPECT_LT(lowest, -0.5);
  EXPECT_GT(highest, 0.5);
}

TEST_F(GradientNoiseTest, NonFiniteInputGivesZero) {
  EXPECT_EQ(noise.Noise(NAN, 0.5, 0.5), 0.0);
  EXPECT_EQ(noise.Noise(0.5, INFINITY, 0.5), 0.0);
  EXPECT_TRUE(std::isfinite(noise.Noise(1e300, 0.5, 0.5)));
}

TEST_F(GradientNoiseTest, Noise01IsScaledNoiseInUnitRange) {
  const CVec3 pt(40.0f, -8.0f, 100.0f);
  EXPECT_FLOAT_EQ(noise.Noise01(pt), static_cast<float>(noise.Noise(1.25, -0.25, 3.125) * 0.5 + 0.5));
  EXPECT_FLOAT_EQ(noise.Noise01(CVec3(32, 64, -96)), 0.5f);  // a lattice point after scaling
}

TEST_F(GradientNoiseTest, MarbleStaysInUnitRangeAndMakesBands) {
  std::mt19937 gen(9);
  std::uniform_real_distribution<float> coord(-500, 500);
  float lowest = 1, highest = 0;
  for (int i = 0; i < 20000; ++i) {
    const float m = noise.Marble(CVec3(coord(gen), coord(gen), coord(gen)));
    ASSERT_GE(m, 0.0f);
    ASSERT_LT(m, 1.0f);
    lowest = std::min(lowest, m);
    highest = std::max(highest, m);
  }
  EXPECT_LT(lowest, 0.1f);
  EXPECT_GT(highest, 0.9f);
}

TEST_F(GradientNoiseTest, MarbleAtOriginIsTheBandOfTheMidValue) {
  // Every octave is 0.5 at the origin: the sum is 0.5 (up to the rounding of
  // the single-precision weights), smoothstep 0.5, times five 2.5, fraction 0.5.
  const float a = noise.Marble(CVec3(0, 0, 0));
  EXPECT_NEAR(a, 0.5f, 1e-5f);
  const CVec3 stone = noise.MarbleStone(CVec3(0, 0, 0));
  EXPECT_NEAR(stone.x, (1 - a) * 0.25f + a, 1e-6f);
  EXPECT_NEAR(stone.y, (1 - a) * 0.13f + a * 0.75f, 1e-6f);
  EXPECT_NEAR(stone.z, (1 - a) * 0.1f, 1e-6f);
}

// Away from the lattice each octave contributes its own scale and weight:
// 1/32 with 4/15, 1/64 with 8/15, 1/16 with 2/15, 1/8 with 1/15. Multiples of
// 32 put every octave but 1/64 on the lattice (noise 0 there), so the first
// points show that octave's weight alone; the others mix all four.
TEST_F(GradientNoiseTest, MarbleWeighsEachOctaveByItsScale) {
  const float weights[4] = {4.0f / 15, 8.0f / 15, 2.0f / 15, 1.0f / 15};
  const float scales[4] = {1.0f / 32, 1.0f / 64, 1.0f / 16, 1.0f / 8};
  const CVec3 points[] = {CVec3(32, 32, 32), CVec3(-32, 96, 160), CVec3(13.7f, -40.25f, 77.9f),
                          CVec3(5.5f, 3.25f, -1.75f), CVec3(-250.3f, 120.6f, 3.3f)};
  for (const CVec3& pt : points) {
    SCOPED_TRACE(testing::Message() << pt.x << "," << pt.y << "," << pt.z);
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
      const double n = noise.Noise(pt.x * scales[k], pt.y * scales[k], pt.z * scales[k]);
      sum += weights[k] * static_cast<float>(n * 0.5 + 0.5);
    }
    const float d = 5.0f * (3.0f - 2.0f * sum) * sum * sum;
    const float expected = d - std::floor(d);
    EXPECT_NEAR(noise.Marble(pt), expected, 1e-5f);
  }
  // The isolated octave really is off its mid value there.
  EXPECT_GT(std::fabs(noise.Noise(0.5, 0.5, 0.5)), 0.05);
}

}  // namespace
