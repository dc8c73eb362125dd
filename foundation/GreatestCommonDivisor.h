#pragma once

// Euclid's algorithm. Signs are ignored; gcd(a, 0) is |a| and gcd(0, 0) is 0.
int GreatestCommonDivisor(int a, int b);
