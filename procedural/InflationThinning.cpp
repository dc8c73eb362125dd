/*
 * Thins the set pixels of a byte grid by looking up each pixel's eight neighbours, packed into one
 * code, in 256-bit tables. ThinBinaryImage turns a picture into a 0/1 grid, ThinUntilStable
 * repeats ThinStep until nothing changes and then runs one final pass, and the result is painted
 * back as black on white. Grids that are thinned need a zero border, because the code reads one
 * cell beyond each side, and must hold only 0 and 1. The size of the last picture thinned is kept
 * in file-wide state, which SaveSkeletonFrame checks. The remaining functions are grid helpers,
 * variants of the thinning and a test.
 */
#include "procedural/InflationThinning.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <random>
#include <stdexcept>

#include "foundation/CImageRGB.h"
#include "platform/win32/MessageBox.h"

// Each table holds one bit per neighbourhood code c, in byte c >> 3 at bit c & 7. A set bit leaves
// the pixel standing in the pass that reads the table.
const uint8_t kThinKeepTable[32] = {0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc, 0x3f, 0x0f, 0xff,
                                    0x0c, 0x3f, 0x0f, 0xff, 0x0c, 0x77, 0x77, 0xff, 0xff, 0x55, 0x55,
                                    0x44, 0x44, 0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc};
const uint8_t kThinProtectTable[32] = {0x33, 0x33, 0xcc, 0xcc, 0x33, 0x33, 0xcc, 0xcc, 0x0c, 0x0c, 0xff,
                                       0x0c, 0x0c, 0x0c, 0xff, 0x0c, 0x44, 0x44, 0xff, 0xff, 0x44, 0x44,
                                       0x44, 0x44, 0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc};
