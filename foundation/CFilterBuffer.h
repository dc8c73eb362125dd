// The lines ("runs") of an image in one of four line directions:
// 0 rows, 1 columns, 2 diagonals down-right, 3 anti-diagonals down-left.
#pragma once
#include <vector>

class CFilterBuffer {
 public:
  struct Run {
    int first;  // buffer index of the first pixel
    int count;  // pixels in the run
  };

  void SetSize(int width, int height);
  void SetDirection(int direction);

  int width = 0;
  int height = 0;
  int runCount = 0;
  int step = 0;  // index step between consecutive pixels of a run
  std::vector<Run> runs;
};
