/*
 * Checks that vectors and matrices pass through an archive as bare little-endian floats, with no
 * header or count around them. Stored runs a writer against a memory file and returns the bytes,
 * which are compared with hand-written values; reading is checked from hand-written bytes and by a
 * round trip. The last test uses archives in the wrong direction and data that ends early.
 */
#include "foundation/ArchiveVec.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/CMemFile.h"

namespace {

std::vector<BYTE> Stored(void (*write)(CArchive&)) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    // Close flushes what the archive still buffers into the file; without it the length taken
    // below could miss those bytes.
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

TEST(ArchiveVec, WritesRawLittleEndianFloats) {
  const std::vector<BYTE> v2 = Stored([](CArchive& ar) { ArchiveWriteVec2(ar, CVec2(1.0f, -2.0f)); });
  EXPECT_EQ(v2, (std::vector<BYTE>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}));

  const std::vector<BYTE> v3 = Stored([](CArchive& ar) { ArchiveWriteVec3(ar, CVec3(0.5f, 0.0f, 3.0f)); });
  EXPECT_EQ(v3, (std::vector<BYTE>{0x00, 0x00, 0x00, 0x3F, 0, 0, 0, 0, 0x00, 0x00, 0x40, 0x40}));

  const std::vector<BYTE> m = Stored([](CArchive& ar) {
    D3DXMATRIX mat;
    D3DXMatrixTranslation(&mat, 2.0f, 0.0f, 0.0f);
    ArchiveWriteMatrix(ar, mat);
  });
  ASSERT_EQ(m.size(), 64u);
  const BYTE one[4] = {0x00, 0x00, 0x80, 0x3F};
  const BYTE two[4] = {0x00, 0x00, 0x00, 0x40};
  for (int i = 0; i < 16; ++i) {
    // Element 12 is the x translation, since D3DX keeps translation in the fourth row. The
    // diagonal elements 0, 5, 10 and 15 are the multiples of 5, and the rest must be zero.
    const BYTE* want = i == 12 ? two : (i % 5 == 0 ? one : nullptr);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m[i * 4 + k], want ? want[k] : 0) << "element " << i;
  }
}

TEST(ArchiveVec, ReadsWhatTheLayoutSays) {
  BYTE data[] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x40, 0x40,
                 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF};
  CMemFile file(data, sizeof(data));
  CArchive ar(&file, CArchive::load);
  CVec3 v;
  CVec2 w;
  ArchiveReadVec3(ar, v);
  ArchiveReadVec2(ar, w);
  EXPECT_EQ(v, CVec3(1, -2, 3));
  EXPECT_EQ(w, CVec2(0.5f, -1));
}

TEST(ArchiveVec, MatrixRoundTrip) {
  // Sixteen different values, so that a swapped or transposed element shows up.
  D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -16.5f), back;
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ArchiveWriteMatrix(ar, m);
    ar.Close();
  }
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  ArchiveReadMatrix(ar, back);
  EXPECT_TRUE(back == m);
}

TEST(ArchiveVec, WrongDirectionAndShortData) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    CVec3 v;
    try {
      ArchiveReadVec3(ar, v);
      ADD_FAILURE() << "read on a storing archive";
    } catch (const CArchiveException& e) {
      // The cause describes the archive, not the attempted call: a storing archive is write-only,
      // a loading one read-only.
      EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    ar.Abort();
  }
  BYTE data[8] = {0};
  CMemFile shortFile(data, sizeof(data));
  {
    CArchive ar(&shortFile, CArchive::load);
    try {
      ArchiveWriteVec2(ar, CVec2(1, 2));
      ADD_FAILURE() << "write on a loading archive";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    CVec3 v;
    try {
      ArchiveReadVec3(ar, v);
      ADD_FAILURE() << "12 bytes read from 8";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
  }
}

}  // namespace
