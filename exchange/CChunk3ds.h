// One open chunk of a 3DS file: u16 id and u32 length, the length counting
// the whole chunk with its 6-byte header and sub-chunks. Opening writes the
// header with a placeholder length; closing patches it and returns to the end.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/mfc/CFile.h"

class CChunk3ds {
 public:
  CChunk3ds(CFile& file, uint16_t id);
  // A chunk still open (an error on the way out) is closed here.
  ~CChunk3ds();
  CChunk3ds(const CChunk3ds&) = delete;
  CChunk3ds& operator=(const CChunk3ds&) = delete;

  void Close();

  CFile& file;
  uint16_t id;
  ULONGLONG start;
  ULONGLONG end = 0;
  bool closed = false;
};

// Little-endian values as the 3DS chunks hold them.
void Write3dsU16(CFile& file, uint16_t value);
void Write3dsU32(CFile& file, uint32_t value);
void Write3dsF32(CFile& file, float value);

// A whole 3DS file: the main chunk with its version, the editor chunk with
// its mesh version and unit scale, and the objects that `writeObjects` puts
// inside the editor chunk.
void Write3dsScene(CFile& file, const std::function<void()>& writeObjects);