const uint8_t kThinFinalTable[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf3, 0xf3, 0xee,
                                     0xff, 0xff, 0xff, 0xee, 0xff, 0xbb, 0xff, 0xfc, 0xfc, 0xbb, 0xff,
                                     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// The rows point into one zeroed block that is not resized afterwards, so they stay valid.
// Negative sizes give null, as do sizes the vectors refuse with either exception.
std::unique_ptr<ByteGrid> ByteGrid::Alloc(int w, int h, int border) {
  if (w < 0 || h < 0) return nullptr;
  try {
    auto grid = std::make_unique<ByteGrid>();
    grid->width = w, grid->height = h, grid->m_border = border;
    const size_t W = (size_t)w + 2 * border, H = (size_t)h + 2 * border;
    grid->m_block.assign(W * H, 0);
    grid->m_rows.resize(H);
    for (size_t y = 0; y < H; ++y) grid->m_rows[y] = grid->m_block.data() + y * W;
    return grid;
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
}

// Builds the code with E as the highest bit, then W, NE, N, NW, SW, S and SE. With only E and N
// set, c = 128 + 16 = 144, which is bit 0 of byte 18. A cell above 1 could push c past 255 and the
// index past the table's 32 bytes.
bool NeighbourCodeBit(const uint8_t* table, const ByteGrid& S, int y, int x) {
  const int c = 128 * S[y][x + 1] + 64 * S[y][x - 1] + 32 * S[y - 1][x + 1] + 16 * S[y - 1][x] +
                8 * S[y - 1][x - 1] + 4 * S[y + 1][x - 1] + 2 * S[y + 1][x] + S[y + 1][x + 1];
  return (table[c >> 3] >> (c & 7)) & 1;
}

// One step in two passes. M is filled from the grid as it stood at the start, so the first
// decision does not depend on the scan order. The second pass clears cells as it goes, so the
// protect test sees the removals already made above and to the left. M keeps old values where S is
// clear, which does no harm because S is tested first.
bool ThinStep(ByteGrid& S, ByteGrid& M) {
  const int w = S.width, h = S.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (S[y][x]) M[y][x] = NeighbourCodeBit(kThinKeepTable, S, y, x);
  bool changed = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (S[y][x] && !M[y][x] && !NeighbourCodeBit(kThinProtectTable, S, y, x)) {
        S[y][x] = 0;
        changed = true;
      }
  return changed;
}

// Works in place in a single sweep, so each pixel is judged with the earlier removals already
// applied.
void FinalThinPass(ByteGrid& S) {
  for (int y = 0; y < S.height; ++y)
    for (int x = 0; x < S.width; ++x)
      if (S[y][x]) S[y][x] = NeighbourCodeBit(kThinFinalTable, S, y, x) ? 1 : 0;
}

// Works on a bordered copy and leaves the input as it is. Without binarise the bytes are taken
// over unchanged, so they must already be 0 or 1. The loop ends because a step that reports a
// change has cleared at least one pixel and none is ever set again.
std::unique_ptr<ByteGrid> ThinUntilStable(const ByteGrid& scratch, bool finalPass, bool binarise) {
  const int w = scratch.width, h = scratch.height;
  auto S = ByteGrid::Alloc(w, h, 1);
  auto M = ByteGrid::Alloc(w, h);
  if (!S || !M) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) (*S)[y][x] = binarise ? (scratch[y][x] != 0) : scratch[y][x];
  while (ThinStep(*S, *M)) {
  }
  if (finalPass) FinalThinPass(*S);
  return S;
}

std::unique_ptr<ByteGrid> ThinByteGrid(const ByteGrid& grid) { return ThinUntilStable(grid, true, true); }

namespace {

// The size of the picture the last thinning filled: the skeleton frames are
// pictures of that size.
int g_skeletonWidth = -1, g_skeletonHeight = -1;
// Raised before each save and not reset, so the numbering runs on when another picture is thinned.
int g_skeletonFrame = 0;

// Neighbour bits of the code, from bit 7 down: E, W, NE, N, NW, SW, S, SE.
enum : int { kE = 7, kW = 6, kNE = 5, kN = 4, kNW = 3, kSW = 2, kS = 1, kSE = 0 };

// Moves each set bit to the position listed in to. The callers list eight different targets, so no
// two neighbours merge.
uint8_t MapBits(uint8_t code, const int (&to)[8]) {
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (code & (1u << bit)) out |= uint8_t(1u << to[bit]);
  return out;
}

// A quarter turn anticlockwise: E to N, N to W, W to S, S to E.
uint8_t TurnCode(uint8_t code) {
  int to[8];
  to[kE] = kN, to[kN] = kW, to[kW] = kS, to[kS] = kE;
  to[kNE] = kNW, to[kNW] = kSW, to[kSW] = kSE, to[kSE] = kNE;
  return MapBits(code, to);
}

// Mirrored left to right.
uint8_t MirrorCode(uint8_t code) {
  int to[8];
  to[kE] = kW, to[kW] = kE, to[kN] = kN, to[kS] = kS;
  to[kNE] = kNW, to[kNW] = kNE, to[kSW] = kSE, to[kSE] = kSW;
  return MapBits(code, to);
}

}  // namespace

// A code matches when it has all the bits of set and none of clear; the other bits are free. With
// set = 128 (E) and clear = 64 (W), 64 of the 256 codes match, and the next turn asks for N set
// and S clear. Four turns bring the masks back to their first position, so the mirroring starts
// from the original.
void BuildKeepTable(const uint8_t masks[6][2], uint8_t table[32]) {
  std::fill_n(table, 32, uint8_t(0));
  for (int m = 0; m < 6; ++m) {
    uint8_t set = masks[m][0], clear = masks[m][1];
    for (int mirror = 0; mirror < 2; ++mirror) {
      for (int turn = 0; turn < 4; ++turn) {
        for (int c = 0; c < 256; ++c)
          if ((c & set) == set && (c & clear) == 0) table[c >> 3] |= uint8_t(1u << (c & 7));
        set = TurnCode(set), clear = TurnCode(clear);
      }
      set = MirrorCode(set), clear = MirrorCode(clear);
    }
  }
}

// The copy is made 0/1 before the first step, as the code lookup needs. With iterations at 0 or
// below, the result is just that bordered copy.
std::unique_ptr<ByteGrid> ThinLimited(const ByteGrid& grid, int iterations) {
  const int w = grid.width, h = grid.height;
  auto S = ByteGrid::Alloc(w, h, 1);
  auto M = ByteGrid::Alloc(w, h);
  if (!S || !M) return nullptr;
  CopyGrid(*S, grid);
  BinariseGrid(*S);
  for (int i = 0; i < iterations && ThinStep(*S, *M); ++i) {
  }
  return S;
}

// Thinning the inverted grid eats away the background, so the shapes grow. For a 5 x 4 grid and n
// = 2 the working grid is 9 x 8; the first step covers all of it and the second the inner 7 x 6.
// Even the last window keeps one ring of padding around the picture area. A negative n counts as
// 0.
std::unique_ptr<ByteGrid> ThinPaddedInverse(const ByteGrid& grid, int n) {
  n = std::max(n, 0);
  const int w = grid.width, h = grid.height, W = w + 2 * n, H = h + 2 * n;
  auto S = ByteGrid::Alloc(W, H, 1);
  auto M = ByteGrid::Alloc(W, H);
  auto out = ByteGrid::Alloc(w, h);
  if (!S || !M || !out) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) (*S)[y + n][x + n] = grid[y][x] != 0;
  InvertGrid(*S, false);
  // Each step works on a window one pixel smaller on every side than the
  // last; the window's own border is what lies outside it.
  for (int i = 0; i < n; ++i) {
    const int ww = W - 2 * i, wh = H - 2 * i;
    if (ww <= 0 || wh <= 0) break;
    // A fresh window has a zero border, so each step sees clear cells around it whatever S holds
    // there.
    auto window = ByteGrid::Alloc(ww, wh, 1);
    auto marks = ByteGrid::Alloc(ww, wh);
    if (!window || !marks) return nullptr;
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) (*window)[y][x] = (*S)[y + i][x + i];
    const bool changed = ThinStep(*window, *marks);
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) (*S)[y + i][x + i] = (*window)[y][x];
    if (!changed) break;
  }
  InvertGrid(*S, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) (*out)[y][x] = (*S)[y + n][x + n];
  return out;
}

