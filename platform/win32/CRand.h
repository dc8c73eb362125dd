// The Windows C runtime's random generator, so that results that depend on
// rand() (painting, fitting, replayed scripts) come out as on Windows.
#pragma once

// 0 to 32767, from the process-wide state (seed 1 until WinSRand).
int WinRand();
void WinSRand(unsigned seed);
