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

// Fills a 256-bit neighbourhood-code table from six (required set, required
// clear) masks over the code's neighbour bits, each also in its three other
// quarter turns and the mirror images of all four.
void BuildKeepTable(const uint8_t masks[6][2], uint8_t table[32]);
// At most `iterations` thinning steps and no final pass.
std::unique_ptr<ByteGrid> ThinLimited(const ByteGrid& grid, int iterations);
// Thickens the shapes: the grid padded by n on every side and inverted is
// thinned for up to n steps over a window that shrinks by one pixel on every
// side per step, then inverted back and cut to the grid's size.
std::unique_ptr<ByteGrid> ThinPaddedInverse(const ByteGrid& grid, int n);
// Writes the grid into the picture the last ThinBinaryImage filled (0 white,
// else black) and saves it as "./Images/Out/Skel0001.BMP", "Skel0002.BMP", ...
bool SaveSkeletonFrame(const ByteGrid& grid);
// A cleared grid in which the set pixels whose count of set 4-neighbours
// (or 8-neighbours) is not 1 are marked 1.
std::unique_ptr<ByteGrid> MarkNeighbourCountNotOne(const ByteGrid& grid, bool eightNeighbours);
// First and last rows and columns that hold a non-zero byte; all -1 when none.
struct GridBox {
  int firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
};
GridBox CropBox(const ByteGrid& grid);
std::unique_ptr<ByteGrid> CropGrid(const ByteGrid& grid, const GridBox& box);
int CountSet(const ByteGrid& grid);
// Mean column and row of the set pixels times `scale`; (0, 0) when none.
void GridCentroid(const ByteGrid& grid, float scale, float& x, float& y);
// In place: !v (logical) or 1 - v.
void InvertGrid(ByteGrid& grid, bool logical);
void BinariseGrid(ByteGrid& grid);
std::unique_ptr<ByteGrid> RandomGrid(int w, int h, unsigned seed);
// One line per row, "@" for set and "." for clear; also printed to standard output.
std::string PrintGrid(const ByteGrid& grid);
bool SameGrid(const ByteGrid& a, const ByteGrid& b);
void ClearGrid(ByteGrid& grid);
void CopyGrid(ByteGrid& to, const ByteGrid& from);
std::unique_ptr<ByteGrid> DuplicateGrid(const ByteGrid& grid);

// The developer test: the folder's "A.BMP" thresholded and thinned into "B.BMP".
void RunThinTest(const std::string& folder);