// Refuses a grid whose size differs from the last picture given to ThinBinaryImage; before the
// first one the size is -1, so nothing matches. The frame number is used up even if saving fails.
bool SaveSkeletonFrame(const ByteGrid& grid) {
  if (grid.width != g_skeletonWidth || grid.height != g_skeletonHeight) return false;
  CImageRGB frame;
  frame.Resize(grid.width, grid.height);
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x) {
      BYTE* p = frame.PixelAt(x, y);
      p[0] = p[1] = p[2] = grid[y][x] ? 0 : 255;
    }
  char name[64];
  std::snprintf(name, sizeof name, "./Images/Out/Skel%04d.BMP", ++g_skeletonFrame);
  return frame.SaveBmp(name);
}

// Leaves line ends at 0 and marks lone pixels, inner pixels and junctions: in a row of three
// pixels only the middle one is marked. The lambda counts cells outside as clear, so the grid
// needs no border.
std::unique_ptr<ByteGrid> MarkNeighbourCountNotOne(const ByteGrid& grid, bool eightNeighbours) {
  const int w = grid.width, h = grid.height;
  auto marks = ByteGrid::Alloc(w, h);
  if (!marks) return nullptr;
  auto at = [&](int y, int x) { return x >= 0 && y >= 0 && x < w && y < h && grid[y][x] ? 1 : 0; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!grid[y][x]) continue;
      int count = at(y - 1, x) + at(y + 1, x) + at(y, x - 1) + at(y, x + 1);
      if (eightNeighbours) count += at(y - 1, x - 1) + at(y - 1, x + 1) + at(y + 1, x - 1) + at(y + 1, x + 1);
      (*marks)[y][x] = count != 1;
    }
  return marks;
}

// Rows are scanned in rising order, so the first hit fixes firstRow and the latest one lastRow;
// columns need the minimum and maximum.
GridBox CropBox(const ByteGrid& grid) {
  GridBox box;
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x) {
      if (!grid[y][x]) continue;
      if (box.firstRow < 0) box.firstRow = y;
      box.lastRow = y;
      box.firstColumn = box.firstColumn < 0 ? x : std::min(box.firstColumn, x);
      box.lastColumn = std::max(box.lastColumn, x);
    }
  return box;
}

// The box is inclusive, so columns 3 to 7 give a width of 5. An empty box gives a 0 x 0 grid,
// which callers can tell from the null of a failed allocation.
std::unique_ptr<ByteGrid> CropGrid(const ByteGrid& grid, const GridBox& box) {
  if (box.firstRow < 0) return ByteGrid::Alloc(0, 0);
  auto out = ByteGrid::Alloc(box.lastColumn - box.firstColumn + 1, box.lastRow - box.firstRow + 1);
  if (!out) return nullptr;
  for (int y = 0; y < out->height; ++y)
    for (int x = 0; x < out->width; ++x) (*out)[y][x] = grid[y + box.firstRow][x + box.firstColumn];
  return out;
}

