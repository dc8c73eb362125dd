/*
 * Checks that WinRand repeats the Windows runtime's sequence; its state persists between calls, so
 * each test seeds it with WinSRand first.
 */
#include "platform/win32/CRand.h"

#include <gtest/gtest.h>

namespace {

TEST(WinRand, FirstValuesOfTheWindowsSequence) {
  WinSRand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int v : expected) EXPECT_EQ(WinRand(), v);
}

TEST(WinRand, ReseedingRepeatsAndStaysInRange) {
  WinSRand(12345);
  int first[64];
  for (int& v : first) {
    v = WinRand();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 32767);
  }
  WinSRand(12345);
  for (int v : first) EXPECT_EQ(WinRand(), v);
}

}  // namespace
