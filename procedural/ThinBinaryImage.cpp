/*
 * Peels dark shapes pixel by pixel until no more can go, and paints what is left black on white.
 * ThinBinaryImage turns the picture into a grid of 0 and 1, ThinByteGrid repeats ThinStep on it
 * and ends with one pass of its own table. Each decision looks up the code of the eight
 * neighbours, so the grid must hold only 0 and 1 and be readable one pixel beyond its sides.
 */
#include "procedural/ThinBinaryImage.h"

#include "foundation/CImageRGB.h"

namespace {

// 256-bit tables of neighbourhood codes, bit (c mod 8) of byte (c div 8).
const uint8_t kKeep[32] = {0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc, 0x3f, 0x0f, 0xff, 0x0c, 0x3f, 0x0f, 0xff, 0x0c,
                           0x77, 0x77, 0xff, 0xff, 0x55, 0x55, 0x44, 0x44, 0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc};
const uint8_t kProtect[32] = {0x33, 0x33, 0xcc, 0xcc, 0x33, 0x33, 0xcc, 0xcc, 0x0c, 0x0c, 0xff,
                              0x0c, 0x0c, 0x0c, 0xff, 0x0c, 0x44, 0x44, 0xff, 0xff, 0x44, 0x44,
                              0x44, 0x44, 0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc};
const uint8_t kFinal[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf3, 0xf3, 0xee, 0xff, 0xff, 0xff, 0xee, 0xff,
                            0xbb, 0xff, 0xfc, 0xfc, 0xbb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// East, west, north-east, north, north-west, south-west, south, south-east
// from the highest bit down; north is the previous row.
int NeighbourCodeBit(const uint8_t* table, const BorderedByteGrid& s, int y, int x) {
  // With only the east and west neighbours set, c = 128 + 64 = 192, which is bit 0 of byte 24.
  const int c = 128 * s.At(x + 1, y) + 64 * s.At(x - 1, y) + 32 * s.At(x + 1, y - 1) + 16 * s.At(x, y - 1) +
                8 * s.At(x - 1, y - 1) + 4 * s.At(x - 1, y + 1) + 2 * s.At(x, y + 1) + s.At(x + 1, y + 1);
  return table[c >> 3] & (1 << (c & 7));
}

}  // namespace

bool ThinStep(BorderedByteGrid& s, BorderedByteGrid& m) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.At(x, y)) m.At(x, y) = NeighbourCodeBit(kKeep, s, y, x) ? 1 : 0;
  // The marks above all came from the unchanged grid. This pass clears pixels in place, so its
  // kProtect lookups already see the removals made before them.
  bool changed = false;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.At(x, y) && !m.At(x, y) && !NeighbourCodeBit(kProtect, s, y, x)) {
        s.At(x, y) = 0;
        changed = true;
      }
  return changed;
}

void ThinByteGrid(BorderedByteGrid& s) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.At(x, y) = s.At(x, y) ? 1 : 0;
  BorderedByteGrid marks(s.width, s.height);
  // A round that returns true has cleared at least one pixel and none is set again, so the loop
  // ends.
  while (ThinStep(s, marks)) {
  }
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.At(x, y)) s.At(x, y) = NeighbourCodeBit(kFinal, s, y, x) ? 1 : 0;
}

void ThinBinaryImage(CImageRGB& output, const CImageRGB& input) {
  output.Resize(input.width, input.height);
  BorderedByteGrid grid(input.width, input.height);
  // Only the first byte of a pixel decides: 128 still counts as dark, 129 does not.
  for (int y = 0; y < input.height; ++y)
    for (int x = 0; x < input.width; ++x) grid.At(x, y) = input.PixelAt(x, y)[0] <= 128 ? 1 : 0;
  ThinByteGrid(grid);
  for (int y = 0; y < input.height; ++y)
    for (int x = 0; x < input.width; ++x) {
      BYTE* p = output.PixelAt(x, y);
      p[0] = p[1] = p[2] = grid.At(x, y) ? 0 : 255;
    }
}
