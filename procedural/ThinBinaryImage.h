// Table-driven parallel thinning of the dark shapes of a picture into
// one-pixel-wide skeletons.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CImageRGB;

// A w x h grid of bytes with a zero border one pixel wide all round, so that
// neighbour lookups need no bounds tests.
class BorderedByteGrid {
 public:
  BorderedByteGrid(int w, int h) : width(w), height(h), cells(size_t(w + 2) * size_t(h + 2), 0) {}
  uint8_t& At(int x, int y) { return cells[size_t(y + 1) * size_t(width + 2) + size_t(x + 1)]; }
  uint8_t At(int x, int y) const { return cells[size_t(y + 1) * size_t(width + 2) + size_t(x + 1)]; }
  int width, height;

 private:
  std::vector<uint8_t> cells;
};

// Pixels whose first byte is 128 or less are the shapes; the result is black
// skeletons on white, the output resized to the input.
void ThinBinaryImage(CImageRGB& output, const CImageRGB& input);
// The skeleton of a 0/1 grid; iterations until nothing changes, then the
// final clean-up pass.
void ThinByteGrid(BorderedByteGrid& grid);
// One iteration; true when it deleted a pixel.
bool ThinStep(BorderedByteGrid& grid, BorderedByteGrid& marks);
