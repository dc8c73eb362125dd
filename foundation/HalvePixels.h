// Halving a picture of 4-byte pixels by the mean of each 2x2 block: the GUI
// halves its large pictures as it reads them, and the build writes the icon
// atlas's half-size copy the same way, byte for byte.
#pragma once
#include <cstdint>

// The half-size picture (at least 1x1) of a width x height one, both 4 bytes
// a pixel, each byte the truncated mean of its 2x2 block; an odd last column
// or row takes the edge pixel twice.
void HalvePixels4(const uint8_t* src, int width, int height, uint8_t* dst);
