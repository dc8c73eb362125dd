// The thumbnail chunk: sampling of the back buffer and its fixed layout.
#include <gtest/gtest.h>

#include "ChunkBytes.h"
#include "app/AppServices.h"
#include "app/CThumbnail.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

namespace {

TEST(Thumbnail, SourcePositions) {
  struct Case {
    int out;
    UINT size;
    UINT column, row;
  };
  // Columns cover the middle three quarters of the width, rows the full height. For output 95 of
  // 1024 the column is 0.8671875 * 1024 = 888 and the row 95 / 96 * 1024 = 1013, both cut to whole
  // numbers, so the last sample stays inside the frame. A size of 1 gives 0.
  const Case cases[] = {{0, 1024, 128, 0},   {95, 1024, 888, 1013}, {95, 768, 666, 760}, {48, 1024, 512, 512},
                        {0, 50, 6, 0},       {95, 50, 43, 49},      {95, 1, 0, 0},       {10, 96, 19, 10}};
  for (const Case& c : cases) {
    EXPECT_EQ(CThumbnail::SourceColumn(c.out, c.size), c.column) << c.out << " of " << c.size;
    EXPECT_EQ(CThumbnail::SourceRow(c.out, c.size), c.row) << c.out << " of " << c.size;
  }
}

// Each source pixel holds its own column and row.
TEST(Thumbnail, SampleCopiesNearestPixelsWithPitch) {
  const UINT w = 40, h = 30;
  // Each row ends in 12 spare bytes that keep the fill value 0xEE; a sampler that took width * 4
  // as the row length would drift into them.
  const int pitch = 40 * 4 + 12;
  std::vector<BYTE> image(static_cast<size_t>(pitch) * h, 0xEE);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      BYTE* p = &image[y * pitch + x * 4];
      // Columns below 40 and rows below 30 fit a byte, so a copied pixel tells where it came from.
      // The constants 7 and 9 show that the other two bytes are copied as well.
      p[0] = static_cast<BYTE>(x), p[1] = static_cast<BYTE>(y), p[2] = 7, p[3] = 9;
    }
  std::vector<BYTE> out(CThumbnail::kPixelBytes, 0);
  CThumbnail::Sample(image.data(), w, h, pitch, out.data());
  for (int j : {0, 1, 47, 95})
    for (int i : {0, 1, 50, 95}) {
      const BYTE* p = &out[(j * 96 + i) * 4];
      EXPECT_EQ(p[0], CThumbnail::SourceColumn(i, w));
      EXPECT_EQ(p[1], CThumbnail::SourceRow(j, h));
      EXPECT_EQ(p[2], 7);
      EXPECT_EQ(p[3], 9);
    }
  // Narrow and low frames repeat source columns and rows.
  EXPECT_EQ(out[(0 * 96 + 0) * 4 + 1], out[(1 * 96 + 0) * 4 + 1]);
}

TEST(Thumbnail, WithoutADeviceTheChunkKeepsItsSize) {

  CThumbnail thumbnail;
  CMemFile file;
  thumbnail.WriteChunk(&file);
  Bytes body;
  body.u16(96).u16(96);
  // After the two 16-bit sizes come 96 * 96 * 4 = 36864 zero bytes.
  body.b.resize(4 + 36864, 0);
  EXPECT_EQ(FileBytes(file), Bytes::Chunk(0x66660001, 1, body).b);
}

TEST(Thumbnail, LoadReadsWhatTheHeaderSays) {
  Bytes body;
  // Two pixels of four bytes each: the size comes from the header, not from the fixed 96 x 96.
  body.u16(2).u16(1).raw({1, 2, 3, 4, 5, 6, 7, 8});
  CMemFile file;
  FillMemFile(file, Bytes::Chunk(0x66660001, 1, body));
  CThumbnail thumbnail;
  thumbnail.ReadChunk(&file);
  EXPECT_EQ(thumbnail.width, 2);
  EXPECT_EQ(thumbnail.height, 1);
  EXPECT_EQ(thumbnail.pixels, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Thumbnail, LoadRefusesSizesBeyondTheData) {
  Bytes body;
  // 65535 * 65535 * 4 bytes does not even fit 32 bits, and only four bytes follow.
  body.u16(0xFFFF).u16(0xFFFF).raw({1, 2, 3, 4});
  CMemFile file;
  FillMemFile(file, Bytes::Chunk(0x66660001, 1, body));
  CThumbnail thumbnail;
  EXPECT_THROW(thumbnail.ReadChunk(&file), CArchiveException);
  EXPECT_TRUE(thumbnail.pixels.empty());
}

}  // namespace
