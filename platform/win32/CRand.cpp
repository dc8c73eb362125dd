/*
 * Steps a 32-bit linear congruential generator and returns bits 16 to 30.
 */
#include "platform/win32/CRand.h"

#include <cstdint>

namespace {
uint32_t g_randState = 1;
}

int WinRand() {
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int>((g_randState >> 16) & 0x7FFF);
}

void WinSRand(unsigned seed) { g_randState = seed; }
