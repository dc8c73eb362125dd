/*
 * Draws tempered words from a state that is regenerated in place when used up. A generator must be
 * seeded first, as an all-zero state yields zeros.
 */
#include "foundation/MersenneTwister.h"

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;

struct SeededTwister {
  SeededTwister() { SeedMersenneTwister(generator, 5489u); }
  MersenneTwister generator;
};

SeededTwister g_twister;

}  // namespace

void SeedMersenneTwister(MersenneTwister& generator, uint32_t seed) {
  generator.state[0] = seed;
  for (uint32_t i = 1; i < MersenneTwister::kStateSize; ++i) {
    const uint32_t previous = generator.state[i - 1];
    generator.state[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
  }
  // Makes the first Next reload before it draws.
  generator.left = 1;
  generator.next = 0;
}

void MersenneTwister::Reload() {
  left = kStateSize;
  next = 0;
  for (int i = 0; i < kStateSize; ++i) {
    const uint32_t following = state[(i + 1) % kStateSize];
    const uint32_t y = (state[i] & 0x80000000u) | (following & 0x7FFFFFFFu);
    // From i = 227 the index wraps to words already renewed in this pass, which the algorithm
    // requires, so the loop must run upwards.
    state[i] = state[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((following & 1u) ? kMatrixA : 0u);
  }
}

uint32_t MersenneTwister::Next() {
  if (--left <= 0) Reload();
  uint32_t y = state[next++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

MersenneTwister& GlobalMersenneTwister() { return g_twister.generator; }
