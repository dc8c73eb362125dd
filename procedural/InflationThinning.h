// Table-driven parallel thinning of the dark shapes of a picture down to
// one-pixel-wide skeletons, written back as black lines on white.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImageRGB;

// w x h bytes addressed as grid[y][x]; a bordered grid also answers one
// row and one column beyond each side (the zero border).
class ByteGrid {
 public:
  // Null when memory runs out.
  static std::unique_ptr<ByteGrid> Alloc(int w, int h, int border = 0);
  uint8_t* operator[](int y) { return m_rows[(size_t)(y + m_border)] + m_border; }
  const uint8_t* operator[](int y) const { return m_rows[(size_t)(y + m_border)] + m_border; }
  int width = 0, height = 0;

 private:
  std::vector<uint8_t> m_block;
  std::vector<uint8_t*> m_rows;
  int m_border = 0;
};

// False (after a message) when memory runs out; the output is then unchanged.
bool ThinBinaryImage(CImageRGB& out, const CImageRGB& in);
// The skeleton of a 0/1 grid as a bordered grid; null when memory runs out.
std::unique_ptr<ByteGrid> ThinByteGrid(const ByteGrid& grid);
std::unique_ptr<ByteGrid> ThinUntilStable(const ByteGrid& scratch, bool finalPass, bool binarise);
bool ThinStep(ByteGrid& S, ByteGrid& M);
void FinalThinPass(ByteGrid& S);
bool NeighbourCodeBit(const uint8_t* table, const ByteGrid& grid, int y, int x);
extern const uint8_t kThinKeepTable[32], kThinProtectTable[32], kThinFinalTable[32];

// The developer test: the folder's "A.BMP" thresholded and thinned into "B.BMP".
void RunThinTest(const std::string& folder);
