// MT19937 random generator. One process-wide instance is seeded with 5489
// (the generator's standard default) before the program starts.
#pragma once
#include <cstdint>

class MersenneTwister {
 public:
  static constexpr int kStateSize = 624;

  // Regenerates the 624 state words; the next draw takes word 0.
  void Reload();
  // The next tempered 32-bit value.
  uint32_t Next();

  uint32_t state[kStateSize] = {};
  int32_t left = 1;  // values left before the next reload (draws reload at 0)
  int32_t next = 0;  // index of the next state word
};

void SeedMersenneTwister(MersenneTwister& generator, uint32_t seed);

// The process-wide generator.
MersenneTwister& GlobalMersenneTwister();
