/*
 * Nests length-prefixed chunks in a seekable file: each header goes out with a zero length, which
 * is patched once the contents are written. Lengths are measured from the current file position,
 * so inner chunks must be closed before the one around them.
 */
#include "exchange/CChunk3ds.h"

#include <cstring>

void Write3dsU16(CFile& file, uint16_t value) {
  const BYTE b[2] = {BYTE(value), BYTE(value >> 8)};
  file.Write(b, 2);
}

void Write3dsU32(CFile& file, uint32_t value) {
  const BYTE b[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  file.Write(b, 4);
}

void Write3dsF32(CFile& file, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  Write3dsU32(file, bits);
}

CChunk3ds::CChunk3ds(CFile& f, uint16_t chunkId) : file(f), id(chunkId), start(f.GetPosition()) {
  Write3dsU16(file, id);
  Write3dsU32(file, 0);
}

CChunk3ds::~CChunk3ds() {
  if (closed) return;
  try {
    Close();
  } catch (...) {
    // The write error that brought us here is the one reported.
  }
}

// Marked closed before any seek or write, so that the destructor does not retry a close that
// threw. The length field lies two bytes in, after the id; the version chunk gets 6 + 4 = 10.
void CChunk3ds::Close() {
  closed = true;
  end = file.GetPosition();
  file.Seek(LONGLONG(start + 2), CFile::begin);
  Write3dsU32(file, uint32_t(end - start));
  file.Seek(LONGLONG(end), CFile::begin);
}

void Write3dsScene(CFile& file, const std::function<void()>& writeObjects) {
  CChunk3ds main(file, 0x4D4D);
  {
    CChunk3ds version(file, 0x0002);
    Write3dsU32(file, 3);
    version.Close();
  }
  CChunk3ds editor(file, 0x3D3D);
  {
    CChunk3ds meshVersion(file, 0x3D3E);
    Write3dsU32(file, 3);
    meshVersion.Close();
  }
  {
    CChunk3ds scale(file, 0x0100);
    Write3dsF32(file, 1.0f);
    scale.Close();
  }
  writeObjects();
  editor.Close();
  main.Close();
}
