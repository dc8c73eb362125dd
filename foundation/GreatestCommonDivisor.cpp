#include "foundation/GreatestCommonDivisor.h"

#include <cstdint>

int GreatestCommonDivisor(int a, int b) {
  // Magnitudes as 64-bit values, so that INT_MIN has one.
  int64_t x = a < 0 ? -static_cast<int64_t>(a) : a;
  int64_t y = b < 0 ? -static_cast<int64_t>(b) : b;
  if (x < y) {
    const int64_t t = x;
    x = y;
    y = t;
  }
  while (y != 0) {
    const int64_t r = x % y;
    x = y;
    y = r;
  }
  // Only gcd(INT_MIN, 0 or INT_MIN) does not fit; it saturates.
  return x > INT32_MAX ? INT32_MAX : static_cast<int>(x);
}
