/*
 * Writes the output pixel after pixel in row order, so dst needs max(width / 2, 1) * max(height /
 * 2, 1) * 4 bytes.
 */
#include "foundation/HalvePixels.h"

#include <algorithm>
#include <cstddef>

void HalvePixels4(const uint8_t* src, int width, int height, uint8_t* dst) {
  const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < h; ++y) {
    // The clamp matters for height 1, where both rows become row 0; from height 2 up, 2y + 1 stays
    // within height - 1.
    const uint8_t* top = src + std::min(2 * y, height - 1) * stride;
    const uint8_t* bottom = src + std::min(2 * y + 1, height - 1) * stride;
    for (int x = 0; x < w; ++x, dst += 4) {
      const size_t left = static_cast<size_t>(std::min(2 * x, width - 1)) * 4;
      const size_t right = static_cast<size_t>(std::min(2 * x + 1, width - 1)) * 4;
      for (int c = 0; c < 4; ++c)
        dst[c] = static_cast<uint8_t>((top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c]) / 4);
    }
  }
}
