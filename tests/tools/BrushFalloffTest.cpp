// The falloff profile, its three tables and when they are rebuilt.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/BrushFalloff.h"

namespace {

// The inputs of one evaluation and the weight the formula gives for them; name ends up in the
// test's name.
struct ProfileCase {
  const char* name;
  float intensity, shape, x;
  float expected;
};

class FalloffProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(FalloffProfile, MatchesItsClosedForm) {
  const ProfileCase& c = GetParam();
  BrushFalloff f;
  f.intensity = c.intensity;
  f.shape = c.shape;
  // The tolerance covers float rounding, as the expected values are worked out in double and then
  // narrowed.
  EXPECT_NEAR(f.Evaluate(c.x), c.expected, 2e-6f);
}

const double kPi = 3.14159265358979;
// With bell = (cos(pi x^e) + 1) / 2, the hard cases are 1 - (1 - a bell)^6. At the centre the bell
// is 1, so intensity 0.5 gives 1 - 0.5^6 = 0.984, far above the intensity itself. The soft case
// gives 0.8 * (1 - 0.740)^2, about 0.054.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FalloffProfile,
    ::testing::Values(
        // Shape 0.5: the raised cosine a (cos(pi x) + 1) / 2.
        ProfileCase{"cosine_centre", 1, 0.5f, 0, 1},
        ProfileCase{"cosine_half", 1, 0.5f, 0.5f, 0.5f},
        ProfileCase{"cosine_rim", 1, 0.5f, 1, 0},
        ProfileCase{"cosine_scaled", 0.6f, 0.5f, 0.25f, float(0.6 * (std::cos(kPi * 0.25) + 1) / 2)},
        // Shape 0: no bell; a (1 - x^0.25)^2.
        ProfileCase{"soft", 0.8f, 0, 0.3f, float(0.8 * std::pow(1 - std::pow(0.3, 0.25), 2))},
        // Shape 1: e = 8, outer exponent 6.
        ProfileCase{"hard", 1, 1, 0.9f, float(1 - std::pow(1 - (std::cos(kPi * std::pow(0.9, 8)) + 1) / 2, 6))},
        ProfileCase{"hard_centre_weak", 0.5f, 1, 0, float(1 - std::pow(0.5, 6))},
        // The distance counts by its size.
        ProfileCase{"negative_distance", 1, 0.5f, -0.5f, 0.5f},
        ProfileCase{"no_intensity", 0, 0.7f, 0.2f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FalloffTables, FullIntensityCosineFillsTheTables) {
  SetBrushFalloff(1.0f, 0.5f);
  const SBrushFalloffTables& t = GetBrushFalloffTables();
  // The fixed table holds the weight times 4096, so 4096 is full weight.
  EXPECT_EQ(t.falloffFixed[0], 4096);
  EXPECT_EQ(t.falloffFixed[64], 0);
  // Entry i stands for distance i / 64, so entry 32 is half way out.
  EXPECT_NEAR(t.falloffTable[32], 0.5f, 1e-6f);
  // By square: entry 16 is distance sqrt(0.25) = 0.5.
  EXPECT_NEAR(t.falloffBySquare[16], 2048, 1);
  // The rim itself still reads the last entry; past it the weight is 0.
  EXPECT_EQ(Falloff(1.0f), t.falloffTable[64]);
  EXPECT_EQ(Falloff(3.0f), 0.0f);
  // Half way between entries 0 and 1, which shows that lookups blend the two neighbours evenly.
  EXPECT_NEAR(Falloff(0.5f / 64.0f), (t.falloffTable[0] + t.falloffTable[1]) / 2, 1e-6f);
}

TEST(FalloffTables, NoIntensityZeroesEveryEntry) {
  SetBrushFalloff(0.0f, 0.3f);
  const SBrushFalloffTables& t = GetBrushFalloffTables();
  // There are 65 entries, as both the centre and the rim have one.
  for (int i = 0; i <= 64; ++i) {
    EXPECT_EQ(t.falloffTable[i], 0.0f) << i;
    EXPECT_EQ(t.falloffFixed[i], 0) << i;
  }
}

TEST(FalloffTables, RebuildOnlyForAnotherPair) {
  // Two brushes, but one set of tables: the last pair set decides what it holds.
  BrushFalloff paint, sculpt;
  paint.Set(0.9f, 0.4f);
  // Counted from here, since tests that ran earlier may have rebuilt the tables already.
  const int start = GetBrushFalloffTables().rebuilds;
  paint.Set(0.9f, 0.4f);
  EXPECT_EQ(GetBrushFalloffTables().rebuilds, start);
  sculpt.Set(0.2f, 0.4f);
  EXPECT_EQ(GetBrushFalloffTables().rebuilds, start + 1);
  paint.Set(0.9f, 0.4f);
  EXPECT_EQ(GetBrushFalloffTables().rebuilds, start + 2) << "another caller's pair came in between";
}

TEST(FalloffTables, NonsenseFromAScriptWeighsNothing) {
  // A NaN carried through the formula would land in the entries, and turning it into an integer
  // for the fixed table has no defined result.
  SetBrushFalloff(std::nanf(""), 0.5f);
  const SBrushFalloffTables& t = GetBrushFalloffTables();
  for (int i = 0; i <= 64; ++i) {
    EXPECT_TRUE(std::isfinite(t.falloffTable[i])) << i;
    EXPECT_EQ(t.falloffFixed[i], 0) << i;
  }
}

}  // namespace
