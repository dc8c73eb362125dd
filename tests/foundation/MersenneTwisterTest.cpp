/*
 * Checks the generator draw by draw against the standard library's MT19937, pins its seeded state
 * and restart, and then tests a greatest-common-divisor helper. Parameterised suites supply the
 * seeds and number triples, while the process-wide generator is a shared object reached by
 * reference.
 */
#include "foundation/MersenneTwister.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "foundation/GreatestCommonDivisor.h"

namespace {

class TwisterSeeds : public ::testing::TestWithParam<uint32_t> {};

// Three reloads' worth of draws against the library's MT19937.
TEST_P(TwisterSeeds, SameSequenceAsStdMt19937) {
  MersenneTwister mt;
  SeedMersenneTwister(mt, GetParam());
  std::mt19937 reference(GetParam());
  for (int i = 0; i < 3 * MersenneTwister::kStateSize + 5; ++i) ASSERT_EQ(mt.Next(), reference()) << "draw " << i;
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwisterSeeds, ::testing::Values(5489u, 0u, 1u, 0xFFFFFFFFu, 19650218u));

TEST(MersenneTwister, SeedingFillsTheReferenceState) {
  MersenneTwister mt;
  SeedMersenneTwister(mt, 5489u);
  EXPECT_EQ(mt.state[0], 5489u);
  EXPECT_EQ(mt.state[1], 1301868182u);  // 1812433253 * (5489 ^ 0) + 1, mod 2^32
  EXPECT_EQ(mt.left, 1);
}

TEST(MersenneTwister, ReseedingRestartsTheSequence) {
  MersenneTwister mt;
  SeedMersenneTwister(mt, 42u);
  const uint32_t first = mt.Next();
  for (int i = 0; i < 1000; ++i) mt.Next();
  SeedMersenneTwister(mt, 42u);
  EXPECT_EQ(mt.Next(), first);
}

// The count works only while nothing earlier in the process has drawn from this shared generator:
// one earlier draw would make the loop end on the 10001st value.
TEST(MersenneTwister, ProcessWideGeneratorStartsFromTheDefaultSeed) {
  // The 10000th draw of the default-seeded generator is the published check value.
  MersenneTwister& global = GlobalMersenneTwister();
  uint32_t v = 0;
  for (int i = 0; i < 10000; ++i) v = global.Next();
  EXPECT_EQ(v, 4123659995u);
}

struct GcdCase {
  int a, b, gcd;
};

void PrintTo(const GcdCase& c, std::ostream* os) { *os << c.a << "_" << c.b; }

class Gcd : public ::testing::TestWithParam<GcdCase> {};

TEST_P(Gcd, Euclid) {
  EXPECT_EQ(GreatestCommonDivisor(GetParam().a, GetParam().b), GetParam().gcd);
  EXPECT_EQ(GreatestCommonDivisor(GetParam().b, GetParam().a), GetParam().gcd);
}

// 1071 and 462 leave 147, then 21, then 0. A zero operand gives back the other one, signs are
// dropped, and INT_MIN, whose magnitude does not fit an int, must still give 2 with 6.
INSTANTIATE_TEST_SUITE_P(Pairs, Gcd,
                         ::testing::Values(GcdCase{12, 18, 6}, GcdCase{7, 7, 7}, GcdCase{1, 99, 1},
                                           GcdCase{1071, 462, 21}, GcdCase{17, 5, 1}, GcdCase{0, 9, 9},
                                           GcdCase{0, 0, 0}, GcdCase{-12, 18, 6}, GcdCase{INT_MIN, 6, 2}));

}  // namespace