int CountSet(const ByteGrid& grid) {
  int count = 0;
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x) count += grid[y][x] != 0;
  return count;
}

// Averages cell indices, not cell centres: pixels in columns 2 and 5 with scale 2 give x = 7.
void GridCentroid(const ByteGrid& grid, float scale, float& x, float& y) {
  double sx = 0, sy = 0;
  int count = 0;
  for (int r = 0; r < grid.height; ++r)
    for (int c = 0; c < grid.width; ++c)
      if (grid[r][c]) sx += c, sy += r, ++count;
  x = count ? float(sx / count) * scale : 0.0f;
  y = count ? float(sy / count) * scale : 0.0f;
}

// The two forms agree only on 0 and 1. The arithmetic one gives back any byte when applied twice,
// while the logical one reduces it to 0 or 1. The border is not touched.
void InvertGrid(ByteGrid& grid, bool logical) {
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x) grid[y][x] = logical ? !grid[y][x] : uint8_t(1 - grid[y][x]);
}

void BinariseGrid(ByteGrid& grid) {
  for (int y = 0; y < grid.height; ++y)
    for (int x = 0; x < grid.width; ++x) grid[y][x] = grid[y][x] != 0;
}

std::unique_ptr<ByteGrid> RandomGrid(int w, int h, unsigned seed) {
  auto grid = ByteGrid::Alloc(w, h);
  if (!grid) return nullptr;
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) (*grid)[y][x] = uint8_t(random() & 1);
  return grid;
}

std::string PrintGrid(const ByteGrid& grid) {
  std::string text;
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) text += grid[y][x] ? '@' : '.';
    text += '\n';
  }
  std::fputs(text.c_str(), stdout);
  return text;
}

// Compares bytes, so two set cells holding 1 and 2 count as different. Borders are ignored.
bool SameGrid(const ByteGrid& a, const ByteGrid& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    if (!std::equal(a[y], a[y] + a.width, b[y])) return false;
  return true;
}

void ClearGrid(ByteGrid& grid) {
  for (int y = 0; y < grid.height; ++y) std::fill_n(grid[y], grid.width, uint8_t(0));
}

// Copies the common upper left part; the rest of a larger target and its border keep their
// contents, so the two grids may have different borders.
void CopyGrid(ByteGrid& to, const ByteGrid& from) {
  const int w = std::min(to.width, from.width), h = std::min(to.height, from.height);
  for (int y = 0; y < h; ++y) std::copy_n(from[y], w, to[y]);
}

std::unique_ptr<ByteGrid> DuplicateGrid(const ByteGrid& grid) {
  auto copy = ByteGrid::Alloc(grid.width, grid.height);
  if (copy) CopyGrid(*copy, grid);
  return copy;
}

// Only the first byte of each pixel is tested, and 128 still counts as dark. The input is read
// completely before out is resized, so both may be the same picture.
bool ThinBinaryImage(CImageRGB& out, const CImageRGB& in) {
  const int w = in.width, h = in.height;
  g_skeletonWidth = w, g_skeletonHeight = h;
  auto G = ByteGrid::Alloc(w, h);
  std::unique_ptr<ByteGrid> S;
  if (G) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) (*G)[y][x] = in.PixelAt(x, y)[0] <= 128 ? 1 : 0;
    S = ThinByteGrid(*G);
  }
  if (!S) {
    AfxMessageBox("There is not enough memory to thin this picture.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  out.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = out.PixelAt(x, y);
      p[0] = p[1] = p[2] = (*S)[y][x] ? 0 : 255;
    }
  return true;
}

void RunThinTest(const std::string& folder) {
  CImageRGB picture;
  if (!picture.LoadFile((folder + "A.BMP").c_str())) return;
  // A stricter cut than the one in ThinBinaryImage: afterwards only 0 and 255 remain, so greys
  // from 129 to 179 are thinned as dark too.
  for (int i = 0; i < picture.pixelCount; ++i) {
    BYTE* p = picture.pixels + (size_t)i * 3;
    p[0] = p[1] = p[2] = p[0] >= 180 ? 255 : 0;
  }
  CImageRGB thinned;
  if (ThinBinaryImage(thinned, picture)) thinned.SaveBmp((folder + "B.BMP").c_str());
}
