#include "procedural/InflationThinning.h"

#include <new>
#include <stdexcept>

#include "foundation/CImageRGB.h"
#include "platform/win32/MessageBox.h"

const uint8_t kThinKeepTable[32] = {0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc, 0x3f, 0x0f, 0xff,
                                    0x0c, 0x3f, 0x0f, 0xff, 0x0c, 0x77, 0x77, 0xff, 0xff, 0x55, 0x55,
                                    0x44, 0x44, 0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc};
const uint8_t kThinProtectTable[32] = {0x33, 0x33, 0xcc, 0xcc, 0x33, 0x33, 0xcc, 0xcc, 0x0c, 0x0c, 0xff,
                                       0x0c, 0x0c, 0x0c, 0xff, 0x0c, 0x44, 0x44, 0xff, 0xff, 0x44, 0x44,
                                       0x44, 0x44, 0x7f, 0x7f, 0xff, 0xff, 0x7f, 0x7f, 0xff, 0xcc};
const uint8_t kThinFinalTable[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf3, 0xf3, 0xee,
                                     0xff, 0xff, 0xff, 0xee, 0xff, 0xbb, 0xff, 0xfc, 0xfc, 0xbb, 0xff,
                                     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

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

bool NeighbourCodeBit(const uint8_t* table, const ByteGrid& S, int y, int x) {
  const int c = 128 * S[y][x + 1] + 64 * S[y][x - 1] + 32 * S[y - 1][x + 1] + 16 * S[y - 1][x] +
                8 * S[y - 1][x - 1] + 4 * S[y + 1][x - 1] + 2 * S[y + 1][x] + S[y + 1][x + 1];
  return (table[c >> 3] >> (c & 7)) & 1;
}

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

void FinalThinPass(ByteGrid& S) {
  for (int y = 0; y < S.height; ++y)
    for (int x = 0; x < S.width; ++x)
      if (S[y][x]) S[y][x] = NeighbourCodeBit(kThinFinalTable, S, y, x) ? 1 : 0;
}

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

bool ThinBinaryImage(CImageRGB& out, const CImageRGB& in) {
  const int w = in.width, h = in.height;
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
  for (int i = 0; i < picture.pixelCount; ++i) {
    BYTE* p = picture.pixels + (size_t)i * 3;
    p[0] = p[1] = p[2] = p[0] >= 180 ? 255 : 0;
  }
  CImageRGB thinned;
  if (ThinBinaryImage(thinned, picture)) thinned.SaveBmp((folder + "B.BMP").c_str());
}
