/*
 * Turns an image size and a direction into runs of buffer indices; SetSize comes first, because it
 * allocates the table that SetDirection fills.
 */
#include "foundation/CFilterBuffer.h"

#include <algorithm>

void CFilterBuffer::SetSize(int w, int h) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  // Diagonals need the most slots, width + height - 1.
  runs.assign((size_t)width + height, Run{0, 0});
  runCount = 0;
}

void CFilterBuffer::SetDirection(int direction) {
  const int W = width, H = height;
  runCount = 0;
  if (W == 0 || H == 0) return;
  auto add = [this](int first, int count) { runs[runCount++] = Run{first, count}; };
  switch (direction) {
    case 0:
      step = 1;
      for (int y = H - 1; y >= 0; --y) add(y * W, W);
      break;
    case 1:
      step = W;
      for (int x = 0; x < W; ++x) add(x, H);
      break;
    case 2:
      step = W + 1;
      // With W = 3 and H = 2 this adds (3,1), then the top row adds (0,2), (1,2), (2,1).
      for (int i = 0; i < H - 1; ++i) add((H - 1 - i) * W, std::min(i + 1, W));
      for (int i = 0; i < W; ++i) add(i, std::min(W - i, H));
      break;
    case 3:
      step = W - 1;
      for (int i = 0; i < W; ++i) add(i, std::min(i + 1, H));
      for (int i = 0; i < H - 1; ++i) add((H - 1 - i) * W + W - 1, std::min(i + 1, W));
      break;
    default:
      break;
  }
}
